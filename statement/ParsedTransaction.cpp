/*
 * Carries out the transaction side of the account and split links, and fills transaction fields
 * from the account, the security registry and the payee and memo texts. A transaction joins an
 * account through the account's AddTransaction and leaves it through Detach, either on a move or
 * from its own destructor. A split part records its parent (FSplitOwner) and its slot in the
 * parent's list (FSplitIndex), and both are renumbered whenever that list shifts. Rarely used
 * fields sit in a block that is allocated on first write; every reader falls back to 0 or a shared
 * empty text, so reading never allocates it.
 */
#include "statement/ParsedTransaction.h"

#include <cmath>

#include "platform/rtl/Strings.h"
#include "statement/MatchHelper.h"
#include "statement/ParsedAccount.h"
#include "statement/SecurityRegistry.h"

namespace {

// Payees that say how a card was used rather than where.
constexpr std::string_view GenericPayees =
    "\"DEBIT PURCHASE\",\"DEBIT CARD PURCHASE\",\"Mobile Purchase Sign Based\",\"DEBIT PIN PURCHASE\","
    "\"POS PURCHASE\",\"BILL PAYMENT\",\"ACH ELECTRONIC CREDIT\",\"OTHER DECREASE\","
    "\"INCOMING WIRE TRANSFER\"";

// Two texts with one blank between them, or the one that is not empty.
std::string JoinWithBlank(const std::string& a, const std::string& b)
{
    if (a.empty())
        return b;
    if (b.empty())
        return a;
    return a + " " + b;
}

// Every run of blanks becomes one blank; one pass, however long the runs.
void CollapseBlanks(std::string& s)
{
    // Most texts have no two blanks together: one plain look at each byte.
    std::size_t p = 0;
    // Finds the first pair of adjacent blanks; p stops on the first blank of that pair.
    while (p + 1 < s.size() && (s[p] != ' ' || s[p + 1] != ' '))
        ++p;
    // Also returns at once for texts shorter than two bytes.
    if (p + 1 >= s.size())
        return;
    // Compacts in place, keeping the first blank of the pair. A byte is dropped only when it and
    // the last byte written are both blanks; out never passes i, so no unread byte is overwritten.
    // Example "a   b c": p=1, out=2, giving "a b c".
    std::size_t out = p + 1;
    for (std::size_t i = p + 2; i < s.size(); ++i)
        if (s[i] != ' ' || s[out - 1] != ' ')
            s[out++] = s[i];
    s.resize(out);
}

// Gives the const-reference getters something to return when the extra block or the account is
// missing; returning a temporary there would leave the reference dangling.
const std::string& EmptyText()
{
    static const std::string empty;
    return empty;
}

} // namespace

TParsedTransaction::TParsedTransaction() = default;

TParsedTransaction::TParsedTransaction(TParsedAccount* anAccount)
{
    // The account takes over ownership of this object from here on.
    if (anAccount)
        anAccount->AddTransaction(this);
}

TParsedTransaction::TParsedTransaction(std::string_view anAccountLabel, const std::string& AFileName)
{
    AssignAccount(anAccountLabel, AFileName);
}

// Clearing the parts' owner first keeps their later DetachFromSplitParent from touching the list
// of this freed object.
TParsedTransaction::~TParsedTransaction()
{
    // The parts stay alive on their own.
    for (TParsedTransaction* part : FSplit)
        if (part->FSplitOwner == this)
            part->FSplitOwner = nullptr;
    DetachFromSplitParent();
    DetachFromAccount();
}

void TParsedTransaction::DetachFromAccount()
{
    // Freed by its account, or by someone who took it out of it: either way
    // the account no longer holds it once it is gone.
    if (FAccount)
        FAccount->Detach(this);
}

void TParsedTransaction::DetachFromSplitParent()
{
    if (!FSplitOwner)
        return;
    std::vector<TParsedTransaction*>& parts = FSplitOwner->FSplit;
    // Parts are mostly freed newest first (rows go from the end, an account
    // frees from its end): then nothing moves. A part taken from the middle
    // moves the later ones up a place, and they are renumbered.
    const std::size_t index = FSplitIndex;
    // Erases only when the stored slot still holds this part. Otherwise the list is left alone,
    // but the link is cleared all the same. Example: removing B from A,B,C moves C to slot 1 and
    // sets C's FSplitIndex to 1.
    if (index < parts.size() && parts[index] == this) {
        parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(index));
        for (std::size_t i = index; i < parts.size(); ++i)
            parts[i]->FSplitIndex = i;
    }
    FSplitOwner = nullptr;
    FSplitIndex = 0;
}

// Only setters call this, so a line that never sets an extra field never allocates the block.
TParsedTransaction::TExtraFields& TParsedTransaction::Extra()
{
    if (!FExtra)
        FExtra = std::make_unique<TExtraFields>();
    return *FExtra;
}

#define VESKORA_EXTRA_TEXT(Field)                                                                  \
    const std::string& TParsedTransaction::Field() const { return FExtra ? FExtra->Field : EmptyText(); }
VESKORA_EXTRA_TEXT(RawClass)
VESKORA_EXTRA_TEXT(ParentClass)
VESKORA_EXTRA_TEXT(IIFType)
VESKORA_EXTRA_TEXT(RawTag)
VESKORA_EXTRA_TEXT(Name)
VESKORA_EXTRA_TEXT(NameType)
VESKORA_EXTRA_TEXT(OptionSellType)
VESKORA_EXTRA_TEXT(OptionBuyType)
VESKORA_EXTRA_TEXT(Entry)
VESKORA_EXTRA_TEXT(Address)
VESKORA_EXTRA_TEXT(Reimbursed)
VESKORA_EXTRA_TEXT(InvestmentAction)
VESKORA_EXTRA_TEXT(RawInvestmentAction)
VESKORA_EXTRA_TEXT(SecurityName)
VESKORA_EXTRA_TEXT(SecurityID)
VESKORA_EXTRA_TEXT(Ticker)
VESKORA_EXTRA_TEXT(SecurityType)
#undef VESKORA_EXTRA_TEXT

void TParsedTransaction::SetDate(TDate value)
{
    FDate = value;
    // InitiatedDate is filled only while it is still 0; a later SetDate leaves it as it is.
    if (FInitiatedDate == 0)
        FInitiatedDate = value;
    if (FAccount)
        FAccount->UpdateMinMaxDateForTransaction(this);
    SetTouched();
}

void TParsedTransaction::SetAmount(double value)
{
    FAmountIn = 0;
    FAmountOut = 0;
    // Example: -12.5 gives AmountIn 0 and AmountOut 12.5; 0 clears both but still marks HasAmount.
    if (value > 0)
        FAmountIn = value;
    else if (value < 0)
        FAmountOut = -value;
    FHasAmount = true;
    SetTouched();
}

void TParsedTransaction::SetRawCategory(std::string value)
{
    FRawCategory = std::move(value);
    FHasCategory = true;
    SetTouched();
}

double TParsedTransaction::Price() const
{
    const double p = FExtra ? FExtra->Price : 0;
    // An unreadable price always wins, even over a stored non-zero price.
    if (FExtra && FExtra->PriceUnreadable)
        return 0;
    const double quantity = Quantity();
    const double amount = Amount();
    if (p == 0 && quantity != 0 && amount != 0) {
        // Example: Amount -1005, Commission 5, Quantity 10 gives (1005-5)/10 = 100.
        const double raw = (std::fabs(amount) - std::fabs(Commission())) / std::fabs(quantity);
        return std::nearbyint(raw * 10000) / 10000; // the default rounding sends halves to even
    }
    return p;
}

double TParsedTransaction::SplitAmount() const
{
    // The parent flag is tested first, so a line flagged both as parent and as part reports 0.
    if (FSplitParent)
        return 0;
    if (FSplitPart)
        return FSplitAmount;
    return Amount();
}

void TParsedTransaction::StampSplitParts()
{
    for (TParsedTransaction* part : FSplit) {
        // Going through SetDate also widens each part's account dates and may fill its
        // InitiatedDate; both calls mark the part touched.
        part->SetDate(FDate);
        part->SetPayee(FPayee);
    }
}

int TParsedTransaction::SplitNumber() const
{
    // Kept when the part was added: a record of many parts numbers each
    // without a search.
    return FSplitOwner ? static_cast<int>(FSplitIndex) + 1 : 0;
}

int TParsedTransaction::AddSplitTransaction(TParsedTransaction* T)
{
    if (!T || T == this)
        return -1;
    // The flags are set before the re-add check, so adding a part again still marks both sides.
    SetSplitParent(true);
    T->SetSplitPart(true);
    if (T->FSplitOwner == this)
        return static_cast<int>(T->FSplitIndex);
    // The part leaves an earlier parent before it takes a slot here, so it sits in one list at
    // most. The index returned is 0-based, while SplitNumber is 1-based.
    T->DetachFromSplitParent();
    T->FSplitOwner = this;
    T->FSplitIndex = FSplit.size();
    FSplit.push_back(T);
    return static_cast<int>(FSplit.size() - 1);
}

double TParsedTransaction::GetSplitAmounts(int part) const
{
    if (part < 0 || static_cast<std::size_t>(part) >= FSplit.size())
        return 0;
    return FSplit[static_cast<std::size_t>(part)]->SplitAmount();
}

std::string TParsedTransaction::GetSplitCategory(int part) const
{
    if (part < 0 || static_cast<std::size_t>(part) >= FSplit.size())
        return {};
    return FSplit[static_cast<std::size_t>(part)]->RawCategory();
}

const std::string& TParsedTransaction::ClassTag() const
{
    // Both sides refer either to the extra block or to the shared empty text, so the reference
    // stays valid.
    return RawClass().empty() ? RawTag() : RawClass();
}

std::string TParsedTransaction::NotesWithoutCategory() const
{
    // Example: payee "Cafe" and memo "Lunch" give "Cafe: Lunch".
    if (!FPayee.empty() && !FMemo.empty())
        return FPayee + ": " + FMemo;
    return FPayee.empty() ? FMemo : FPayee;
}

#define VESKORA_ACCOUNT_TEXT(Property, Field)                                                      \
    const std::string& TParsedTransaction::Property() const { return FAccount ? FAccount->Field : EmptyText(); }
VESKORA_ACCOUNT_TEXT(FileName, FileName)
VESKORA_ACCOUNT_TEXT(AccountName, AccountName)
VESKORA_ACCOUNT_TEXT(BankID, BankID)
VESKORA_ACCOUNT_TEXT(BranchID, BranchID)
VESKORA_ACCOUNT_TEXT(AccountRawType, AccountRawType)
VESKORA_ACCOUNT_TEXT(Currency, Currency)
VESKORA_ACCOUNT_TEXT(IntuBID, IntuBID)
VESKORA_ACCOUNT_TEXT(FinancialOrganization, FinancialOrganization)
VESKORA_ACCOUNT_TEXT(FinancialOrganizationID, FinancialOrganizationID)
#undef VESKORA_ACCOUNT_TEXT

#define VESKORA_PARENT_ACCOUNT_TEXT(Property, Field)                                               \
    const std::string& TParsedTransaction::Property() const                                        \
    {                                                                                              \
        return FAccount && FAccount->ParentAccount() ? FAccount->ParentAccount()->Field : EmptyText(); \
    }
VESKORA_PARENT_ACCOUNT_TEXT(ParentAccountType, AccountRawType)
VESKORA_PARENT_ACCOUNT_TEXT(ParentAccountName, AccountName)
VESKORA_PARENT_ACCOUNT_TEXT(ParentAccountID, AccountID)
#undef VESKORA_PARENT_ACCOUNT_TEXT

std::string TParsedTransaction::AccountID() const { return FAccount ? FAccount->GetAccountID() : std::string(); }

// 0 here is the same code as AccountTypeNone.
std::uint8_t TParsedTransaction::AccountType() const { return FAccount ? FAccount->AccountType : 0; }

double TParsedTransaction::AccountBalance() const { return FAccount ? FAccount->Balance : 0; }

TParsedAccount* TParsedTransaction::AssignAccount(std::string_view anAccountLabel, const std::string& AFileName)
{
    TParsedAccount* account = FindAccountByLabel(anAccountLabel);
    if (!account) {
        account = new TParsedAccount(AFileName); // owned by the registry
        account->AccountName = anAccountLabel; // so that the label finds it again
    }
    // Adding to the current account again is skipped; the transaction is still marked touched.
    if (account != FAccount)
        account->AddTransaction(this); // leaves the current account first
    SetTouched();
    return account;
}

TParsedAccount* TParsedTransaction::SwitchAccount(TParsedAccount* A)
{
    if (!A)
        return nullptr;
    if (A != FAccount)
        A->AddTransaction(this);
    SetTouched();
    return A;
}

void TParsedTransaction::RegisterSecurityByName()
{
    // A name whose key comes out empty registers nothing and leaves the fields unchanged.
    std::string key = SecurityNameKey(SecurityName());
    if (key.empty())
        return;
    TSecurityRegistry& registry = GetSecurityRegistry();
    TSecurity* security = registry.Find(key);
    if (!security) {
        std::size_t index = registry.Add(std::move(key));
        security = &registry.Security(index);
        // The ID is the 1-based slot as text, for example slot 0 gives "1"; the new entry takes
        // this line's name and ticker.
        security->ID = std::to_string(index + 1);
        security->TypeID = "INTERNAL";
        security->Name = SecurityName();
        security->Ticker = Ticker();
    } else
        SetTicker(security->Ticker);
    SetSecurityID(security->ID);
    SetSecurityType(security->TypeID);
}

void TParsedTransaction::PopulateSecurityByName()
{
    const TSecurityRegistry* registry = SecurityRegistry();
    if (!registry)
        return;
    // An empty name clears the ID and type but keeps the ticker; a name that is not found changes
    // nothing.
    if (SecurityName().empty()) {
        if (FExtra) {
            FExtra->SecurityID.clear();
            FExtra->SecurityType.clear();
        }
        return;
    }
    if (const TSecurity* security = registry->Find(SecurityNameKey(SecurityName()))) {
        // Writes go through Extra() and not through the setters, so populating never marks the
        // line touched.
        TExtraFields& extra = Extra();
        extra.SecurityID = security->ID;
        extra.SecurityType = security->TypeID;
        extra.Ticker = security->Ticker;
    }
}

void TParsedTransaction::PopulateSecurityById()
{
    const TSecurityRegistry* registry = SecurityRegistry();
    if (!registry || SecurityID().empty())
        return;
    // Looks up by type together with ID, and fills in name and ticker without marking the line
    // touched.
    if (const TSecurity* security = registry->Find(SecurityIdKey(SecurityType(), SecurityID()))) {
        TExtraFields& extra = Extra();
        extra.SecurityName = security->Name;
        extra.Ticker = security->Ticker;
    }
}

void TParsedTransaction::EnhanceMemo()
{
    // Every line is tested against the same list: read once. The payee is
    // tested twice: normalized once, into memory kept for the next line.
    static const TMatchHelper::TKeywordList kGeneric(GenericPayees);
    // Per-thread buffers keep their capacity between calls, so normalizing allocates only when a
    // text is longer than any seen before on that thread.
    thread_local std::string payeeTested;
    thread_local std::string memoTested;
    TMatchHelper::NormalizeTestedInto(FPayee, payeeTested);
    // The memo is normalized only if the third branch is reached.
    auto memoStartsGeneric = [&] {
        TMatchHelper::NormalizeTestedInto(FMemo, memoTested);
        return TMatchHelper::MatchNormalized(memoTested, kGeneric, false, true);
    };
    if (TMatchHelper::MatchNormalized(payeeTested, kGeneric, true, false)) {
        // An empty memo would leave the line without any description.
        if (!FMemo.empty())
            FPayee = FMemo;
    } else if (!FMemo.empty() && FPayee != FMemo &&
               TMatchHelper::MatchNormalized(payeeTested, kGeneric, false, true)) {
        // The old payee is moved out before FPayee is overwritten, so it can be appended after the
        // memo.
        const std::string payee = std::move(FPayee);
        FPayee = FMemo;
        FMemo = JoinWithBlank(FMemo, payee);
    } else if (FPayee != FMemo && memoStartsGeneric())
        FMemo = JoinWithBlank(FPayee, FMemo);
    // Runs after every branch, including when none applied.
    CollapseBlanks(FPayee);
    CollapseBlanks(FMemo);
}

int TParsedTransaction::NeedReverse() const
{
    const std::string text = rtl::UpperCase(FMemo + FPayee);
    const double a = Amount();
    int result = 0;
    // The merchant hint applies only when 0 < |amount| < 200: a positive amount gives 1, a
    // negative one -1, so 250 gives 0.
    if (a != 0 && std::fabs(a) < 200 &&
        TMatchHelper::Match(text, "\"STARBUCKS\",\"DONALDS\",\"SHELL\",\"EXXO\"", false, false))
        result = a > 0 ? 1 : -1;
    // The payment keyword overrides the merchant hint; at amount 0 the result stays 0.
    if (TMatchHelper::Match(text, "\"PAYMENTTHANK\"", false, false)) {
        if (a < 0)
            result = 1;
        else if (a > 0)
            result = -1;
    }
    return result;
}
