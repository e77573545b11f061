#pragma once
// The column captions of the three statement lists (transactions,
// categories, memorized transactions), and the fixed tables of the columns
// each list shows: caption, position and kind, read alike by the lists and
// the CSV files.
//
// The captions start with their English texts; a change of language
// overwrites some of them. User-interface thread only.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

struct TTransactionColumnCaptions {
    std::string RowNo = "Row #";
    std::string AccountType = "Account Type";
    std::string AccountName = "Account Name";
    std::string AccountNo = "Account #";
    std::string ParentAccType = "Parent Acc. Type";
    std::string ParentAccName = "Parent Acc. Name";
    std::string ParentAccNo = "Parent Acc. #";
    std::string Date = "Date";
    std::string SettleDate = "Settle Date";
    std::string TradeDate = "Trade Date";
    std::string SellType = "Sell Type";
    std::string BuyType = "Buy Type";
    std::string Initiated = "Initiated";
    std::string Payee = "Payee";
    std::string Name = "Name";
    std::string NameType = "Name Type";
    std::string Memo = "Memo";
    std::string Description = "Description";
    std::string OriginalDescription = "Original Description";
    std::string EntryNo = "Entry No.";
    std::string IsAdjustment = "Is adjustment?";
    std::string Billable = "Billable?";
    std::string In = "In";
    std::string Out = "Out";
    std::string Debit = "Debit";
    std::string Credit = "Credit";
    std::string Amount = "Amount";
    std::string Withdrawal = "Withdrawal";
    std::string Deposit = "Deposit";
    std::string Notes = "Notes";
    std::string Balance = "Balance";
    std::string Currency = "Currency";
    std::string CheckNo = "Check #";
    std::string UniqueTransID = "Unique Trans. ID";
    std::string Reference = "Reference";
    std::string DebitCredit = "DEBIT/CREDIT";
    std::string BankID = "Bank ID";
    std::string BranchID = "Branch ID";
    std::string FileName = "FileName";
    std::string Cleared = "Cleared";
    std::string Address = "Address";
    std::string Category = "Category";
    std::string Tags = "Tags";
    std::string Class = "Class";
    std::string ParentClass = "Parent Class";
    std::string IIFTransactionType = "IIF Transaction Type";
    std::string Reimburse = "Reimburse";
    std::string InvestmentAction = "Investment Action";
    std::string SecurityName = "Security Name";
    std::string Price = "Price";
    std::string QuantityOfShares = "Quantity of Shares";
    std::string Commission = "Commission";
    std::string Transferred = "Transferred";
    std::string FIOrg = "FI_ORG";
    std::string FIID = "FI_ID";
    std::string IntuBID = "Intu_BID";
    std::string Ticker = "Ticker";
    std::string SecurityID = "Security ID";
    std::string Split1 = "Split 1";
    std::string Split2 = "Split 2";
    std::string Split3 = "Split 3";
    std::string Split4 = "Split 4";
    std::string SplitCategory1 = "Split Category 1";
    std::string SplitCategory2 = "Split Category 2";
    std::string SplitCategory3 = "Split Category 3";
    std::string SplitCategory4 = "Split Category 4";
};


struct TSplitColumnCaptions {
    std::string Split = "Split";
    std::string SplitIn = "Split In";
    std::string SplitOut = "Split Out";
};

struct TCategoryColumnCaptions {
    std::string Row = "Row";
    std::string Name = "Name";
    std::string Description = "Description";
    std::string Type = "Type";
    std::string Budget = "Budget";
    std::string Tax = "Tax";
    std::string TaxSchedule = "Tax Schedule";
};


// A1 to A7 of a memorized transaction pair with the seven amortization
// captions, in order.
struct TMemorizedColumnCaptions {
    std::string Row = "Row";
    std::string Date = "Date";
    std::string SettleDate = "Settle Date";
    std::string TradeDate = "Trade Date";
    std::string Type = "Type";
    std::string Amount = "Amount";
    std::string Split = "Split";
    std::string SplitIn = "Split In";
    std::string SplitOut = "Split Out";
    std::string ClearedStatus = "Cleared status";
    std::string Payee = "Payee";
    std::string Memo = "Memo";
    std::string Address = "Address";
    std::string CategoryOrTransfer = "Category or Transfer/Class";
    std::string SplitDollarAmount = "Dollar amount of split";
    std::string AmortFirstPaymentDate = "Amortization: First payment date";
    std::string AmortTotalYears = "Amortization: Total years for loan";
    std::string AmortPaymentsMade = "Amortization: Number of payments already made";
    std::string AmortPeriodsPerYear = "Amortization: Number of periods per year";
    std::string AmortInterestRate = "Amortization: Interest rate";
    std::string AmortCurrentBalance = "Amortization: Current loan balance";
    std::string AmortOriginalAmount = "Amortization: Original loan amount";
};


struct TColumnCaptions {
    TTransactionColumnCaptions Transaction;
    TSplitColumnCaptions Split;
    TCategoryColumnCaptions Category;
    TMemorizedColumnCaptions Memorized;
};

// The process-wide captions and positions.
TColumnCaptions& ColumnCaptions();
// Back to the English texts and no positions.
void ResetColumnCaptions();

// Every transaction caption with its English text, in declaration order.
using TTransactionCaptionField = std::pair<std::string_view, std::string TTransactionColumnCaptions::*>;
extern const std::array<TTransactionCaptionField, 66> TransactionCaptionFields;
// The transaction caption whose English text is `english`, or null; a
// translation replaces the caption found this way.
std::string* TransactionCaptionByEnglishText(std::string_view english);

// What a shown column holds. (The CSV guards every column alike against
// formulas: an identifier comes from the file as freely as a payee.)
enum class TColumnKind : std::uint8_t {
    Number,     // sorts by value
    Date,       // sorts by value
    Text,       // free text: sorts by its text
    Identifier, // a code or number that identifies (FITID, check number):
                // sorts by its text
};

// One shown column: its caption (read when asked, so a translation shows)
// and its kind. Its position is its index in the table.
struct TListColumnDef {
    const std::string& (*Caption)(const TColumnCaptions&);
    TColumnKind Kind;
};

// The transaction list (and CSV) columns, in their order.
enum TTransactionColumn : std::uint8_t {
    tcRowNo, tcDate, tcPayee, tcAmount, tcIn, tcOut, tcBalance, tcCurrency, tcMemo, tcCheckNo,
    tcUniqueTransID, tcDebitCredit, tcInvestmentAction, tcSecurityID, tcSecurityName, tcTicker, tcPrice,
    tcQuantityOfShares, tcCommission, tcTradeDate, tcSellType, tcBuyType, tcInitiated, tcSettleDate,
    tcAccountNo, tcAccountType, tcFileName, TransactionColumnTotal
};
enum TCategoryColumn : std::uint8_t {
    ccRowNo, ccName, ccDescription, ccType, ccBudget, ccTax, ccTaxSchedule, CategoryColumnTotal
};
enum TMemorizedColumn : std::uint8_t { mcRow, mcPayee, mcMemo, mcAmount, mcType, MemorizedColumnTotal };

extern const std::array<TListColumnDef, TransactionColumnTotal> TransactionColumns;
extern const std::array<TListColumnDef, CategoryColumnTotal> CategoryColumns;
extern const std::array<TListColumnDef, MemorizedColumnTotal> MemorizedColumns;
