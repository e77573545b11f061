#pragma once
// The column captions of the three statement lists (transactions,
// categories, memorized transactions) and where the list presenter last put
// each column it shows.
//
// The captions start with their English texts; a change of language
// overwrites some of them. The presenter builds its headers (and the CSV
// header) from them and writes the positions while it builds a list.
// User-interface thread only.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

// A column the presenter has not placed.
constexpr std::uint8_t ColumnNotShown = 255;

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

// 0-based index of each shown transaction column.
struct TTransactionColumnPositions {
    std::uint8_t RowNo = ColumnNotShown;
    std::uint8_t AccountType = ColumnNotShown;
    std::uint8_t AccountNo = ColumnNotShown;
    std::uint8_t Date = ColumnNotShown;
    std::uint8_t SettleDate = ColumnNotShown;
    std::uint8_t TradeDate = ColumnNotShown;
    std::uint8_t SellType = ColumnNotShown;
    std::uint8_t BuyType = ColumnNotShown;
    std::uint8_t Initiated = ColumnNotShown;
    std::uint8_t Payee = ColumnNotShown;
    std::uint8_t Memo = ColumnNotShown;
    std::uint8_t In = ColumnNotShown;
    std::uint8_t Out = ColumnNotShown;
    std::uint8_t Amount = ColumnNotShown;
    std::uint8_t Balance = ColumnNotShown;
    std::uint8_t Currency = ColumnNotShown;
    std::uint8_t CheckNo = ColumnNotShown;
    std::uint8_t UniqueTransID = ColumnNotShown;
    std::uint8_t DebitCredit = ColumnNotShown;
    std::uint8_t FileName = ColumnNotShown;
    std::uint8_t InvestmentAction = ColumnNotShown;
    std::uint8_t SecurityName = ColumnNotShown;
    std::uint8_t Price = ColumnNotShown;
    std::uint8_t QuantityOfShares = ColumnNotShown;
    std::uint8_t Commission = ColumnNotShown;
    std::uint8_t Ticker = ColumnNotShown;
    std::uint8_t SecurityID = ColumnNotShown;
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

// The first column uses the transaction caption "Row #".
struct TCategoryColumnPositions {
    std::uint8_t RowNo = ColumnNotShown;
    std::uint8_t Name = ColumnNotShown;
    std::uint8_t Description = ColumnNotShown;
    std::uint8_t Type = ColumnNotShown;
    std::uint8_t Budget = ColumnNotShown;
    std::uint8_t Tax = ColumnNotShown;
    std::uint8_t TaxSchedule = ColumnNotShown;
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

// Amount, Payee and Memo use the transaction captions.
struct TMemorizedColumnPositions {
    std::uint8_t Row = ColumnNotShown;
    std::uint8_t Type = ColumnNotShown;
    std::uint8_t Amount = ColumnNotShown;
    std::uint8_t Payee = ColumnNotShown;
    std::uint8_t Memo = ColumnNotShown;
};

struct TColumnCaptions {
    TTransactionColumnCaptions Transaction;
    TTransactionColumnPositions TransactionPosition;
    TSplitColumnCaptions Split;
    TCategoryColumnCaptions Category;
    TCategoryColumnPositions CategoryPosition;
    TMemorizedColumnCaptions Memorized;
    TMemorizedColumnPositions MemorizedPosition;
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
