// The one statement entry: what a read gives for files found in real bank
// exports (date orders, CDATA, early ends, mixed encodings, unreadable
// fields) and what it tells about files that are no statements.

#include "statement/StatementReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/DateTime.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/TextFile.h"
#include "statement/DateHelper.h"
#include "statement/OFXParser.h"
#include "statement/ParsedAccount.h"
#include "statement/ParsedCategory.h"
#include "statement/ParsedTransaction.h"
#include "statement/StatementModel.h"
#include "tests/statement/ReaderCollector.h"

namespace {

// Keeps what a read hands over.
struct TKeep : IStatementReceiver {
    std::vector<TParsedTransaction*> Items;
    std::vector<std::unique_ptr<TParsedCategory>> Categories;
    int StopAt = 0; // answer false to this Progress call (counted from 1); 0 = never
    int Calls = 0;
    std::vector<TParsedTransaction*> Parts;
    void Transaction(TParsedTransaction* T) override { Items.push_back(T); }
    void SplitPart(TParsedTransaction* part) override { Parts.push_back(part); }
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
    // No stored date order, as the program reads without one.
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

// A file whose dates all read either way (none above 12): the order that
// keeps them closest together, whatever the locale prefers, and a notice.
TEST(StatementEntry, AmbiguousQifDatesTakeTheOrderThatKeepsThemTogether)
{
    const std::string monthFirst = QifMonth({"4/8/2020", "4/6/2020", "4/2/2020"});
    const std::string dayFirst = QifMonth({"08/04/2020", "06/04/2020", "02/04/2020"});
    const std::vector<std::string> april = {"2020-04-08", "2020-04-06", "2020-04-02"};
    for (const char* locale : {"C", "en_US.UTF-8", "en_GB.UTF-8", "de_DE.UTF-8"}) {
        const rtl::FormatSettings fs = rtl::FormatSettings::FromLocaleName(locale);
        TStatementImportScope scope(fs);
        for (const auto& [text, order] : {std::pair{&monthFirst, "month/day/year"}, std::pair{&dayFirst, "day/month/year"}}) {
            TKeep keep;
            const TStatementReport r = ReadStatementText(Request("/in/april.qif", fs), *text, keep);
            EXPECT_EQ(keep.Dates(), april) << locale << "\n" << *text;
            EXPECT_EQ(r.Notices("/in/april.qif"),
                      std::vector<std::string>{"The dates of /in/april.qif do not show whether the day or the month "
                                               "comes first: read as " + std::string(order) +
                                               ", which keeps them closest together"})
                << locale;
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
        std::string notice; // part of the one notice; empty: none unless mixed
    } cases[] = {
        // 13/02 is day first, 02/14 month first: each read by itself.
        {QifMonth({"13/02/2024", "02/14/2024", "03/04/2024"}), {"2024-02-13", "2024-02-14", "2024-03-04"}, true, ""},
        // All ambiguous, and as close together either way: the locale's
        // order (US here), told.
        {QifMonth({"03/04/2024", "05/06/2024"}), {"2024-03-04", "2024-05-06"}, false,
         "read as month/day/year, the locale's order"},
        // A description line of a category list is no date.
        {"!Type:Cat\nNFood\nD13/02 groceries\n^\n" + QifMonth({"02/03/2024"}), {"2024-02-03"}, false,
         "read as month/day/year"},
        // A time of day keeps the date.
        {QifMonth({"1/5/2024 13:45"}), {"2024-01-05"}, false, "read as month/day/year"},
        // A date that reads alike either way ("05/05") still shows where
        // the others lie.
        {QifMonth({"05/05/2020", "05/04/2020"}), {"2020-05-05", "2020-05-04"}, false,
         "read as month/day/year, which keeps them closest together"},
        {QifMonth({"05/05/2020", "04/05/2020"}), {"2020-05-05", "2020-05-04"}, false,
         "read as day/month/year, which keeps them closest together"},
        // Dates that read one way only need no word.
        {QifMonth({"2024/01/05", "1/1/2024", "Jan 7, 2024"}), {"2024-01-05", "2024-01-01", "2024-01-07"}, false, ""},
    };
    for (const auto& c : cases) {
        TKeep keep;
        const TStatementReport r = ReadStatementText(Request("/x/mixed.qif"), c.text, keep);
        EXPECT_EQ(keep.Dates(), c.dates) << c.text;
        EXPECT_EQ(r.MixedDateOrders, c.mixed) << c.text;
        const std::vector<std::string> notices = r.Notices("/x/mixed.qif");
        if (c.mixed || !c.notice.empty()) {
            ASSERT_EQ(notices.size(), 1u);
            EXPECT_NE(notices[0].find("/x/mixed.qif"), std::string::npos) << notices[0];
            EXPECT_NE(notices[0].find(c.notice), std::string::npos) << notices[0];
        } else {
            EXPECT_TRUE(notices.empty()) << c.text;
        }
    }
}

// Records dated in January (the 15th: no word on the date order) with the
// given amount lines, which may be more than one line ("T...\n$...").
std::string QifAmounts(const std::vector<std::string>& amounts)
{
    std::string text = "!Type:Bank\n";
    for (const std::string& a : amounts)
        text += "D01/15/2020\n" + a + "\nPShop\n^\n";
    return text;
}

// An amount that can only be read one way decides the decimal mark of the
// whole file, whatever the locale; when none does and one would read
// differently by locale, one notice names the file and the mark taken.
TEST(StatementEntry, QifAmountsTakeTheDecimalMarkTheirFileShows)
{
    const std::string pointMark = "The amounts of /in/a.qif do not show whether \".\" or \",\" is the decimal mark: "
                                  "read with \".\" as the decimal mark, the locale's";
    const std::string commaMark = "The amounts of /in/a.qif do not show whether \".\" or \",\" is the decimal mark: "
                                  "read with \",\" as the decimal mark, the locale's";
    const struct {
        const char* what;
        std::string text;
        std::vector<double> pointLocale; // C and en_GB
        std::vector<double> commaLocale; // de_DE
        bool told;
    } cases[] = {
        {"\"2,500.00\" shows the point", QifAmounts({"T-1,234", "T-2,500.00"}), {-1234, -2500}, {-1234, -2500}, false},
        {"\"2.500,00\" shows the comma", QifAmounts({"T-1.234", "T-2.500,00"}), {-1234, -2500}, {-1234, -2500}, false},
        {"thousands in two groups show the point", QifAmounts({"T-1,234", "T1,000,000"}), {-1234, 1000000},
         {-1234, 1000000}, false},
        {"thousands in two groups show the comma", QifAmounts({"T-1.234", "T1.000.000"}), {-1234, 1000000},
         {-1234, 1000000}, false},
        {"two decimals after a comma, in a split line, show the comma",
         QifAmounts({"T-1,234\nSFood\n$-1,234", "T12,50"}), {-1.234, 12.5}, {-1.234, 12.5}, false},
        {"a price shows the point", QifAmounts({"T-1,234\nI0.125"}), {-1234}, {-1234}, false},
        {"nothing decides, \"1,234\" reads by locale", QifAmounts({"T-1,234", "T-5"}), {-1234, -5}, {-1.234, -5},
         true},
        {"the marks disagree: each by itself, \"1,234\" by locale",
         QifAmounts({"T2,500.00", "T2.500,00", "T-1,234"}), {2500, 2500, -1234}, {2500, 2500, -1.234}, true},
        {"a cut last amount shows nothing", QifAmounts({"T-1,234"}) + "D01/16/2020\nT-2,5", {-1234}, {-1.234}, true},
        {"nothing ambiguous", QifAmounts({"T-5", "T12"}), {-5, 12}, {-5, 12}, false},
        {"\"1.234\" alone reads alike in every locale", QifAmounts({"T-1.234"}), {-1.234}, {-1.234}, false},
        {"the account type and a category's tax flag are no amounts",
         "!Account\nNChecking\nTBank 1,5\n^\n!Type:Cat\nNFood\nT\nB1,234\n^\n" + QifAmounts({"T-1,234"}), {-1234},
         {-1.234}, true},
    };
    for (const char* locale : {"C", "en_GB.UTF-8", "de_DE.UTF-8"}) {
        const rtl::FormatSettings fs = rtl::FormatSettings::FromLocaleName(locale);
        const bool commaLocale = fs.DecimalSeparator == ",";
        TStatementImportScope scope(fs);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(locale) + ": " + c.what);
            TKeep keep;
            const TStatementReport r = ReadStatementText(Request("/in/a.qif", fs), c.text, keep);
            std::vector<double> amounts;
            for (const auto& T : keep.Items)
                amounts.push_back(T->Amount());
            const std::vector<double>& expected = commaLocale ? c.commaLocale : c.pointLocale;
            ASSERT_EQ(amounts.size(), expected.size());
            for (std::size_t i = 0; i < amounts.size(); ++i)
                EXPECT_DOUBLE_EQ(amounts[i], expected[i]) << i;
            std::vector<std::string> notices = r.Notices("/in/a.qif");
            // The cut case's own notices (the end, the amount it cut) are
            // tested elsewhere.
            std::erase_if(notices, [](const std::string& n) {
                return n.find("ended early") != std::string::npos || n.find("could not be read") != std::string::npos;
            });
            if (c.told)
                EXPECT_EQ(notices, std::vector<std::string>{commaLocale ? commaMark : pointMark});
            else
                EXPECT_TRUE(notices.empty()) << testing::PrintToString(notices);
        }
    }
}

// Twelve dates on the 1st of each month read either way: the order the
// user has stored decides; without one the order that keeps them closest
// together (1 to 12 January), whatever the locale; only on a tie the
// locale's. A stored year-first order says nothing about day and month.
TEST(StatementEntry, AStoredQifDateOrderDecidesBeforeTheSpanAndTheLocale)
{
    std::vector<std::string> firsts, monthly, january;
    for (int m = 1; m <= 12; ++m) {
        char text[32], iso[32];
        std::snprintf(text, sizeof text, "%02d/01/2020", m);
        firsts.push_back(text);
        std::snprintf(iso, sizeof iso, "2020-%02d-01", m);
        monthly.push_back(iso);
        std::snprintf(iso, sizeof iso, "2020-01-%02d", m);
        january.push_back(iso);
    }
    const std::string twelve = QifMonth(firsts);
    const std::string tie = QifMonth({"03/04/2024", "05/06/2024"});
    const std::vector<std::string> tieMonthFirst = {"2024-03-04", "2024-05-06"};
    const std::vector<std::string> tieDayFirst = {"2024-04-03", "2024-06-05"};
    const std::string told = "The dates of /in/y.qif do not show whether the day or the month comes first: read as ";
    const struct {
        const char* locale;
        std::string stored;
        const std::string* text;
        std::vector<std::string> dates;
        std::string notice;
    } cases[] = {
        {"C", "m/d/y", &twelve, monthly, told + "month/day/year, the order stored in the settings"},
        {"en_GB.UTF-8", "m/d/y", &twelve, monthly, told + "month/day/year, the order stored in the settings"},
        {"de_DE.UTF-8", "m/d/y", &twelve, monthly, told + "month/day/year, the order stored in the settings"},
        {"C", "d/m/y", &twelve, january, told + "day/month/year, the order stored in the settings"},
        {"de_DE.UTF-8", "d/m/y", &twelve, january, told + "day/month/year, the order stored in the settings"},
        {"C", "", &twelve, january, told + "day/month/year, which keeps them closest together"},
        {"en_GB.UTF-8", "", &twelve, january, told + "day/month/year, which keeps them closest together"},
        {"de_DE.UTF-8", "", &twelve, january, told + "day/month/year, which keeps them closest together"},
        {"C", "y/m/d", &twelve, january, told + "day/month/year, which keeps them closest together"},
        {"C", "", &tie, tieMonthFirst, told + "month/day/year, the locale's order"},
        {"en_GB.UTF-8", "", &tie, tieDayFirst, told + "day/month/year, the locale's order"},
        {"de_DE.UTF-8", "", &tie, tieDayFirst, told + "day/month/year, the locale's order"},
        {"en_GB.UTF-8", "m/d/y", &tie, tieMonthFirst, told + "month/day/year, the order stored in the settings"},
        {"C", "d/m/y", &tie, tieDayFirst, told + "day/month/year, the order stored in the settings"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " stored \"" + c.stored + "\"\n" + *c.text);
        const rtl::FormatSettings fs = rtl::FormatSettings::FromLocaleName(c.locale);
        TStatementImportScope scope(fs);
        TStatementRequest request = Request("/in/y.qif", fs);
        request.DateOrder = c.stored;
        TKeep keep;
        const TStatementReport r = ReadStatementText(request, *c.text, keep);
        EXPECT_EQ(keep.Dates(), c.dates);
        EXPECT_EQ(r.Notices("/in/y.qif"), std::vector<std::string>{c.notice});
    }
    // A date that reads one way only still decides over a stored order.
    TStatementImportScope scope;
    for (const char* stored : {"", "m/d/y", "d/m/y"}) {
        TStatementRequest request = Request("/in/y.qif");
        request.DateOrder = stored;
        TKeep keep;
        const TStatementReport r = ReadStatementText(request, QifMonth({"03/04/2024", "13/04/2024"}), keep);
        EXPECT_EQ(keep.Dates(), (std::vector<std::string>{"2024-04-03", "2024-04-13"})) << stored;
        EXPECT_TRUE(r.Notices("/in/y.qif").empty()) << stored;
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

// Every OFX value is decoded the same way, once, and written back encoded
// once; an amount reads as OFX writes it (a "," is its decimal point)
// whatever the user's locale.
TEST(StatementEntry, OfxValuesAreDecodedOnceAndAmountsReadAsOfxWritesThem)
{
    const std::string text = "<OFX><STMTRS><ACCTID>12&amp;34<BANKTRANLIST>"
                             "<STMTTRN><DTPOSTED>20240105<TRNAMT>1,234<FITID>a&lt;b&gt;<CHECKNUM>12&amp;3"
                             "<NAME>A &#38; B<MEMO>x&amp;amp;y</STMTTRN>"
                             "<STMTTRN><DTPOSTED>20240106<TRNAMT>-1.5<FITID>2</STMTTRN>"
                             "</BANKTRANLIST><LEDGERBAL><BALAMT>10,25</LEDGERBAL></STMTRS></OFX>";
    for (const char* locale : {"C", "en_GB.UTF-8", "de_DE.UTF-8"}) {
        const rtl::FormatSettings fs = rtl::FormatSettings::FromLocaleName(locale);
        TStatementImportScope scope(fs);
        TKeep keep;
        const TStatementReport r = ReadStatementText(Request("e.ofx", fs), text, keep);
        ASSERT_EQ(keep.Items.size(), 2u) << locale;
        const TParsedTransaction& T = *keep.Items[0];
        EXPECT_DOUBLE_EQ(T.Amount(), 1.234) << locale;
        EXPECT_DOUBLE_EQ(keep.Items[1]->Amount(), -1.5) << locale;
        EXPECT_DOUBLE_EQ(keep.Items[1]->Balance(), 10.25) << locale;
        EXPECT_EQ(T.CheckNum(), "12&3");
        EXPECT_EQ(T.Reference(), "a<b>");
        EXPECT_EQ(T.Payee(), "A & B");
        EXPECT_EQ(T.Memo(), "x&amp;y"); // decoded once, not twice
        EXPECT_EQ(T.Account()->AccountID, "12&34");
        EXPECT_TRUE(r.Notices("e.ofx").empty()) << locale;
        std::vector<std::string> lines;
        TOFXParser::AddOFXTag(lines, "<CHECKNUM>", T.CheckNum());
        TOFXParser::AddOFXTag(lines, "<MEMO>", T.Memo());
        EXPECT_EQ(lines, (std::vector<std::string>{"<CHECKNUM>12&amp;3", "<MEMO>x&amp;amp;y"}));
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

TEST(StatementEntry, ATruncatedOfxFileKeepsWhatItHoldsWhole)
{
    TStatementImportScope scope;
    const std::string head = "OFXHEADER:100\n\n<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS><BANKTRANLIST>\n"
                             "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240105<TRNAMT>-10.00<NAME>First\n</STMTTRN>\n"
                             "<STMTTRN><TRNTYPE>CREDIT<DTPOSTED>20240106<TRNAMT>25.50<NAME>Second";
    const std::string tail = "\n</STMTTRN></BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\n";
    const struct {
        std::string text;
        std::size_t rows;
        bool endedEarly;
        std::string lastPayee, lastMemo;
        int unreadAmounts;
    } cases[] = {
        {head + "\n", 2, true, "Second", "", 0},
        // A value that runs into the end may be cut: not used.
        {head, 2, true, "", "", 0},
        {head + "\n<MEMO>cut he", 2, true, "Second", "", 0},
        {head + "\n<MEMO>whole\r\n", 2, true, "Second", "whole", 0},
        // Without an amount there is nothing to keep, and that is counted.
        {"<OFX><STMTRS><STMTTRN><TRNAMT>1<NAME>a</STMTTRN><STMTTRN><NAME>no amount yet", 1, true, "a", "", 1},
        {head + "\n<MEMO>m" + tail, 2, false, "Second", "m", 0},
        // An end tag in another letter case, blanks in it, blanks after it.
        {head + "\n</STMTTRN></STMTRS></ofx >  \n\n", 2, false, "Second", "", 0},
        // The closing tag of a statement is not the end of the file.
        {head + "\n</STMTTRN></STMTRS>", 2, true, "Second", "", 0},
    };
    for (const auto& c : cases) {
        TKeep keep;
        const TStatementReport r = ReadStatementText(Request("/d/cut.ofx"), c.text, keep);
        ASSERT_EQ(keep.Items.size(), c.rows) << c.text;
        EXPECT_EQ(r.EndedEarly, c.endedEarly) << c.text;
        EXPECT_EQ(r.UnreadAmounts, c.unreadAmounts) << c.text;
        EXPECT_EQ(keep.Items.back()->Payee(), c.lastPayee) << c.text;
        EXPECT_EQ(keep.Items.back()->Memo(), c.lastMemo) << c.text;
        const std::vector<std::string> notices = r.Notices("/d/cut.ofx");
        if (c.endedEarly) {
            ASSERT_FALSE(notices.empty());
            EXPECT_EQ(notices[0], "/d/cut.ofx ended early: the last transactions may be missing or incomplete");
        } else {
            EXPECT_TRUE(notices.empty()) << c.text;
        }
    }
}

TEST(StatementEntry, ACutQifRecordIsToldAndItsCutValueIsNotUsed)
{
    TStatementImportScope scope;
    const std::string whole = "!Type:Bank\nD01/05/2024\nT-10.00\nPFirst\n^\nD01/16/2024\nT-2,345.67\nPSecond\n^\n";
    const struct {
        std::string text;
        std::vector<std::string> payees;
        bool endedEarly;
        int unreadDates, unreadAmounts;
    } cases[] = {
        {whole, {"First", "Second"}, false, 0, 0},
        {whole.substr(0, whole.size() - 1), {"First", "Second"}, false, 0, 0}, // "^" needs no line end
        {whole.substr(0, whole.find("T-2") + 3), {"First"}, true, 0, 1},
        {whole.substr(0, whole.find("D01/16") + 6), {"First"}, true, 1, 1},
        {whole.substr(0, whole.find("PSecond") + 4), {"First", ""}, true, 0, 0},
        {whole.substr(0, whole.find("PSecond") + 8), {"First", "Second"}, true, 0, 0},
        // A category list cut inside its last record.
        {"!Type:Cat\nNFood\nDGroceries\n^\nNRent\n", {}, true, 0, 0},
    };
    for (const auto& c : cases) {
        TKeep keep;
        const TStatementReport r = ReadStatementText(Request("/d/cut.qif"), c.text, keep);
        EXPECT_EQ(keep.Payees(), c.payees) << c.text;
        EXPECT_EQ(r.EndedEarly, c.endedEarly) << c.text;
        EXPECT_EQ(r.UnreadDates, c.unreadDates) << c.text;
        EXPECT_EQ(r.UnreadAmounts, c.unreadAmounts) << c.text;
        for (const auto& T : keep.Items)
            EXPECT_NE(T->Amount(), -2.0) << c.text;
    }
}

TEST(StatementEntry, NulBytesRefuseOnlyWhatIsNoText)
{
    TStatementImportScope scope;
    std::string records;
    for (int i = 1; i <= 40; ++i)
        records += "D01/05/2024\nT-" + std::to_string(i) + ".00\nPShop " + std::to_string(i) + "\n^\n";
    ASSERT_GT(records.size(), 600u);
    std::string stray = records;
    stray[stray.rfind("Shop")] = '\0';
    // One damaged byte near the start is no reason to refuse a statement:
    // "D01/05/202\0" is a date that does not read.
    std::string early = records;
    early[10] = '\0';
    std::string many = records;
    for (std::size_t i = 520; i < many.size(); i += 8)
        many[i] = '\0';
    // The start of a picture: control bytes and NULs.
    std::string control = records;
    for (std::size_t i : {3, 40, 90})
        control[i] = '\x01';
    control[200] = '\0';
    std::string utf16;
    for (char c : records.substr(0, 400))
        utf16 += std::string(1, c) + '\0';
    // A lost block right at the start is damage too, not a picture.
    std::string block = records;
    std::fill(block.begin() + 20, block.begin() + 120, '\0');
    const struct {
        std::string name, text;
        TStatementOutcome outcome;
        int stray, trailing, runs;
        std::size_t rows;
        std::string lastPayee;
        int unreadDates;
    } cases[] = {
        {"stray", stray, TStatementOutcome::Read, 1, 0, 0, 40, " hop 40", 0},
        {"padded", records + std::string(10000, '\0'), TStatementOutcome::Read, 0, 10000, 0, 40, "Shop 40", 0},
        {"both", stray + std::string(3, '\0'), TStatementOutcome::Read, 1, 3, 0, 40, " hop 40", 0},
        {"in the first block", early, TStatementOutcome::Read, 1, 0, 0, 40, "Shop 40", 1},
        {"a large share", many, TStatementOutcome::NotText, 0, 0, 0, 0, "", 0},
        {"control bytes in the first block", control, TStatementOutcome::NotText, 0, 0, 0, 0, "", 0},
        {"UTF-16 without its mark", utf16, TStatementOutcome::NotText, 0, 0, 0, 0, "", 0},
        // Records 1 to 5 are cut (the block runs from 1 into 5).
        {"a lost block at the start", block, TStatementOutcome::Read, 0, 0, 1, 35, "Shop 40", 0},
    };
    for (const auto& c : cases) {
        TKeep keep;
        const TStatementReport r = ReadStatementText(Request("n.qif"), c.text, keep);
        EXPECT_EQ(r.Outcome, c.outcome) << c.name;
        EXPECT_EQ(r.StrayNuls, c.stray) << c.name;
        EXPECT_EQ(r.TrailingNuls, c.trailing) << c.name;
        EXPECT_EQ(r.NulRuns, c.runs) << c.name;
        EXPECT_EQ(r.UnreadDates, c.unreadDates) << c.name;
        ASSERT_EQ(keep.Items.size(), c.rows) << c.name;
        if (c.rows > 0) {
            EXPECT_EQ(keep.Items.back()->Payee(), c.lastPayee) << c.name;
        }
        if (c.outcome == TStatementOutcome::Read) {
            EXPECT_FALSE(r.EndedEarly) << c.name;
            EXPECT_EQ(r.MayMissRecords(), c.runs > 0) << c.name;
        }
    }
}

// A run of NULs inside a record: the record goes whole, however the run
// lies in it, and the records around it stay as they are.
TEST(StatementEntry, ALostBlockTakesTheRecordItCutsThrough)
{
    TStatementImportScope scope;
    const std::string run(16, '\0');
    const std::string ofxHead = "<OFX><STMTRS><BANKTRANLIST>";
    const std::string ofxTail = "</BANKTRANLIST></STMTRS></OFX>";
    const std::string one = "<STMTTRN><DTPOSTED>20240105<TRNAMT>-1.00<NAME>One</STMTTRN>";
    const std::string three = "<STMTTRN><DTPOSTED>20240107<TRNAMT>-3.00<NAME>Three</STMTTRN>";
    const struct {
        std::string file, text;
        std::vector<std::string> payees;
        int cut;
    } cases[] = {
        // In the amount: no "-2" and no row without its amount.
        {"a.ofx", ofxHead + one + "<STMTTRN><DTPOSTED>20240106<TRNAMT>-2" + run + "5.00<NAME>Two</STMTTRN>" + three + ofxTail,
         {"One", "Three"}, 1},
        // In a tag: the rest of its record goes with it.
        {"b.ofx", ofxHead + one + "<STMTTRN><DTPOSTED>20240106<TRN" + run + "ME>Four</STMTTRN>" + three + ofxTail,
         {"One", "Three"}, 1},
        // Between records: the tail that follows has no head, while a
        // record that opens after the block is whole.
        {"c.ofx", ofxHead + one + run + "<TRNAMT>-2.00<NAME>Two</STMTTRN>" + three + ofxTail, {"One", "Three"}, 1},
        {"d.ofx", ofxHead + one + run + three + ofxTail, {"One", "Three"}, 0},
        {"a.qif", "!Type:Bank\nD01/05/2024\nT-1.00\nPOne\n^\nD01/06/2024\nT-2" + run + "5.00\nPTwo\n^\n"
                  "D01/07/2024\nT-3.00\nPThree\n^\n",
         {"One", "Three"}, 1},
        {"b.qif", "!Type:Bank\nD01/05/2024\nT-1.00\nPOne\n^\n" + run + "\nT-2.00\nPTwo\n^\nD01/07/2024\nT-3.00\nPThree\n^\n",
         {"One", "Three"}, 1},
        // A QIF record has no mark of its start: the lines after a block
        // may be the tail of one it swallowed the head of, and go too.
        {"c.qif", "!Type:Bank\nD01/05/2024\nT-1.00\nPOne\n^" + run + "\nD01/07/2024\nT-3.00\nPThree\n^\n", {"One"}, 1},
    };
    for (const auto& c : cases) {
        TKeep keep;
        const TStatementReport r = ReadStatementText(Request(c.file), c.text, keep);
        EXPECT_EQ(keep.Payees(), c.payees) << c.file;
        EXPECT_EQ(r.NulRuns, 1) << c.file;
        EXPECT_EQ(r.NulRunBytes, 16) << c.file;
        EXPECT_EQ(r.RecordsCutByDamage, c.cut) << c.file;
        EXPECT_EQ(r.UnreadAmounts, 0) << c.file;
        EXPECT_TRUE(r.MayMissRecords()) << c.file;
        for (const auto& T : keep.Items)
            EXPECT_NE(T->Amount(), 0) << c.file;
    }
}

// A price whose text was cut or damaged is no price: never one worked out
// from the total (188.3784 where the file said 187.9894).
TEST(StatementEntry, APriceThatDoesNotReadIsEmptyNotWorkedOut)
{
    TStatementImportScope scope;
    const std::string buy = "<OFX><INVSTMTRS><INVTRANLIST><BUYSTOCK><INVBUY><INVTRAN><FITID>1<DTTRADE>20240105"
                            "</INVTRAN><SECID><UNIQUEID>123<UNIQUEIDTYPE>CUSIP</SECID><UNITS>100<TOTAL>-18837.84"
                            "<UNITPRICE>";
    const std::string close = "</INVBUY></BUYSTOCK></INVTRANLIST></INVSTMTRS></OFX>";
    const std::string qif = "!Type:Invst\nD01/05/2024\nNBuy\nYACME\nQ100\nT18837.84\n";
    const struct {
        std::string file, text;
        double price;
        int unreadAmounts;
    } cases[] = {
        {"whole.ofx", buy + "187.9894" + close, 187.9894, 0},
        {"cut.ofx", buy + "187.9", 0, 1},
        {"nul.ofx", buy + "187.9" + std::string(1, '\0') + "894" + close, 0, 1},
        // A stray control byte where a trim would drop it: not 187.989.
        {"control.ofx", buy + "187.989\x01" + close, 0, 1},
        {"none.ofx", buy.substr(0, buy.size() - 11) + close, 188.3784, 0},
        {"whole.qif", qif + "I187.9894\n^\n", 187.9894, 0},
        {"bad.qif", qif + "Iabc\n^\n", 0, 1},
        {"nul.qif", qif + "I187.9" + std::string(1, '\0') + "894\n^\n", 0, 1},
        {"control.qif", qif + "I187.989\x01\n^\n", 0, 1},
        {"none.qif", qif + "^\n", 188.3784, 0},
    };
    for (const auto& c : cases) {
        TKeep keep;
        const TStatementReport r = ReadStatementText(Request(c.file), c.text, keep);
        ASSERT_EQ(keep.Items.size(), 1u) << c.file;
        EXPECT_DOUBLE_EQ(keep.Items[0]->Price(), c.price) << c.file;
        EXPECT_DOUBLE_EQ(keep.Items[0]->Amount(), c.file.find(".qif") != std::string::npos ? 18837.84 : -18837.84)
            << c.file;
        EXPECT_EQ(r.UnreadAmounts, c.unreadAmounts) << c.file;
    }
}

// A damaged date or amount is not read, and does not decide how the file's
// other dates and amounts read either: "13/01" with a NUL or a stray control
// byte in it says nothing of the order, "-2.34" nothing of the decimal mark.
TEST(StatementEntry, ADamagedQifDateDecidesNoDateOrder)
{
    TStatementImportScope scope;
    const std::string nul(1, '\0');
    const struct {
        std::string name, date, amount; // the second record's
        std::string decimalMark;
        int unreadDates, unreadAmounts;
    } cases[] = {
        {"NUL in the date", "13/01" + nul + "/2024", "-2,00", ",", 1, 0},
        {"control byte in the date", "13/0\x02" "1/2024", "-2,00", ",", 1, 0},
        {"control byte at the date's end", "13/01/2024\x01", "-2,00", ",", 1, 0},
        {"control byte before the date", "\x7f" "13/01/2024", "-2,00", ",", 1, 0},
        {"NUL in the amount", "01/02/2024", "-2.3" + nul + "4", ",", 0, 1},
        {"control byte at the amount's end", "01/02/2024", "-2.34\x1f", ",", 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = "!Type:Bank\nD01/02/2024\nT-1,00\nPOne\n^\nD" + c.date + "\nT" + c.amount +
                                 "\nPTwo\n^\nD01/03/2024\nT-3,00\nPThree\n^\n";
        TKeep keep;
        const TStatementReport r = ReadStatementText(Request("o.qif"), text, keep);
        EXPECT_EQ(r.DateOrder, "m/d/y");
        EXPECT_FALSE(r.MixedDateOrders);
        EXPECT_EQ(r.DecimalMark, c.decimalMark);
        const std::string second = c.unreadDates ? "-" : "2024-01-02";
        EXPECT_EQ(keep.Dates(), (std::vector<std::string>{"2024-01-02", second, "2024-01-03"}));
        EXPECT_EQ(keep.Items[0]->Amount(), -1.0);
        EXPECT_EQ(r.UnreadDates, c.unreadDates);
        EXPECT_EQ(r.UnreadAmounts, c.unreadAmounts);
    }
}

// A QIF text whose line ends are CR LF and that ends in a CR alone stopped
// inside its last line end: cut short, though every record is whole.
TEST(StatementEntry, AQifTextEndingInsideACrLfIsCutShort)
{
    TStatementImportScope scope;
    const std::string records = "!Type:Bank\r\nD01/05/2024\r\nT-1.00\r\nPOne\r\n^\r\nD01/06/2024\r\nT-2.00\r\nPTwo\r\n^\r";
    const struct {
        std::string name, text;
        bool endedEarly;
    } cases[] = {
        {"CR LF without its LF", records, true},
        {"CR LF", records + "\n", false},
        {"CR only", "!Type:Bank\rD01/05/2024\rT-1.00\rPOne\r^\rD01/06/2024\rT-2.00\rPTwo\r^\r", false},
    };
    for (const auto& c : cases) {
        TKeep keep;
        const TStatementReport r = ReadStatementText(Request("e.qif"), c.text, keep);
        EXPECT_EQ(keep.Payees(), (std::vector<std::string>{"One", "Two"})) << c.name;
        EXPECT_EQ(r.EndedEarly, c.endedEarly) << c.name;
        EXPECT_EQ(r.MayMissRecords(), c.endedEarly) << c.name;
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
        {"u.qif", "!Type:Bank\nD1/20/2024\nT1e99\n^\nD1/21/2024\nTabc\n^\n", 0, 2, "2 amounts could not be read in u.qif"},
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
        // Lines that never end their record: read as a record cut short.
        {"notes.qif", "just some words\nand more\n", TStatementOutcome::NoTransactions,
         "no whole transaction found: the file ends inside a record, so it may have been cut short"},
        // An interrupted download that stopped inside its first transaction.
        {"cut.ofx", "OFXHEADER:100\n\n<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS><BANKTRANLIST><STMTTRN><TRNAMT>-2",
         TStatementOutcome::NoTransactions,
         "no whole transaction found: the file ends inside a record, so it may have been cut short"},
        {"cut.qif", "!Type:Bank\nD01/15/2024\nT-10", TStatementOutcome::NoTransactions,
         "no whole transaction found: the file ends inside a record, so it may have been cut short"},
        {"ls.qif", std::string("\x7f" "ELF\x02\x01\x01\0\0\0", 10) + "T5\n^\n", TStatementOutcome::NotText,
         "not a text file (it holds NUL or other control bytes)"},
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

namespace {

// Keeps every record of a read and looks at them once more when it goes, as
// a window's list keeps its rows until it is closed.
struct TKeepUntilTheEnd : IStatementReceiver {
    std::vector<TParsedTransaction*> Transactions; // parts and memorized items too
    std::vector<std::unique_ptr<TParsedCategory>> Categories;
    void Transaction(TParsedTransaction* T) override { Transactions.push_back(T); }
    void SplitPart(TParsedTransaction* part) override { Transactions.push_back(part); }
    void Memorized(TParsedTransaction* M) override { Transactions.push_back(M); }
    void Category(std::unique_ptr<TParsedCategory> C) override { Categories.push_back(std::move(C)); }
    // Its categories are its own and go with it; the transactions were
    // their accounts' and went with them.
    ~TKeepUntilTheEnd() override { Categories.clear(); }
};

// The accounts own every transaction a read hands over, so a receiver that
// outlives the model (declared before it, so destroyed after it) frees
// nothing twice and reaches nothing freed; the sanitizer build checks it.
// Dropping a record through FreeTransaction takes it out of its account.
TEST(StatementOwnership, AReceiverMayOutliveTheModel)
{
    TKeepUntilTheEnd receiver;
    {
        TStatementImportScope scope;
        const std::string qif = "!Type:Cat\nNFood\n^\n!Type:Bank\nD01/05/2024\nT-30.00\nPMarket\nSFood\n$-20.00\n"
                                "SWine\n$-10.00\n^\nD01/06/2024\nT5.00\nPRefund\n^\n"
                                "!Type:Memorized\nKC\nPRent\nT-500.00\nSHousing\n$-500.00\n^\n";
        ASSERT_TRUE(ReadStatementText(Request("a.qif"), qif, receiver).Succeeded());
        const std::string ofx = "<OFX><STMTRS><BANKACCTFROM><ACCTID>9</BANKACCTFROM><STMTTRN><TRNAMT>1"
                                "<NAME>o</STMTTRN><STMTTRN><TRNAMT>2<NAME>p</STMTTRN></STMTRS></OFX>";
        ASSERT_TRUE(ReadStatementText(Request("b.ofx"), ofx, receiver).Succeeded());
        ASSERT_EQ(receiver.Transactions.size(), 7u) << "2 + 2 parts, 1 memorized, 2 from the OFX file";
        ASSERT_EQ(receiver.Categories.size(), 1u);

        // A part dropped leaves its account and its transaction's split list.
        TParsedTransaction* market = receiver.Transactions[0];
        TParsedTransaction* wine = receiver.Transactions[2];
        ASSERT_EQ(wine->SplitOwner(), market);
        TParsedAccount* account = wine->Account();
        const std::size_t before = account->TransactionCount();
        FreeTransaction(wine);
        receiver.Transactions.erase(receiver.Transactions.begin() + 2);
        EXPECT_EQ(account->TransactionCount(), before - 1);
        EXPECT_EQ(market->Split().size(), 1u);
    }
}

} // namespace
