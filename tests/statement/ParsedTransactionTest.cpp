/*
 * Tests TParsedTransaction, the record filled for each statement line, and its link to
 * TParsedAccount. The setter cases pin which setters raise the touched flag. Further cases pin how
 * derived values come from stored ones: in and out from a signed amount, price from amount,
 * commission and quantity, and description and notes from payee and memo. Constructing a
 * transaction with an account or a label puts it on that account's list, and switching or deleting
 * takes it off. Split parents keep an ordered list of parts that stays consistent when either side
 * is deleted, and EnhanceMemo and NeedReverse are checked case by case.
 */
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/rtl/DateTime.h"
#include "statement/ParsedAccount.h"
#include "statement/ParsedTransaction.h"
#include "statement/StatementModel.h"

namespace {

class ParsedTransactionTest : public ::testing::Test {
protected:
    TStatementImportScope FScope;
};

struct SetterCase {
    const char* Name;
    // Applies one setter to a fresh transaction.
    std::function<void(TParsedTransaction&)> Set;
    // Whether that setter is expected to raise the touched flag.
    bool Touches;
};

TEST_F(ParsedTransactionTest, EverySetterButTwoMarksTouched)
{
    // Setting an empty or zero value, as with SetAmount(0) or SetPayee(""), still touches, so the
    // flag records that a setter ran, not that a value changed; only SetRawTag and
    // SetRawInvestmentAction leave it clear.
    const SetterCase cases[] = {
        {"Row", [](TParsedTransaction& t) { t.SetRow(1); }, true},
        {"Id", [](TParsedTransaction& t) { t.SetId(1); }, true},
        {"Date", [](TParsedTransaction& t) { t.SetDate(42000); }, true},
        {"SettleDate", [](TParsedTransaction& t) { t.SetSettleDate(42000); }, true},
        {"TradeDate", [](TParsedTransaction& t) { t.SetTradeDate(42000); }, true},
        {"InitiatedDate", [](TParsedTransaction& t) { t.SetInitiatedDate(42000); }, true},
        {"TransactionType", [](TParsedTransaction& t) { t.SetTransactionType(1); }, true},
        {"AmountIn", [](TParsedTransaction& t) { t.SetAmountIn(1); }, true},
        {"AmountOut", [](TParsedTransaction& t) { t.SetAmountOut(1); }, true},
        {"Amount", [](TParsedTransaction& t) { t.SetAmount(0); }, true},
        {"Category", [](TParsedTransaction& t) { t.SetCategory(1); }, true},
        {"RawCategory", [](TParsedTransaction& t) { t.SetRawCategory(""); }, true},
        {"RawClass", [](TParsedTransaction& t) { t.SetRawClass("c"); }, true},
        {"ParentClass", [](TParsedTransaction& t) { t.SetParentClass("c"); }, true},
        {"IIFType", [](TParsedTransaction& t) { t.SetIIFType("c"); }, true},
        {"RawTag", [](TParsedTransaction& t) { t.SetRawTag("tag"); }, false},
        {"Payee", [](TParsedTransaction& t) { t.SetPayee(""); }, true},
        {"Name", [](TParsedTransaction& t) { t.SetName("n"); }, true},
        {"NameType", [](TParsedTransaction& t) { t.SetNameType("n"); }, true},
        {"Memo", [](TParsedTransaction& t) { t.SetMemo(""); }, true},
        {"Reference", [](TParsedTransaction& t) { t.SetReference("r"); }, true},
        {"AlreadyAdded", [](TParsedTransaction& t) { t.SetAlreadyAdded(1); }, true},
        {"CheckNum", [](TParsedTransaction& t) { t.SetCheckNum("1"); }, true},
        {"TransType", [](TParsedTransaction& t) { t.SetTransType("DEBIT"); }, true},
        {"OptionSellType", [](TParsedTransaction& t) { t.SetOptionSellType("x"); }, true},
        {"OptionBuyType", [](TParsedTransaction& t) { t.SetOptionBuyType("x"); }, true},
        {"Balance", [](TParsedTransaction& t) { t.SetBalance(1); }, true},
        {"Entry", [](TParsedTransaction& t) { t.SetEntry("1"); }, true},
        {"IsAdjustment", [](TParsedTransaction& t) { t.SetIsAdjustment(true); }, true},
        {"Billable", [](TParsedTransaction& t) { t.SetBillable(true); }, true},
        {"Address", [](TParsedTransaction& t) { t.SetAddress("a"); }, true},
        {"Cleared", [](TParsedTransaction& t) { t.SetCleared("X"); }, true},
        {"Reimbursed", [](TParsedTransaction& t) { t.SetReimbursed("x"); }, true},
        {"InvestmentAction", [](TParsedTransaction& t) { t.SetInvestmentAction("BUY"); }, true},
        {"RawInvestmentAction", [](TParsedTransaction& t) { t.SetRawInvestmentAction("Buy"); }, false},
        {"SecurityName", [](TParsedTransaction& t) { t.SetSecurityName("s"); }, true},
        {"SecurityID", [](TParsedTransaction& t) { t.SetSecurityID("s"); }, true},
        {"Ticker", [](TParsedTransaction& t) { t.SetTicker("s"); }, true},
        {"SecurityType", [](TParsedTransaction& t) { t.SetSecurityType("s"); }, true},
        {"Price", [](TParsedTransaction& t) { t.SetPrice(1); }, true},
        {"Quantity", [](TParsedTransaction& t) { t.SetQuantity(1); }, true},
        {"Commission", [](TParsedTransaction& t) { t.SetCommission(1); }, true},
        {"AmountTransferred", [](TParsedTransaction& t) { t.SetAmountTransferred(1); }, true},
        {"SplitPart", [](TParsedTransaction& t) { t.SetSplitPart(false); }, true},
        {"SplitParent", [](TParsedTransaction& t) { t.SetSplitParent(false); }, true},
        {"SplitAmount", [](TParsedTransaction& t) { t.SetSplitAmount(1); }, true},
        {"Fees", [](TParsedTransaction& t) { t.SetFees(1); }, true},
        {"Markup", [](TParsedTransaction& t) { t.SetMarkup(1); }, true},
    };
    for (const SetterCase& c : cases) {
        // A fresh object for each case, so one setter's flag never leaks into the next check.
        TParsedTransaction t;
        EXPECT_FALSE(t.isTouched()) << c.Name;
        c.Set(t);
        EXPECT_EQ(t.isTouched(), c.Touches) << c.Name;
    }
}

TEST_F(ParsedTransactionTest, AmountSplitsIntoInAndOut)
{
    const struct {
        double Set;
        double In;
        double Out;
    } cases[] = {{-25, 0, 25}, {0, 0, 0}, {12.5, 12.5, 0}};
    for (const auto& c : cases) {
        TParsedTransaction t;
        // Both sides start at 99 to show that SetAmount overwrites each of them, zeroing the side
        // its sign does not pick.
        t.SetAmountIn(99);
        t.SetAmountOut(99);
        t.SetAmount(c.Set);
        EXPECT_EQ(t.AmountIn(), c.In) << c.Set;
        EXPECT_EQ(t.AmountOut(), c.Out) << c.Set;
        // For 0 the out side must be +0.0; negating a zero amount would give -0.0, which compares
        // equal to 0 but has its sign bit set.
        EXPECT_FALSE(std::signbit(t.AmountOut())) << "no negative zero for " << c.Set;
        EXPECT_TRUE(t.HasAmount());
    }
    TParsedTransaction t;
    // A new transaction has no amount until a setter gives it one.
    EXPECT_FALSE(t.HasAmount());
    t.SetAmountIn(10);
    t.SetAmountOut(4);
    // Amount is derived as in minus out: 10 - 4 = 6.
    EXPECT_EQ(t.Amount(), 6);
}

TEST_F(ParsedTransactionTest, FirstDateAlsoBecomesTheInitiatedDate)
{
    TParsedTransaction t;
    // Only the first date is copied into InitiatedDate; the second call below leaves it at 42000.
    t.SetDate(42000);
    EXPECT_EQ(t.InitiatedDate(), 42000);
    t.SetDate(42005);
    EXPECT_EQ(t.Date(), 42005);
    EXPECT_EQ(t.InitiatedDate(), 42000);
}

TEST_F(ParsedTransactionTest, MemoAndCategoryFlags)
{
    TParsedTransaction t;
    EXPECT_FALSE(t.HasCategoryOrMemo());
    t.SetMemo("m");
    EXPECT_TRUE(t.HasMemo());
    EXPECT_FALSE(t.HasCategory());
    EXPECT_TRUE(t.HasCategoryOrMemo());
    t.SetRawCategory("Food:Groceries");
    EXPECT_TRUE(t.HasCategory());
    // The raw category comes back whole, colon included.
    EXPECT_EQ(t.RawJustCategory(), "Food:Groceries");
}

TEST_F(ParsedTransactionTest, PriceIsComputedOnlyWithoutAStoredOne)
{
    // The expected values fit (|amount| - |commission|) / |quantity| rounded to four places:
    // (1000.5 - 0.5) / 3 = 333.333… gives 333.3333, and 2 / 3 gives 0.6667. A stored nonzero price
    // wins, and a zero amount or zero quantity gives 0.
    const struct {
        double Stored, Amount, Commission, Quantity, Expected;
    } cases[] = {
        {0, -1000.5, 0.5, 3, 333.3333},
        {12.5, -1000.5, 0.5, 3, 12.5},
        {0, 100, 0, 0, 0},      // no quantity
        {0, 0, 0, 5, 0},        // no amount
        {0, 1, 0, 8, 0.125},
        {0, 2, 0, 3, 0.6667},
        {0, 50, -10, -4, 10},   // magnitudes
    };
    for (const auto& c : cases) {
        TParsedTransaction t;
        t.SetPrice(c.Stored);
        t.SetAmount(c.Amount);
        t.SetCommission(c.Commission);
        t.SetQuantity(c.Quantity);
        // The 1e-12 tolerance means the four-place rounding must be exact, not merely close.
        EXPECT_NEAR(t.Price(), c.Expected, 1e-12) << c.Stored << " " << c.Amount << " " << c.Quantity;
    }
}

TEST_F(ParsedTransactionTest, DescriptionAndNotes)
{
    const struct {
        const char* Payee;
        const char* Memo;
        const char* Description;
        const char* NotesWithoutCategory;
    } cases[] = {
        {"", "HELLO", "HELLO", "HELLO"},
        {"SHOP", "REF", "SHOP", "SHOP: REF"},
        {"SHOP", "", "SHOP", "SHOP"},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        TParsedTransaction t;
        t.SetPayee(c.Payee);
        t.SetMemo(c.Memo);
        // Description is the payee, or the memo when the payee is empty; NotesWithoutCategory
        // joins both as "payee: memo" when both are present; Notes is the memo in every case.
        EXPECT_EQ(t.Description(), c.Description);
        EXPECT_EQ(t.DescriptionOriginal(), c.Description);
        EXPECT_EQ(t.NotesWithoutCategory(), c.NotesWithoutCategory);
        EXPECT_EQ(t.Notes(), c.Memo);
    }
    TParsedTransaction t;
    t.SetRawTag("tag");
    // ClassTag falls back to the raw tag while no class is set, and prefers the class once one is.
    EXPECT_EQ(t.ClassTag(), "tag");
    t.SetRawClass("class");
    EXPECT_EQ(t.ClassTag(), "class");
}

TEST_F(ParsedTransactionTest, WithoutAnAccountTheAccountDataIsEmpty)
{
    TParsedTransaction t;
    // Every account-derived getter gives an empty string or zero when no account is attached.
    EXPECT_EQ(t.Account(), nullptr);
    EXPECT_EQ(t.FileName(), "");
    EXPECT_EQ(t.AccountID(), "");
    EXPECT_EQ(t.Currency(), "");
    EXPECT_EQ(t.AccountType(), 0);
    EXPECT_EQ(t.AccountBalance(), 0);
    EXPECT_EQ(t.ParentAccountID(), "");
}

TEST_F(ParsedTransactionTest, AccountDataComesThroughTheAccount)
{
    auto* account = new TParsedAccount("stmt.ofx");
    account->AccountID = "1234";
    account->SubAccountID = "5678";
    account->Currency = "USD";
    account->AccountType = AccountTypeCreditCard;
    account->Balance = 12.5;
    account->FinancialOrganization = "ORG";
    // Attaching an account in the constructor adds the transaction to it without touching it.
    TParsedTransaction* t = new TParsedTransaction(account);
    EXPECT_FALSE(t->isTouched());
    EXPECT_EQ(t->FileName(), "stmt.ofx");
    // The account ID joins AccountID and SubAccountID with a dash.
    EXPECT_EQ(t->AccountID(), "1234-5678");
    EXPECT_EQ(t->Currency(), "USD");
    EXPECT_EQ(t->AccountType(), AccountTypeCreditCard);
    EXPECT_EQ(t->AccountBalance(), 12.5);
    EXPECT_EQ(t->FinancialOrganization(), "ORG");
    delete t;
    // Deleting the transaction removes it from its account's list.
    EXPECT_FALSE(account->HasTransactions());
}

TEST_F(ParsedTransactionTest, AssignAccountFindsOrCreatesTheLabelledAccount)
{
    auto* checking = new TParsedAccount("a.qif");
    checking->AccountName = "Checking";
    // The label "Checking" matches the existing account by AccountName; unlike the account-pointer
    // constructor, this one touches the transaction.
    auto* t = new TParsedTransaction("Checking", "b.qif");
    EXPECT_TRUE(t->isTouched());
    EXPECT_EQ(t->Account(), checking);

    // An unknown label creates a new account carrying that label and file name, and moves the
    // transaction off the old one.
    TParsedAccount* savings = t->AssignAccount("Savings", "b.qif");
    ASSERT_NE(savings, checking);
    EXPECT_EQ(savings->AccountLabel(), "Savings");
    EXPECT_EQ(savings->FileName, "b.qif");
    EXPECT_FALSE(checking->HasTransactions());
    EXPECT_EQ(t->Account(), savings);
    // The new account is found by its label afterwards.
    auto* u = new TParsedTransaction("Savings", "c.qif");
    EXPECT_EQ(u->Account(), savings);
    EXPECT_EQ(savings->Transactions().size(), 2u);
    // The new account joined the registry, so two accounts exist in all.
    EXPECT_EQ(AccountRegistry().size(), 2u);
}

TEST_F(ParsedTransactionTest, SwitchAccount)
{
    TParsedAccount a("a.ofx"), b("b.ofx");
    auto* t = new TParsedTransaction(&a);
    // A null target is refused: nullptr comes back, and neither the account nor the touched flag
    // changes.
    EXPECT_EQ(t->SwitchAccount(nullptr), nullptr);
    EXPECT_EQ(t->Account(), &a);
    EXPECT_FALSE(t->isTouched());
    // A real switch moves the transaction to b and touches it.
    EXPECT_EQ(t->SwitchAccount(&b), &b);
    EXPECT_TRUE(t->isTouched());
    EXPECT_FALSE(a.HasTransactions());
    EXPECT_EQ(b.Transactions(), std::vector<TParsedTransaction*>{t});
}

TEST_F(ParsedTransactionTest, SplitParts)
{
    TParsedAccount account("a.qif");
    auto* parent = new TParsedTransaction(&account);
    parent->SetAmount(-30);
    // Clears the flag SetAmount raised, so the next checks can see whether adding splits touches
    // the parent.
    parent->SetNotTouched();
    auto* p1 = new TParsedTransaction(&account);
    auto* p2 = new TParsedTransaction(&account);
    // A null part returns -1 and leaves the parent untouched.
    EXPECT_EQ(parent->AddSplitTransaction(nullptr), -1);
    EXPECT_FALSE(parent->isTouched());
    EXPECT_EQ(parent->AddSplitTransaction(p1), 0);
    EXPECT_EQ(parent->AddSplitTransaction(p2), 1);
    // Adding an existing part again returns its current index and adds nothing.
    EXPECT_EQ(parent->AddSplitTransaction(p1), 0); // already a part
    EXPECT_TRUE(parent->SplitParent());
    EXPECT_TRUE(p1->SplitPart() && p1->isTouched());
    p1->SetSplitAmount(-10);
    p1->SetRawCategory("Food");
    p2->SetSplitAmount(-20);
    // A split parent reports 0 here even though its own amount is -30.
    EXPECT_EQ(parent->SplitAmount(), 0); // a parent's split amount, whatever its amount
    EXPECT_EQ(parent->GetSplitAmounts(0), -10);
    EXPECT_EQ(parent->GetSplitAmounts(1), -20);
    // Out-of-range indexes, above or below, give 0 for amounts and an empty string for categories.
    EXPECT_EQ(parent->GetSplitAmounts(2), 0);
    EXPECT_EQ(parent->GetSplitAmounts(-1), 0);
    EXPECT_EQ(parent->GetSplitCategory(0), "Food");
    EXPECT_EQ(parent->GetSplitCategory(5), "");

    // A freed part leaves its parent's list.
    delete p1;
    // Deleting p1 removed it, so p2 moved up to index 0.
    ASSERT_EQ(parent->Split().size(), 1u);
    EXPECT_EQ(parent->Split()[0], p2);
    EXPECT_EQ(parent->GetSplitAmounts(0), -20);

    // A freed parent leaves its parts alive and on their own.
    delete parent;
    // Both the parent and p1 have left the account's list; only p2 remains.
    EXPECT_EQ(account.Transactions(), std::vector<TParsedTransaction*>{p2});
    auto* other = new TParsedTransaction(&account);
    // p2 no longer belongs to a parent, so another transaction can take it as its first part.
    EXPECT_EQ(other->AddSplitTransaction(p2), 0);
}

TEST_F(ParsedTransactionTest, APartMovesToItsNewParent)
{
    TParsedTransaction first, second;
    auto part = std::make_unique<TParsedTransaction>();
    first.AddSplitTransaction(part.get());
    // Joining a second parent takes the part out of the first parent's list.
    second.AddSplitTransaction(part.get());
    EXPECT_TRUE(first.Split().empty());
    EXPECT_EQ(second.Split().size(), 1u);
    part.reset();
    // Destroying the part while second still lists it clears it from second's list.
    EXPECT_TRUE(second.Split().empty());
    // A transaction cannot become a split of itself.
    EXPECT_EQ(first.AddSplitTransaction(&first), -1);
}

TEST_F(ParsedTransactionTest, SplitAmountOfOrdinaryLinesIsTheAmount)
{
    TParsedTransaction t;
    t.SetAmount(-7.25);
    EXPECT_EQ(t.SplitAmount(), -7.25);
    t.SetSplitAmount(3);
    // SplitAmount ignores the stored split amount until the line is marked as a split part.
    EXPECT_EQ(t.SplitAmount(), -7.25);
    t.SetSplitPart(true);
    EXPECT_EQ(t.SplitAmount(), 3);
}

TEST_F(ParsedTransactionTest, MemorizedTextsOnlyStore)
{
    TParsedMemorized m;
    m.SetA1("first payment");
    m.SetA7("loan");
    // The memorized text setters store their values without touching.
    EXPECT_FALSE(m.isTouched());
    EXPECT_EQ(m.A1(), "first payment");
    EXPECT_EQ(m.A7(), "loan");
    std::unique_ptr<TParsedTransaction> asBase = std::make_unique<TParsedMemorized>();
    asBase.reset(); // freed through the base
}

} // namespace

namespace {

TEST_F(ParsedTransactionTest, EnhanceMemoNamesTheMerchant)
{
    // Each case gives payee and memo before and after. A payee that is just a stock phrase such as
    // "POS PURCHASE", in any case, gives way to the memo. When the phrase begins a longer payee,
    // the memo becomes the payee and the old payee is appended to the memo. A memo beginning with
    // such a phrase gets the payee put in front. A phrase that is not at the start, as in "MY POS
    // PURCHASE", is left alone, and so is a payee equal to its memo.
    const struct {
        const char* Payee;
        const char* Memo;
        const char* NewPayee;
        const char* NewMemo;
    } cases[] = {
        {"POS PURCHASE", "ACME STORE", "ACME STORE", "ACME STORE"},
        {"pos purchase", "ACME", "ACME", "ACME"},
        {"POS PURCHASE 1234", "ACME", "ACME", "ACME POS PURCHASE 1234"},
        {"ACME", "DEBIT PURCHASE 55", "ACME", "ACME DEBIT PURCHASE 55"},
        {"ACME   STORE", "REF", "ACME STORE", "REF"},
        {"Mobile Purchase Sign Based", "CAFE", "CAFE", "CAFE"},
        {"POS PURCHASE", "POS PURCHASE", "POS PURCHASE", "POS PURCHASE"},
        {"ACME", "ACME", "ACME", "ACME"},
        {"MY POS PURCHASE", "X", "MY POS PURCHASE", "X"},
        // An empty memo never replaces a payee, and joining never begins
        // with a blank.
        {"POS PURCHASE", "", "POS PURCHASE", ""},
        {"", "DEBIT PURCHASE 55", "", "DEBIT PURCHASE 55"},
        // Every run of blanks becomes one, at the ends too.
        {"  A  B   C  ", " ", " A B C ", " "},
        {"A B", "  x", "A B", " x"},
    };
    for (const auto& c : cases) {
        TParsedTransaction t;
        t.SetPayee(c.Payee);
        t.SetMemo(c.Memo);
        t.SetNotTouched();
        t.EnhanceMemo();
        EXPECT_EQ(t.Payee(), c.NewPayee) << c.Payee << " | " << c.Memo;
        EXPECT_EQ(t.Memo(), c.NewMemo) << c.Payee << " | " << c.Memo;
        // EnhanceMemo rewrites payee and memo without raising the touched flag.
        EXPECT_FALSE(t.isTouched());
    }
}

TEST_F(ParsedTransactionTest, EnhanceMemoCollapsesLongRunsOfBlanks)
{
    // A damaged file's field of a hundred thousand blanks (such runs once
    // cost time by the square of their length).
    const std::string run(100000, ' ');
    TParsedTransaction t;
    // Each field holds two runs of 100000 blanks, and each run must still come out as a single
    // blank.
    t.SetPayee("A" + run + "B" + run);
    t.SetMemo(run + "C" + run + "D");
    t.EnhanceMemo();
    EXPECT_EQ(t.Payee(), "A B ");
    EXPECT_EQ(t.Memo(), " C D");
}

TEST_F(ParsedTransactionTest, NeedReverseHints)
{
    // A recognised payee gives a result that depends on the amount's sign: Starbucks gives 1 for a
    // positive amount and -1 for a negative one, and "PAYMENT THANK YOU" gives the reverse.
    // Matching ignores case and trailing text such as "#123". An unrecognised payee like "ACME"
    // and an empty line give 0.
    const struct {
        const char* Payee;
        const char* Memo;
        double Amount;
        int Expected;
    } cases[] = {
        {"STARBUCKS #123", "", 4.5, 1},
        {"Starbucks", "", -4.5, -1},
        {"SHELL OIL", "", -250, 0},
        {"ACME", "", -4.5, 0},
        {"PAYMENT THANK YOU", "", -100, 1},
        {"PAYMENT THANK YOU", "", 100, -1},
        {"PAYMENT - THANK YOU", "", 100, 0}, // the dash is not dropped
        {"", "", 0, 0},
    };
    for (const auto& c : cases) {
        TParsedTransaction t;
        t.SetPayee(c.Payee);
        t.SetMemo(c.Memo);
        t.SetAmount(c.Amount);
        EXPECT_EQ(t.NeedReverse(), c.Expected) << c.Payee << " " << c.Amount;
    }
}

} // namespace
