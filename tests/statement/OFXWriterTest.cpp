/*
 * Tests the OFX writer in TOFXParser through its static calls. Setters change process-wide
 * settings such as the target application, the encoding, the reference and payee rules, and the
 * currency. The Add... calls and OFXSecurities append text lines to a TOFXLines in file order:
 * header, account header, transactions, footers, securities. OFXFileBytes then turns those lines
 * into the file's bytes. The tests use the WriterTest fixture's NewAccount and NewLine to build
 * parsed accounts and lines, and its HasLine, CountPrefix and ValueOf to search what was written.
 * The expectations assume every setting starts at its default in each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "TestFormatSettings.h"
#include "WriterFixture.h"
#include "platform/rtl/CodePages.h"
#include "statement/OFXParser.h"
#include "statement/SecurityRegistry.h"

namespace {

// A US English number format, passed wherever a case needs no format of its own.
const rtl::FormatSettings kUs = rtl::FormatSettings::UsEnglish();

// Fills the target list and selects `name` in it.
void SelectTarget(void (*fill)(std::vector<std::string>&), void (*select)(int), const std::string& name)
{
    // Targets are chosen by index into the filled list, so the list is filled first and the name's
    // position becomes the index. The ASSERT ends the helper early when the name is absent.
    std::vector<std::string> list;
    fill(list);
    const auto it = std::find(list.begin(), list.end(), name);
    ASSERT_NE(it, list.end()) << name;
    select(static_cast<int>(it - list.begin()));
}

void SelectOFXTarget(const std::string& name)
{
    SelectTarget(&TOFXParser::FillOFXVersions, &TOFXParser::SetOFXVersion, name);
}

void SelectQFXTarget(const std::string& name)
{
    SelectTarget(&TOFXParser::FillQFXVersions, &TOFXParser::SetQFXVersion, name);
}

// --- One transaction, by target application and setting ------------------

struct TLineSpec {
    // A negative default amount makes the default line a debit, written as "-12.50".
    double Amount = -12.5;
    std::string Payee = "Shop";
    std::string Memo;
    std::string CheckNum;
    // The default reference is written as the FITID; an empty one makes the writer generate a
    // reference.
    std::string Reference = "REF1";
    std::uint8_t AccountType = AccountTypeBank;
    // A row of 0 means "not set", and the test then leaves the line's row alone.
    int Row = 0;

    // Each With... call copies the spec and changes one field, so cases can chain them on the
    // shared default L without altering it.
    TLineSpec WithAmount(double v) const { TLineSpec c = *this; c.Amount = v; return c; }
    TLineSpec WithPayee(std::string v) const { TLineSpec c = *this; c.Payee = std::move(v); return c; }
    TLineSpec WithMemo(std::string v) const { TLineSpec c = *this; c.Memo = std::move(v); return c; }
    TLineSpec WithCheck(std::string v) const { TLineSpec c = *this; c.CheckNum = std::move(v); return c; }
    TLineSpec WithReference(std::string v) const { TLineSpec c = *this; c.Reference = std::move(v); return c; }
    TLineSpec OnCard() const { TLineSpec c = *this; c.AccountType = AccountTypeCreditCard; return c; }
    TLineSpec WithRow(int v) const { TLineSpec c = *this; c.Row = v; return c; }
};
// The default line spec every case starts from.
const TLineSpec L;

struct TTransactionCase {
    const char* Name;
    // Run before the line is built, to change settings; nullptr keeps the defaults.
    std::function<void()> Settings;
    TLineSpec Line;
    // Whole lines that must appear in the output.
    std::vector<std::string> Present;
    // Prefixes that must start no written line.
    std::vector<std::string> Absent;
    // The number format for this case. The comma case passes its own to get "-12,50".
    rtl::FormatSettings Fs = rtl::FormatSettings::UsEnglish();
};

void PrintTo(const TTransactionCase& c, std::ostream* os) { *os << c.Name; }

class OFXTransactionCases : public WriterTest, public testing::WithParamInterface<TTransactionCase> {};

TEST_P(OFXTransactionCases, Writes)
{
    const TTransactionCase& c = GetParam();
    // The settings are applied before the line exists, in case building the line depends on them.
    if (c.Settings) c.Settings();
    TParsedAccount* A = NewAccount(c.Line.AccountType);
    TParsedTransaction* T = NewLine(A, c.Line.Amount, c.Line.Payee, c.Line.Memo);
    // Empty strings mean "leave unset", which is what the "no reference" case relies on.
    if (!c.Line.CheckNum.empty()) T->SetCheckNum(c.Line.CheckNum);
    if (!c.Line.Reference.empty()) T->SetReference(c.Line.Reference);
    if (c.Line.Row) T->SetRow(c.Line.Row);
    TOFXLines lines;
    TOFXParser::AddTransaction(lines, *T, c.Fs);
    // Asserted first, so that front and back are never taken on an empty vector.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "<STMTTRN>");
    EXPECT_EQ(lines.back(), "</STMTTRN>");
    for (const std::string& line : c.Present) EXPECT_TRUE(HasLine(lines, line)) << line;
    for (const std::string& prefix : c.Absent) EXPECT_EQ(CountPrefix(lines, prefix), 0) << prefix;
}

// Forty characters, longer than the default 32-character payee limit but short enough to be kept
// whole by the targets with a 255 limit.
const std::string k40 = "Forty characters of payee text, and more";
// Longer than the 255-character memo limit.
const std::string k300(300, 'm');

// The amount's sign chooses DEBIT or CREDIT. A check number makes CHECK only on bank accounts, is
// cut to 12 characters, and with non-numeric checks off counts only when all digits. An empty
// payee falls back to "No Payee", "CHECK n" or a name cleaned from the memo. "&" turns into a
// blank and "<br>" is dropped. Under Western, letters are folded to ASCII and others become "?".
// Under the other encodings, each line-break byte becomes one blank. The FITID is XML-escaped
// instead.
INSTANTIATE_TEST_SUITE_P(
    Targets, OFXTransactionCases,
    testing::Values(
        TTransactionCase{"RegularDebit", nullptr, L, {"<TRNTYPE>DEBIT", "<TRNAMT>-12.50", "<DTPOSTED>20170308130000.000[0]", "<FITID>REF1", "<NAME>Shop", "<MEMO>Shop"}, {"<CHECKNUM>"}},
        TTransactionCase{"CreditAboveZero", nullptr, L.WithAmount(3), {"<TRNTYPE>CREDIT", "<TRNAMT>3.00"}, {}},
        TTransactionCase{"CheckOnBank", nullptr, L.WithCheck("101"), {"<TRNTYPE>CHECK", "<CHECKNUM>101"}, {}},
        TTransactionCase{"CheckNumberIgnoredOnCard", nullptr, L.WithCheck("101").OnCard(), {"<TRNTYPE>DEBIT"}, {"<CHECKNUM>"}},
        TTransactionCase{"CheckNumberCutTo12", nullptr, L.WithCheck("12345678901234"), {"<CHECKNUM>123456789012"}, {}},
        TTransactionCase{"XeroNeverCheck", [] { SelectOFXTarget("Xero"); }, L.WithCheck("101"), {"<TRNTYPE>DEBIT", "<CHECKNUM>101"}, {}},
        TTransactionCase{"NonNumericCheckOff", [] { TOFXParser::SetNonNumericChecks(false); }, L.WithCheck("A7"), {"<TRNTYPE>DEBIT"}, {"<CHECKNUM>"}},
        TTransactionCase{"NonNumericCheckOffNumeric", [] { TOFXParser::SetNonNumericChecks(false); }, L.WithCheck("0042"), {"<TRNTYPE>CHECK", "<CHECKNUM>0042"}, {}},
        TTransactionCase{"NoPayeeNoMemo", nullptr, L.WithPayee(""), {"<NAME>No Payee"}, {"<MEMO>"}},
        TTransactionCase{"NoPayeeNoMemoCheck", nullptr, L.WithPayee("").WithCheck("101"), {"<NAME>CHECK 101"}, {}},
        TTransactionCase{"PayeeFromMemoCleaned", nullptr, L.WithPayee("").WithMemo("Debit Card Purchase at Cafe Nero"), {"<NAME>Cafe Nero"}, {}},
        TTransactionCase{"NoDuplicateSetting", [] { TOFXParser::SetPayeeMemoDuplicate(false); }, L.WithPayee(""), {}, {"<NAME>", "<MEMO>"}},
        TTransactionCase{"PayeeCutTo32", nullptr, L.WithPayee(k40), {"<NAME>Forty characters of payee text,"}, {}},
        TTransactionCase{"YnabPayee255", [] { SelectOFXTarget("YNAB"); }, L.WithPayee(k40), {"<NAME>" + k40}, {}},
        TTransactionCase{"QfxYnabPayee255", [] { SelectQFXTarget("YNAB"); }, L.WithPayee(k40), {"<NAME>" + k40}, {}},
        TTransactionCase{"MemoCutTo255", nullptr, L.WithMemo(k300), {"<MEMO>" + k300.substr(0, 255)}, {}},
        TTransactionCase{"MemoLimitSetting", [] { TOFXParser::SetLimitMemo(true, 10); }, L.WithMemo(k300), {"<MEMO>" + k300.substr(0, 10)}, {}},
        TTransactionCase{"AmpersandAndBreaks", nullptr, L.WithPayee("A&B<br>C").WithMemo("x<BR>y>z"), {"<NAME>A BC", "<MEMO>xyz"}, {}},
        TTransactionCase{"CloseAllTags", [] { TOFXParser::SetCloseAllTags(true); }, L, {"<NAME>Shop</NAME>", "<TRNAMT>-12.50</TRNAMT>", "<STMTTRN>", "</STMTTRN>"}, {}},
        TTransactionCase{"CommaLocale", nullptr, L, {"<TRNAMT>-12,50"}, {}, WithDecimal(",", ".")},
        TTransactionCase{"MsMoney99Dates", [] { SelectOFXTarget("MS Money 99"); }, L, {"<DTPOSTED>20170308130000"}, {}},
        TTransactionCase{"PeachTreeDates", [] { SelectOFXTarget("PeachTree"); }, L, {"<DTPOSTED>20170308"}, {}},
        TTransactionCase{"DominioDatesAndCheckNumber", [] { SelectOFXTarget("Domínio Contábil"); }, L.WithRow(42).WithMemo("Groceries"), {"<DTPOSTED>20170308130000[0]", "<CHECKNUM>2017030842", "<NAME>Shop"}, {}},
        TTransactionCase{"DominioNoNameWhenMemoBeginsWithPayee", [] { SelectOFXTarget("Domínio Contábil"); }, L.WithMemo("Shop 12 Main St"), {"<MEMO>Shop 12 Main St"}, {"<NAME>"}},
        TTransactionCase{"WesternAsciiForms", nullptr, L.WithPayee("Zürich Straße").WithMemo("Café ½"), {"<NAME>Zurich Strasse", "<MEMO>Cafe  1/2"}, {}},
        TTransactionCase{"WesternNoAsciiForm", nullptr, L.WithPayee("東京"), {"<NAME>??"}, {}},
        TTransactionCase{"Utf8KeepsLetters", [] { TOFXParser::SetEncoding("UTF8"); }, L.WithPayee("Zürich 東京"), {"<NAME>Zürich 東京"}, {}},
        TTransactionCase{"Utf8LineBreaks", [] { TOFXParser::SetEncoding("UTF8"); }, L.WithPayee("two\r\nlines").WithMemo("a\nb"), {"<NAME>two  lines", "<MEMO>a b"}, {}},
        TTransactionCase{"PolishLineBreaks", [] { TOFXParser::SetEncoding("Polish"); }, L.WithPayee("Łódź\nKraków"), {"<NAME>Łódź Kraków"}, {}},
        TTransactionCase{"SwitchPayeeMemo", [] { TOFXParser::SetSwitchPayeeDescription(true); }, L.WithMemo("Groceries"), {"<NAME>Groceries", "<MEMO>Shop"}, {}},
        TTransactionCase{"AddDescription", [] { TOFXParser::SetAddDescriptionToPayee(true); }, L.WithMemo("Food"), {"<NAME>Shop Food", "<MEMO>Food"}, {}},
        TTransactionCase{"ReferenceEscaped", nullptr, L.WithReference("A&B<1>"), {"<FITID>A&amp;B&lt;1&gt;"}, {}},
        TTransactionCase{"ReferenceLineBreak", nullptr, L.WithReference("A\r\nB"), {"<FITID>A  B"}, {}},
        TTransactionCase{"GeneratedReference", [] { TOFXParser::SetGenerateUniqueReference(true); }, L, {"<FITID>R201704010930152501"}, {}},
        TTransactionCase{"NoReferenceGenerated", nullptr, L.WithReference(""), {"<FITID>R201704010930152501"}, {}}));

// --- Faults of the writer that are mended --------------------------------

class OFXWriter : public WriterTest {};

// The lines of `file` from `start` on.
std::vector<std::string> LinesFrom(const TOFXLines& file, std::size_t start)
{
    // Copies out the lines appended since `start`, so a lookup sees only the part just written.
    return std::vector<std::string>(file.begin() + static_cast<std::ptrdiff_t>(start), file.end());
}

// The reference T gets as the next line of `file`.
std::string FitIdOf(TOFXLines& file, const TParsedTransaction& T)
{
    // The line is appended to the file itself, so whatever the file counts keeps advancing from
    // one call to the next.
    const std::size_t start = file.size();
    TOFXParser::AddTransaction(file, T, kUs);
    return ValueOf(LinesFrom(file, start), "<FITID>");
}

TEST_F(OFXWriter, DeterministicReferencesCountIdenticalLinesAndIgnoreTheTimeZone)
{
    // With deterministic references, a reference depends on the line's content and its place among
    // identical lines in the file, not on the clock.
    TOFXParser::SetDeterministicReference(true);
    TParsedAccount* A = NewAccount(AccountTypeBank);
    TParsedTransaction* first = NewLine(A, -4.5, "Coffee");
    TParsedTransaction* second = NewLine(A, -4.5, "Coffee");
    TParsedTransaction* other = NewLine(A, -4.6, "Coffee");

    TOFXLines file;
    // Each file starts with its header. The second file below starts the same way and must
    // reproduce the same references.
    TOFXParser::AddOFXHeader(file, "");
    const std::string a = FitIdOf(file, *first);
    const std::string b = FitIdOf(file, *second);
    const std::string c = FitIdOf(file, *other);
    EXPECT_EQ(a.substr(0, 1), "R");
    // The two lines are identical, so only the count of identical lines can tell their references
    // apart.
    EXPECT_NE(a, b) << "two equal purchases on one day need two references";
    EXPECT_NE(a, c);

    // The same lines in a new file, in another time zone: the same references.
    TTimeZoneScope zone("EST5");
    TOFXLines again;
    TOFXParser::AddOFXHeader(again, "");
    const std::size_t start = again.size();
    TOFXParser::AddTransaction(again, *first, kUs);
    // The date suffix shows that the zone took effect, yet the reference checked next stays the
    // same.
    EXPECT_EQ(ValueOf(LinesFrom(again, start), "<DTPOSTED>"), "20170308130000.000[-5]");
    EXPECT_EQ(ValueOf(LinesFrom(again, start), "<FITID>"), a);
    EXPECT_EQ(FitIdOf(again, *second), b);

    // Without the setting two writes of one line differ.
    TOFXParser::SetDeterministicReference(false);
    // With its reference cleared, the writer must generate one for this line, and without the
    // setting each generation gives a new value.
    first->SetReference("");
    EXPECT_NE(FitIdOf(again, *first), FitIdOf(again, *first));
}

// Two statements without an account id of their own are both written as
// the default account: an importer that keys by account and reference would
// drop one of two equal purchases unless their references differ.
TEST_F(OFXWriter, DeterministicReferencesAreUniquePerWrittenAccount)
{
    TOFXParser::SetDeterministicReference(true);
    TParsedAccount* first = NewAccount(AccountTypeBank);
    TParsedAccount* second = NewAccount(AccountTypeBank);
    TParsedAccount* own = NewAccount(AccountTypeBank);
    // Hyphens do not survive: this ID is written as "1234".
    own->AccountID = "12-34";
    TParsedAccount* card = NewAccount(AccountTypeCreditCard);
    const TParsedTransaction* lines[] = {NewLine(first, -4.5, "Coffee"), NewLine(second, -4.5, "Coffee"),
                                         NewLine(own, -4.5, "Coffee"), NewLine(card, -4.5, "Coffee")};

    TOFXLines file;
    TOFXParser::AddOFXHeader(file, "");
    std::vector<std::pair<std::string, std::string>> written; // account id, reference
    for (const TParsedTransaction* T : lines) {
        const std::size_t start = file.size();
        // An account header precedes each line, so the written ACCTID and the FITID can be read
        // from the same range of lines.
        TOFXParser::AddAccountHeader(file, *T->Account());
        TOFXParser::AddTransaction(file, *T, kUs);
        const std::vector<std::string> out = LinesFrom(file, start);
        written.emplace_back(ValueOf(out, "<ACCTID>"), ValueOf(out, "<FITID>"));
    }
    // Both accounts without an ID of their own are written with the default ID "1".
    EXPECT_EQ(written[0].first, "1");
    EXPECT_EQ(written[1].first, "1");
    EXPECT_NE(written[0].second, written[1].second) << "one written account, two equal purchases";
    // An account of its own, or another kind of account, starts its own
    // count: its first line has the first reference.
    EXPECT_EQ(written[2].first, "1234");
    // Another ID or another account type starts a fresh count, so its first line gets the same
    // reference as the very first line.
    EXPECT_EQ(written[2].second, written[0].second);
    EXPECT_EQ(written[3].second, written[0].second);

    // The same file written again: the same references.
    TOFXLines again;
    TOFXParser::AddOFXHeader(again, "");
    // Only the two default-account lines are written again, and they come out with their earlier
    // references.
    for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(FitIdOf(again, *lines[i]), written[i].second);
}

// What counts within a file belongs to that file: two files written at
// once, a line to each in turn or on two threads, each come out as it does
// alone, generated references included.
TEST_F(OFXWriter, TwoFilesWrittenAtOnceNeverShareAReference)
{
    TParsedAccount* A = NewAccount(AccountTypeBank);
    std::vector<const TParsedTransaction*> items;
    // Amounts alternate between -4.5 and 12, so each amount appears twenty times, all with the
    // same payee.
    for (int i = 0; i < 40; ++i) {
        TParsedTransaction* T = NewLine(A, i % 2 ? -4.5 : 12, "Coffee");
        T->SetReference(""); // every reference is generated
        items.push_back(T);
    }
    // Writes the header and all 40 lines into the given file.
    auto write = [&](TOFXLines& file) {
        TOFXParser::AddOFXHeader(file, "");
        for (const TParsedTransaction* T : items) TOFXParser::AddTransaction(file, *T, kUs);
    };
    // Collects the whole FITID lines; rfind with position 0 tests only the prefix.
    auto references = [](const TOFXLines& file) {
        std::vector<std::string> refs;
        for (const std::string& line : file)
            if (line.rfind("<FITID>", 0) == 0) refs.push_back(line);
        return refs;
    };

    // Deterministic references depend on the content alone: each file comes
    // out as it would alone, interleaved or on two threads.
    TOFXParser::SetDeterministicReference(true);
    TOFXLines alone;
    write(alone);
    // One reference per line, 40 in all, before any comparison is made.
    ASSERT_EQ(CountPrefix(alone, "<FITID>"), 40);
    TOFXLines first, second;
    TOFXParser::AddOFXHeader(first, "");
    TOFXParser::AddOFXHeader(second, "");
    // The two files are fed one line each in turn, so any state shared between files would show up
    // as a difference from the file written alone.
    for (const TParsedTransaction* T : items) {
        TOFXParser::AddTransaction(first, *T, kUs);
        TOFXParser::AddTransaction(second, *T, kUs);
    }
    EXPECT_EQ(first, alone);
    EXPECT_EQ(second, alone);
    TOFXLines left, right;
    // Two threads write two separate files at once, and the output must still match the file
    // written alone.
    std::thread one([&] { write(left); });
    std::thread other([&] { write(right); });
    one.join();
    other.join();
    EXPECT_EQ(left, alone);
    EXPECT_EQ(right, alone);

    // Counted references (the clock stands still here): no reference is
    // met twice over both files, written on two threads at once.
    TOFXParser::SetDeterministicReference(false);
    TOFXLines a, b;
    std::thread ta([&] { write(a); });
    std::thread tb([&] { write(b); });
    ta.join();
    tb.join();
    std::vector<std::string> all = references(a);
    const std::vector<std::string> more = references(b);
    all.insert(all.end(), more.begin(), more.end());
    // 40 references per file.
    ASSERT_EQ(all.size(), 80u);
    // After sorting, any repeated reference sits next to its copy, where adjacent_find finds it.
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end()) << "a reference repeated";
}

TEST_F(OFXWriter, WritingLeavesSplitPartsAndTheParentAsTheyWere)
{
    TParsedAccount* A = NewAccount(AccountTypeBank);
    // The parent carries the payee, memo and check number that its parts lack.
    TParsedTransaction* parent = NewLine(A, -30, "Market", "Weekly shop");
    parent->SetCheckNum("77");
    // The parts carry no payee and no date of their own. The checks after writing confirm that the
    // writer does not fill these in.
    TParsedTransaction* food = NewLine(A, 0, "", "", 0);
    food->SetRawCategory("Food");
    food->SetSplitAmount(-20);
    TParsedTransaction* wine = NewLine(A, 0, "", "Wine", 0);
    wine->SetSplitAmount(-10);
    TParsedTransaction* nothing = NewLine(A, 0, "", "", 0);
    // A zero-amount part is still linked to the parent, but the writer must skip it.
    nothing->SetSplitAmount(0);
    for (TParsedTransaction* p : {food, wine, nothing}) {
        p->SetSplitPart(true);
        parent->AddSplitTransaction(p);
    }
    parent->SetSplitParent(true);

    TOFXLines lines;
    TOFXParser::AddTransaction(lines, *parent, kUs);
    // Only food and wine are written; the parent itself is not written as a separate transaction
    // here.
    EXPECT_EQ(CountPrefix(lines, "<STMTTRN>"), 2) << "parts without an amount are not written";
    EXPECT_TRUE(HasLine(lines, "<TRNAMT>-20.00"));
    // A part with a category and no memo gets "category - parent memo"; a part with its own memo
    // keeps it.
    EXPECT_TRUE(HasLine(lines, "<MEMO>Food - Weekly shop"));
    EXPECT_TRUE(HasLine(lines, "<MEMO>Wine"));
    // Payee, check number and date come from the parent for each written part.
    EXPECT_EQ(CountPrefix(lines, "<NAME>Market"), 2);
    EXPECT_EQ(CountPrefix(lines, "<CHECKNUM>77"), 2);
    EXPECT_EQ(CountPrefix(lines, "<DTPOSTED>20170308130000.000[0]"), 2);

    // Writing leaves the parts' dates and payees empty, leaves food's memo empty, and stores no
    // generated reference on the parent.
    for (TParsedTransaction* p : {food, wine, nothing}) {
        EXPECT_EQ(p->Date(), 0);
        EXPECT_EQ(p->Payee(), "");
    }
    EXPECT_EQ(food->Memo(), "");
    EXPECT_EQ(parent->Reference(), "");

    // As one line when the parts are not written separately.
    TOFXParser::MakeSplitTransactionsSeparate(false);
    lines.clear();
    TOFXParser::AddTransaction(lines, *parent, kUs);
    EXPECT_EQ(CountPrefix(lines, "<STMTTRN>"), 1);
    EXPECT_TRUE(HasLine(lines, "<TRNAMT>-30.00"));
}

TEST_F(OFXWriter, HeaderTakesTheServerDateFromTheClock)
{
    TOFXLines lines;
    // The argument does not change the header produced here.
    TOFXParser::AddOFXHeader(lines, "ignored");
    // The SGML header keys, a blank line, then the sign-on block, whose server date comes from the
    // fixture's fixed clock.
    const std::vector<std::string> expected = {
        "OFXHEADER:100", "DATA:OFXSGML", "VERSION:102", "SECURITY:NONE", "ENCODING:USASCII", "CHARSET:1252",
        "COMPRESSION:NONE", "OLDFILEUID:NONE", "NEWFILEUID:NONE", "", "<OFX>", "<SIGNONMSGSRSV1>", "<SONRS>",
        "<STATUS>", "<CODE>0", "<SEVERITY>INFO", "<MESSAGE>OK", "</STATUS>",
        "<DTSERVER>20170401093015.000[0]", "<LANGUAGE>ENG", "</SONRS>", "</SIGNONMSGSRSV1>"};
    EXPECT_EQ(lines, expected);

    // This target writes another language, drops the milliseconds, and leaves out the status
    // message line.
    SelectOFXTarget("Domínio Contábil");
    lines.clear();
    TOFXParser::AddOFXHeader(lines, "");
    EXPECT_TRUE(HasLine(lines, "<LANGUAGE>POR"));
    EXPECT_TRUE(HasLine(lines, "<DTSERVER>20170401093015[0]"));
    EXPECT_EQ(CountPrefix(lines, "<MESSAGE>"), 0);
}

TEST_F(OFXWriter, TargetsAreRecognisedOnlyOnceTheirListWasFilled)
{
    // Index 7 means nothing until a list has been filled, so the date still takes the default
    // short form.
    TOFXParser::SetOFXVersion(7); // PeachTree's index, but no list filled yet
    EXPECT_EQ(TOFXParser::OFXDateToStrShort(March8()), "20170308[0]");
    std::vector<std::string> list;
    TOFXParser::FillOFXVersions(list);
    // Once the list is filled, index 7 names a target whose dates carry neither time nor zone.
    ASSERT_EQ(list.size(), 11u);
    EXPECT_EQ(list[7], "PeachTree");
    EXPECT_EQ(TOFXParser::OFXDateToStr(March8(), ""), "20170308");
    TOFXParser::FillQFXVersions(list);
    EXPECT_EQ(list, (std::vector<std::string>{"Quicken 2017", "Quicken 2016", "Quicken 2015", "Quicken 2014",
                                              "YNAB", "As regular QFX"}));
    TOFXParser::FillOFXEncoding(list);
    EXPECT_EQ(list, (std::vector<std::string>{"Western", "UTF8", "Polish", "Hebrew", "Japanese"}));
}

// The zone suffix is the UTC offset in whole hours, with the minutes dropped. TZ strings count
// west as positive, so EST5 gives [-5] and IST-5:30 gives [5]. The result is capped at 12, so an
// offset of 14 gives [12].
TEST_F(OFXWriter, TimeZoneSuffixIsTheWholeHoursAtMostTwelve)
{
    struct {
        const char* Zone;
        const char* Suffix;
    } const cases[] = {{"UTC", "[0]"}, {"EST5", "[-5]"}, {"IST-5:30", "[5]"}, {"XYZ-14", "[12]"}};
    for (const auto& c : cases) {
        TTimeZoneScope zone(c.Zone);
        EXPECT_EQ(TOFXParser::OFXDateToStr(March8(), ""), std::string("20170308130000.000") + c.Suffix) << c.Zone;
    }
    // A date of 0 is the current date and time.
    EXPECT_EQ(TOFXParser::OFXDateToStr(0, ""), "20170401093015.000[0]");
}

// --- Accounts --------------------------------------------------------------

struct TAccountCase {
    // Gtest case name.
    const char* Name;
    // Account type to create.
    std::uint8_t Type;
    std::vector<std::string> Header; // the account header's lines after "<STATUS>...</STATUS>"
    // The lines of AddAccountFooter followed by those of AddAccountTypeFooter.
    std::vector<std::string> Footer;
};

void PrintTo(const TAccountCase& c, std::ostream* os) { *os << c.Name; }

class OFXAccountCases : public WriterTest, public testing::WithParamInterface<TAccountCase> {};

TEST_P(OFXAccountCases, WritesTheAggregatesOfItsType)
{
    const TAccountCase& c = GetParam();
    TParsedAccount* A = NewAccount(c.Type);
    // These values are written as "<ACCTID>1234" and "<BANKID>1", since the default settings
    // replace the bank ID.
    A->AccountID = "12-34";
    A->BankID = "999";
    A->Balance = 1234.5;
    // The account's single line gives the statement its dates: DTSTART, DTEND and DTASOF all show
    // that line's date.
    NewLine(A, -1);
    TOFXLines lines;
    TOFXParser::AddAccountTypeHeader(lines, *A);
    TOFXParser::AddAccountHeader(lines, *A);
    // The status block is not compared; only the first two lines and everything after "</STATUS>"
    // are.
    const auto status = std::find(lines.begin(), lines.end(), "</STATUS>");
    ASSERT_NE(status, lines.end());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 2),
              (std::vector<std::string>{c.Header[0], c.Header[1]}));
    EXPECT_EQ(std::vector<std::string>(status + 1, lines.end()),
              std::vector<std::string>(c.Header.begin() + 2, c.Header.end()));
    lines.clear();
    // The footer order is account footer, then account-type footer, the reverse of the header
    // order.
    TOFXParser::AddAccountFooter(lines, *A, kUs);
    TOFXParser::AddAccountTypeFooter(lines, *A);
    EXPECT_EQ(lines, c.Footer);
}

// The statement start and end dates, which match the single line's date.
const char* const kDates[] = {"<DTSTART>20170308130000.000[0]", "<DTEND>20170308130000.000[0]"};

// Bank, savings and credit-line accounts differ only in ACCTTYPE. A card uses the CC aggregates
// without BANKID or ACCTTYPE. An investment account uses BROKERID, INVTRANLIST and a DTASOF in its
// header, and has no ledger balance. An account with no type is written as checking.
INSTANTIATE_TEST_SUITE_P(
    Types, OFXAccountCases,
    testing::Values(
        TAccountCase{"Bank", AccountTypeBank,
                     {"<BANKMSGSRSV1>", "<STMTTRNRS>", "<STMTRS>", "<CURDEF>USD", "<BANKACCTFROM>", "<BANKID>1", "<ACCTID>1234", "<ACCTTYPE>CHECKING", "</BANKACCTFROM>", "<BANKTRANLIST>", kDates[0], kDates[1]},
                     {"</BANKTRANLIST>", "<LEDGERBAL>", "<BALAMT>1234.50", "<DTASOF>20170308130000.000[0]", "</LEDGERBAL>", "</STMTRS>", "</STMTTRNRS>", "</BANKMSGSRSV1>"}},
        TAccountCase{"Savings", AccountTypeSavings,
                     {"<BANKMSGSRSV1>", "<STMTTRNRS>", "<STMTRS>", "<CURDEF>USD", "<BANKACCTFROM>", "<BANKID>1", "<ACCTID>1234", "<ACCTTYPE>SAVINGS", "</BANKACCTFROM>", "<BANKTRANLIST>", kDates[0], kDates[1]},
                     {"</BANKTRANLIST>", "<LEDGERBAL>", "<BALAMT>1234.50", "<DTASOF>20170308130000.000[0]", "</LEDGERBAL>", "</STMTRS>", "</STMTTRNRS>", "</BANKMSGSRSV1>"}},
        TAccountCase{"CreditLine", AccountTypeCreditLine,
                     {"<BANKMSGSRSV1>", "<STMTTRNRS>", "<STMTRS>", "<CURDEF>USD", "<BANKACCTFROM>", "<BANKID>1", "<ACCTID>1234", "<ACCTTYPE>CREDITLINE", "</BANKACCTFROM>", "<BANKTRANLIST>", kDates[0], kDates[1]},
                     {"</BANKTRANLIST>", "<LEDGERBAL>", "<BALAMT>1234.50", "<DTASOF>20170308130000.000[0]", "</LEDGERBAL>", "</STMTRS>", "</STMTTRNRS>", "</BANKMSGSRSV1>"}},
        TAccountCase{"Card", AccountTypeCreditCard,
                     {"<CREDITCARDMSGSRSV1>", "<CCSTMTTRNRS>", "<CCSTMTRS>", "<CURDEF>USD", "<CCACCTFROM>", "<ACCTID>1234", "</CCACCTFROM>", "<BANKTRANLIST>", kDates[0], kDates[1]},
                     {"</BANKTRANLIST>", "<LEDGERBAL>", "<BALAMT>1234.50", "<DTASOF>20170308130000.000[0]", "</LEDGERBAL>", "</CCSTMTRS>", "</CCSTMTTRNRS>", "</CREDITCARDMSGSRSV1>"}},
        TAccountCase{"Investment", AccountTypeInvestment,
                     {"<INVSTMTMSGSRSV1>", "<INVSTMTTRNRS>", "<INVSTMTRS>", "<DTASOF>20170308130000.000[0]", "<CURDEF>USD", "<INVACCTFROM>", "<BROKERID>1", "<ACCTID>1234", "</INVACCTFROM>", "<INVTRANLIST>", kDates[0], kDates[1]},
                     {"</INVTRANLIST>", "</INVSTMTRS>", "</INVSTMTTRNRS>", "</INVSTMTMSGSRSV1>"}},
        TAccountCase{"NoTypeTakesTheDefault", AccountTypeNone,
                     {"<BANKMSGSRSV1>", "<STMTTRNRS>", "<STMTRS>", "<CURDEF>USD", "<BANKACCTFROM>", "<BANKID>1", "<ACCTID>1234", "<ACCTTYPE>CHECKING", "</BANKACCTFROM>", "<BANKTRANLIST>", kDates[0], kDates[1]},
                     {"</BANKTRANLIST>", "<LEDGERBAL>", "<BALAMT>1234.50", "<DTASOF>20170308130000.000[0]", "</LEDGERBAL>", "</STMTRS>", "</STMTTRNRS>", "</BANKMSGSRSV1>"}}));

TEST_F(OFXWriter, AccountSettingsChooseIdentifiersAndCurrency)
{
    TParsedAccount* A = NewAccount(AccountTypeBank);
    // By default the account's bank ID is ignored in favour of the default "1".
    A->BankID = " 021000021 ";
    A->Currency = "EUR";
    // The target account ID is written in place of the account ID, with its blanks and hyphens
    // removed to give "987".
    A->TargetAccountID = " 9-8-7 ";
    TOFXLines lines;
    TOFXParser::AddAccountHeader(lines, *A);
    EXPECT_EQ(ValueOf(lines, "<BANKID>"), "1");
    EXPECT_EQ(ValueOf(lines, "<ACCTID>"), "987");
    EXPECT_EQ(ValueOf(lines, "<CURDEF>"), "EUR");
    EXPECT_EQ(CountPrefix(lines, "<BRANCHID>"), 0);

    // Keeping the source values writes the trimmed bank ID.
    TOFXParser::SetKeepAsInSource(true);
    // The branch ID is trimmed and, once set, written as BRANCHID.
    TOFXParser::SetBranchID(" 22 ");
    // Forcing the currency overrides the account's EUR and also becomes the default currency.
    TOFXParser::SetForceCurrency(true, "CAD");
    // A blank default bank ID reads back as "1".
    TOFXParser::SetDefaultBankID("  ");
    EXPECT_EQ(TOFXParser::GetDefaultBankID(), "1");
    lines.clear();
    TOFXParser::AddAccountHeader(lines, *A);
    EXPECT_EQ(ValueOf(lines, "<BANKID>"), "021000021");
    EXPECT_EQ(ValueOf(lines, "<BRANCHID>"), "22");
    EXPECT_EQ(ValueOf(lines, "<CURDEF>"), "CAD");
    EXPECT_EQ(TOFXParser::GetDefaultCurrency(), "CAD");

    // Identifiers are escaped like texts and never break a line.
    TParsedAccount* B = NewAccount(AccountTypeBank);
    // The line break becomes a blank, and the markup characters are escaped as in text values.
    B->AccountID = "A&B\n<1>";
    lines.clear();
    TOFXParser::AddAccountHeader(lines, *B);
    EXPECT_EQ(ValueOf(lines, "<ACCTID>"), "A&amp;B &lt;1&gt;");
}

// --- Investments and securities -------------------------------------------

TEST_F(OFXWriter, InvestmentLinesAreTradesOrCash)
{
    TParsedAccount* A = NewAccount(AccountTypeInvestment);
    // 10 units at 100 plus a commission of 10 make the total of 1010. The commission is written
    // positive and the total keeps the amount's sign.
    TParsedTransaction* buy = NewLine(A, -1010, "");
    buy->SetInvestmentAction("BUYSTOCK");
    buy->SetQuantity(10);
    buy->SetPrice(100);
    buy->SetCommission(-10);
    buy->SetSecurityID("037833100");
    buy->SetSecurityType("CUSIP");
    buy->SetReference("T1");
    TOFXLines lines;
    // The call returns true when it wrote a trade. The security is written as a fund (BUYMF), with
    // cash subaccounts.
    ASSERT_TRUE(TOFXParser::AddInvestmentTransaction(lines, *buy, kUs));
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "<BUYMF>", "<INVBUY>", "<INVTRAN>", "<FITID>T1", "<DTTRADE>20170308130000.000[0]",
                         "<DTSETTLE>20170308130000.000[0]", "</INVTRAN>", "<SECID>", "<UNIQUEID>037833100",
                         "<UNIQUEIDTYPE>CUSIP", "</SECID>", "<UNITS>10.0000", "<UNITPRICE>100.0000",
                         "<COMMISSION>10.00", "<TOTAL>-1010.00", "<SUBACCTSEC>CASH", "<SUBACCTFUND>CASH",
                         "</INVBUY>", "<BUYTYPE>BUY</BUYTYPE>", "</BUYMF>"}));

    // No action: the quantity's sign decides; a sale's total is positive.
    TParsedTransaction* sale = NewLine(A, -500, "");
    // With no action, the negative quantity makes a sale and flips the total's sign to 500.00;
    // lacking a reference, the line gets a generated FITID.
    sale->SetQuantity(-5);
    lines.clear();
    ASSERT_TRUE(TOFXParser::AddInvestmentTransaction(lines, *sale, kUs));
    EXPECT_EQ(lines.front(), "<SELLMF>");
    EXPECT_TRUE(HasLine(lines, "<UNITS>-5.0000"));
    EXPECT_TRUE(HasLine(lines, "<TOTAL>500.00"));
    EXPECT_EQ(ValueOf(lines, "<FITID>"), "R201703081300001");
    EXPECT_EQ(lines.back(), "</SELLMF>");

    // Income is neither: no trade, but a cash line.
    TParsedTransaction* income = NewLine(A, 12.34, "Dividend");
    // Income is not a trade, so AddInvestmentTransaction returns false and writes nothing.
    income->SetInvestmentAction("INCOME");
    lines.clear();
    EXPECT_FALSE(TOFXParser::AddInvestmentTransaction(lines, *income, kUs));
    EXPECT_TRUE(lines.empty());
    // The cash form wraps a STMTTRN in INVBANKTRAN, and its SUBACCTFUND closes on the same line.
    ASSERT_TRUE(TOFXParser::AddInvestmentBankTransaction(lines, *income, kUs));
    EXPECT_EQ(lines.front(), "<INVBANKTRAN>");
    EXPECT_EQ(lines[1], "<STMTTRN>");
    EXPECT_TRUE(HasLine(lines, "<TRNAMT>12.34"));
    EXPECT_EQ(lines[lines.size() - 2], "<SUBACCTFUND>CASH</SUBACCTFUND>");
    EXPECT_EQ(lines.back(), "</INVBANKTRAN>");

    TParsedTransaction* zero = NewLine(A, 0, "Nothing");
    lines.clear();
    // A zero amount writes no cash line and returns false.
    EXPECT_FALSE(TOFXParser::AddInvestmentBankTransaction(lines, *zero, kUs));
    EXPECT_TRUE(lines.empty());
}

TEST_F(OFXWriter, SecuritiesAreWrittenAsFundsWithEscapedNames)
{
    // Fields in order: ID, ID type, name, ticker.
    TSecurity apple{"037833100", "CUSIP", "Apple & <Co>", "AAPL"};
    TSecurity noTicker{"X1", "ISIN", std::string(300, 'n'), ""};
    TOFXLines lines;
    // Every security is written as an MFINFO with MFTYPE OTHER, and its name is escaped.
    TOFXParser::OFXSecurities(lines, {&apple, &noTicker});
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 12),
              (std::vector<std::string>{"<SECLISTMSGSRSV1>", "<SECLIST>", "<MFINFO>", "<SECINFO>", "<SECID>",
                                        "<UNIQUEID>037833100", "<UNIQUEIDTYPE>CUSIP", "</SECID>",
                                        "<SECNAME>Apple &amp; &lt;Co&gt;", "<TICKER>AAPL", "</SECINFO>",
                                        "<MFTYPE>OTHER"}));
    // A 300-character name is cut to 255.
    EXPECT_TRUE(HasLine(lines, "<SECNAME>" + std::string(255, 'n')));
    // Only the security that has a ticker writes a TICKER line.
    EXPECT_EQ(CountPrefix(lines, "<TICKER>"), 1);
    EXPECT_EQ(lines.back(), "</SECLISTMSGSRSV1>");
}

// --- The file's bytes agree with its header ------------------------------

struct TEncodingCase {
    // The value passed to SetEncoding.
    const char* Encoding;
    // The expected fifth and sixth header lines.
    const char* EncodingLine;
    const char* CharsetLine;
    // The code page used to turn the bytes back into UTF-8.
    int CodePage; // 0: UTF-8
    // Text that every code page in its row can hold.
    const char* Payee;
};

TEST_F(OFXWriter, EveryEncodingWritesTheBytesItsHeaderNames)
{
    const TEncodingCase cases[] = {
        {"Western", "ENCODING:USASCII", "CHARSET:1252", 1252, "Café"},
        {"UTF8", "ENCODING:UTF-8", "CHARSET:CSUNICODE", 0, "Zürich 東京"},
        {"Unicode", "ENCODING:UTF-8", "CHARSET:CSUNICODE", 0, "Ωμέγα"},
        {"Polish", "ENCODING:USASCII", "CHARSET:1250", 1250, "Łódź Źrebię"},
        {"Hebrew", "ENCODING:USASCII", "CHARSET:1255", 1255, "שלום"},
        {"Japanese", "ENCODING:USASCII", "CHARSET:932", 932, "東京の店"},
    };
    for (const TEncodingCase& c : cases) {
        SCOPED_TRACE(c.Encoding);
        TOFXParser::SetEncoding(c.Encoding);
        TParsedAccount* A = NewAccount(AccountTypeBank);
        TParsedTransaction* T = NewLine(A, -1, c.Payee);
        TOFXLines lines;
        TOFXParser::AddOFXHeader(lines, "");
        TOFXParser::AddTransaction(lines, *T, kUs);
        // The security name is never reduced to ASCII, so it shows the bytes
        // of the code page under "Western" too.
        TSecurity sec{"1", "CUSIP", c.Payee, ""};
        TOFXParser::OFXSecurities(lines, {&sec});
        // ENCODING and CHARSET are the fifth and sixth header lines, as in the full header checked
        // earlier.
        EXPECT_EQ(lines[4], c.EncodingLine);
        EXPECT_EQ(lines[5], c.CharsetLine);

        std::string bytes, error;
        // Success must also leave the error text empty.
        ASSERT_TRUE(TOFXParser::OFXFileBytes(lines, bytes, error)) << error;
        EXPECT_TRUE(error.empty());
        std::string text;
        if (c.CodePage == 0) text = bytes;
        else ASSERT_TRUE(rtl::DecodeCodePage(c.CodePage, bytes, text));
        // Finding the name followed by "\r\n" shows that the written lines end in CR LF.
        EXPECT_NE(text.find("<SECNAME>" + std::string(c.Payee) + "\r\n"), std::string::npos);
        // Western folds the NAME to ASCII, so only the other code pages can show the NAME decoded
        // intact. The absence of the payee's UTF-8 bytes proves they were converted.
        if (c.CodePage != 0 && c.CodePage != 1252) {
            EXPECT_NE(text.find("<NAME>" + std::string(c.Payee) + "\r\n"), std::string::npos);
            EXPECT_EQ(bytes.find(c.Payee), std::string::npos) << "the UTF-8 bytes were written";
        }
        EXPECT_EQ(bytes.substr(0, 15), "OFXHEADER:100\r\n");
    }
}

TEST_F(OFXWriter, ACharacterOutsideTheCodePageIsRefusedWithItsLine)
{
    TOFXParser::SetEncoding("Polish");
    TOFXLines lines;
    TOFXParser::AddOFXHeader(lines, "");
    TSecurity sec{"1", "CUSIP", "Łódź 東京", ""};
    TOFXParser::OFXSecurities(lines, {&sec});
    std::string bytes = "old", error;
    // The character "東" is not in code page 1250, so the whole conversion fails.
    EXPECT_FALSE(TOFXParser::OFXFileBytes(lines, bytes, error));
    // The output is cleared on failure, even though it held text before the call.
    EXPECT_TRUE(bytes.empty());
    // The error names the offending line's number, the character in quotes, and the code page.
    EXPECT_NE(error.find("line 31"), std::string::npos) << error;
    EXPECT_NE(error.find("\"東\""), std::string::npos) << error;
    EXPECT_NE(error.find("1250"), std::string::npos) << error;
}

TEST_F(OFXWriter, ElementLinesAndTheirClosingTags)
{
    TOFXLines lines;
    // Values are trimmed, and a blank or empty value writes no line.
    TOFXParser::AddOFXTag(lines, "<NAME>", "  ");
    TOFXParser::TransactionItemToOFX(lines, "<MEMO>", "");
    EXPECT_TRUE(lines.empty()) << "empty values write no line";
    // The optional flag closes the tag on the same line.
    TOFXParser::AddOFXTag(lines, "<NAME>", " x ", true);
    TOFXParser::TransactionItemToOFX(lines, "<MEMO>", "y");
    EXPECT_EQ(lines, (std::vector<std::string>{"<NAME>x</NAME>", "<MEMO>y"}));
    EXPECT_EQ(EscapeXmlText("a&b<c>d"), "a&amp;b&lt;c&gt;d");
    // Actions are trimmed and matched in any case: buying and selling actions map to BUY and SELL,
    // while others are upper-cased.
    EXPECT_EQ(TOFXParser::GetInvestmentAction(" buystock "), "BUY");
    EXPECT_EQ(TOFXParser::GetInvestmentAction("sellmf"), "SELL");
    EXPECT_EQ(TOFXParser::GetInvestmentAction("reinvest"), "REINVEST");
    // The counter starts at 1 in each test and rises by one per call.
    EXPECT_EQ(TOFXParser::NextReferenceNumber(), 1);
    EXPECT_EQ(TOFXParser::NextReferenceNumber(), 2);
    // Under the default Western encoding a tab becomes a blank; under UTF8 the text is left as it
    // is.
    EXPECT_EQ(TOFXParser::NormalizeASCII("a\tb"), "a b");
    TOFXParser::SetEncoding("UTF8");
    EXPECT_EQ(TOFXParser::NormalizeASCII("a\tü"), "a\tü");
}

} // namespace
