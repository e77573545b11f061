/*
 * Tests two text helpers used by statement import. RemapTransactionFields refills the payee, memo,
 * check number and category of a TParsedTransaction, using one source code per field. CleanPayee
 * strips bank wording, punctuation and dates from payee text. The remap tests set the fields,
 * remap them, and then check either the values or which fields count as set. Each test owns a
 * TStatementImportScope for its whole run.
 */
#include <string>

#include <gtest/gtest.h>

#include "statement/ParserCommons.h"
#include "statement/ParsedTransaction.h"
#include "statement/StatementModel.h"

namespace {

class PayeeCleanupTest : public ::testing::Test {
protected:
    TStatementImportScope FScope;
};

struct RemapCase {
    int PayeeAs, MemoAs, CheckAs, CategoryAs;
    const char* Payee;
    const char* Memo;
    const char* CheckNum;
    const char* Category;
};

TEST_F(PayeeCleanupTest, RemapTakesTheSourcesBeforeChangingAnything)
{
    // Every row starts from payee "payee", memo "memo", check "101" and category "cat". The rows
    // show that code 0 keeps a field, 1 takes the check number, 2 the memo, 3 the payee, 4 the
    // category and 5 empties it. The rotated row shows that all sources are read before any field
    // is written: the check number gets "payee" although the payee was already set to "101".
    const RemapCase cases[] = {
        {0, 0, 0, 0, "payee", "memo", "101", "cat"},
        {2, 3, 0, 0, "memo", "payee", "101", "cat"},        // swapped
        {1, 4, 3, 2, "101", "cat", "payee", "memo"},        // rotated
        {5, 5, 5, 5, "", "", "", ""},
        {6, 255, 7, 0, "payee", "memo", "101", "cat"},      // unknown codes leave the fields
        {3, 3, 3, 3, "payee", "payee", "payee", "payee"},
    };
    for (const RemapCase& c : cases) {
        TParsedTransaction t;
        t.SetPayee("payee");
        t.SetMemo("memo");
        t.SetCheckNum("101");
        t.SetRawCategory("cat");
        RemapTransactionFields(t, static_cast<std::uint8_t>(c.PayeeAs), static_cast<std::uint8_t>(c.MemoAs),
                               static_cast<std::uint8_t>(c.CheckAs), static_cast<std::uint8_t>(c.CategoryAs));
        EXPECT_EQ(t.Payee(), c.Payee);
        EXPECT_EQ(t.Memo(), c.Memo);
        EXPECT_EQ(t.CheckNum(), c.CheckNum);
        EXPECT_EQ(t.RawCategory(), c.Category);
        // RawJustCategory must follow RawCategory, so the remap keeps both in step.
        EXPECT_EQ(t.RawJustCategory(), c.Category);
    }
}

TEST_F(PayeeCleanupTest, RemapSetsThroughTheSetters)
{
    TParsedTransaction untouched;
    RemapTransactionFields(untouched, 0, 0, 0, 0);
    EXPECT_FALSE(untouched.isTouched());

    TParsedTransaction t;
    // An empty source still goes through the category setter. The transaction becomes touched and
    // HasCategory is true with an empty value, while the memo stays unset until a source fills it.
    RemapTransactionFields(t, 0, 0, 0, FieldSourceEmpty);
    EXPECT_TRUE(t.isTouched());
    EXPECT_TRUE(t.HasCategory());
    EXPECT_FALSE(t.HasMemo());
    RemapTransactionFields(t, 0, FieldSourcePayee, 0, 0);
    EXPECT_TRUE(t.HasMemo());
}

// A leading date is removed only in full d/m/yyyy form. A date that is the whole remainder after a
// prefix stays, as in "Direct Debit to 12/31/2017".
TEST_F(PayeeCleanupTest, CleanPayee)
{
    const struct {
        const char* Text;
        const char* Expected;
    } cases[] = {
        {"Debit Card Purchase at ACME*STORE 12/31/2017", "ACME STORE"},
        {"DEBIT CARD PURCHASE AT ACME", "ACME"},
        {"Direct Debit to Gas Co", "Gas Co"},
        {"On-line Banking bill payment to Water Board", "Water Board"},
        {"Credit Payment to VISA", "VISA"},
        {"Debit Card Purchase, Cafe", "Cafe"},
        {"Online Bill Payment, Phone^Co", "PhoneCo"},
        {"12/31/2017 ACME", "ACME"},
        {"1/2/2017 ACME STORE", "ACME STORE"},
        {"1/2/17 ACME", "1/2/17 ACME"},       // too short to be taken for a date in front
        {"ACME 1/2/17", "ACME 1/2/17"},       // behind, a date has ten characters
        {"ACME STORE 12/31/2017X", "ACME STORE 12/31/2017X"},
        {"GROCERIES AND MORE", "GROCERIES AND MORE"},
        {"  *ACME*  ", "ACME"},
        // Shorter than the date it might end with, whatever the input was.
        {"", ""},
        {"*", ""},
        {"^^^^^^^^^^^^^^", ""},
        {"Credit Payment to 1/2", "1/2"},
        {"Direct Debit to 12/31/2017", "12/31/2017"},
        {"Direct Debit to A 12/31/2017", "A"},
        {"Direct Debit to  12/31/2017", "12/31/2017"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CleanPayee(c.Text), c.Expected) << c.Text;
}

} // namespace
