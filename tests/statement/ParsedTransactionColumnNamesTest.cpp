/*
 * Checks the table of transaction column captions and the column tables that read from it. An
 * ordered list of English captions is compared with both the caption table and the struct fields
 * its member pointers reach. The column tables are read through ColumnCaptions(), so a caption
 * changed through TransactionCaptionByEnglishText shows in them until ResetColumnCaptions brings
 * back the English text. Column kinds are checked for a sample of transaction columns.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "statement/ParsedTransactionColumnNames.h"
#include "statement/StatementModel.h"

namespace {

class ColumnNamesTest : public ::testing::Test {
protected:
    // Built before and torn down after every test, so each test runs inside its own scope.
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
    // Stops the test on a size mismatch, so the loop below never indexes past the shorter list.
    ASSERT_EQ(TransactionCaptionFields.size(), english.size());
    const TTransactionColumnCaptions& captions = ColumnCaptions().Transaction;
    for (std::size_t i = 0; i < english.size(); ++i) {
        EXPECT_EQ(TransactionCaptionFields[i].first, english[i]);
        // The second member of each pair is a pointer to a TTransactionColumnCaptions field; index
        // 7, for example, must both name "Date" and point at the field holding "Date", which keeps
        // the list and the struct in the same order.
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
    // The shown columns' tables read the captions where they are.
    EXPECT_EQ(TransactionColumns[tcRowNo].Caption(c), "Row #");
    // The category table's row column shows "Row #", the transaction caption, even though the
    // category list's own Row caption is "Row".
    EXPECT_EQ(CategoryColumns[ccRowNo].Caption(c), "Row #");
    EXPECT_EQ(MemorizedColumns[mcRow].Caption(c), "Row");
    EXPECT_EQ(MemorizedColumns[mcAmount].Caption(c), "Amount");
}

// Identifiers and numbers are never taken for free text (the CSV writes
// them as they are); payee and memo are.
TEST_F(ColumnNamesTest, ColumnKindsOfTheTransactionTable)
{
    const std::pair<TTransactionColumn, TColumnKind> kinds[] = {
        {tcRowNo, TColumnKind::Number},         {tcDate, TColumnKind::Date},
        {tcPayee, TColumnKind::Text},           {tcAmount, TColumnKind::Number},
        {tcMemo, TColumnKind::Text},            {tcCheckNo, TColumnKind::Identifier},
        {tcUniqueTransID, TColumnKind::Identifier}, {tcSecurityID, TColumnKind::Identifier},
        {tcAccountNo, TColumnKind::Identifier}, {tcSettleDate, TColumnKind::Date},
        {tcCommission, TColumnKind::Number},    {tcSecurityName, TColumnKind::Text}};
    for (const auto& [column, kind] : kinds)
        EXPECT_EQ(TransactionColumns[column].Kind, kind) << TransactionColumns[column].Caption(ColumnCaptions());
}

TEST_F(ColumnNamesTest, TranslationReplacesByEnglishTextAndResetRestores)
{
    // The returned pointer addresses the live caption, so writing through it changes what every
    // column table shows.
    std::string* date = TransactionCaptionByEnglishText("Date");
    ASSERT_NE(date, nullptr);
    *date = "Datum";
    *TransactionCaptionByEnglishText("Row #") = "Zeile";
    // English text that matches no caption yields nullptr.
    EXPECT_EQ(TransactionCaptionByEnglishText("No such caption"), nullptr);
    EXPECT_EQ(ColumnCaptions().Transaction.Date, "Datum");
    EXPECT_EQ(TransactionColumns[tcDate].Caption(ColumnCaptions()), "Datum");
    // The memorized list keeps its own "Date" and "Row".
    EXPECT_EQ(ColumnCaptions().Memorized.Date, "Date");
    EXPECT_EQ(ColumnCaptions().Memorized.Row, "Row");
    // Puts every caption back to English, undoing both writes above.
    ResetColumnCaptions();
    EXPECT_EQ(ColumnCaptions().Transaction.Date, "Date");
    EXPECT_EQ(ColumnCaptions().Transaction.RowNo, "Row #");
    EXPECT_EQ(TransactionColumns[tcDate].Caption(ColumnCaptions()), "Date");
}

} // namespace
