#pragma once
// One account found in a loaded statement file, and the process-wide registry
// of every live account.
//
// Ownership:
// - Accounts are heap objects. Each one enters the registry in its
//   constructor and leaves it in its destructor, so the registry never holds a
//   freed account. A reader may delete an account it created and filled with
//   nothing; every other account lives until ShutdownAccountRegistry frees it.
// - An account owns the transactions attached to it, and is their only
//   owner: readers hand transactions over by reference, and whoever drops
//   one frees it through its account (DeleteTransaction, FreeTransaction).
//   Moving a transaction to another account moves its ownership. An account
//   frees the transactions still attached to it when it is destroyed, so a
//   receiver that refers to transactions may outlive the registry as long
//   as it does not use them any more.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/FormatSettings.h"
#include "statement/StatementDate.h"

class TParsedTransaction;

// Account kind codes (TParsedAccount::AccountType).
enum : std::uint8_t {
    AccountTypeNone = 0,
    AccountTypeBank = 1,
    AccountTypeCreditCard = 2,
    AccountTypeCash = 3,
    AccountTypeInvestment = 4,
    AccountTypeOtherAsset = 5,
    AccountTypeOtherLiability = 6,
    AccountTypeCreditLine = 7,
    AccountTypeSavings = 8,
};

class TParsedAccount {
public:
    // Called with the account while it is destroyed, after it left the registry.
    using TNotifyHandler = std::function<void(TParsedAccount* Sender)>;

    // A new empty account for the named file, registered in the registry.
    explicit TParsedAccount(std::string AFileName);
    // Frees the transactions still attached, leaves the registry, then calls
    // the view notifiers in the order they were added.
    ~TParsedAccount();
    TParsedAccount(const TParsedAccount&) = delete;
    TParsedAccount& operator=(const TParsedAccount&) = delete;

    // Plain fields, read and written directly.
    std::string AccountName;
    std::string BankID;
    std::string BranchID;
    std::string AccountID;
    std::string SubAccountID; // a card statement's second number; see GetAccountID
    std::string AccountRawType; // the kind as the file words it
    std::uint8_t AccountType = AccountTypeNone;
    std::string Currency;
    std::string RawBalance; // closing balance as the file writes it; empty when none
    double Balance = 0;
    std::string FileName; // without its folder
    std::string IntuBID;
    std::string FinancialOrganization;
    std::string FinancialOrganizationID;
    std::string TargetAccountName; // the account the user maps this one to
    std::string TargetAccountID;
    std::string TargetAccountRawType;

    // Earliest and latest non-zero Date of the transactions; 0 = not set.
    // When the last transaction leaves, the values stay as they were.
    TDate MinDate() const;
    TDate MaxDate() const;
    // The attached transactions in the order they joined: a snapshot, so
    // freeing or attaching transactions while walking it is safe.
    std::vector<TParsedTransaction*> Transactions() const;
    std::size_t TransactionCount() const { return FCount; }
    // "A" + registry count at creation + "-" + tick count.
    const std::string& ListID() const { return FListID; }
    TParsedAccount* ParentAccount() const { return FParentAccount; }

    // Attaches T, which this account owns from then on (once; a second call
    // changes nothing). A transaction that is attached to another account
    // leaves that one first, and its ownership moves here; one without an
    // account is a new heap object whose holder gives it up.
    void AddTransaction(TParsedTransaction* T);
    TParsedTransaction* AddTransaction(std::unique_ptr<TParsedTransaction> T);
    // Detaches T when it is attached here and hands it back to the caller;
    // T no longer names this account. Null when T is not attached here.
    [[nodiscard]] std::unique_ptr<TParsedTransaction> RemoveTransaction(TParsedTransaction* T);
    // Detaches T when it is attached here and frees it.
    void DeleteTransaction(TParsedTransaction* T);
    void UpdateMinMaxDateForTransaction(const TParsedTransaction* T);
    void RefreshMinMaxDate();
    bool HasTransactions() const { return FCount > 0; }

    // The label by which accounts are found; labels compare exactly.
    std::string AccountLabel() const;
    static std::string GetAccountLabel(std::string_view AName, std::string_view AId,
                                       std::string_view ARawType);
    // AccountID combined with SubAccountID ("1234-5678").
    std::string GetAccountID() const;
    // Kind code from a kind text (keywords, ASCII letter case ignored).
    static std::uint8_t GetAccountType(std::string_view s);
    std::string FinalAccountType() const;
    std::string QBJAccountName() const;

    // Running balances: each transaction gets the value before its own amount
    // is applied in the walking direction. RawBalance, read as an amount under
    // `fs`, is the starting value and becomes Balance when it reads;
    // otherwise Balance is the start.
    void ApplyBalance(bool FromBeginning, bool Backwards, const rtl::FormatSettings& fs);
    // Completes every transaction's security name and ticker from the
    // security registry (nothing when it does not exist).
    void PopulateSecurities();
    // The first registered account with that label, or a new one for
    // AFileName that carries the label; it becomes the parent account.
    TParsedAccount* AssignParentAccount(std::string_view anAccountLabel, const std::string& AFileName);
    void AddViewNotify(TNotifyHandler NotifyProc);

private:
    friend class TParsedTransaction;

    void Compact();
    void RefreshIfStale() const;
    // Takes T out of the list without freeing it (T's own destructor).
    void Detach(TParsedTransaction* T);

    // Detached transactions leave a null hole behind (so a removal costs no
    // shift of the list); holes are squeezed out as transactions join.
    std::vector<std::unique_ptr<TParsedTransaction>> FTransactions;
    std::size_t FHoles = 0;
    std::size_t FCount = 0;
    mutable TDate FMinDate = 0;
    mutable TDate FMaxDate = 0;
    mutable bool FMinMaxStale = false; // a removal happened; recompute on read
    std::string FListID;
    TParsedAccount* FParentAccount = nullptr;
    std::size_t FChildCount = 0; // accounts whose FParentAccount is this one
    std::vector<TNotifyHandler> FNotifiers;
};

// The registry: every live account in order of creation (not owned).
// InitAccountRegistry creates it empty; ShutdownAccountRegistry frees the
// security registry, then every remaining account from the last to the
// first, then the registry. An account created without InitAccountRegistry
// creates the registry on first use.
void InitAccountRegistry();
void ShutdownAccountRegistry();
// For a process that is about to end (the quiet conversion): the next
// ShutdownAccountRegistry keeps every account and its transactions where
// they are, still reachable, instead of freeing them one by one; the system
// takes the memory back at once. The registry after it starts empty.
void LeaveAccountsToTheSystemAtShutdown();
const std::vector<TParsedAccount*>& AccountRegistry();
// The first account whose AccountLabel equals `label`, or null.
TParsedAccount* FindAccountByLabel(std::string_view label);
// Frees T through its owner: its account, or, for a transaction without
// one, its holder, who calls this. Nothing for null.
void FreeTransaction(TParsedTransaction* T);
