#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "statement/ParsedTransactionColumnNames.h"
#include "statement/StatementModel.h"

namespace {

class ColumnNamesTest : public ::testing::Test {
protected:
    TStatementImportScope FScope;
};

TEST_F(ColumnNamesTest, TransactionCaptionsInDeclarationOrder)
{
    const std::vector<std::string> english = {
        "Row #", "Account Type", "Account Name", "Account #", "Parent Acc. Type", "Parent Acc. Name",
        "Parent Acc. #", "Date", "Settle Date", "Trade Date", "Sell Type", "Buy Type", "Initiated", "Payee",
        "Name", "Name Type", "Memo", "Description", "Original Description", "Entry No.", "Is adjustment?",
        "Billable?", "In", "Out", "Debit", "Credit", "Amount", "Withdrawal", "Deposit", "Notes", "Balance",
        "Currency", "Check #", "Unique Trans. ID", "Reference", "DEBIT/CREDIT", "Bank ID", "Branch ID",
        "FileName", "Cleared", "Address", "Category", "Tags", "Class", "Parent Class", "IIF Transaction Type",
        "Reimburse", "Investment Action", "Security Name", "Price", "Quantity of Shares", "Commission",
        "Transferred", "FI_ORG", "FI_ID", "Intu_BID", "Ticker", "Security ID", "Split 1", "Split 2",
        "Split 3", "Split 4", "Split Category 1", "Split Category 2", "Split Category 3", "Split Category 4"};
    ASSERT_EQ(TransactionCaptionFields.size(), english.size());
    const TTransactionColumnCaptions& captions = ColumnCaptions().Transaction;
    for (std::size_t i = 0; i < english.size(); ++i) {
        EXPECT_EQ(TransactionCaptionFields[i].first, english[i]);
        EXPECT_EQ(captions.*TransactionCaptionFields[i].second, english[i]);
    }
}

TEST_F(ColumnNamesTest, ListsBeginWithTheirRowCaptions)
{
    const TColumnCaptions& c = ColumnCaptions();
    EXPECT_EQ(c.Transaction.RowNo, "Row #");
    EXPECT_EQ(c.Category.Row, "Row");
    EXPECT_EQ(c.Memorized.Row, "Row");
    EXPECT_EQ(c.Memorized.AmortFirstPaymentDate, "Amortization: First payment date");
    EXPECT_EQ(c.Memorized.AmortOriginalAmount, "Amortization: Original loan amount");
    EXPECT_EQ(c.Split.SplitOut, "Split Out");
    EXPECT_EQ(c.TransactionPosition.RowNo, ColumnNotShown);
    EXPECT_EQ(c.TransactionPosition.SecurityID, ColumnNotShown);
    EXPECT_EQ(c.CategoryPosition.TaxSchedule, ColumnNotShown);
    EXPECT_EQ(c.MemorizedPosition.Memo, ColumnNotShown);
}

TEST_F(ColumnNamesTest, TranslationReplacesByEnglishTextAndResetRestores)
{
    std::string* date = TransactionCaptionByEnglishText("Date");
    ASSERT_NE(date, nullptr);
    *date = "Datum";
    *TransactionCaptionByEnglishText("Row #") = "Zeile";
    EXPECT_EQ(TransactionCaptionByEnglishText("No such caption"), nullptr);
    ColumnCaptions().TransactionPosition.Date = 3;
    EXPECT_EQ(ColumnCaptions().Transaction.Date, "Datum");
    // The memorized list keeps its own "Date" and "Row".
    EXPECT_EQ(ColumnCaptions().Memorized.Date, "Date");
    EXPECT_EQ(ColumnCaptions().Memorized.Row, "Row");
    ResetColumnCaptions();
    EXPECT_EQ(ColumnCaptions().Transaction.Date, "Date");
    EXPECT_EQ(ColumnCaptions().Transaction.RowNo, "Row #");
    EXPECT_EQ(ColumnCaptions().TransactionPosition.Date, ColumnNotShown);
}

} // namespace
