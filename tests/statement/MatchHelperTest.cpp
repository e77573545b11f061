/*
 * Tests TMatchHelper's keyword matching: Match checks one text against a comma-separated,
 * optionally quoted keyword list plus an extra keyword, and MatchList gives the index of the first
 * list item a keyword matches. The table shows that the tested text is upper-cased and loses
 * blanks and ten signs, while keywords keep their punctuation. Exact asks for the whole text,
 * StartsWith for a prefix, and with both flags off a keyword may sit anywhere. MatchList can also
 * fill an exclude list, so later calls pass over items already matched.
 */
#include "statement/MatchHelper.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The list of payees that say nothing about the merchant, as the model
// passes it.
const char* const kGenericPayees =
    "\"DEBIT PURCHASE\",\"DEBIT CARD PURCHASE\",\"Mobile Purchase Sign Based\",\"DEBIT PIN PURCHASE\","
    "\"POS PURCHASE\",\"BILL PAYMENT\",\"ACH ELECTRONIC CREDIT\",\"OTHER DECREASE\",\"INCOMING WIRE TRANSFER\"";
// Month abbreviations, used to show Exact refusing a longer word that StartsWith accepts.
const char* const kMonths = "\"JAN\",\"FEB\",\"MAR\",\"APR\",\"MAY\",\"JUN\",\"JUL\",\"AUG\",\"SEP\",\"OCT\",\"NOV\",\"DEC\"";

// The three comparisons, turned into Match's two flags by the parametrized test.
enum Mode { Exact, StartsWith, Contains };

// One row of the table: tested text, keyword list, mode, extra keyword and the expected answer.
struct MatchCase {
    const char* s;
    const char* keywords;
    Mode mode;
    const char* extra;
    bool expected;
};

// Lets gtest print a failing row readably instead of as raw bytes.
std::ostream& operator<<(std::ostream& os, const MatchCase& c)
{
    return os << '"' << c.s << "\" against " << c.keywords << " mode " << c.mode << " extra \"" << c.extra << '"';
}

// Entries are split on commas. An entry may be quoted, a doubled quote inside quotes stands for
// one quote, text after a closing quote stays in its entry, and an unterminated quote runs to the
// end. An empty list matches nothing, but "" or a trailing comma gives an empty keyword that only
// an empty text matches, and only exactly. The extra keyword ignores letter case but keeps its
// blanks.
const MatchCase kMatches[] = {
    // Generic payees
    {"POS PURCHASE", kGenericPayees, Exact, "", true},
    {"pos purchase", kGenericPayees, Exact, "", true},
    {"POS Purchase #123", kGenericPayees, StartsWith, "", true},
    {"POS Purchase #123", kGenericPayees, Exact, "", false},
    {"MY POS PURCHASE", kGenericPayees, StartsWith, "", false},
    {"MY POS PURCHASE", kGenericPayees, Contains, "", true},
    {"Mobile Purchase Sign Based", kGenericPayees, Exact, "", true},
    {"MOBILEPURCHASE SIGNBASED", kGenericPayees, Exact, "", true},
    {"P.O.S. Purchase", kGenericPayees, Exact, "", true},
    {"$ POS/PURCHASE*", kGenericPayees, Exact, "", true},
    {"(POS) PURCHASE:", kGenericPayees, Exact, "", true},
    {"INCOMING WIRE TRANSFER", kGenericPayees, Exact, "", true},
    {"ACME STORE", kGenericPayees, Contains, "", false},
    {"", kGenericPayees, Exact, "", false},
    // Signs dropped from the tested text, including the non-ASCII ones
    {"\u20AC STARBUCKS \u00A3\u00A5\u00C2\u2122\u00AE&\\|", "\"STARBUCKS\"", Exact, "", true},
    {"Caf\u00E9 Roma", "CAF\u00C9 ROMA", Exact, "", true}, // the locale's upper-casing
    {"\u00E9l\u00E8ve", "\u00C9L\u00C8VE", Exact, "", true},
    {"STARBUCKS #12", "\"STARBUCKS\"", Exact, "", false}, // "#" is not dropped
    // The keywords keep their punctuation; only their blanks go
    {"A.B", "A.B", Exact, "", false},
    {"A,B", "\"A,B\",C", Exact, "", true},
    {"C", "\"A,B\",C", Exact, "", true},
    {"feb", "JAN,FEB", Exact, "", true},
    {"jan", kMonths, Exact, "", true},
    {"JANUARY", kMonths, Exact, "", false},
    {"JANUARY", kMonths, StartsWith, "", true},
    {"SAY \"HI\"", "\"SAY\"\"HI\"\"\"", Exact, "", true},
    {"ABCD", "\"AB\"CD,E", Exact, "", true}, // text after a closing quote stays with its entry
    {"ABC", "X,\"ABC", Exact, "", true},      // an unterminated quote runs to the end
    // "payment s" stays apart from the next word
    {"PAYMENT SERVICE", "PAYMENTSERVICE", Contains, "", false},
    {"Bill Payment Systems", "PAYMENTSYSTEMS", Contains, "", false},
    {"payment service", "PAYMENT_SERVICE", Exact, "", true},
    {"PAYMENTSERVICE", "PAYMENTSERVICE", Exact, "", true},
    {"PAYMENT  SERVICE", "PAYMENTSERVICE", Exact, "", true}, // only "payment" and one blank
    {"Payment Spayment S", "PAYMENT_SPAYMENT_S", Exact, "", true},
    {"Pay ment S", "PAYMENTS", Exact, "", true},
    {"xpayment $s", "XPAYMENT_S", Exact, "", true},
    {"PAYMENT", "PAYMENT", Exact, "", true},
    {"PAYMENT S", "PAYMENT_S", Exact, "", true},
    // Empty lists and keywords
    {"", "", Exact, "", false},
    {"ANYTHING", "", Contains, "", false},
    {"", "\"\"", Exact, "", true},
    {"X", "\"\"", Exact, "", false},
    {"X", "\"\"", Contains, "", false},
    {"X", "A,", Contains, "", false},
    {"", "A,", Exact, "", true},
    // The extra keyword
    {"acme store", "FOO", Exact, "acmestore", true},
    {"ACME STORE", "FOO", Exact, "ACME STORE", false}, // its blanks stay
    {"ACME STORE", "FOO", Contains, "acme", true},
    {"ACME STORE", "FOO", Exact, "", false},
};

class MatchTable : public testing::TestWithParam<MatchCase> {};

TEST_P(MatchTable, Answers)
{
    const MatchCase& c = GetParam();
    // Contains is passed as both flags off. After signs go, a "payment" followed by one blank and
    // an s becomes PAYMENT_S in the tested text. So "payment service" cannot pass for
    // PAYMENTSERVICE, while "PAYMENT  SERVICE", with two blanks, can.
    EXPECT_EQ(TMatchHelper::Match(c.s, c.keywords, c.mode == Exact, c.mode == StartsWith, c.extra), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Keywords, MatchTable, testing::ValuesIn(kMatches));

// Merchant test of the model: both flags off.
TEST(Match, NormalizingDropsExactlyTheTenSigns)
{
    // Every ASCII character: the ten signs go, letters become capitals,
    // blanks go, everything else stays as it is.
    const std::string dropped = "()/:$*&\\|.";
    // Each ASCII code from 1 to 127 sits between a and b, so a dropped character shows as plain
    // "AB".
    for (int c = 1; c < 0x80; ++c) {
        const char ch = static_cast<char>(c);
        std::string expected;
        if (ch == ' ' || dropped.find(ch) != std::string::npos)
            expected = "AB";
        else
            expected = std::string("A") + static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 32 : ch) + "B";
        EXPECT_EQ(TMatchHelper::NormalizeTested(std::string("a") + ch + "b"), expected) << c;
    }
}

TEST(Match, FindsAMerchantAnywhere)
{
    // Both flags off, so a merchant keyword may appear anywhere in the normalized payee.
    const char* merchants = "\"STARBUCKS\",\"DONALDS\",\"SHELL\",\"EXXO\"";
    EXPECT_FALSE(TMatchHelper::Match("MC DONALD'S 1234", merchants, false, false)); // "'" is not dropped
    EXPECT_TRUE(TMatchHelper::Match("McDonalds #45 Springfield", merchants, false, false));
    EXPECT_TRUE(TMatchHelper::Match("EXXONMOBIL 9876", merchants, false, false));
    // "SHEL GAS" normalizes to "SHELGAS", which holds none of the keywords.
    EXPECT_FALSE(TMatchHelper::Match("SHEL GAS", merchants, false, false));
}

TEST(MatchList, KeywordsInOrderThenItemsInOrder)
{
    const std::vector<std::string> list = {"Foo Bar", "bar", "foo"};
    // Keywords are tried in list order. With BAR first, "bar" at index 1 is found before FOO
    // reaches "foo"; swapped, the answer is 2.
    EXPECT_EQ(TMatchHelper::MatchList(list, "BAR,FOO", true, false, "", nullptr, false), 1);
    EXPECT_EQ(TMatchHelper::MatchList(list, "FOO,BAR", true, false, "", nullptr, false), 2);
    EXPECT_EQ(TMatchHelper::MatchList(list, "FOO", false, true, "", nullptr, false), 0);
    // "Foo Bar" becomes FOOBAR, which does not start with BAR, so StartsWith lands on index 1.
    EXPECT_EQ(TMatchHelper::MatchList(list, "BAR", false, true, "", nullptr, false), 1);
    EXPECT_EQ(TMatchHelper::MatchList(list, "BAZ", false, false, "", nullptr, false), -1);
    EXPECT_EQ(TMatchHelper::MatchList(list, "", true, false, "", nullptr, false), -1);
    // No keyword matches, so the extra keyword alone finds "foo" at index 2.
    EXPECT_EQ(TMatchHelper::MatchList(list, "BAZ", true, false, "foo", nullptr, false), 2);
    EXPECT_EQ(TMatchHelper::MatchList({}, "FOO", true, false, "", nullptr, false), -1);
}

TEST(MatchList, DropsOnlyBlanksFromItems)
{
    const std::vector<std::string> list = {"P.O.S. Purchase", "POS purchase"};
    // Items lose only their blanks, so "P.O.S. Purchase" stays P.O.S.PURCHASE and the first match
    // is index 1.
    EXPECT_EQ(TMatchHelper::MatchList(list, "POSPURCHASE", true, false, "", nullptr, false), 1);
}

TEST(MatchList, ExcludeListPassesOverMatchedItems)
{
    const std::vector<std::string> list = {"Pos Purchase", "Coffee", "POS PURCHASE", "pos purchase 2"};
    std::vector<std::string> exclude;

    // A dry run finds the item but does not remember it.
    EXPECT_EQ(TMatchHelper::MatchList(list, "POSPURCHASE", false, true, "", &exclude, true), 0);
    // The dry run found index 0 but added nothing to the exclude list.
    EXPECT_TRUE(exclude.empty());

    EXPECT_EQ(TMatchHelper::MatchList(list, "POSPURCHASE", false, true, "", &exclude, false), 0);
    // A real run adds the matched item upper-cased, with its blanks kept.
    EXPECT_EQ(exclude, std::vector<std::string>{"POS PURCHASE"});

    // Items equal to a remembered one, in any letter case, are passed over.
    EXPECT_EQ(TMatchHelper::MatchList(list, "POSPURCHASE", false, true, "", &exclude, false), 3);
    // Items 0 and 2 equal the remembered text apart from case and are skipped. Item 3 still starts
    // with POSPURCHASE, so it is returned and remembered.
    EXPECT_EQ(exclude, (std::vector<std::string>{"POS PURCHASE", "POS PURCHASE 2"}));
    // Every matching item is now remembered, so nothing is left to find.
    EXPECT_EQ(TMatchHelper::MatchList(list, "POSPURCHASE", false, true, "", &exclude, false), -1);
}

TEST(MatchList, EmptyItemIsNotRemembered)
{
    const std::vector<std::string> list = {"", "x"};
    std::vector<std::string> exclude;
    // The empty keyword matches the empty item at 0, but an empty item is never added to the
    // exclude list.
    EXPECT_EQ(TMatchHelper::MatchList(list, "\"\"", true, false, "", &exclude, false), 0);
    EXPECT_TRUE(exclude.empty());
}

} // namespace
