/*
 * Unit tests pin down how a parsed statement account behaves: how it builds its label, ID, type
 * code and QBJ name from its text fields, how ApplyBalance spreads a closing balance over its
 * transactions, and how transactions join, move, leave and are freed. Constructing a
 * TParsedTransaction with an account attaches it to that account, and deleting it detaches it, so
 * most tests build state with bare new and delete. Accounts enter a global registry when
 * constructed and leave it when destroyed, which the ListID, notification, shutdown and
 * parent-account tests observe through AccountRegistry().
 */
#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/rtl/Clock.h"
#include "platform/rtl/DateTime.h"
#include "statement/ParsedAccount.h"
#include "statement/ParsedTransaction.h"
#include "statement/StatementModel.h"

namespace {

// Each test gets a fresh fixture, so FScope is constructed before and destroyed after every test
// body.
class ParsedAccountTest : public ::testing::Test {
protected:
    TStatementImportScope FScope;
    // US English settings let ApplyBalance read raw balances such as "1,234.56" with a comma for
    // thousands and a dot for decimals.
    rtl::FormatSettings FFs = rtl::FormatSettings::UsEnglish();

    // A transaction attached to `account` with a signed amount.
    static TParsedTransaction* AddWithAmount(TParsedAccount* account, double amount)
    {
        // The constructor already attaches the transaction, so the account owns it and frees it on
        // destruction; callers must not delete it again after deleting the account.
        auto* T = new TParsedTransaction(account);
        T->SetAmount(amount);
        return T;
    }
};

struct LabelCase {
    const char* Name;
    const char* Id;
    const char* RawType;
    const char* Label;
};

TEST_F(ParsedAccountTest, LabelTakesTheFirstRuleThatApplies)
{
    // Rules in priority order: name and ID joined by a colon, then the ID alone, then the name
    // alone, then the raw type, then "Default". Name and ID together beat the raw type, as the
    // third row shows.
    const LabelCase cases[] = {
        {"", "", "", "Default"},
        {"Checking", "123", "", "Checking:123"},
        {"Checking", "123", "Bank", "Checking:123"},
        {"", "123", "Bank", "123"},
        {"Checking", "", "Bank", "Checking"},
        {"", "", "Bank", "Bank"},
    };
    for (const LabelCase& c : cases) {
        // A new account per case keeps fields from earlier rows from leaking into the label.
        auto* account = new TParsedAccount("f.ofx");
        account->AccountName = c.Name;
        account->AccountID = c.Id;
        account->AccountRawType = c.RawType;
        EXPECT_EQ(account->AccountLabel(), c.Label) << c.Name << "|" << c.Id << "|" << c.RawType;
        delete account;
    }
}

TEST_F(ParsedAccountTest, AccountIdCombinesTheSubAccount)
{
    // ID and sub-account are joined with a dash, an empty side is dropped, and equal values
    // collapse to one; the comparison is case-sensitive, so "abc" and "ABC" are both kept.
    const struct {
        const char* Id;
        const char* Sub;
        const char* Expected;
    } cases[] = {
        {"1234", "5678", "1234-5678"},
        {"1234", "1234", "1234"},
        {"", "5678", "5678"},
        {"1234", "", "1234"},
        {"abc", "ABC", "abc-ABC"}, // case matters
    };
    // One account is reused, which works only because every case sets both fields before reading.
    TParsedAccount account("f.ofx");
    for (const auto& c : cases) {
        account.AccountID = c.Id;
        account.SubAccountID = c.Sub;
        EXPECT_EQ(account.GetAccountID(), c.Expected) << c.Id << "/" << c.Sub;
    }
}

TEST_F(ParsedAccountTest, AccountTypeFromKindText)
{
    // Only the returned codes are checked. Case and spacing change the result: "Credit Line" gives
    // 0 but "CREDITLINE" gives 7, and "CREDIT UNION" gives 0 but "CreditUnion" gives 1.
    const struct {
        const char* Text;
        int Code;
    } cases[] = {
        {"Credit Line", 0},  {"CREDITLINE", 7},      {"checking", 1},       {"", 0},
        {"DEBIT CARD", 1},   {"CASH MANAGEMENT", 3}, {"SAVINGS", 8},        {"MASTERCARD", 2},
        {"CREDIT UNION", 0}, {"CreditUnion", 1},     {"Chequing", 1},       {"Bank", 1},
        {"Invst", 4},        {"investment", 4},      {"Visa Gold", 2},      {"American Express", 2},
        {"CCard", 2},        {"credit card", 2},     {"Oth A", 0},          {"BANK SAVINGS", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TParsedAccount::GetAccountType(c.Text), c.Code) << c.Text;
}

TEST_F(ParsedAccountTest, FinalTypeAndQbjName)
{
    TParsedAccount account("f.qif");
    // With no raw type set, the final type is empty, and a target raw type overrides the parsed
    // one.
    EXPECT_EQ(account.FinalAccountType(), "");
    account.AccountRawType = "Bank";
    EXPECT_EQ(account.FinalAccountType(), "Bank");
    account.TargetAccountRawType = "CCard";
    EXPECT_EQ(account.FinalAccountType(), "CCard");

    // The QBJ name is upper-cased and joins name and ID with '#', so "Checking" and "12a" give
    // "CHECKING#12A"; either part alone is used as is.
    EXPECT_EQ(account.QBJAccountName(), "");
    account.AccountID = "12a";
    EXPECT_EQ(account.QBJAccountName(), "12A");
    account.AccountName = "Checking";
    EXPECT_EQ(account.QBJAccountName(), "CHECKING#12A");
    account.AccountID.clear();
    EXPECT_EQ(account.QBJAccountName(), "CHECKING");
}

// FromBeginning and Backwards select how the walk runs; Expected holds each transaction's balance
// in joining order, and ExpectedAccountBalance is the account total afterwards.
struct BalanceCase {
    const char* Name;
    std::vector<double> Amounts;
    bool FromBeginning;
    bool Backwards;
    const char* RawBalance;
    double StartBalance;
    std::vector<double> Expected;
    double ExpectedAccountBalance;
};

TEST_F(ParsedAccountTest, ApplyBalanceWalksFromTheClosingBalance)
{
    // Tracing "oldest first": the last transaction takes 100, the one before takes 100 - 20 = 80,
    // and the first takes 80 - (-5) = 85. In "forward adding" the first takes 100, then 110 and
    // 105. In "from the end undoing" the last takes 100, then 120 and 115. An unreadable or empty
    // raw balance leaves the start balance everywhere. "$1,000.00-" parses to -1000 because of its
    // trailing minus.
    const BalanceCase cases[] = {
        {"oldest first", {10, -5, 20}, false, false, "100", 0, {85, 80, 100}, 100},
        {"newest first", {20, -5, 10}, true, true, "100", 0, {100, 80, 85}, 100},
        {"forward adding", {10, -5, 20}, true, false, "100", 0, {100, 110, 105}, 100},
        {"from the end undoing", {10, -5, 20}, false, true, "100", 0, {115, 120, 100}, 100},
        {"not a number keeps the balance", {10}, false, false, "abc", 50, {50}, 50},
        {"empty raw balance keeps the balance", {10}, false, false, "", 7, {7}, 7},
        // Written as statements write it: not a strict number, still read.
        {"thousands separators", {}, false, false, "1,234.56", 0, {}, 1234.56},
        {"currency and sign", {-0.5}, false, false, "$1,000.00-", 3, {-1000}, -1000},
    };
    for (const BalanceCase& c : cases) {
        auto* account = new TParsedAccount("f.ofx");
        account->RawBalance = c.RawBalance;
        account->Balance = c.StartBalance;
        std::vector<TParsedTransaction*> list;
        for (double amount : c.Amounts)
            list.push_back(AddWithAmount(account, amount));
        // The balance set here is read back per transaction, so ApplyBalance must run after every
        // transaction has joined.
        account->ApplyBalance(c.FromBeginning, c.Backwards, FFs);
        EXPECT_DOUBLE_EQ(account->Balance, c.ExpectedAccountBalance) << c.Name;
        ASSERT_EQ(list.size(), c.Expected.size());
        for (std::size_t i = 0; i < list.size(); ++i) {
            EXPECT_DOUBLE_EQ(list[i]->Balance(), c.Expected[i]) << c.Name << " #" << i;
            // Every transaction the walk reaches is marked touched, including those only given the
            // unchanged start balance.
            EXPECT_TRUE(list[i]->isTouched());
        }
        delete account; // frees the transactions
    }
}

TEST_F(ParsedAccountTest, AddingTwiceKeepsOneEntry)
{
    TParsedAccount account("f.ofx");
    auto* T = new TParsedTransaction(&account);
    account.AddTransaction(T);
    // The transaction already joined through its constructor, so both calls add nothing and the
    // list keeps one entry.
    account.AddTransaction(T);
    ASSERT_EQ(account.Transactions().size(), 1u);
    EXPECT_EQ(account.Transactions()[0], T);
    EXPECT_EQ(T->Account(), &account);
}

TEST_F(ParsedAccountTest, AddingMovesATransactionFromItsOtherAccount)
{
    TParsedAccount first("a.ofx"), second("b.ofx");
    auto* T = new TParsedTransaction(&first);
    // Adding takes the transaction out of its previous account's list and repoints its Account().
    second.AddTransaction(T);
    EXPECT_FALSE(first.HasTransactions());
    ASSERT_EQ(second.Transactions().size(), 1u);
    EXPECT_EQ(T->Account(), &second);
}

TEST_F(ParsedAccountTest, MinMaxDatesIgnoreUndatedTransactions)
{
    TParsedAccount account("f.qif");
    const TDate jan = rtl::EncodeDate(2017, 1, 10), mar = rtl::EncodeDate(2017, 3, 5);
    auto* a = new TParsedTransaction(&account);
    a->SetDate(mar);
    auto* b = new TParsedTransaction(&account); // joins without a date
    // Min and max follow SetDate at once: an undated transaction neither counts nor resets them,
    // and dating b moves the minimum straight away.
    EXPECT_EQ(account.MinDate(), mar);
    b->SetDate(jan);
    EXPECT_EQ(account.MinDate(), jan);
    EXPECT_EQ(account.MaxDate(), mar);
    new TParsedTransaction(&account);
    // A forced recount over a list that includes an undated entry must give the same range as the
    // incremental updates.
    account.RefreshMinMaxDate();
    EXPECT_EQ(account.MinDate(), jan);
    EXPECT_EQ(account.MaxDate(), mar);
}

TEST_F(ParsedAccountTest, RemovingRecomputesUnlessTheLastLeaves)
{
    TParsedAccount account("f.qif");
    const TDate d1 = rtl::EncodeDate(2017, 1, 1), d2 = rtl::EncodeDate(2017, 2, 1), d3 = rtl::EncodeDate(2017, 3, 1);
    auto* a = new TParsedTransaction(&account);
    a->SetDate(d1);
    auto* b = new TParsedTransaction(&account);
    b->SetDate(d2);
    auto* c = new TParsedTransaction(&account);
    c->SetDate(d3);
    // Deleting a transaction detaches it and recomputes the range from those left, so removing the
    // oldest (d1) raises the minimum to d2.
    delete a;
    EXPECT_EQ(account.MinDate(), d2);
    EXPECT_EQ(account.MaxDate(), d3);
    delete c;
    EXPECT_EQ(account.MinDate(), d2);
    EXPECT_EQ(account.MaxDate(), d2);
    delete b; // the last one: the dates stay
    EXPECT_FALSE(account.HasTransactions());
    EXPECT_EQ(account.MinDate(), d2);
    EXPECT_EQ(account.MaxDate(), d2);
}

// Removals in any order keep the others in the order in which they joined,
// and every transaction knows whether it is still attached.
TEST_F(ParsedAccountTest, RemovalsInAnyOrderKeepTheJoiningOrder)
{
    // A fixed seed makes the random removals and joins repeat the same way on every run.
    std::mt19937 random(1234);
    for (int round = 0; round < 20; ++round) {
        TParsedAccount account("f.ofx");
        std::vector<TParsedTransaction*> expected;
        const int n = 1 + static_cast<int>(random() % 200);
        for (int i = 0; i < n; ++i) {
            auto* T = new TParsedTransaction(&account);
            T->SetRow(i);
            expected.push_back(T);
        }
        // The number of removals ranges from 0 to n, so rounds that empty the list entirely are
        // also covered.
        const int removals = static_cast<int>(random() % static_cast<unsigned>(n + 1));
        for (int i = 0; i < removals; ++i) {
            const std::size_t at = random() % expected.size();
            delete expected[at];
            expected.erase(expected.begin() + static_cast<long>(at));
            if (random() % 4 == 0) { // looking at the list in between
                // Checking in the middle of a round catches an order that is only restored later,
                // for example by a deferred compaction.
                ASSERT_EQ(account.Transactions(), expected);
            }
            if (random() % 5 == 0) { // joining in between
                auto* T = new TParsedTransaction(&account);
                // A transaction that joins late goes to the end of the list, behind the survivors.
                expected.push_back(T);
            }
        }
        ASSERT_EQ(account.Transactions(), expected) << "round " << round;
        EXPECT_EQ(account.TransactionCount(), expected.size());
        EXPECT_EQ(account.HasTransactions(), !expected.empty());
        for (TParsedTransaction* T : expected)
            EXPECT_EQ(T->Account(), &account);
    }
}

TEST_F(ParsedAccountTest, ListIdCountsTheRegistryAndTheTicks)
{
    // Both accounts are built while the fixed clock is installed; the checks after
    // SetClock(nullptr) show the ID is fixed at construction and not rebuilt on each read.
    rtl::FixedClock clock(0, 98765);
    rtl::SetClock(&clock);
    auto* first = new TParsedAccount("a.ofx");
    auto* second = new TParsedAccount("b.ofx");
    rtl::SetClock(nullptr);
    // The number after "A" counts up per account created, and the part after the dash is the tick
    // value from the fixed clock.
    EXPECT_EQ(first->ListID(), "A1-98765");
    EXPECT_EQ(second->ListID(), "A2-98765");
    delete second;
    delete first;
}

TEST_F(ParsedAccountTest, DestroyingNotifiesOnceAfterLeavingTheRegistry)
{
    auto* account = new TParsedAccount("a.ofx");
    std::vector<std::string> calls;
    bool inRegistry = true;
    // The first callback records whether the sender is still in the registry, which shows removal
    // happens before any notification.
    account->AddViewNotify([&](TParsedAccount* sender) {
        EXPECT_EQ(sender, account);
        const auto& registry = AccountRegistry();
        inRegistry = std::find(registry.begin(), registry.end(), sender) != registry.end();
        calls.push_back("first");
    });
    account->AddViewNotify([&](TParsedAccount*) { calls.push_back("second"); });
    EXPECT_EQ(AccountRegistry().size(), 1u);
    delete account;
    // Callbacks run once each, in the order they were added.
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
    EXPECT_FALSE(inRegistry);
    EXPECT_TRUE(AccountRegistry().empty());
}

TEST_F(ParsedAccountTest, DestroyingFreesTheAttachedTransactionsOnly)
{
    auto* account = new TParsedAccount("a.ofx");
    auto* kept = new TParsedTransaction(account);
    new TParsedTransaction(account);
    new TParsedTransaction(account);
    std::unique_ptr<TParsedTransaction> own = account->RemoveTransaction(kept); // no longer the account's
    EXPECT_EQ(own.get(), kept);
    EXPECT_EQ(kept->Account(), nullptr);
    // A second removal of the same transaction finds it in no list and returns an empty pointer
    // without taking ownership again.
    EXPECT_EQ(account->RemoveTransaction(kept), nullptr) << "not its own any more";
    delete account;
    own.reset(); // must not reach the freed account
}

TEST_F(ParsedAccountTest, ShutdownFreesEveryAccountWithItsTransactions)
{
    for (int i = 0; i < 3; ++i) {
        auto* account = new TParsedAccount("f" + std::to_string(i) + ".qif");
        new TParsedTransaction(account);
    }
    EXPECT_EQ(AccountRegistry().size(), 3u);
    // Shutdown deletes every registered account, and each account deletes its attached
    // transactions, so no explicit delete is needed here.
    ShutdownAccountRegistry();
    EXPECT_TRUE(AccountRegistry().empty()); // a fresh registry on first use
}

TEST_F(ParsedAccountTest, ParentAccountIsFoundOrCreatedWithTheLabel)
{
    TParsedAccount child("a.qif");
    auto* checking = new TParsedAccount("b.qif");
    checking->AccountName = "Checking";
    checking->AccountID = "1";
    // An existing account is found by its label "Checking:1", built from its name and ID, and
    // becomes the child's parent.
    EXPECT_EQ(child.AssignParentAccount("Checking:1", "c.qif"), checking);
    EXPECT_EQ(child.ParentAccount(), checking);

    // With no match, a new account is created whose label reproduces the given text and whose
    // FileName is the file argument.
    TParsedAccount* created = child.AssignParentAccount("Savings:2", "c.qif");
    ASSERT_NE(created, checking);
    EXPECT_EQ(created->AccountLabel(), "Savings:2");
    EXPECT_EQ(created->FileName, "c.qif");
    // Once created, the account is found by its label, so a different file name does not make a
    // second one.
    EXPECT_EQ(child.AssignParentAccount("Savings:2", "d.qif"), created);

    auto* T = new TParsedTransaction(&child);
    EXPECT_EQ(T->ParentAccountName(), "Savings:2");
    delete created; // the child must not keep a reference to it
    EXPECT_EQ(child.ParentAccount(), nullptr);
    EXPECT_EQ(T->ParentAccountName(), "");
}

} // namespace

namespace {

TEST_F(ParsedAccountTest, FreeingWhileWalkingTheList)
{
    auto* account = new TParsedAccount("f.ofx");
    for (int i = 0; i < 100; ++i)
        new TParsedTransaction(account);
    int freed = 0;
    // Each transaction is deleted while the account's list is being walked; all 100 must still be
    // reached and freed, which the count checks.
    for (TParsedTransaction* T : account->Transactions())
        if (T) {
            delete T;
            ++freed;
        }
    EXPECT_EQ(freed, 100);
    // After the walk, the account holds no transactions, and its own deletion must not free them a
    // second time.
    EXPECT_FALSE(account->HasTransactions());
    EXPECT_TRUE(account->Transactions().empty());
    delete account;
}

} // namespace
