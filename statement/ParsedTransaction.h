#pragma once
// One statement line: a bank, card or investment transaction, a split part or
// a memorized transaction.
//
// Every property setter marks the transaction touched (except those of
// RawInvestmentAction and RawTag): a reader keeps a record only when
// something was set on it. The amount, memo and category setters also record
// that the line has an amount, a memo or a category.
//
// Ownership: a transaction is a heap object owned by its account once it
// joins one (ParsedAccount.h); before that by whoever builds it. Readers
// hand transactions over by reference: a receiver refers to them and drops
// one with FreeTransaction. A split part is a transaction like any other of
// the same account, handed over right after its transaction; its split
// parent's list only refers to it. Freeing a transaction takes it out of
// both lists, and freeing a parent leaves its parts alive and on their own.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "statement/StatementDate.h"

class TParsedAccount;

class TParsedTransaction {
public:
    // A blank, untouched transaction without an account.
    TParsedTransaction();
    // A blank, untouched transaction attached to anAccount (when given).
    explicit TParsedTransaction(TParsedAccount* anAccount);
    // A blank transaction attached through AssignAccount; touched.
    TParsedTransaction(std::string_view anAccountLabel, const std::string& AFileName);
    virtual ~TParsedTransaction();
    TParsedTransaction(const TParsedTransaction&) = delete;
    TParsedTransaction& operator=(const TParsedTransaction&) = delete;

    // --- Stored properties -------------------------------------------------
    int Row() const { return FRow; }
    void SetRow(int value) { FRow = value; SetTouched(); }
    int Id() const { return FExtra ? FExtra->Id : 0; }
    void SetId(int value) { Extra().Id = value; SetTouched(); }

    TDate Date() const { return FDate; }
    // Also fills InitiatedDate when that is 0, and widens the account's dates.
    void SetDate(TDate value);
    TDate SettleDate() const { return FSettleDate; }
    void SetSettleDate(TDate value) { FSettleDate = value; SetTouched(); }
    TDate TradeDate() const { return FTradeDate; }
    void SetTradeDate(TDate value) { FTradeDate = value; SetTouched(); }
    TDate InitiatedDate() const { return FInitiatedDate; }
    void SetInitiatedDate(TDate value) { FInitiatedDate = value; SetTouched(); }
    int TransactionType() const { return FExtra ? FExtra->TransactionType : 0; }
    void SetTransactionType(int value) { Extra().TransactionType = value; SetTouched(); }

    // Money in and out, each a positive number as the readers set them.
    double AmountIn() const { return FAmountIn; }
    void SetAmountIn(double value) { FAmountIn = value; FHasAmount = true; SetTouched(); }
    double AmountOut() const { return FAmountOut; }
    void SetAmountOut(double value) { FAmountOut = value; FHasAmount = true; SetTouched(); }
    // AmountIn - AmountOut; the setter splits a signed amount into the two.
    double Amount() const { return FAmountIn - FAmountOut; }
    void SetAmount(double value);

    int Category() const { return FExtra ? FExtra->Category : 0; }
    void SetCategory(int value) { Extra().Category = value; SetTouched(); }
    const std::string& RawCategory() const { return FRawCategory; }
    // Also sets RawJustCategory and HasCategory.
    void SetRawCategory(std::string value);
    // The category text as last set through SetRawCategory.
    const std::string& RawJustCategory() const { return FRawCategory; }
    const std::string& RawClass() const;
    void SetRawClass(std::string value) { Extra().RawClass = std::move(value); SetTouched(); }
    const std::string& ParentClass() const;
    void SetParentClass(std::string value) { Extra().ParentClass = std::move(value); SetTouched(); }
    const std::string& IIFType() const;
    void SetIIFType(std::string value) { Extra().IIFType = std::move(value); SetTouched(); }
    const std::string& RawTag() const;
    void SetRawTag(std::string value) { Extra().RawTag = std::move(value); } // not touched

    const std::string& Payee() const { return FPayee; }
    void SetPayee(std::string value) { FPayee = std::move(value); SetTouched(); }
    const std::string& Name() const;
    void SetName(std::string value) { Extra().Name = std::move(value); SetTouched(); }
    const std::string& NameType() const;
    void SetNameType(std::string value) { Extra().NameType = std::move(value); SetTouched(); }
    const std::string& Memo() const { return FMemo; }
    // Also sets HasMemo.
    void SetMemo(std::string value) { FMemo = std::move(value); FHasMemo = true; SetTouched(); }
    const std::string& Reference() const { return FReference; }
    void SetReference(std::string value) { FReference = std::move(value); SetTouched(); }
    int AlreadyAdded() const { return FExtra ? FExtra->AlreadyAdded : 0; }
    void SetAlreadyAdded(int value) { Extra().AlreadyAdded = value; SetTouched(); }
    const std::string& CheckNum() const { return FCheckNum; }
    void SetCheckNum(std::string value) { FCheckNum = std::move(value); SetTouched(); }
    const std::string& TransType() const { return FTransType; }
    void SetTransType(std::string value) { FTransType = std::move(value); SetTouched(); }
    const std::string& OptionSellType() const;
    void SetOptionSellType(std::string value) { Extra().OptionSellType = std::move(value); SetTouched(); }
    const std::string& OptionBuyType() const;
    void SetOptionBuyType(std::string value) { Extra().OptionBuyType = std::move(value); SetTouched(); }

    // Running balance after this line.
    double Balance() const { return FBalance; }
    void SetBalance(double value) { FBalance = value; SetTouched(); }

    const std::string& Entry() const;
    void SetEntry(std::string value) { Extra().Entry = std::move(value); SetTouched(); }
    bool IsAdjustment() const { return FExtra && FExtra->IsAdjustment; }
    void SetIsAdjustment(bool value) { Extra().IsAdjustment = value; SetTouched(); }
    bool Billable() const { return FExtra && FExtra->Billable; }
    void SetBillable(bool value) { Extra().Billable = value; SetTouched(); }
    const std::string& Address() const;
    void SetAddress(std::string value) { Extra().Address = std::move(value); SetTouched(); }
    const std::string& Cleared() const { return FCleared; }
    void SetCleared(std::string value) { FCleared = std::move(value); SetTouched(); }
    const std::string& Reimbursed() const;
    void SetReimbursed(std::string value) { Extra().Reimbursed = std::move(value); SetTouched(); }

    // Investment fields.
    const std::string& InvestmentAction() const;
    void SetInvestmentAction(std::string value) { Extra().InvestmentAction = std::move(value); SetTouched(); }
    const std::string& RawInvestmentAction() const;
    void SetRawInvestmentAction(std::string value) { Extra().RawInvestmentAction = std::move(value); } // not touched
    const std::string& SecurityName() const;
    void SetSecurityName(std::string value) { Extra().SecurityName = std::move(value); SetTouched(); }
    const std::string& SecurityID() const;
    void SetSecurityID(std::string value) { Extra().SecurityID = std::move(value); SetTouched(); }
    const std::string& Ticker() const;
    void SetTicker(std::string value) { Extra().Ticker = std::move(value); SetTouched(); }
    const std::string& SecurityType() const;
    void SetSecurityType(std::string value) { Extra().SecurityType = std::move(value); SetTouched(); }
    // The stored price, or, when that is 0, (|Amount| - |Commission|) /
    // |Quantity| to four decimals (halves to even).
    double Price() const;
    void SetPrice(double value) { Extra().Price = value; SetTouched(); }
    // The file's price (or what a price would be worked out from) did not
    // read: Price is 0, never one worked out from the other fields.
    void SetPriceUnreadable() { Extra().PriceUnreadable = true; SetTouched(); }
    double Quantity() const { return FExtra ? FExtra->Quantity : 0; }
    void SetQuantity(double value) { Extra().Quantity = value; SetTouched(); }
    double Commission() const { return FExtra ? FExtra->Commission : 0; }
    void SetCommission(double value) { Extra().Commission = value; SetTouched(); }
    double AmountTransferred() const { return FExtra ? FExtra->AmountTransferred : 0; }
    void SetAmountTransferred(double value) { Extra().AmountTransferred = value; SetTouched(); }
    double Fees() const { return FExtra ? FExtra->Fees : 0; }
    void SetFees(double value) { Extra().Fees = value; SetTouched(); }
    double Markup() const { return FExtra ? FExtra->Markup : 0; }
    void SetMarkup(double value) { Extra().Markup = value; SetTouched(); }

    // Split transactions.
    bool SplitPart() const { return FSplitPart; }
    void SetSplitPart(bool value) { FSplitPart = value; SetTouched(); }
    bool SplitParent() const { return FSplitParent; }
    void SetSplitParent(bool value) { FSplitParent = value; SetTouched(); }
    // 0 for a split parent, the stored value for a split part, else Amount.
    double SplitAmount() const;
    void SetSplitAmount(double value) { FSplitAmount = value; SetTouched(); }
    // The parts of a split parent, in their order (referred to, see above).
    const std::vector<TParsedTransaction*>& Split() const { return FSplit; }
    // The transaction whose Split holds this part; null for any other.
    const TParsedTransaction* SplitOwner() const { return FSplitOwner; }
    // This part's 1-based place among its transaction's parts; 0 for a
    // transaction that is not a part of another.
    int SplitNumber() const;
    // Makes T a part of this transaction and returns its index; -1 without T
    // (or for the transaction itself). A part belongs to one parent: it
    // leaves an earlier parent, and adding it again returns its index.
    int AddSplitTransaction(TParsedTransaction* T);
    // Gives every part the date and payee of this transaction, as the list
    // shows them under it.
    void StampSplitParts();
    // SplitAmount and RawCategory of part `part`; 0 / empty out of range.
    double GetSplitAmounts(int part) const;
    std::string GetSplitCategory(int part) const;

    // --- Computed properties ----------------------------------------------
    const std::string& ClassTag() const; // RawClass, else RawTag
    const std::string& Notes() const { return FMemo; }
    const std::string& Description() const { return FPayee.empty() ? FMemo : FPayee; }
    const std::string& DescriptionOriginal() const { return Description(); }
    // "Payee: Memo", or whichever of the two is not empty.
    std::string NotesWithoutCategory() const;

    // Data of the account; empty / 0 without an account.
    TParsedAccount* Account() const { return FAccount; }
    const std::string& FileName() const;
    const std::string& AccountName() const;
    std::string AccountID() const; // the account's GetAccountID
    const std::string& BankID() const;
    const std::string& BranchID() const;
    const std::string& AccountRawType() const;
    std::uint8_t AccountType() const;
    const std::string& Currency() const;
    const std::string& IntuBID() const;
    const std::string& FinancialOrganization() const;
    const std::string& FinancialOrganizationID() const;
    double AccountBalance() const;
    // Of the account's parent account; empty without account or parent.
    const std::string& ParentAccountType() const;
    const std::string& ParentAccountName() const;
    const std::string& ParentAccountID() const;

    // --- Operations ---------------------------------------------------------
    // Moves the transaction to the first account with that label, creating
    // one for AFileName (given that label) when none has it; touched.
    TParsedAccount* AssignAccount(std::string_view anAccountLabel, const std::string& AFileName);
    // Moves the transaction to A; nothing (and null) without A.
    TParsedAccount* SwitchAccount(TParsedAccount* A);

    bool isTouched() const { return FTouched; }
    void SetTouched() { FTouched = true; }
    void SetNotTouched() { FTouched = false; }
    bool HasAmount() const { return FHasAmount; }
    bool HasMemo() const { return FHasMemo; }
    bool HasCategory() const { return FHasCategory; }
    bool HasCategoryOrMemo() const { return FHasCategory || FHasMemo; }

    // The payee and memo rewrite for generic payees ("POS PURCHASE" and the
    // like): the memo names the merchant. Writes the fields directly.
    void EnhanceMemo();
    // Sign hint for small merchant amounts and card payments: 1, -1 or 0.
    int NeedReverse() const;

    // Security registry lookups and registration.
    void RegisterSecurityByName();
    void PopulateSecurityByName();
    void PopulateSecurityById();

private:
    friend class TParsedAccount;

    // Fields that most lines never set, kept out of line so that a plain bank
    // line stays small.
    struct TExtraFields {
        int Id = 0;
        int TransactionType = 0;
        int Category = 0;
        int AlreadyAdded = 0;
        bool IsAdjustment = false;
        bool Billable = false;
        bool PriceUnreadable = false;
        double Price = 0;
        double Quantity = 0;
        double Commission = 0;
        double AmountTransferred = 0;
        double Fees = 0;
        double Markup = 0;
        std::string RawClass, ParentClass, IIFType, RawTag, Name, NameType, OptionSellType,
            OptionBuyType, Entry, Address, Reimbursed, InvestmentAction, RawInvestmentAction,
            SecurityName, SecurityID, Ticker, SecurityType;
    };
    TExtraFields& Extra();
    void DetachFromAccount();
    void DetachFromSplitParent();

    TDate FDate = 0;
    TDate FSettleDate = 0;
    TDate FTradeDate = 0;
    TDate FInitiatedDate = 0;
    double FAmountIn = 0;
    double FAmountOut = 0;
    double FBalance = 0;
    double FSplitAmount = 0;
    std::string FPayee;
    std::string FMemo;
    std::string FReference;
    std::string FCheckNum;
    std::string FTransType;
    std::string FRawCategory;
    std::string FCleared;
    std::unique_ptr<TExtraFields> FExtra;
    std::vector<TParsedTransaction*> FSplit;
    TParsedTransaction* FSplitOwner = nullptr; // the parent whose Split holds this part
    std::size_t FSplitIndex = 0;               // this part's slot in FSplitOwner's Split
    TParsedAccount* FAccount = nullptr;
    std::size_t FAccountIndex = NotInAccount; // slot in FAccount's list
    int FRow = 0;
    bool FTouched = false;
    bool FHasAmount = false;
    bool FHasMemo = false;
    bool FHasCategory = false;
    bool FSplitPart = false;
    bool FSplitParent = false;

    static constexpr std::size_t NotInAccount = static_cast<std::size_t>(-1);
};

// A transaction with seven extra texts, paired in number order with the
// memorized list's amortization captions. Their setters only store.
class TParsedMemorized : public TParsedTransaction {
public:
    using TParsedTransaction::TParsedTransaction;

    const std::string& A1() const { return FA1; }
    void SetA1(std::string value) { FA1 = std::move(value); }
    const std::string& A2() const { return FA2; }
    void SetA2(std::string value) { FA2 = std::move(value); }
    const std::string& A3() const { return FA3; }
    void SetA3(std::string value) { FA3 = std::move(value); }
    const std::string& A4() const { return FA4; }
    void SetA4(std::string value) { FA4 = std::move(value); }
    const std::string& A5() const { return FA5; }
    void SetA5(std::string value) { FA5 = std::move(value); }
    const std::string& A6() const { return FA6; }
    void SetA6(std::string value) { FA6 = std::move(value); }
    const std::string& A7() const { return FA7; }
    void SetA7(std::string value) { FA7 = std::move(value); }

private:
    std::string FA2, FA3, FA1, FA6, FA7, FA4, FA5;
};
