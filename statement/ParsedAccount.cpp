#include "statement/ParsedAccount.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <memory>
#include <utility>

#include "platform/rtl/Clock.h"
#include "platform/rtl/Strings.h"
#include "statement/AmountHelper.h"
#include "statement/ParsedTransaction.h"
#include "statement/SecurityRegistry.h"

namespace {

std::unique_ptr<std::vector<TParsedAccount*>> gAccounts;
bool gLeaveAccountsAtShutdown = false;
// The accounts left to the system (volatile: kept though never read).
std::vector<TParsedAccount*>* volatile gLeftAccounts = nullptr;

std::vector<TParsedAccount*>& Registry()
{
    if (!gAccounts)
        gAccounts = std::make_unique<std::vector<TParsedAccount*>>();
    return *gAccounts;
}

// Widens [minDate, maxDate] by d; a transaction without a date (0) does not
// count, and 0 stands for "not set".
void Widen(TDate& minDate, TDate& maxDate, TDate d)
{
    if (d == 0)
        return;
    if (minDate == 0 || d < minDate)
        minDate = d;
    if (maxDate == 0 || d > maxDate)
        maxDate = d;
}

} // namespace

void InitAccountRegistry() { Registry(); }

void LeaveAccountsToTheSystemAtShutdown() { gLeaveAccountsAtShutdown = true; }

void ShutdownAccountRegistry()
{
    FreeSecurityRegistry();
    // The wish holds for one shutdown, whether or not accounts were made.
    const bool leave = std::exchange(gLeaveAccountsAtShutdown, false);
    if (!gAccounts)
        return;
    if (leave) {
        gLeftAccounts = gAccounts.release();
        return;
    }
    // Each destructor takes its account out of the list.
    while (!gAccounts->empty())
        delete gAccounts->back();
    gAccounts.reset();
}

const std::vector<TParsedAccount*>& AccountRegistry() { return Registry(); }

TParsedAccount* FindAccountByLabel(std::string_view label)
{
    for (TParsedAccount* account : Registry())
        if (account->AccountLabel() == label)
            return account;
    return nullptr;
}

TParsedAccount::TParsedAccount(std::string AFileName) : FileName(std::move(AFileName))
{
    std::vector<TParsedAccount*>& registry = Registry();
    registry.push_back(this);
    // Formatted into a buffer: g++ 12 at -O3 warns of an overlapping copy in
    // the string concatenation here.
    char id[48];
    const int length = std::snprintf(id, sizeof id, "A%zu-%llu", registry.size(),
                                     static_cast<unsigned long long>(rtl::GetTickCount()));
    FListID.assign(id, static_cast<std::size_t>(length));
}

TParsedAccount::~TParsedAccount()
{
    // Each transaction is detached before it is freed, so its destructor
    // finds nothing left to undo here.
    while (!FTransactions.empty()) {
        std::unique_ptr<TParsedTransaction> T = std::move(FTransactions.back());
        FTransactions.pop_back();
        if (!T)
            continue;
        T->FAccount = nullptr;
        T->FAccountIndex = TParsedTransaction::NotInAccount;
        --FCount;
    }
    if (FParentAccount)
        --FParentAccount->FChildCount;
    if (gAccounts) {
        auto& registry = *gAccounts;
        // Accounts mostly go newest first (a reader's empty one, the
        // shutdown): searched from the back, each costs no walk.
        const auto it = std::find(registry.rbegin(), registry.rend(), this);
        if (it != registry.rend())
            registry.erase(std::next(it).base());
        // No child account keeps a reference to a freed parent.
        if (FChildCount > 0)
            for (TParsedAccount* account : registry)
                if (account->FParentAccount == this)
                    account->FParentAccount = nullptr;
    }
    for (const TNotifyHandler& notify : FNotifiers) {
        try {
            if (notify)
                notify(this);
        } catch (...) {
            // A destructor can't pass it on; the other views are still told.
        }
    }
}

TDate TParsedAccount::MinDate() const
{
    RefreshIfStale();
    return FMinDate;
}

TDate TParsedAccount::MaxDate() const
{
    RefreshIfStale();
    return FMaxDate;
}

std::vector<TParsedTransaction*> TParsedAccount::Transactions() const
{
    std::vector<TParsedTransaction*> list;
    list.reserve(FCount);
    for (const std::unique_ptr<TParsedTransaction>& T : FTransactions)
        if (T)
            list.push_back(T.get());
    return list;
}

void TParsedAccount::Compact()
{
    std::size_t out = 0;
    for (std::unique_ptr<TParsedTransaction>& T : FTransactions) {
        if (!T)
            continue;
        T->FAccountIndex = out;
        FTransactions[out++] = std::move(T);
    }
    FTransactions.resize(out);
    FHoles = 0;
}

void TParsedAccount::AddTransaction(TParsedTransaction* T)
{
    if (!T || (T->FAccount == this && T->FAccountIndex != TParsedTransaction::NotInAccount))
        return;
    if (T->FAccount)
        AddTransaction(T->FAccount->RemoveTransaction(T));
    else
        AddTransaction(std::unique_ptr<TParsedTransaction>(T)); // ours from here
}

TParsedTransaction* TParsedAccount::AddTransaction(std::unique_ptr<TParsedTransaction> owned)
{
    TParsedTransaction* T = owned.get();
    if (!T)
        return nullptr;
    if (T->FAccount) {
        // Attached already: its account, not the holder, owns it; it moves
        // here as any attached transaction does.
        (void)owned.release();
        AddTransaction(T);
        return T;
    }
    // Holes never outnumber the transactions for long: the list stays linear
    // in size however rows come and go.
    if (FHoles > 16 && FHoles > FCount)
        Compact();
    T->FAccount = this;
    T->FAccountIndex = FTransactions.size();
    FTransactions.push_back(std::move(owned));
    ++FCount;
    UpdateMinMaxDateForTransaction(T);
    return T;
}

void TParsedAccount::Detach(TParsedTransaction* T)
{
    if (T->FAccountIndex != TParsedTransaction::NotInAccount) {
        const std::size_t index = T->FAccountIndex;
        // The list's hold ends without freeing T; the caller has it now.
        (void)FTransactions[index].release();
        if (index + 1 == FTransactions.size())
            FTransactions.pop_back();
        else
            ++FHoles;
        --FCount;
        // No compaction here: the slots keep their places while transactions
        // leave, so every index stays right.
        if (FCount > 0)
            FMinMaxStale = true;
    }
    // No reference is left behind that could outlive this account.
    T->FAccount = nullptr;
    T->FAccountIndex = TParsedTransaction::NotInAccount;
}

std::unique_ptr<TParsedTransaction> TParsedAccount::RemoveTransaction(TParsedTransaction* T)
{
    if (!T || T->FAccount != this)
        return nullptr;
    Detach(T);
    return std::unique_ptr<TParsedTransaction>(T);
}

void TParsedAccount::DeleteTransaction(TParsedTransaction* T) { RemoveTransaction(T).reset(); }

void FreeTransaction(TParsedTransaction* T)
{
    if (!T)
        return;
    if (TParsedAccount* A = T->Account())
        A->DeleteTransaction(T);
    else
        delete T;
}

void TParsedAccount::UpdateMinMaxDateForTransaction(const TParsedTransaction* T)
{
    // A pending refresh will see T's date among the others.
    if (T && !FMinMaxStale)
        Widen(FMinDate, FMaxDate, T->Date());
}

void TParsedAccount::RefreshMinMaxDate()
{
    FMinMaxStale = true;
    RefreshIfStale();
}

void TParsedAccount::RefreshIfStale() const
{
    if (!FMinMaxStale)
        return;
    FMinMaxStale = false;
    FMinDate = 0;
    FMaxDate = 0;
    for (const std::unique_ptr<TParsedTransaction>& T : FTransactions)
        if (T)
            Widen(FMinDate, FMaxDate, T->Date());
}

std::string TParsedAccount::AccountLabel() const
{
    return GetAccountLabel(AccountName, AccountID, AccountRawType);
}

std::string TParsedAccount::GetAccountLabel(std::string_view AName, std::string_view AId,
                                            std::string_view ARawType)
{
    if (!AName.empty() && !AId.empty())
        return std::string(AName) + ":" + std::string(AId);
    if (!AId.empty())
        return std::string(AId);
    if (!AName.empty())
        return std::string(AName);
    if (!ARawType.empty())
        return std::string(ARawType);
    return "Default";
}

std::string TParsedAccount::GetAccountID() const
{
    if (AccountID.empty())
        return SubAccountID;
    if (!SubAccountID.empty() && SubAccountID != AccountID)
        return AccountID + "-" + SubAccountID;
    return AccountID;
}

std::uint8_t TParsedAccount::GetAccountType(std::string_view s)
{
    struct TKeywordRow {
        std::uint8_t Code;
        std::vector<std::string_view> Keywords;
    };
    // Order matters across rows: the first row with a keyword in the text wins.
    static const TKeywordRow rows[] = {
        {AccountTypeBank, {"DEBIT", "BANK", "CREDITUNION", "CHECKING", "CHEQUING"}},
        {AccountTypeCash, {"CASH"}},
        {AccountTypeCreditLine, {"CREDITLINE"}},
        {AccountTypeSavings, {"SAVING"}},
        {AccountTypeInvestment, {"INVESTMENT", "INVST"}},
        {AccountTypeCreditCard, {"VISA", "MASTER", "AMERICAN EXPRESS", "CREDITCARD", "CREDIT CARD", "CCARD"}},
    };
    const std::string upper = rtl::UpperCase(s);
    for (const TKeywordRow& row : rows)
        for (std::string_view keyword : row.Keywords)
            if (upper.find(keyword) != std::string::npos)
                return row.Code;
    return AccountTypeNone;
}

std::string TParsedAccount::FinalAccountType() const
{
    return TargetAccountRawType.empty() ? AccountRawType : TargetAccountRawType;
}

std::string TParsedAccount::QBJAccountName() const
{
    std::string name;
    if (!AccountName.empty() && !AccountID.empty())
        name = AccountName + "#" + AccountID;
    else if (!AccountName.empty())
        name = AccountName;
    else
        name = AccountID;
    return rtl::UpperCase(name);
}

void TParsedAccount::ApplyBalance(bool FromBeginning, bool Backwards, const rtl::FormatSettings& fs)
{
    double v = 0;
    if (ParseAmount(RawBalance, v, fs))
        Balance = v;
    else
        v = Balance;
    const std::vector<TParsedTransaction*> list = Transactions();
    // Walking forward, the amounts are added (or undone when Backwards);
    // walking from the end the other way round.
    const bool add = FromBeginning != Backwards;
    auto step = [&](TParsedTransaction* T) {
        T->SetBalance(v);
        v = add ? v + T->AmountIn() - T->AmountOut() : v - T->AmountIn() + T->AmountOut();
    };
    if (FromBeginning)
        for (TParsedTransaction* T : list)
            step(T);
    else
        for (auto it = list.rbegin(); it != list.rend(); ++it)
            step(*it);
}

void TParsedAccount::PopulateSecurities()
{
    if (!SecurityRegistry())
        return;
    for (TParsedTransaction* T : Transactions())
        T->PopulateSecurityById();
}

TParsedAccount* TParsedAccount::AssignParentAccount(std::string_view anAccountLabel, const std::string& AFileName)
{
    TParsedAccount* parent = FindAccountByLabel(anAccountLabel);
    if (!parent) {
        parent = new TParsedAccount(AFileName); // owned by the registry
        parent->AccountName = anAccountLabel;
    }
    if (FParentAccount)
        --FParentAccount->FChildCount;
    FParentAccount = parent;
    ++parent->FChildCount;
    return parent;
}

void TParsedAccount::AddViewNotify(TNotifyHandler NotifyProc) { FNotifiers.push_back(std::move(NotifyProc)); }
