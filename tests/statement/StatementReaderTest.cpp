// The one statement entry: what a read gives for files found in real bank
// exports (date orders, CDATA, early ends, mixed encodings, unreadable
// fields) and what it tells about files that are no statements.

#include "statement/StatementReader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/DateTime.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/TextFile.h"
#include "statement/DateHelper.h"
#include "statement/ParsedCategory.h"
#include "statement/ParsedTransaction.h"
#include "statement/StatementModel.h"
#include "tests/statement/ReaderCollector.h"

namespace {

// Keeps what a read hands over.
struct TKeep : IStatementReceiver {
    std::vector<std::unique_ptr<TParsedTransaction>> Items;
    std::vector<std::unique_ptr<TParsedCategory>> Categories;
    int StopAt = 0; // answer false to this Progress call (counted from 1); 0 = never
    int Calls = 0;
    std::vector<std::unique_ptr<TParsedTransaction>> Parts;
    void Transaction(std::unique_ptr<TParsedTransaction> T) override { Items.push_back(std::move(T)); }
    void SplitPart(std::unique_ptr<TParsedTransaction> part) override { Parts.push_back(std::move(part)); }
    void Category(std::unique_ptr<TParsedCategory> C) override { Categories.push_back(std::move(C)); }
    bool Progress(int) override { return StopAt == 0 || ++Calls < StopAt; }

    std::vector<std::string> Dates() const
    {
        std::vector<std::string> out;
        for (const auto& T : Items) {
            if (T->Date() == 0) {
                out.push_back("-");
                continue;
            }
            int y = 0, m = 0, d = 0;
            rtl::DecodeDate(T->Date(), y, m, d);
            char buf[16];
            std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
            out.push_back(buf);
        }
        return out;
    }
    std::vector<std::string> Payees() const
    {
        std::vector<std::string> out;
        for (const auto& T : Items)
            out.push_back(T->Payee());
        return out;
    }
};

TStatementRequest Request(const std::string& fileName, const rtl::FormatSettings& fs = rtl::FormatSettings::UsEnglish())
{
    TStatementRequest request;
    request.FileName = fileName;
    request.Format = fs;
    // The order the locale prefers, as the program passes it without a
    // stored choice.
    request.DateOrder = TDateHelper::GetDateFormatByIndex(TDateHelper::GetDateFormatIndex(""));
    return request;
}

std::string QifMonth(const std::vector<std::string>& dates)
{
    std::string text = "!Type:Bank\n";
    for (const std::string& d : dates)
        text += "D" + d + "\nT-1.00\nPShop\n^\n";
    return text;
}

const std::vector<std::string> kFebruaryDays = {"2024-02-03", "2024-02-09", "2024-02-12",
                                                "2024-02-13", "2024-02-20", "2024-02-27"};

TEST(StatementEntry, OneDateOrderPerQifFileWhateverTheLocale)
{
    const std::string dayFirst = QifMonth({"03/02/2024", "09/02/2024", "12/02/2024", "13/02/2024", "20/02/2024",
                                           "27/02/2024"});
    const std::string monthFirst = QifMonth({"02/03/2024", "02/09/2024", "02/12/2024", "02/13/2024", "02/20/2024",
                                             "02/27/2024"});
    // Quicken's own writing: blanks for leading zeros, an apostrophe before
    // a two-digit year, and a time of day after the date.
    const std::string quicken = QifMonth({" 3/ 2'24", " 9/ 2'24", "12/ 2'24", "13/ 2'24 10:15", "20/ 2'24",
                                          "27/ 2'24 1:05 PM"});
    for (const char* locale : {"C", "en_GB.UTF-8", "de_DE.UTF-8", "en_US.UTF-8", "fr_FR.UTF-8"}) {
        const rtl::FormatSettings fs = rtl::FormatSettings::FromLocaleName(locale);
        TStatementImportScope scope(fs);
        for (const std::string* text : {&dayFirst, &monthFirst, &quicken}) {
            TKeep keep;
            const TStatementReport r = ReadStatementText(Request("feb.qif", fs), *text, keep);
            EXPECT_TRUE(r.Succeeded()) << locale;
            EXPECT_FALSE(r.MixedDateOrders) << locale;
            EXPECT_EQ(keep.Dates(), kFebruaryDays) << locale << "\n" << *text;
            EXPECT_TRUE(r.Notices("feb.qif").empty()) << locale;
        }
    }
}

TEST(StatementEntry, DatesThatDisagreeAreReadOneByOneAndSaidSo)
{
    TStatementImportScope scope;
    const struct {
        std::string text;
        std::vector<std::string> dates;
        bool mixed;
    } cases[] = {
        // 13/02 is day first, 02/14 month first: each read by itself.
        {QifMonth({"13/02/2024", "02/14/2024", "03/04/2024"}), {"2024-02-13", "2024-02-14", "2024-03-04"}, true},
        // All ambiguous: the caller's order (US here).
        {QifMonth({"03/04/2024", "05/06/2024"}), {"2024-03-04", "2024-05-06"}, false},
        // A description line of a category list is no date.
        {"!Type:Cat\nNFood\nD13/02 groceries\n^\n" + QifMonth({"02/03/2024"}), {"2024-02-03"}, false},
        // A time of day keeps the date.
        {QifMonth({"1/5/2024 13:45"}), {"2024-01-05"}, false},
    };
    for (const auto& c : cases) {
        TKeep keep;
        const TStatementReport r = ReadStatementText(Request("/x/mixed.qif"), c.text, keep);
        EXPECT_EQ(keep.Dates(), c.dates) << c.text;
        EXPECT_EQ(r.MixedDateOrders, c.mixed) << c.text;
        const std::vector<std::string> notices = r.Notices("/x/mixed.qif");
        if (c.mixed) {
            ASSERT_EQ(notices.size(), 1u);
            EXPECT_NE(notices[0].find("/x/mixed.qif"), std::string::npos) << notices[0];
        } else {
            EXPECT_TRUE(notices.empty()) << c.text;
        }
    }
}

TEST(StatementEntry, CdataValuesAreTakenLiterally)
{
    TStatementImportScope scope;
    const std::string sgml = "OFXHEADER:100\nDATA:OFXSGML\n\n<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS><BANKTRANLIST>\n"
                             "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20131215<TRNAMT>-16.85<FITID>1\n"
                             "<NAME><![CDATA[EFTPOS WDL HANDYWAY ALDI STORE ]]>\n"
                             "<MEMO><![CDATA[A <b> & c]]>\n</STMTTRN>\n"
                             "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20131216<TRNAMT>-1<FITID>2\n"
                             "<NAME>Fish &amp; <![CDATA[Chips &amp; co]]>\n</STMTTRN>\n"
                             "</BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\n";
    const std::string xml = "<?xml version=\"1.0\"?>\n<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS><BANKTRANLIST>"
                            "<STMTTRN><TRNTYPE>DEBIT</TRNTYPE><DTPOSTED>20131215</DTPOSTED><TRNAMT>-16.85</TRNAMT>"
                            "<FITID>1</FITID><NAME><![CDATA[EFTPOS WDL HANDYWAY ALDI STORE ]]></NAME>"
                            "<MEMO><![CDATA[A <b> & c]]></MEMO></STMTTRN>"
                            "<STMTTRN><TRNTYPE>DEBIT</TRNTYPE><DTPOSTED>20131216</DTPOSTED><TRNAMT>-1</TRNAMT>"
                            "<FITID>2</FITID><NAME>Fish &amp; <![CDATA[Chips &amp; co]]></NAME></STMTTRN>"
                            "</BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\n";
    for (const std::string* text : {&sgml, &xml}) {
        TKeep keep;
        ReadStatementText(Request("cdata.ofx"), *text, keep);
        ASSERT_EQ(keep.Items.size(), 2u) << *text;
        EXPECT_EQ(keep.Payees(), (std::vector<std::string>{"EFTPOS WDL HANDYWAY ALDI STORE", "Fish & Chips &amp; co"}));
        EXPECT_EQ(keep.Items[0]->Memo(), "A <b> & c");
    }
}

TEST(StatementEntry, RealBankExportWithCdataHasItsPayees)
{
    const std::string path = std::string(VESKORA_CORPUS_DIR) + "/ofx/ofxparse-suncorp.ofx";
    if (!std::ifstream(path))
        GTEST_SKIP() << "no statement corpus";
    TStatementImportScope scope;
    TKeep keep;
    const TStatementReport r = ReadStatementFile(Request(path), keep);
    ASSERT_TRUE(r.Succeeded()) << r.Reason();
    ASSERT_FALSE(keep.Items.empty());
    for (const auto& T : keep.Items) {
        EXPECT_FALSE(T->Payee().empty());
        EXPECT_FALSE(T->Memo().empty());
    }
    EXPECT_EQ(keep.Items[0]->Payee(), "EFTPOS WDL HANDYWAY ALDI STORE");
}

TEST(StatementEntry, ATruncatedOfxFileKeepsItsLastTransaction)
{
    TStatementImportScope scope;
    const std::string head = "OFXHEADER:100\n\n<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS><BANKTRANLIST>\n"
                             "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240105<TRNAMT>-10.00<NAME>First\n</STMTTRN>\n"
                             "<STMTTRN><TRNTYPE>CREDIT<DTPOSTED>20240106<TRNAMT>25.50<NAME>Second";
    const struct {
        std::string text;
        std::size_t rows;
        bool endedEarly;
    } cases[] = {
        {head + "\n", 2, true},
        {head + "\n<MEMO>cut he", 2, true},
        // Without an amount there is nothing to keep.
        {"<OFX><STMTRS><STMTTRN><TRNAMT>1<NAME>a</STMTTRN><STMTTRN><NAME>no amount yet", 1, false},
        {head + "\n</STMTTRN></BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\n", 2, false},
    };
    for (const auto& c : cases) {
        TKeep keep;
        const TStatementReport r = ReadStatementText(Request("/d/cut.ofx"), c.text, keep);
        EXPECT_EQ(keep.Items.size(), c.rows) << c.text;
        EXPECT_EQ(r.EndedEarly, c.endedEarly) << c.text;
        if (c.endedEarly) {
            EXPECT_EQ(keep.Items.back()->Payee(), "Second");
            EXPECT_EQ(keep.Items.back()->Amount(), 25.5);
            ASSERT_EQ(r.Notices("/d/cut.ofx").size(), 1u);
            EXPECT_NE(r.Notices("/d/cut.ofx")[0].find("/d/cut.ofx ended early"), std::string::npos);
        }
    }
}

TEST(StatementEntry, RepeatedAndAlternatingOfxDatesEachReadAsWritten)
{
    TStatementImportScope scope;
    const char* dates[] = {"20240105", "20240105", "20240106", "20240105", "20240106120000", "20240106",
                           "20240107[-5:EST]", "20240107[-5:EST]"};
    const TDate day = rtl::EncodeDate(2024, 1, 5);
    const double expected[] = {day, day, day + 1, day, day + 1.5, day + 1, day + 2, day + 2};
    std::string text = "<OFX><STMTRS>";
    for (const char* d : dates)
        text += std::string("<STMTTRN><DTPOSTED>") + d + "<DTUSER>20231231<TRNAMT>1</STMTTRN>";
    text += "</STMTRS></OFX>";
    TKeep keep;
    const TStatementReport r = ReadStatementText(Request("d.ofx"), text, keep);
    ASSERT_EQ(keep.Items.size(), std::size(dates));
    for (std::size_t i = 0; i < std::size(dates); ++i) {
        EXPECT_DOUBLE_EQ(keep.Items[i]->Date(), expected[i]) << dates[i];
        EXPECT_DOUBLE_EQ(keep.Items[i]->InitiatedDate(), rtl::EncodeDate(2023, 12, 31)) << i;
    }
    EXPECT_EQ(r.UnreadDates, 0);
}

TEST(StatementEntry, FieldsThatDoNotReadAreCounted)
{
    TStatementImportScope scope;
    const struct {
        std::string file, text;
        int dates, amounts;
        std::string notice;
    } cases[] = {
        {"u.qif", "!Type:Bank\nDsoon\nT1\n^\nD99/99/2024\nTlots\n^\nD\nT2\n^\nDnever\nT3\n^\n", 3, 1,
         "3 dates and 1 amount could not be read in u.qif"},
        {"u.qif", "!Type:Bank\nD1/2/2024\nT1e99\n^\nD1/3/2024\nTabc\n^\n", 0, 2, "2 amounts could not be read in u.qif"},
        // An amount above the bound reads as 0, and is counted.
        {"u.ofx", "<OFX><STMTRS><STMTTRN><DTPOSTED>2024XX01<TRNAMT>9999999999999.00</STMTTRN></STMTRS></OFX>", 1, 1,
         "1 date and 1 amount could not be read in u.ofx"},
        {"u.ofx", "<OFX><STMTRS><STMTTRN><DTPOSTED>20240101<TRNAMT>1.00</STMTTRN></STMTRS></OFX>", 0, 0, ""},
        // The same unreadable date on consecutive lines counts each time.
        {"u.ofx",
         "<OFX><STMTRS><STMTTRN><DTPOSTED>2024XX01<TRNAMT>1</STMTTRN><STMTTRN><DTPOSTED>2024XX01<TRNAMT>2</STMTTRN>"
         "<STMTTRN><DTPOSTED>20240102<TRNAMT>3</STMTTRN><STMTTRN><DTPOSTED>2024XX01<TRNAMT>4</STMTTRN></STMTRS></OFX>",
         3, 0, "3 dates could not be read in u.ofx"},
    };
    for (const auto& c : cases) {
        TKeep keep;
        const TStatementReport r = ReadStatementText(Request(c.file), c.text, keep);
        EXPECT_EQ(r.UnreadDates, c.dates) << c.text;
        EXPECT_EQ(r.UnreadAmounts, c.amounts) << c.text;
        const std::vector<std::string> notices = r.Notices(c.file);
        if (c.notice.empty())
            EXPECT_TRUE(notices.empty());
        else
            EXPECT_EQ(notices, std::vector<std::string>{c.notice});
    }
}

TEST(StatementEntry, FilesThatAreNoStatementsSayWhy)
{
    TStatementImportScope scope;
    const struct {
        std::string file, text;
        TStatementOutcome outcome;
        std::string reason;
    } cases[] = {
        {"session.qfx", "<html><body>Your session has expired</body></html>\n", TStatementOutcome::NoStartTag,
         "no OFX start tag"},
        {"empty.ofx", "", TStatementOutcome::NoStartTag, "no OFX start tag"},
        {"empty.qif", "", TStatementOutcome::NoTransactions, "no transactions found"},
        {"notes.qif", "just some words\nand more\n", TStatementOutcome::NoTransactions, "no transactions found"},
        {"ls.qif", std::string("\x7f" "ELF\x02\x01\x01\0\0\0", 10) + "T5\n^\n", TStatementOutcome::NotText,
         "not a text file (it holds NUL bytes)"},
        {"export.txt", "!Type:Bank\nT5\n^\n", TStatementOutcome::UnknownType, "unknown extension"},
        {"export.xml", "<OFX><STMTRS><STMTTRN><TRNAMT>1</STMTTRN></STMTRS></OFX>", TStatementOutcome::UnknownType,
         "unknown extension"},
        {"nothing.ofx", "<OFX><SIGNONMSGSRSV1></SIGNONMSGSRSV1></OFX>", TStatementOutcome::NoTransactions,
         "no transactions found"},
    };
    for (const auto& c : cases) {
        TKeep keep;
        const TStatementReport r = ReadStatementText(Request("/in/" + c.file), c.text, keep);
        EXPECT_EQ(r.Outcome, c.outcome) << c.file;
        EXPECT_TRUE(keep.Items.empty()) << c.file;
        EXPECT_EQ(r.Reason(), c.reason) << c.file;
        EXPECT_EQ(r.Notices("/in/" + c.file), std::vector<std::string>{"Nothing read from /in/" + c.file + ": " + c.reason});
    }
}

TEST(StatementEntry, AStopThroughProgressIsACancel)
{
    TStatementImportScope scope;
    std::string qif = "!Type:Bank\n";
    std::string ofx = "<OFX><STMTRS>";
    for (int i = 0; i < 2000; ++i) {
        qif += "D1/2/2024\nT1\n^\n";
        ofx += "<STMTTRN><DTPOSTED>20240102<TRNAMT>1</STMTTRN>";
    }
    for (const auto& [file, text] : {std::pair<std::string, std::string>{"c.qif", qif}, {"c.ofx", ofx}}) {
        TKeep keep;
        keep.StopAt = 2;
        const TStatementReport r = ReadStatementText(Request(file), text, keep);
        EXPECT_EQ(r.Outcome, TStatementOutcome::Cancelled) << file;
        EXPECT_LT(keep.Items.size(), 2000u) << file;
    }
}

TEST(StatementEntry, MixedEncodingsKeepEveryCharacter)
{
    TStatementImportScope scope;
    // UTF-8 lines with one stray Windows-1252 byte (0xDC, "Ü").
    const std::string bytes = "!Type:Bank\nD1/2/2024\nT-1\nPCAF\xC3\x89 ROYAL\n^\nD1/3/2024\nT-2\nPM\xDCLLER GMBH\n^\n"
                              "D1/4/2024\nT-3\nP\xE2\x82\xAC SHOP\n^\n";
    const std::string text = rtl::DecodeText(bytes);
    TKeep keep;
    ReadStatementText(Request("mixed.qif"), text, keep);
    EXPECT_EQ(keep.Payees(), (std::vector<std::string>{"CAF\u00c9 ROYAL", "M\u00dcLLER GMBH", "\u20ac SHOP"}));
    EXPECT_EQ(rtl::DecodeText("CAF\xC3\x89 \x80 M\xDC"), "CAF\u00c9 \u20ac M\u00dc");
}

TEST(StatementEntry, EveryLineEndReadsTheSame)
{
    TStatementImportScope scope;
    const std::string lf = QifMonth({"02/03/2024", "02/09/2024", "02/13/2024"});
    std::string cr = lf, crlf;
    for (char& c : cr)
        if (c == '\n')
            c = '\r';
    for (char c : lf)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    for (const std::string* text : {&lf, static_cast<const std::string*>(&cr), static_cast<const std::string*>(&crlf)}) {
        TKeep keep;
        ReadStatementText(Request("ends.qif"), *text, keep);
        EXPECT_EQ(keep.Dates(), (std::vector<std::string>{"2024-02-03", "2024-02-09", "2024-02-13"}));
        EXPECT_EQ(rtl::SplitLines(*text), rtl::SplitLines(lf));
    }
}

} // namespace
