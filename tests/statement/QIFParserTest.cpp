/*
 * Tests TQIFParser reading QIF text into accounts, transactions, categories, securities and
 * memorized items. ReadQif hands ParseText the callbacks of a TReaderCollector, which records what
 * arrives, plus a reset callback that fails the test if it is ever called. Each parameter row
 * gives the text, which callbacks to pass, the count ParseText must return and a check on the
 * collected results. The later tests cover stopping from the progress callback, an exception from
 * the item callback, progress reporting, remap codes and reading a file. Every test holds a
 * TStatementImportScope, and the registries it checks are read inside that scope.
 */
#include "statement/QIFParser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>

#include "ReaderCollector.h"
#include "platform/rtl/DateTime.h"
#include "statement/ParsedAccount.h"
#include "statement/SecurityRegistry.h"
#include "statement/StatementModel.h"

namespace {

// Dates read from QIF carry a time of 13:00, so expected dates add 13/24 of a day to the encoded
// date.
TDate Day(int y, int m, int d) { return rtl::EncodeDate(y, m, d) + 13.0 / 24.0; }

// An empty std::function passed in place of a callback means that kind of record is not delivered.
// The order field is the date field order given to the parser.
struct TQifOptions {
    bool categories = true;
    bool memorized = true;
    std::string order = "m/d/y";
};

// Only the file name reaches the results, so records show FileName "money.qif". The currency "CAD"
// goes to each record, and US English settings are used for numbers.
int ReadQif(const std::string& text, TReaderCollector& c, const TQifOptions& o = {})
{
    return TQIFParser::ParseText(text, "/home/me/Downloads/money.qif", c.Load(), c.Item(),
                                    o.categories ? c.Category() : TImportCategoryItemCallback(),
                                    o.memorized ? c.MemorizedItem() : TImportMemorizedItemCallback(),
                                    [] { ADD_FAILURE() << "reset called"; }, o.order, "CAD",
                                    rtl::FormatSettings::UsEnglish());
}

// Linear search of the account registry by FileName; returns nullptr when no account matches.
TParsedAccount* FindAccount(const std::string& fileName)
{
    for (TParsedAccount* A : AccountRegistry())
        if (A->FileName == fileName) return A;
    return nullptr;
}

struct QifCase {
    const char* name;
    std::string text;
    TQifOptions options;
    // The count ParseText returns covers transaction and memorized records only; the category and
    // security rows return 0.
    int result;
    std::function<void(const TReaderCollector&)> check;
};

void PrintTo(const QifCase& c, std::ostream* os) { *os << c.name; }

class QIFReaderCases : public testing::TestWithParam<QifCase> {};

TEST_P(QIFReaderCases, Reads)
{
    TStatementImportScope scope;
    TReaderCollector c;
    EXPECT_EQ(ReadQif(GetParam().text, c, GetParam().options), GetParam().result);
    EXPECT_TRUE(c.ProtocolKept());
    GetParam().check(c);
}

INSTANTIATE_TEST_SUITE_P(
    Files, QIFReaderCases,
    testing::Values(
        QifCase{"NoDirectiveOneAccountNamedAfterFile", "D01/02/2024\nT-5\nPShop\n^\n", {}, 1,
                [](const TReaderCollector& c) {
                    ASSERT_EQ(c.Items.size(), 1u);
                    // With no !Type directive, the records go into one account that has no type
                    // and is named after the file.
                    EXPECT_EQ(c.Items[0]->FileName(), "money.qif");
                    EXPECT_EQ(c.Items[0]->AccountType(), AccountTypeNone);
                    EXPECT_EQ(c.Items[0]->Currency(), "CAD");
                    EXPECT_DOUBLE_EQ(c.Items[0]->Date(), Day(2024, 1, 2));
                    EXPECT_EQ(c.Items[0]->Row(), 1);
                }},
        QifCase{"TypeBankNamesTheAccount", "!Type:Bank\nD01/02/2024\nT1\n^\n", {}, 1,
                [](const TReaderCollector& c) {
                    ASSERT_EQ(c.Items.size(), 1u);
                    EXPECT_EQ(c.Items[0]->AccountRawType(), "Bank");
                    EXPECT_EQ(c.Items[0]->AccountName(), "Bank");
                    EXPECT_EQ(c.Items[0]->AccountType(), AccountTypeBank);
                }},
        QifCase{"DirectivesIgnoreCaseFieldTagsDoNot", "!type:ccard\nd01/02/2024\nT1\n^\n", {}, 1,
                [](const TReaderCollector& c) {
                    ASSERT_EQ(c.Items.size(), 1u);
                    EXPECT_EQ(c.Items[0]->AccountType(), AccountTypeCreditCard);
                    // Directive words match without regard to case, so "!type:ccard" gives a
                    // credit card account. The lower-case "d" is not the date tag, however, so the
                    // date stays 0.
                    EXPECT_DOUBLE_EQ(c.Items[0]->Date(), 0);
                }},
        QifCase{"RunningBalancesPerAccount",
                "!Type:Bank\nT10\n^\nT20\n^\nT-5\n^\n!Account\nNSavings\nTBank\n^\n!Type:Bank\nT1\n^\nT2\n^\n",
                {}, 5,
                [](const TReaderCollector& c) {
                    ASSERT_EQ(c.Items.size(), 5u);
                    // Balances run per account: 10, then 10+20=30, then 30-5=25 in the first. The
                    // !Account block starts Savings, whose records give 1 and then 1+2=3.
                    EXPECT_DOUBLE_EQ(c.Items[0]->Balance(), 10);
                    EXPECT_DOUBLE_EQ(c.Items[1]->Balance(), 30);
                    EXPECT_DOUBLE_EQ(c.Items[2]->Balance(), 25);
                    EXPECT_DOUBLE_EQ(c.Items[2]->Account()->Balance, 25);
                    EXPECT_DOUBLE_EQ(c.Items[3]->Balance(), 1);
                    EXPECT_DOUBLE_EQ(c.Items[4]->Balance(), 3);
                    EXPECT_EQ(c.Items[3]->AccountName(), "Savings");
                    // Row counts every record in the file, not per account, so the fifth record
                    // has row 5.
                    EXPECT_EQ(c.Items[4]->Row(), 5);
                }},
        QifCase{"AmountsInOutAndU", "T-12.50\n^\nT12.50\nU99\n^\nU7\n^\nT0\n^\n", {}, 4,
                [](const TReaderCollector& c) {
                    ASSERT_EQ(c.Items.size(), 4u);
                    EXPECT_DOUBLE_EQ(c.Items[0]->AmountOut(), 12.5);
                    // A negative T amount goes to AmountOut as its absolute value, and a positive
                    // one goes to AmountIn. U is used only when the record has no T line: 99 is
                    // ignored next to T12.50, while U7 alone gives 7.
                    EXPECT_DOUBLE_EQ(c.Items[0]->AmountIn(), 0);
                    EXPECT_DOUBLE_EQ(c.Items[1]->AmountIn(), 12.5);
                    EXPECT_DOUBLE_EQ(c.Items[2]->AmountIn(), 7);
                    EXPECT_DOUBLE_EQ(c.Items[3]->AmountOut(), 0);
                    EXPECT_FALSE(std::signbit(c.Items[3]->AmountOut()));
                }},
        QifCase{"FieldsOfARecord",
                "!Type:Bank\nD 1/ 2/2024\nMRef: 12:30 lunch\nPJoe's Diner\nN1045\nA12 Main St\nAApt 4\n"
                "LDining\nCX\nFR\n^\n",
                {}, 1,
                [](const TReaderCollector& c) {
                    ASSERT_EQ(c.Items.size(), 1u);
                    const TParsedTransaction& T = *c.Items[0];
                    EXPECT_DOUBLE_EQ(T.Date(), Day(2024, 1, 2));
                    EXPECT_EQ(T.Memo(), "Ref: 12:30 lunch");
                    EXPECT_EQ(T.Payee(), "Joe's Diner");
                    EXPECT_EQ(T.CheckNum(), "1045");
                    // Blanks inside the date are accepted, and M keeps its full value with the
                    // colons. Two A lines are joined with nothing between them.
                    EXPECT_EQ(T.Address(), "12 Main StApt 4");
                    EXPECT_EQ(T.RawCategory(), "Dining");
                    EXPECT_EQ(T.Cleared(), "X");
                    EXPECT_EQ(T.Reimbursed(), "R");
                }},
        QifCase{"DateOrderIsTheCallers", "D03/04/2024\nT1\n^\n", TQifOptions{true, true, "d/m/y"}, 1,
                [](const TReaderCollector& c) {
                    ASSERT_EQ(c.Items.size(), 1u);
                    // With "d/m/y" the same digits 03/04 read as 3 April.
                    EXPECT_DOUBLE_EQ(c.Items[0]->Date(), Day(2024, 4, 3));
                }},
        QifCase{"UnreadableDateLeavesRecordUndated", "Dsoon\nT1\nPx\n^\n", {}, 1,
                [](const TReaderCollector& c) {
                    ASSERT_EQ(c.Items.size(), 1u);
                    EXPECT_DOUBLE_EQ(c.Items[0]->Date(), 0);
                }},
        QifCase{"SplitRecord",
                "D01/02/2024\nPMarket\nT-30\nSFood\n$-20\nEbread\nSHome\n$-10\nEsoap\n^\n", {}, 1,
                [](const TReaderCollector& c) {
                    ASSERT_EQ(c.Items.size(), 1u);
                    const TParsedTransaction& T = *c.Items[0];
                    // Each S line opens a split part, and the $ and E lines after it fill that
                    // part. Parts take the parent's payee and date. The parent keeps its own T
                    // amount, so -30 gives AmountOut 30.
                    EXPECT_TRUE(T.SplitParent());
                    ASSERT_EQ(T.Split().size(), 2u);
                    EXPECT_EQ(T.Split()[0]->RawCategory(), "Food");
                    EXPECT_DOUBLE_EQ(T.Split()[0]->SplitAmount(), -20);
                    EXPECT_EQ(T.Split()[0]->Memo(), "bread");
                    EXPECT_EQ(T.Split()[1]->RawCategory(), "Home");
                    EXPECT_DOUBLE_EQ(T.Split()[1]->SplitAmount(), -10);
                    EXPECT_EQ(T.Split()[1]->Memo(), "soap");
                    EXPECT_TRUE(T.Split()[1]->SplitPart());
                    EXPECT_EQ(T.Split()[1]->Payee(), "Market");
                    EXPECT_DOUBLE_EQ(T.Split()[1]->Date(), Day(2024, 1, 2));
                    EXPECT_DOUBLE_EQ(T.AmountOut(), 30);
                }},
        QifCase{"SplitMemoBeforeCategory", "T-5\nEfirst\nSCat\n$-5\n^\n", {}, 1,
                [](const TReaderCollector& c) {
                    ASSERT_EQ(c.Items.size(), 1u);
                    ASSERT_EQ(c.Items[0]->Split().size(), 1u);
                    // An E line before the first S still ends up in that first part, so a memo
                    // written ahead of its category is kept.
                    EXPECT_EQ(c.Items[0]->Split()[0]->Memo(), "first");
                    EXPECT_EQ(c.Items[0]->Split()[0]->RawCategory(), "Cat");
                }},
        QifCase{"DollarWithoutPartSetsAmountThenTransferred", "$-4\n$9\n^\n", {}, 1,
                [](const TReaderCollector& c) {
                    ASSERT_EQ(c.Items.size(), 1u);
                    // With no split part open, the first $ sets Amount and a second $ sets
                    // AmountTransferred.
                    EXPECT_DOUBLE_EQ(c.Items[0]->Amount(), -4);
                    EXPECT_DOUBLE_EQ(c.Items[0]->AmountTransferred(), 9);
                }},
        QifCase{"ThreeCategoriesWithBlankLines",
                "!Type:Cat\nNFood\nDGroceries\nE\nB150.5\n^\n\n   \nNSalary\nI\nT\nRW-2\n^\n\nNRent\n^\n", {}, 0,
                [](const TReaderCollector& c) {
                    // Blank and whitespace-only lines between category records are skipped.
                    // Category records are delivered but not counted, so the return is 0.
                    ASSERT_EQ(c.Categories.size(), 3u);
                    EXPECT_EQ(c.Categories[0]->Name(), "Food");
                    EXPECT_EQ(c.Categories[0]->Description(), "Groceries");
                    EXPECT_DOUBLE_EQ(c.Categories[0]->Budget(), 150.5);
                    EXPECT_EQ(c.Categories[1]->CategoryType(), "I");
                    EXPECT_TRUE(c.Categories[1]->Tax());
                    EXPECT_EQ(c.Categories[1]->TaxSchedule(), "W-2");
                    EXPECT_EQ(c.Categories[2]->CategoryType(), "E");
                    for (int i = 0; i < 3; ++i) EXPECT_EQ(c.Categories[i]->Row(), i + 1);
                }},
        QifCase{"LastCategoryWithoutCaretAndNoCallback", "!Type:Cat\nNFood\n^\nNRent\n",
                TQifOptions{false, true, "m/d/y"}, 0,
                [](const TReaderCollector& c) { EXPECT_TRUE(c.Categories.empty()); }},
        QifCase{"SecuritiesNeedNameAndSymbol",
                "!Type:Security\nNAcme Corp\nSACM\nTStock\n^\nNNo Symbol Inc\nTStock\n^\n", {}, 0,
                [](const TReaderCollector&) {
                    // A security is registered only if it has both an N name and an S symbol, so
                    // the second record, which lacks S, is dropped.
                    ASSERT_NE(SecurityRegistry(), nullptr);
                    ASSERT_EQ(SecurityRegistry()->Count(), 1u);
                    EXPECT_EQ(SecurityRegistry()->Security(0).Ticker, "ACM");
                }},
        QifCase{"InvestmentRecordCompletedFromSecurities",
                "!Type:Security\nNAcme Corp\nSACM\nTStock\n^\n!Type:Invst\nD01/02/2024\nNBuy\nYAcme Corp\n"
                "I10.5\nQ4\nO1\nU-43\n",
                {}, 1,
                [](const TReaderCollector& c) {
                    ASSERT_EQ(c.Items.size(), 1u);
                    const TParsedTransaction& T = *c.Items[0];
                    EXPECT_EQ(T.AccountType(), AccountTypeInvestment);
                    // In an investment account, N is the action, not a check number. I, Q and O
                    // give price, quantity and commission, and U-43 becomes AmountOut 43.
                    EXPECT_EQ(T.InvestmentAction(), "Buy");
                    EXPECT_EQ(T.RawInvestmentAction(), "Buy");
                    EXPECT_EQ(T.CheckNum(), "");
                    EXPECT_DOUBLE_EQ(T.Price(), 10.5);
                    EXPECT_DOUBLE_EQ(T.Quantity(), 4);
                    EXPECT_DOUBLE_EQ(T.Commission(), 1);
                    EXPECT_DOUBLE_EQ(T.AmountOut(), 43);
                    // The record without "^" at the end of the file takes the
                    // registered security's ticker.
                    EXPECT_EQ(T.Ticker(), "ACM");
                }},
        QifCase{"UnrecognisedTagsOnlyNotCounted", "Zfoo\nqbar\n^\nT1\n^\n", {}, 1,
                [](const TReaderCollector& c) { EXPECT_EQ(c.Items.size(), 1u); }},
        // The last line runs into the end of the text: its value may be cut
        // and is not used.
        QifCase{"LastRecordWithoutCaretHandedOver", "T1\n^\nT2\nPlast\nMcu", {}, 2,
                [](const TReaderCollector& c) {
                    ASSERT_EQ(c.Items.size(), 2u);
                    EXPECT_EQ(c.Items[1]->Payee(), "last");
                    EXPECT_EQ(c.Items[1]->Memo(), "");
                }},
        QifCase{"MemorizedItemsStayOutOfRealAccounts",
                "!Type:Bank\nT10\n^\n!Type:Memorized\nKC\nT-99\nPRent\n^\nKE\nT-1\n^\n!Type:Bank\nT5\n^\n",
                {}, 4,
                [](const TReaderCollector& c) {
                    // Memorized records are counted in the return (2 bank + 2 memorized = 4). They
                    // go to a separate internal account, however, so the bank balance runs on from
                    // 10 to 15 across them.
                    ASSERT_EQ(c.Items.size(), 2u);
                    ASSERT_EQ(c.Memorized.size(), 2u);
                    EXPECT_DOUBLE_EQ(c.Items[0]->Balance(), 10);
                    EXPECT_DOUBLE_EQ(c.Items[1]->Balance(), 15);
                    EXPECT_EQ(c.Items[0]->Account(), c.Items[1]->Account());
                    // The letter after K picks the TransType; C and E give the two names checked
                    // here.
                    EXPECT_EQ(c.Memorized[0]->TransType(), "Check transaction");
                    EXPECT_EQ(c.Memorized[1]->TransType(), "Electronic payee transaction");
                    EXPECT_EQ(c.Memorized[0]->FileName(), "Memorized(Internal)");
                    EXPECT_NE(c.Memorized[0]->Account(), c.Items[0]->Account());
                    // Rows run across both kinds of record: bank 1, memorized 2 and 3, bank 4.
                    EXPECT_EQ(c.Memorized[1]->Row(), 3);
                }},
        QifCase{"MemorizedWithoutCallbackCountedAndFreed", "!Type:Memorized\nKP\nT-5\n^\n",
                TQifOptions{true, false, "m/d/y"}, 1,
                [](const TReaderCollector& c) {
                    // Without a memorized callback the record is still counted, but it is neither
                    // delivered nor left behind with an internal account.
                    EXPECT_TRUE(c.Memorized.empty());
                    EXPECT_TRUE(c.Items.empty());
                    EXPECT_EQ(FindAccount("Memorized(Internal)"), nullptr);
                }},
        QifCase{"DirectiveClosesRecordWithoutCaret",
                "!Type:Bank\nT10\nPfirst\n!Account\nNSavings\n^\n!Type:Bank\nT3\n^\n", {}, 2,
                [](const TReaderCollector& c) {
                    ASSERT_EQ(c.Items.size(), 2u);
                    // A directive line ends the open record as "^" would, so "first" is kept in
                    // Bank. The !Type:Bank after the Savings block writes into Savings, starting
                    // from 0.
                    EXPECT_EQ(c.Items[0]->Payee(), "first");
                    EXPECT_EQ(c.Items[0]->AccountName(), "Bank");
                    EXPECT_EQ(c.Items[1]->AccountName(), "Savings");
                    EXPECT_DOUBLE_EQ(c.Items[1]->Balance(), 3);
                }},
        QifCase{"DirectiveClosesCategoryWithoutCaret", "!Type:Cat\nNFood\n!Type:Cat\nNRent\n^\n", {}, 0,
                [](const TReaderCollector& c) {
                    ASSERT_EQ(c.Categories.size(), 2u);
                    EXPECT_EQ(c.Categories[0]->Name(), "Food");
                    EXPECT_EQ(c.Categories[1]->Name(), "Rent");
                }},
        QifCase{"TypeWordDoesNotOverwriteAccountName",
                "!Account\nNMy Wallet\nTWallet\n^\n!Type:Wallet\nT1\n^\n", {}, 1,
                [](const TReaderCollector& c) {
                    ASSERT_EQ(c.Items.size(), 1u);
                    // An unknown type word keeps the name from the !Account block. The word itself
                    // is stored as the raw type, and the account type is AccountTypeNone.
                    EXPECT_EQ(c.Items[0]->AccountName(), "My Wallet");
                    EXPECT_EQ(c.Items[0]->AccountRawType(), "Wallet");
                    EXPECT_EQ(c.Items[0]->AccountType(), AccountTypeNone);
                }},
        QifCase{"AccountListAndSkippedSectionsIgnored",
                "!Option:AutoSwitch\n!Account\nNA\nTBank\n^\n!Clear:AutoSwitch\nT5\n^\n!Type:Class\nNx\n^\n"
                "!Type:Prices\n\"ACM\",1.5,\"1/2/24\"\n^\n",
                {}, 0,
                [](const TReaderCollector& c) {
                    // Account-list entries between !Option:AutoSwitch and !Clear:AutoSwitch create
                    // no accounts. The record after !Clear:AutoSwitch, which comes before any
                    // !Type, is not read, and the Class and Prices sections are skipped.
                    EXPECT_TRUE(c.Items.empty());
                    EXPECT_TRUE(AccountRegistry().empty());
                }},
        QifCase{"QuotedLinesRead", "\"T-3\"\n\"PQuoted\"\n^\n", {}, 1,
                [](const TReaderCollector& c) {
                    ASSERT_EQ(c.Items.size(), 1u);
                    EXPECT_EQ(c.Items[0]->Payee(), "Quoted");
                    EXPECT_DOUBLE_EQ(c.Items[0]->AmountOut(), 3);
                }},
        QifCase{"EmptyFileNoAccount", "\n\n", {}, 0,
                [](const TReaderCollector&) { EXPECT_TRUE(AccountRegistry().empty()); }}),
    [](const testing::TestParamInfo<QifCase>& info) { return std::string(info.param.name); });

// Stopping from the progress callback drops the record being read, so only the first, closed
// record is returned and kept in its account.
TEST(QIFReader, StopInTheMiddleOfARecordDropsIt)
{
    TStatementImportScope scope;
    TReaderCollector c;
    c.StopAtProgressCall = 5; // lines 1-4 read; the stop comes before "Pnext"
    EXPECT_EQ(ReadQif("T1\n^\nT2\nT3\nPnext\n^\n", c), 1);
    ASSERT_EQ(c.Items.size(), 1u);
    EXPECT_DOUBLE_EQ(c.Items[0]->AmountIn(), 1);
    EXPECT_TRUE(c.ProtocolKept());
    // The dropped record left its account.
    EXPECT_EQ(c.Items[0]->Account()->TransactionCount(), 1u);
}

// Stopping at the fourth progress call, inside a split record, drops the parent with its parts. It
// also removes the account that the record had created.
TEST(QIFReader, StopDropsHalfReadSplitRecordWithItsParts)
{
    TStatementImportScope scope;
    TReaderCollector c;
    c.StopAtProgressCall = 4;
    EXPECT_EQ(ReadQif("T-5\nSA\n$-5\nEx\n^\n", c), 0);
    EXPECT_TRUE(c.Items.empty());
    EXPECT_TRUE(AccountRegistry().empty());
}

// The exception thrown by the item callback for the first record reaches the caller, and the
// collector's ProtocolKept check still passes.
TEST(QIFReader, ExceptionFromReceiverPassesAfterEndCall)
{
    TStatementImportScope scope;
    TReaderCollector c;
    c.ThrowAtItem = 1;
    EXPECT_THROW(ReadQif("T1\n^\nT2\n^\n", c), std::runtime_error);
    EXPECT_TRUE(c.ProtocolKept());
}

TEST(QIFReader, ProgressOncePerLineWithHandedOverCount)
{
    TStatementImportScope scope;
    TReaderCollector c;
    ReadQif("T1\n^\nT2\n^\n", c);
    // The four lines give six entries: one before reading, one per line and one at the end.
    // Progress is reported before each line is handled, so the count rises to 1 only on the line
    // after the first "^".
    const std::vector<std::pair<int, int>> expected = {{0, 0}, {1, 0}, {1, 0}, {1, 1}, {1, 1}, {2, 0}};
    EXPECT_EQ(c.Loads, expected);
}

TEST(QIFReader, RemapCodesApplyToEveryRecord)
{
    TStatementImportScope scope;
    TReaderCollector c;
    // SetRemap is static and outlives the parse, so it is set back to zeros before any ASSERT can
    // end the test.
    TQIFParser::SetRemap(2, 3, 0, 0); // payee and memo change places
    ReadQif("PShop\nMnote\n^\n", c);
    TQIFParser::SetRemap(0, 0, 0, 0);
    ASSERT_EQ(c.Items.size(), 1u);
    EXPECT_EQ(c.Items[0]->Payee(), "note");
    EXPECT_EQ(c.Items[0]->Memo(), "Shop");
}

TEST(QIFReader, ParseFileReadsWindows1252AndMissingFileGivesZero)
{
    TStatementImportScope scope;
    TReaderCollector c;
    const auto us = rtl::FormatSettings::UsEnglish();
    // The file is decoded from Windows-1252, so payees come back as UTF-8 bytes, and FileName
    // holds only the file's name. An empty currency and no reset callback are passed.
    EXPECT_EQ(TQIFParser::ParseFile(TestDataPath("qif-bank-cp1252-two.qif"), c.Load(), c.Item(),
                                    c.Category(), c.MemorizedItem(), {}, "m/d/y", "", us),
              2);
    ASSERT_EQ(c.Items.size(), 2u);
    EXPECT_EQ(c.Items[0]->Payee(), "Caf\xC3\xA9 Ol\xC3\xA9");
    EXPECT_EQ(c.Items[1]->Payee(), "M\xC3\xBCller \xE2\x82\xAC");
    EXPECT_EQ(c.Items[1]->FileName(), "qif-bank-cp1252-two.qif");

    TReaderCollector missing;
    // A missing file gives a count of 0 rather than an exception.
    EXPECT_EQ(TQIFParser::ParseFile("/nonexistent/x.qif", missing.Load(), missing.Item(), {}, {}, {},
                                    "m/d/y", "", us),
              0);
}

} // namespace
