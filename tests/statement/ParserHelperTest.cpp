/*
 * Tests the path from a statement request to a reader. StatementFamilyOf picks OFX, QIF or none
 * from the file name, and ReadStatementText hands the text to the matching reader. That reader
 * passes each transaction and category to an IStatementReceiver and returns a report. The
 * request's date order, currency, number format and field remap must reach the reader, and
 * receiver exceptions must leave ReadStatementText. A reader installed with SetStatementReader
 * replaces the built-in choice until the previous one is put back. LoadStatementText and
 * StatementFileExtension are checked on real files and on names.
 */
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/rtl/Errors.h"
#include "platform/rtl/TextFile.h"
#include "statement/ParsedCategory.h"
#include "statement/ParsedTransaction.h"
#include "platform/rtl/DateTime.h"
#include "statement/ParserHelper.h"
#include "statement/StatementReader.h"
#include "statement/StatementModel.h"

namespace {

// Keeps what a read hands over; can fail on the first transaction.
struct TKept : IStatementReceiver {
    // Transactions in arrival order; the tests only read them.
    std::vector<TParsedTransaction*> Items;
    int Categories = 0;
    bool Throw = false;
    void Transaction(TParsedTransaction* T) override
    {
        Items.push_back(T);
        // The item is stored before the throw, so the failing transaction is still recorded.
        if (Throw)
            throw std::runtime_error("receiver failed");
    }
    // Only counts categories; the unique_ptr frees each one when the call returns.
    void Category(std::unique_ptr<TParsedCategory>) override { ++Categories; }
};

// Two transactions, so a successful OFX read yields two items.
const std::string kOfx = "<OFX><STMTRS><STMTTRN><TRNAMT>1<NAME>o</STMTTRN><STMTTRN><TRNAMT>2</STMTTRN></STMTRS></OFX>";
// One transaction, so a successful QIF read yields one item.
const std::string kQif = "!Type:Bank\nT1\nPq\n^\n";

TEST(StatementEntryRoad, ExtensionPicksTheReader)
{
    // Only the last extension of the last path component counts, compared without case. Dotted
    // folder names, a trailing ".bak" and near misses like ".ofxx" give None.
    const struct {
        const char* FileName;
        TStatementFamily Family;
    } cases[] = {
        {"statement.ofx", TStatementFamily::OFX},
        {"STATEMENT.OFX", TStatementFamily::OFX},
        {"statement.Qbo", TStatementFamily::OFX},
        {"s.qfx", TStatementFamily::OFX},
        {"s.ofc", TStatementFamily::OFX},
        {"s.aso", TStatementFamily::OFX},
        {"/home/me/bank.2017/s.OfX", TStatementFamily::OFX},
        {"data.qmtf", TStatementFamily::QIF},
        {"data.QIF", TStatementFamily::QIF},
        {"statement.txt", TStatementFamily::None},
        {"statement", TStatementFamily::None},
        {"statement.fx", TStatementFamily::None},
        {"statement.of", TStatementFamily::None},
        {"statement.ofxx", TStatementFamily::None},
        {"statement.qi", TStatementFamily::None},
        {"statement.ofx.bak", TStatementFamily::None},
        {"statement.", TStatementFamily::None},
        {"OFX", TStatementFamily::None},
        {"/data/bank.2017/statement", TStatementFamily::None},
        {"/data/x.ofx/statement", TStatementFamily::None},
        {"", TStatementFamily::None},
    };
    TStatementImportScope scope;
    for (const auto& c : cases) {
        EXPECT_EQ(StatementFamilyOf(c.FileName), c.Family) << c.FileName;
        TStatementRequest request;
        request.FileName = c.FileName;
        // Each text read by each name: only the reader the name picks reads
        // its own text.
        for (const std::string* text : {&kOfx, &kQif}) {
            TKept kept;
            const TStatementReport r = ReadStatementText(request, *text, kept);
            const bool own = (text == &kOfx && c.Family == TStatementFamily::OFX) ||
                             (text == &kQif && c.Family == TStatementFamily::QIF);
            // A name with no family gives UnknownType, and a family reading the other family's
            // text fails without delivering items.
            if (c.Family == TStatementFamily::None) {
                EXPECT_EQ(r.Outcome, TStatementOutcome::UnknownType) << c.FileName;
            }
            EXPECT_EQ(r.Succeeded(), own) << c.FileName;
            EXPECT_EQ(kept.Items.size(), own ? (text == &kOfx ? 2u : 1u) : 0u) << c.FileName;
        }
    }
}

TEST(StatementEntryRoad, TheRequestReachesTheReader)
{
    TStatementImportScope scope;
    TStatementRequest request;
    request.FileName = "/x/a.qif";
    request.DateOrder = "d/m/y";
    request.Currency = "EUR";
    request.Format.DecimalSeparator = ",";
    request.Format.ThousandSeparator = ".";
    request.Remap.PayeeAs = FieldSourceMemo;
    request.Remap.MemoAs = FieldSourcePayee;
    TKept kept;
    // With d/m/y, 03/04/2024 means 3 April. With ',' as the decimal and '.' as thousands,
    // -1.234,50 reads as -1234.5. The remap swaps payee and memo, and the category record goes to
    // Category, not Transaction.
    const TStatementReport r =
        ReadStatementText(request, "!Type:Cat\nNFood\n^\n!Type:Bank\nD03/04/2024\nT-1.234,50\nPpayee\nMmemo\n^\n", kept);
    ASSERT_EQ(kept.Items.size(), 1u);
    EXPECT_EQ(r.DateOrder, "d/m/y");
    int y = 0, m = 0, d = 0;
    rtl::DecodeDate(kept.Items[0]->Date(), y, m, d);
    EXPECT_EQ(m * 100 + d, 403);
    EXPECT_EQ(kept.Items[0]->Amount(), -1234.5);
    EXPECT_EQ(kept.Items[0]->Currency(), "EUR");
    EXPECT_EQ(kept.Items[0]->Payee(), "memo");
    EXPECT_EQ(kept.Items[0]->Memo(), "payee");
    EXPECT_EQ(kept.Categories, 1);
}

TEST(StatementEntryRoad, ReceiverExceptionsPassThrough)
{
    TStatementImportScope scope;
    for (const char* name : {"a.ofx", "a.qif"}) {
        TStatementRequest request;
        request.FileName = name;
        TKept kept;
        kept.Throw = true;
        // Both readers let the receiver's exception leave ReadStatementText.
        EXPECT_THROW(ReadStatementText(request, std::string(name) == "a.ofx" ? kOfx : kQif, kept), std::runtime_error);
    }
}

TEST(StatementEntryRoad, AnInstalledReaderStandsInForTheOwnOnes)
{
    TStatementImportScope scope;
    // SetStatementReader returns the reader it replaces, which is put back below.
    TStatementReaderFunction old =
        SetStatementReader([](const TStatementRequest& request, std::string_view text, IStatementReceiver& receiver) {
            auto* T = new TParsedTransaction("Checking", request.FileName); // the account's
            T->SetPayee(request.FileName + ":" + std::string(text));
            receiver.Transaction(T);
            TStatementReport report;
            report.Count = 1;
            return report;
        });
    TStatementRequest request;
    request.FileName = "any.txt";
    TKept kept;
    // The installed reader handles even a .txt name that the built-in choice rejects.
    EXPECT_TRUE(ReadStatementText(request, "text", kept).Succeeded());
    SetStatementReader(std::move(old));
    ASSERT_EQ(kept.Items.size(), 1u);
    EXPECT_EQ(kept.Items[0]->Payee(), "any.txt:text");
    TKept own;
    // With the old reader back, the same name is unknown again.
    EXPECT_EQ(ReadStatementText(request, "text", own).Outcome, TStatementOutcome::UnknownType);
}

TEST(StatementText, LoadHonoursTheOfxDeclaration)
{
    // mkdtemp replaces the Xs with a unique suffix in place, giving a folder for this test alone.
    char pattern[] = "/tmp/veskora-entry-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    const std::string bytes = "OFXHEADER:100\r\nENCODING:USASCII\r\nCHARSET:ISO-8859-1\r\n\r\n<OFX><NAME>\x80</OFX>";
    rtl::WriteFileAtomic(folder + "/s.ofx", bytes);
    rtl::WriteFileAtomic(folder + "/s.qif", bytes);
    // The OFX path honours the header's CHARSET, so byte 0x80 becomes U+0080.
    EXPECT_NE(LoadStatementText(folder + "/s.ofx", TStatementFamily::OFX).find("<NAME>\u0080<"), std::string::npos);
    // The QIF path ignores the OFX header and decodes the same byte as U+20AC.
    EXPECT_NE(LoadStatementText(folder + "/s.qif", TStatementFamily::QIF).find("<NAME>\u20AC<"), std::string::npos);
    // A missing file throws rtl::EFileError rather than giving empty text.
    EXPECT_THROW(LoadStatementText(folder + "/missing.ofx", TStatementFamily::OFX), rtl::EFileError);
    std::filesystem::remove_all(folder);
}

TEST(StatementFileExtensionTest, NamePartOnly)
{
    // The extension comes from the name part only and is returned in upper case. A name that is
    // only an extension, like ".ofx", still counts.
    EXPECT_EQ(StatementFileExtension("a/b.c/d"), "");
    EXPECT_EQ(StatementFileExtension("a/b.c/d.qMtF"), "QMTF");
    EXPECT_EQ(StatementFileExtension(".ofx"), "OFX");
    EXPECT_EQ(StatementFamilyOf(".ofx"), TStatementFamily::OFX);
}

} // namespace
