/*
 * Tests the QIF writing side of TQIFParser: the list of targets, TransactionToQIF record output
 * for each target index and setting, mapping raw account types to QIF type words, account headers
 * and lists, and text helpers. WriterTest supplies NewAccount, NewLine and HasLine. Each record
 * case starts from one bank line of -12.5 dated 8 March 2017 with payee Shop. Build may then
 * change that line or the writer's static settings, and the test compares the full list of lines
 * written.
 */
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "TestFormatSettings.h"
#include "WriterFixture.h"
#include "platform/rtl/Errors.h"
#include "statement/QIFParser.h"

namespace {

using TLines = std::vector<std::string>;

// Target indexes in the order GetQIFTargets lists them; the writer takes them as its std::uint8_t
// target.
enum : std::uint8_t {
    Quicken2017 = 0,
    Quicken2015 = 1,
    Quicken2014 = 2,
    QuickenMac2007 = 3,
    YNAB = 4,
    MSMoney = 5,
    NetSuite = 6,
    MYOB = 7,
    AccountEdge = 8,
    OldMSMoneyNonUS = 9,
    QuickenFrench2015 = 10,
    QuickenFrenchOld = 11,
};

// GetQIFTargets fills the list with exactly twelve names, one per index.
TEST(QIFTargets, TwelveTargetsByIndex)
{
    TLines targets;
    GetQIFTargets(&targets);
    EXPECT_EQ(targets, (TLines{"Quicken 2017 for PC", "Quicken 2015-16 for PC", "Quicken 2014 or earlier",
                               "Quicken 2007 for Mac", "YNAB", "MS Money or other", "NetSuite", "MYOB",
                               "AccountEdge", "old MS Money non US", "Quicken French 2015-16",
                               "Quicken French before 2015-16"}));
}

// --- One record, by target application and setting -----------------------

struct TRecordCase {
    const char* Name;
    std::uint8_t Target;
    // Builds the line (in a bank account, -12.5 on 8 March 2017, payee Shop)
    // further and sets the writer up.
    std::function<void(TParsedTransaction&)> Build;
    TLines Expected; // the whole record
    // Most rows use a decimal comma with a dot for thousands. The dot in "T-12.50" therefore shows
    // that only target 9 takes its separators from these settings.
    rtl::FormatSettings Fs = WithDecimal(",", ".");
    // When true, a record without a cleared mark is written with "C*".
    bool AlwaysCleared = false;
};

void PrintTo(const TRecordCase& c, std::ostream* os) { *os << c.Name; }

class QIFRecordCases : public WriterTest, public testing::WithParamInterface<TRecordCase> {};

TEST_P(QIFRecordCases, Writes)
{
    const TRecordCase& c = GetParam();
    TParsedAccount* A = NewAccount(AccountTypeBank, "Bank");
    TParsedTransaction* T = NewLine(A, -12.5, "Shop");
    if (c.Build) c.Build(*T);
    // The list starts with a stray line and must hold only the record afterwards, so
    // TransactionToQIF replaces the contents of lines.
    TLines lines{"left over"};
    // "0.00" formats amounts, and "0.0000" formats price, quantity and commission, as in "I1.2500"
    // and "O0.5000".
    TQIFParser::TransactionToQIF(*T, lines, "0.00", "0.0000", c.AlwaysCleared, c.Target, c.Fs);
    EXPECT_EQ(lines, c.Expected);
}

// The row with parts -12.5 and 0 writes no S lines, while the row with -10, -2.5 and 0 writes all
// three, including the one with an empty category.
TParsedTransaction* Part(TParsedTransaction& parent, const std::string& memo, const std::string& category,
                         double amount)
{
    auto* part = new TParsedTransaction(parent.Account()); // the account frees it
    if (!memo.empty()) part->SetMemo(memo);
    if (!category.empty()) part->SetRawCategory(category);
    part->SetSplitPart(true);
    part->SetSplitAmount(amount);
    parent.AddSplitTransaction(part);
    parent.SetSplitParent(true);
    return part;
}

void Investment(TParsedTransaction& T)
{
    T.SetSecurityName(" Acme Fund ");
    T.SetInvestmentAction("Buy");
    T.SetQuantity(10);
    T.SetPrice(1.25);
    T.SetAmount(-12.5);
}

// Longer than every limit tested: payees are cut to 255 characters, or to 64 when SetLimitMemo is
// on.
const std::string k300(300, 'p');

// Day-first targets 6 to 9 write D08/03/2017, and the others write D03/08'2017. Targets 7 and 8
// drop the C line even with AlwaysCleared. A memo equal to the payee is left out. "Transfer" takes
// the account after "to" or "from" in the payee as L[...], and is dropped when there is none.
// Commas and periods leave a category, and tags follow as " /Tag". A reference "A+1" loses its "+"
// and yields to a check number. The memo "Change in market value" turns Buy into ReinvDiv. A date
// of 0 writes no D line.
INSTANTIATE_TEST_SUITE_P(
    Targets, QIFRecordCases,
    testing::Values(
        TRecordCase{"Quicken2017", Quicken2017, nullptr, {"D03/08'2017", "T-12.50", "PShop", "^"}},
        TRecordCase{"Quicken2015", Quicken2015, nullptr, {"D03/08'2017", "T-12.50", "PShop", "^"}},
        TRecordCase{"QuickenMac", QuickenMac2007, nullptr, {"D03/08'2017", "T-12.50", "PShop", "^"}},
        TRecordCase{"QuickenFrench", QuickenFrenchOld, nullptr, {"D03/08'2017", "T-12.50", "PShop", "^"}},
        TRecordCase{"MemoEqualToPayeeLeftOut", Quicken2017, [](TParsedTransaction& T) { T.SetMemo("Shop"); }, {"D03/08'2017", "T-12.50", "PShop", "^"}},
        TRecordCase{"MemoBeforePayee", Quicken2017, [](TParsedTransaction& T) { T.SetMemo("Milk"); }, {"D03/08'2017", "T-12.50", "MMilk", "PShop", "^"}},
        TRecordCase{"MyobDayFirstNoCleared", MYOB, [](TParsedTransaction& T) { T.SetCleared("X"); }, {"D08/03/2017", "T-12.50", "PShop", "^"}},
        TRecordCase{"NetSuiteDayFirst", NetSuite, nullptr, {"D08/03/2017", "T-12.50", "PShop", "^"}},
        TRecordCase{"AccountEdgeNoClearedEvenAlways", AccountEdge, nullptr, {"D08/03/2017", "T-12.50", "PShop", "^"}, WithDecimal(",", "."), true},
        TRecordCase{"OldMsMoneyKeepsTheDecimalComma", OldMSMoneyNonUS, nullptr, {"D08/03/2017", "T-12,50", "PShop", "^"}},
        TRecordCase{"YnabTakesTheDateSetting", YNAB, [](TParsedTransaction&) { TQIFParser::SetDateFormat("YYYY-MM-DD"); }, {"D2017-03-08", "T-12.50", "PShop", "^"}},
        TRecordCase{"MsMoneyDefaultDateSetting", MSMoney, nullptr, {"D03/08'2017", "T-12.50", "PShop", "^"}},
        TRecordCase{"ClearedAndAlwaysCleared", Quicken2017, [](TParsedTransaction& T) { T.SetCleared("R"); }, {"D03/08'2017", "T-12.50", "CR", "PShop", "^"}},
        TRecordCase{"AlwaysCleared", Quicken2017, nullptr, {"D03/08'2017", "T-12.50", "C*", "PShop", "^"}, WithDecimal(",", "."), true},
        TRecordCase{"CheckNumberAddressReimbursed", Quicken2017, [](TParsedTransaction& T) { T.SetCheckNum("101"); T.SetAddress("1 Main St"); T.SetReimbursed("*"); }, {"D03/08'2017", "N101", "T-12.50", "A1 Main St", "F*", "PShop", "^"}},
        TRecordCase{"TransferTo", Quicken2017, [](TParsedTransaction& T) { T.SetRawCategory("Transfer"); T.SetPayee("Transfer to Savings"); }, {"D03/08'2017", "T-12.50", "L[Savings]", "PTransfer to Savings", "^"}},
        TRecordCase{"TransferFrom", Quicken2017, [](TParsedTransaction& T) { T.SetRawCategory("transfer"); T.SetPayee("Online transfer from Checking 12"); }, {"D03/08'2017", "T-12.50", "L[Checking 12]", "POnline transfer from Checking 12", "^"}},
        TRecordCase{"TransferWithoutAccount", Quicken2017, [](TParsedTransaction& T) { T.SetRawCategory("Transfer"); }, {"D03/08'2017", "T-12.50", "PShop", "^"}},
        TRecordCase{"CategoryAndTag", Quicken2017, [](TParsedTransaction& T) { T.SetRawCategory("Food, Dining."); T.SetRawTag("Business"); }, {"D03/08'2017", "T-12.50", "LFood Dining /Business", "PShop", "^"}},
        TRecordCase{"SeveralTags", Quicken2017, [](TParsedTransaction& T) { T.SetRawCategory("Food"); T.SetRawTag("/A, B,C"); }, {"D03/08'2017", "T-12.50", "LFood /A /B /C", "PShop", "^"}},
        TRecordCase{"CleanupOfPayeeAndMemo", Quicken2017, [](TParsedTransaction& T) { T.SetPayee("*Joe's!"); T.SetMemo("a*b"); }, {"D03/08'2017", "T-12.50", "Ma-b", "P-Joe s.", "^"}},
        TRecordCase{"LongPayeeCutTo255", Quicken2017, [](TParsedTransaction& T) { T.SetPayee(k300); }, {"D03/08'2017", "T-12.50", "P" + k300.substr(0, 255), "^"}},
        TRecordCase{"LimitMemo64", Quicken2017, [](TParsedTransaction& T) { TQIFParser::SetLimitMemo(true); T.SetPayee(k300); }, {"D03/08'2017", "T-12.50", "P" + k300.substr(0, 64), "^"}},
        TRecordCase{"LimitCategory32", Quicken2017, [](TParsedTransaction& T) { TQIFParser::SetLimitCategory(true); T.SetRawCategory(std::string(40, 'c')); }, {"D03/08'2017", "T-12.50", "L" + std::string(32, 'c'), "PShop", "^"}},
        TRecordCase{"LineBreaksNeverSplitARecord", Quicken2017, [](TParsedTransaction& T) { T.SetPayee("two\nlines"); T.SetMemo("^\r\nD01/01'2000"); }, {"D03/08'2017", "T-12.50", "M^  D01/01 2000", "Ptwo lines", "^"}},
        TRecordCase{"Reminder", Quicken2017, [](TParsedTransaction& T) { T.SetInvestmentAction("reminder"); }, {"D03/08'2017", "NREMINDER", "T-12.50", "PShop", "^"}},
        TRecordCase{"PassTransactionId", Quicken2017, [](TParsedTransaction& T) { TQIFParser::SetPassTransactionID(true); T.SetReference("A+1"); }, {"D03/08'2017", "NA1", "T-12.50", "PShop", "^"}},
        TRecordCase{"CheckNumberBeforeTransactionId", Quicken2017, [](TParsedTransaction& T) { TQIFParser::SetPassTransactionID(true); T.SetReference("A+1"); T.SetCheckNum("7"); }, {"D03/08'2017", "N7", "T-12.50", "PShop", "^"}},
        TRecordCase{"InvestmentBuy", Quicken2017, Investment, {"D03/08'2017", "T12.50", "YAcme Fund", "NBUY", "I1.2500", "Q10.0000", "PShop", "^"}},
        TRecordCase{"InvestmentCommissionAndReinvDiv", Quicken2017, [](TParsedTransaction& T) { Investment(T); T.SetCommission(0.5); T.SetMemo("Change in market value"); }, {"D03/08'2017", "T12.50", "YAcme Fund", "NReinvDiv", "I1.2500", "Q10.0000", "O0.5000", "MChange in market value", "PShop", "^"}},
        TRecordCase{"InterestIncome", Quicken2017, [](TParsedTransaction& T) { T.SetSecurityName("Acme"); T.SetInvestmentAction("Interest Income"); }, {"D03/08'2017", "T-12.50", "YAcme", "NINTINC", "I0.0000", "Q0.0000", "PShop", "^"}},
        TRecordCase{"InvestmentOneNumberLine", Quicken2017, [](TParsedTransaction& T) { T.SetSecurityName("Acme"); T.SetInvestmentAction("Div"); T.SetCheckNum("55"); }, {"D03/08'2017", "T-12.50", "YAcme", "NDIV", "I0.0000", "Q0.0000", "PShop", "^"}},
        TRecordCase{"SplitWithTwoAmounts", Quicken2017, [](TParsedTransaction& T) { Part(T, "Milk", "Food", -10); Part(T, "", "", -2.5); Part(T, "", "Gifts", 0); }, {"D03/08'2017", "T-12.50", "PShop", "SFood", "EMilk", "$-10.00", "S", "$-2.50", "SGifts", "$0.00", "^"}},
        TRecordCase{"SplitWithOneAmount", Quicken2017, [](TParsedTransaction& T) { Part(T, "Milk", "Food", -12.5); Part(T, "", "", 0); }, {"D03/08'2017", "T-12.50", "PShop", "^"}},
        TRecordCase{"SplitTextsCleanedAndCut", Quicken2017, [](TParsedTransaction& T) { Part(T, std::string(70, '*'), std::string(50, '!'), -1); Part(T, "x", "y", -11.5); }, {"D03/08'2017", "T-12.50", "PShop", "S" + std::string(40, '.'), "E" + std::string(64, '-'), "$-1.00", "Sy", "Ex", "$-11.50", "^"}},
        TRecordCase{"Undated", Quicken2017, [](TParsedTransaction& T) { T.SetDate(0); }, {"T-12.50", "PShop", "^"}}));

// --- Faults of the writer that are mended --------------------------------

class QIFWriter : public WriterTest {};

// PassTransactionID must not rewrite the stored reference, and the settings keep their decimal
// comma. The default target writes T1,234.50, while target 9 writes T1.234,50 with the settings'
// separators.
TEST_F(QIFWriter, WritingLeavesTheReferenceAndTheProcessSeparatorAlone)
{
    TQIFParser::SetPassTransactionID(true);
    TParsedAccount* A = NewAccount(AccountTypeBank);
    TParsedTransaction* T = NewLine(A, 1234.5);
    T->SetReference("A+1");
    TLines lines;
    const rtl::FormatSettings fs = WithDecimal(",", ".");
    TQIFParser::TransactionToQIF(*T, lines, "#,##0.00", "0", false, Quicken2017, fs);
    EXPECT_TRUE(HasLine(lines, "NA1"));
    EXPECT_TRUE(HasLine(lines, "T1,234.50"));
    EXPECT_EQ(T->Reference(), "A+1");
    EXPECT_EQ(fs.DecimalSeparator, ",");
    TQIFParser::TransactionToQIF(*T, lines, "#,##0.00", "0", false, OldMSMoneyNonUS, fs);
    EXPECT_TRUE(HasLine(lines, "T1.234,50"));
}

// An empty number pattern cannot be formatted and raises rtl::EConvertError.
TEST_F(QIFWriter, AnInvalidNumberPatternRaises)
{
    TParsedAccount* A = NewAccount(AccountTypeBank);
    TParsedTransaction* T = NewLine(A, 1);
    TLines lines;
    EXPECT_THROW(TQIFParser::TransactionToQIF(*T, lines, "", "0", false, Quicken2017, rtl::FormatSettings()),
                 rtl::EConvertError);
}

// Matching ignores case, so "oth l" gives "Oth L". An empty raw type falls back to the default. An
// unknown one such as "Property" gives "Bank" rather than the default, as do checking and savings.
TEST(QIFAccountTypes, RawTypesToTypeWords)
{
    const struct {
        const char* Raw;
        const char* Default;
        const char* Word;
    } cases[] = {
        {"Oth A", "Bank", "Oth A"},          {"oth l", "Bank", "Oth L"},     {"Other Asset", "", "Oth A"},
        {"Credit Card", "Bank", "CCard"},    {"CCard", "", "CCard"},         {"Cash", "", "Cash"},
        {"Investment", "", "Invst"},         {"Invst", "", "Invst"},         {"CHECKING", "", "Bank"},
        {"SAVINGS", "", "Bank"},             {"", "Credit card", "CCard"},   {"", "", "Bank"},
        {"Property", "Cash", "Bank"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TQIFParser::QIFAccountType(c.Raw, c.Default), c.Word) << c.Raw << " / " << c.Default;
}

// Only some targets write the !Account block before the !Type line. Indexes 1 and 10 write it for
// the bank account but not for the investment one, and indexes 4 to 9 never write it.
TEST_F(QIFWriter, AccountHeadersByTarget)
{
    TParsedAccount* bank = NewAccount(AccountTypeOtherAsset, "Oth A");
    bank->AccountName = "House";
    TParsedAccount* invest = NewAccount(AccountTypeInvestment, "Investment");
    // The investment header takes its name "Broker" from TargetAccountName.
    invest->TargetAccountName = "Broker";
    TParsedAccount* unnamed = NewAccount(AccountTypeBank, "");

    // "!Account" in this letter case: common readers refuse "!ACCOUNT".
    const TLines bankHeader{"!Account", "NHouse", "TOth A", "^", "!Type:Oth A"};
    const TLines investHeader{"!Account", "NBroker", "TInvst", "^", "!Type:Invst"};
    const struct {
        std::uint8_t Target;
        bool BankHeader;
        bool InvestHeader;
    } cases[] = {
        {Quicken2017, true, true},    {Quicken2015, true, false}, {Quicken2014, true, true},
        {QuickenMac2007, true, true}, {YNAB, false, false},       {MSMoney, false, false},
        {NetSuite, false, false},     {MYOB, false, false},       {AccountEdge, false, false},
        {OldMSMoneyNonUS, false, false}, {QuickenFrench2015, true, false}, {QuickenFrenchOld, true, true},
    };
    for (const auto& c : cases) {
        // SCOPED_TRACE adds the target index to any failure inside the loop.
        SCOPED_TRACE(static_cast<int>(c.Target));
        TLines lines{"left over"};
        TQIFParser::QIFAccountInfo(*bank, lines, "Bank", "Statement", c.Target);
        // lines starts with a stray entry, so QIFAccountInfo replaces its contents rather than
        // appending.
        EXPECT_EQ(lines, c.BankHeader ? bankHeader : TLines{"!Type:Oth A"});
        TQIFParser::QIFAccountInfo(*invest, lines, "Bank", "Statement", c.Target);
        EXPECT_EQ(lines, c.InvestHeader ? investHeader : TLines{"!Type:Invst"});
    }
    TLines lines;
    // With no raw type, the default "CCard" is used, and with no name, the given "Statement" is
    // used.
    TQIFParser::QIFAccountInfo(*unnamed, lines, "CCard", "Statement", Quicken2017);
    EXPECT_EQ(lines, (TLines{"!Account", "NStatement", "TCCard", "^", "!Type:CCard"}));

    lines = {"!Type:Bank", "^"};
    // The nullptr entry is skipped, and the list block goes in front of the lines already present.
    TQIFParser::QIFAccountListInfo({bank, nullptr, invest}, lines, "Bank", "Statement");
    // The list's records stand under an "!Account" line of their own.
    EXPECT_EQ(lines, (TLines{"!Option:AutoSwitch", "!Account", "NHouse", "TOth A", "^", "NBroker", "TInvst", "^",
                             "!Clear:AutoSwitch", "!Type:Bank", "^"}));
}

TEST(QIFWriterTexts, CleanupActionAndItems)
{
    // "*" becomes "-", "!" becomes "." and "'" becomes a blank.
    EXPECT_EQ(TQIFParser::Cleanup("*a!b'c"), "-a.b c");
    EXPECT_EQ(TQIFParser::GetInvestmentAction(" buyx "), "BUYX");
    // Actions are trimmed and upper-cased. "BuyMF" and "sellshort" reduce to BUY and SELL, while
    // BUYX and SELLX stay as they are.
    EXPECT_EQ(TQIFParser::GetInvestmentAction("BuyMF"), "BUY");
    EXPECT_EQ(TQIFParser::GetInvestmentAction("SELLX"), "SELLX");
    EXPECT_EQ(TQIFParser::GetInvestmentAction("sellshort"), "SELL");
    EXPECT_EQ(TQIFParser::GetInvestmentAction("Div"), "DIV");
    TLines lines;
    TQIFParser::TransactionItemToQIF(lines, "P", "");
    TQIFParser::TransactionItemToQIF(lines, "M", "a\r\nb");
    // An empty value writes no line, and CR and LF each become a blank.
    EXPECT_EQ(lines, (TLines{"Ma  b"}));
}

} // namespace
