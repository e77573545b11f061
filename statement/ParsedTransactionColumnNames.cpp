/*
 * Keeps one process-wide set of column captions and the fixed tables built on it. The captions
 * live in a function-local static, and ColumnCaptions hands out references to that single object;
 * ResetColumnCaptions overwrites it in place, so references and pointers already handed out stay
 * valid. TransactionCaptionFields ties each English text to its member, which lets
 * TransactionCaptionByEnglishText find a caption to translate. The three column tables hold getter
 * functions rather than strings, so each caption is read when it is shown, and a translation
 * written into the shared object appears without rebuilding any table.
 */
#include "statement/ParsedTransactionColumnNames.h"

namespace {

// Built on its first call, so a caller running from another file's static initializer still finds
// it constructed.
TColumnCaptions& Captions()
{
    static TColumnCaptions captions;
    return captions;
}

} // namespace

// Each text equals the default initializer of the member it points to, and the order follows the
// struct, so the English wording can still be matched after a translation has overwritten the
// member. A new caption member needs an entry here, and the array size must equal the entry count
// exactly.
const std::array<TTransactionCaptionField, 66> TransactionCaptionFields = {{
    {"Row #", &TTransactionColumnCaptions::RowNo},
    {"Account Type", &TTransactionColumnCaptions::AccountType},
    {"Account Name", &TTransactionColumnCaptions::AccountName},
    {"Account #", &TTransactionColumnCaptions::AccountNo},
    {"Parent Acc. Type", &TTransactionColumnCaptions::ParentAccType},
    {"Parent Acc. Name", &TTransactionColumnCaptions::ParentAccName},
    {"Parent Acc. #", &TTransactionColumnCaptions::ParentAccNo},
    {"Date", &TTransactionColumnCaptions::Date},
    {"Settle Date", &TTransactionColumnCaptions::SettleDate},
    {"Trade Date", &TTransactionColumnCaptions::TradeDate},
    {"Sell Type", &TTransactionColumnCaptions::SellType},
    {"Buy Type", &TTransactionColumnCaptions::BuyType},
    {"Initiated", &TTransactionColumnCaptions::Initiated},
    {"Payee", &TTransactionColumnCaptions::Payee},
    {"Name", &TTransactionColumnCaptions::Name},
    {"Name Type", &TTransactionColumnCaptions::NameType},
    {"Memo", &TTransactionColumnCaptions::Memo},
    {"Description", &TTransactionColumnCaptions::Description},
    {"Original Description", &TTransactionColumnCaptions::OriginalDescription},
    {"Entry No.", &TTransactionColumnCaptions::EntryNo},
    {"Is adjustment?", &TTransactionColumnCaptions::IsAdjustment},
    {"Billable?", &TTransactionColumnCaptions::Billable},
    {"In", &TTransactionColumnCaptions::In},
    {"Out", &TTransactionColumnCaptions::Out},
    {"Debit", &TTransactionColumnCaptions::Debit},
    {"Credit", &TTransactionColumnCaptions::Credit},
    {"Amount", &TTransactionColumnCaptions::Amount},
    {"Withdrawal", &TTransactionColumnCaptions::Withdrawal},
    {"Deposit", &TTransactionColumnCaptions::Deposit},
    {"Notes", &TTransactionColumnCaptions::Notes},
    {"Balance", &TTransactionColumnCaptions::Balance},
    {"Currency", &TTransactionColumnCaptions::Currency},
    {"Check #", &TTransactionColumnCaptions::CheckNo},
    {"Unique Trans. ID", &TTransactionColumnCaptions::UniqueTransID},
    {"Reference", &TTransactionColumnCaptions::Reference},
    {"DEBIT/CREDIT", &TTransactionColumnCaptions::DebitCredit},
    {"Bank ID", &TTransactionColumnCaptions::BankID},
    {"Branch ID", &TTransactionColumnCaptions::BranchID},
    {"FileName", &TTransactionColumnCaptions::FileName},
    {"Cleared", &TTransactionColumnCaptions::Cleared},
    {"Address", &TTransactionColumnCaptions::Address},
    {"Category", &TTransactionColumnCaptions::Category},
    {"Tags", &TTransactionColumnCaptions::Tags},
    {"Class", &TTransactionColumnCaptions::Class},
    {"Parent Class", &TTransactionColumnCaptions::ParentClass},
    {"IIF Transaction Type", &TTransactionColumnCaptions::IIFTransactionType},
    {"Reimburse", &TTransactionColumnCaptions::Reimburse},
    {"Investment Action", &TTransactionColumnCaptions::InvestmentAction},
    {"Security Name", &TTransactionColumnCaptions::SecurityName},
    {"Price", &TTransactionColumnCaptions::Price},
    {"Quantity of Shares", &TTransactionColumnCaptions::QuantityOfShares},
    {"Commission", &TTransactionColumnCaptions::Commission},
    {"Transferred", &TTransactionColumnCaptions::Transferred},
    {"FI_ORG", &TTransactionColumnCaptions::FIOrg},
    {"FI_ID", &TTransactionColumnCaptions::FIID},
    {"Intu_BID", &TTransactionColumnCaptions::IntuBID},
    {"Ticker", &TTransactionColumnCaptions::Ticker},
    {"Security ID", &TTransactionColumnCaptions::SecurityID},
    {"Split 1", &TTransactionColumnCaptions::Split1},
    {"Split 2", &TTransactionColumnCaptions::Split2},
    {"Split 3", &TTransactionColumnCaptions::Split3},
    {"Split 4", &TTransactionColumnCaptions::Split4},
    {"Split Category 1", &TTransactionColumnCaptions::SplitCategory1},
    {"Split Category 2", &TTransactionColumnCaptions::SplitCategory2},
    {"Split Category 3", &TTransactionColumnCaptions::SplitCategory3},
    {"Split Category 4", &TTransactionColumnCaptions::SplitCategory4},
}};

TColumnCaptions& ColumnCaptions() { return Captions(); }

// Assigning a default-constructed value returns every caption group, not only the transaction
// captions, to its English text in one step, and the object keeps its address.
void ResetColumnCaptions() { Captions() = TColumnCaptions{}; }

// Compares the argument exactly, case included, with the fixed English texts, not the current
// captions, and stops at the first match. For "Memo" it returns the address of Transaction.Memo in
// the shared object, whatever that member now holds; for "memo" or an empty view it returns null.
// The pointer stays usable across ResetColumnCaptions, which assigns into the same object.
std::string* TransactionCaptionByEnglishText(std::string_view english)
{
    for (const auto& [text, field] : TransactionCaptionFields)
        if (text == english)
            return &(Captions().Transaction.*field);
    return nullptr;
}

namespace {

// Each instantiation bakes one member into a distinct plain function, so a table entry can hold it
// as a function pointer and still read the live caption from the object it is given.
template <std::string TTransactionColumnCaptions::*Field>
const std::string& TransactionCaption(const TColumnCaptions& c)
{
    return c.Transaction.*Field;
}
// Same pattern for the category and memorized caption groups.
template <std::string TCategoryColumnCaptions::*Field>
const std::string& CategoryCaption(const TColumnCaptions& c)
{
    return c.Category.*Field;
}
template <std::string TMemorizedColumnCaptions::*Field>
const std::string& MemorizedCaption(const TColumnCaptions& c)
{
    return c.Memorized.*Field;
}

using C = TTransactionColumnCaptions;
using K = TColumnKind;

} // namespace

// Entry i describes column i of TTransactionColumn, so this order must follow the enum exactly,
// and moving a column means moving it in both places. For example, TransactionColumns[tcCheckNo]
// is the Check # caption with kind Identifier, which sorts by text and so puts "10" before "9".
const std::array<TListColumnDef, TransactionColumnTotal> TransactionColumns = {{
    {TransactionCaption<&C::RowNo>, K::Number},
    {TransactionCaption<&C::Date>, K::Date},
    {TransactionCaption<&C::Payee>, K::Text},
    {TransactionCaption<&C::Amount>, K::Number},
    {TransactionCaption<&C::In>, K::Number},
    {TransactionCaption<&C::Out>, K::Number},
    {TransactionCaption<&C::Balance>, K::Number},
    {TransactionCaption<&C::Currency>, K::Text},
    {TransactionCaption<&C::Memo>, K::Text},
    {TransactionCaption<&C::CheckNo>, K::Identifier},
    {TransactionCaption<&C::UniqueTransID>, K::Identifier},
    {TransactionCaption<&C::DebitCredit>, K::Text},
    {TransactionCaption<&C::InvestmentAction>, K::Text},
    {TransactionCaption<&C::SecurityID>, K::Identifier},
    {TransactionCaption<&C::SecurityName>, K::Text},
    {TransactionCaption<&C::Ticker>, K::Text},
    {TransactionCaption<&C::Price>, K::Number},
    {TransactionCaption<&C::QuantityOfShares>, K::Number},
    {TransactionCaption<&C::Commission>, K::Number},
    {TransactionCaption<&C::TradeDate>, K::Date},
    {TransactionCaption<&C::SellType>, K::Text},
    {TransactionCaption<&C::BuyType>, K::Text},
    {TransactionCaption<&C::Initiated>, K::Date},
    {TransactionCaption<&C::SettleDate>, K::Date},
    {TransactionCaption<&C::AccountNo>, K::Identifier},
    {TransactionCaption<&C::AccountType>, K::Text},
    {TransactionCaption<&C::FileName>, K::Text},
}};

// The category list's first column borrows the transaction caption "Row #".
const std::array<TListColumnDef, CategoryColumnTotal> CategoryColumns = {{
    {TransactionCaption<&C::RowNo>, K::Number},
    {CategoryCaption<&TCategoryColumnCaptions::Name>, K::Text},
    {CategoryCaption<&TCategoryColumnCaptions::Description>, K::Text},
    {CategoryCaption<&TCategoryColumnCaptions::Type>, K::Text},
    {CategoryCaption<&TCategoryColumnCaptions::Budget>, K::Number},
    {CategoryCaption<&TCategoryColumnCaptions::Tax>, K::Text},
    {CategoryCaption<&TCategoryColumnCaptions::TaxSchedule>, K::Text},
}};

// Payee, Memo and Amount borrow the transaction captions; Row and Type are
// the memorized list's own.
const std::array<TListColumnDef, MemorizedColumnTotal> MemorizedColumns = {{
    {MemorizedCaption<&TMemorizedColumnCaptions::Row>, K::Number},
    {TransactionCaption<&C::Payee>, K::Text},
    {TransactionCaption<&C::Memo>, K::Text},
    {TransactionCaption<&C::Amount>, K::Number},
    {MemorizedCaption<&TMemorizedColumnCaptions::Type>, K::Text},
}};
