/*
 * Tests the template-driven layout path: an XML template is read by TReportTemplate, and a
 * TReportTable supplies the rows. TReportLayout plans which bands go on which page, and BuildPage
 * turns one planned page into concrete report objects. Helpers build the transaction table whose
 * fields the bundled template's expressions name, append rows, fix the current time so date cells
 * repeat, and read back memo texts by object name. Checks run at two levels: the plan (bands per
 * page, their tops, heights and rows) and the built objects (texts, font sizes, positions).
 * Measuring tests hold a TDrawTextLock on the shared ReportDrawText before changing its font,
 * options or gaps.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>

#include "platform/report/Report.h"
#include "platform/report/ReportDrawText.h"
#include "platform/report/ReportLayout.h"
#include "platform/report/ReportPage.h"
#include "platform/report/ReportTable.h"
#include "platform/report/ReportTemplate.h"
#include "platform/fonts/FontFace.h"
#include "platform/fonts/FontFallback.h"
#include "platform/fonts/FontLookup.h"
#include "platform/fonts/TextShaper.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Strings.h"

using namespace engine;

namespace {

// The resource name of the bundled template used by most tests.
constexpr const char* TemplateName = "REP_PARSED_TRANSACTIONS";

// The field names and kinds must match those named by the template's [<txDB."...">] expressions.
// String fields hold at most 255 characters. There is no splitpart field; the two split tests add
// it themselves.
TReportTable MakeTable()
{
    TReportTable t;
    t.Name = "txDB";
    t.AddField("tdate", TFieldKind::fkDate, "Date");
    t.AddField("amount", TFieldKind::fkCurrency, "Amount");
    t.AddField("inflow", TFieldKind::fkCurrency, "In");
    t.AddField("outflow", TFieldKind::fkCurrency, "Out");
    t.AddField("balance", TFieldKind::fkCurrency, "Balance");
    t.AddField("payee", TFieldKind::fkString, "Payee", 255);
    t.AddField("memo", TFieldKind::fkString, "Memo", 255);
    t.AddField("category", TFieldKind::fkString, "Category", 255);
    t.AddField("checknum", TFieldKind::fkString, "Check #", 255);
    t.AddField("filename", TFieldKind::fkString, "File Name", 255);
    return t;
}

// Amount is derived as in − out, so in 1234.5 and out 0 give 1234.5. Category is left unset, and
// Post stores the row.
void AddRow(TReportTable& t, double date, double in, double out, double balance, const std::string& payee,
            const std::string& memo, const std::string& check = "", const std::string& file = "a.ofx")
{
    t.Append();
    t.SetFloat("tdate", date);
    t.SetFloat("amount", in - out);
    t.SetFloat("inflow", in);
    t.SetFloat("outflow", out);
    t.SetFloat("balance", balance);
    t.SetText("payee", payee);
    t.SetText("memo", memo);
    t.SetText("checknum", check);
    t.SetText("filename", file);
    t.Post();
}

// The time fixes [DATE] at 2024-03-09 noon, so date cells do not depend on the clock; the template
// shows only the date part.
TPrepareOptions FixedOptions()
{
    TPrepareOptions o;
    o.HasNow = true;
    o.Now = rtl::EncodeDate(2024, 3, 9) + 0.5;
    return o;
}

// Searches the first page only and throws, so a misspelt name fails loudly instead of returning a
// wrong memo.
const TTemplateMemo& MemoNamed(const TReportTemplate& t, const std::string& name)
{
    for (const TTemplateBand& b : t.Pages.at(0).Bands)
        for (const TTemplateMemo& m : b.Memos)
            if (m.Name == name) return m;
    throw std::runtime_error("no memo " + name);
}

// Texts of a built page, by object name.
std::map<std::string, std::string> PageTexts(const TReportPage& page)
{
    std::map<std::string, std::string> out;
    for (const auto& band : page.Objects().Objects())
        for (const auto& obj : band->Objects())
            if (auto* memo = dynamic_cast<const TReportMemoView*>(obj.get())) out[memo->Name] += memo->Text() + "|";
    return out;
}

std::vector<std::string> BandNames(const TPlannedPage& page)
{
    std::vector<std::string> names;
    for (const TPlacedBand& b : page.Bands) names.push_back(b.Band->Name);
    return names;
}

} // namespace

// Paper size and margins are read in millimetres (215.9 × 279.4 is letter). Memo texts are kept as
// written, with expressions still in brackets, to be evaluated during layout.
TEST(ReportTemplate, TheTransactionTemplateHoldsItsBandsAndObjects)
{
    const TReportTemplate t = TReportTemplate::LoadFromResource(TemplateName);
    ASSERT_EQ(t.Pages.size(), 1u);
    const TTemplatePage& p = t.Pages[0];
    EXPECT_DOUBLE_EQ(p.PaperWidth, 215.9);
    EXPECT_DOUBLE_EQ(p.PaperHeight, 279.4);
    EXPECT_DOUBLE_EQ(p.LeftMargin, 10);
    EXPECT_DOUBLE_EQ(p.BottomMargin, 10);
    EXPECT_EQ(t.PreviewButtons, 4095);
    std::vector<std::string> bands;
    for (const TTemplateBand& b : p.Bands) bands.push_back(b.Name);
    EXPECT_EQ(bands, (std::vector<std::string>{"ReportTitle1", "PageHeader1", "PageFooter1", "MasterHeader1",
                                               "MasterData1", "MasterFooter1"}));
    struct Case {
        const char* Name;
        double Left, Width;
        int Points;
        bool Bold;
        THAlign Align;
        const char* Text;
    } cases[] = {
        {"Memo16", 4.2047, 629.98423, 9, false, THAlign::haLeft, "[<txDB.\"filename\">]"},
        {"Memo13", 566.91342, 173.32282, 8, false, THAlign::haRight, "[DATE]"},
        {"Memo14", 2, 488, 14, true, THAlign::haLeft, "Transactions"},
        {"Memo15", 548.01577, 188.44094, 8, false, THAlign::haRight, "Page [PAGE#] of [TOTALPAGES#]"},
        {"Memo7", 0, 77.32282, 10, true, THAlign::haLeft, "Date"},
        {"Memo20", 642.5201, 96.22047, 10, true, THAlign::haRight, "Balance"},
        {"Memo2", 79.32282, 254.70872, 8, false, THAlign::haLeft, "[<txDB.\"payee\">]\r\n[<txDB.\"memo\">]"},
        {"Memo11", 449.76407, 96.22047, 8, false, THAlign::haRight, "[<txDB.\"inflow\">]"},
        {"Memo9", 447.48021, 100, 8, true, THAlign::haRight, "[sum(<txDB.\"inflow\">)]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const TTemplateMemo& m = MemoNamed(t, c.Name);
        EXPECT_DOUBLE_EQ(m.Left, c.Left);
        EXPECT_DOUBLE_EQ(m.Width, c.Width);
        EXPECT_EQ(m.Font.Name, "Arial");
        EXPECT_EQ(m.Font.Size, c.Points);
        EXPECT_EQ((m.Font.Style & fsBold) != 0, c.Bold);
        EXPECT_EQ(m.HAlign, c.Align);
        EXPECT_EQ(m.Text, c.Text);
    }
    // Formats are kept as written. Memo5 hides zeros and Memo21 does not, which is why later a
    // zero outflow prints as an empty cell while a zero balance prints as 0.00.
    EXPECT_EQ(MemoNamed(t, "Memo1").DisplayFormat, "YYYY-MM-DD");
    EXPECT_EQ(MemoNamed(t, "Memo21").DisplayFormat, "%2.2n");
    EXPECT_FALSE(MemoNamed(t, "Memo21").HideZeros);
    EXPECT_TRUE(MemoNamed(t, "Memo5").HideZeros);
    EXPECT_EQ(MemoNamed(t, "Memo9").Frame.Typ, ftTop);
    EXPECT_EQ(MemoNamed(t, "Memo2").Stretch, TStretchMode::smActualHeight);
}

// Each malformed template must raise EReportError whose message contains the expected phrase.
// Matching a substring lets the message carry more context. The last case asks for 280 mm of top
// and bottom margin.
TEST(ReportTemplate, BadTemplatesAreRefusedWithTheObjectNamed)
{
    struct Case {
        const char* Xml;
        const char* Message;
    } cases[] = {
        {"<notxml", "not readable XML"},
        {"<Other/>", "no TReport element"},
        {"<TReport/>", "no page"},
        {"<TReport><Page><Band Name='B1'/></Page></TReport>", "Band without a kind in 'B1'"},
        {"<TReport><Page><Band Name='B1' Kind='Sideways'/></Page></TReport>", "Unknown value 'Sideways'"},
        {"<TReport><Page><Band Kind='MasterData'><Memo Name='M1' Text='[foo]'/></Band></Page></TReport>",
         "Unknown expression [foo] in 'M1'"},
        {"<TReport><Page><Band Kind='MasterData'><Memo Name='M2' Text='[PAGE#'/></Band></Page></TReport>",
         "Bracket left open in 'M2'"},
        {"<TReport><Page><Band Kind='MasterData'><Memo Name='M3' Width='1e'/></Band></Page></TReport>",
         "Bad number '1e'"},
        {"<TReport><Page TopMargin='200' BottomMargin='80'/></TReport>", "leaves no room"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Xml);
        try {
            (void)TReportTemplate::LoadFromXml(c.Xml);
            ADD_FAILURE() << "accepted";
        } catch (const EReportError& e) {
            EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
        }
    }
    // A missing resource is refused with the same error type as bad XML.
    EXPECT_THROW((void)TReportTemplate::LoadFromResource("REP_NO_SUCH_TEMPLATE"), EReportError);
}

// Keywords match without regard to case ("page#", "TotalPages#"), and spaces inside brackets are
// ignored. Text between brackets becomes literal parts (" x " and "/"), giving seven parts with
// the "/" at index 4. A field reference needs a non-empty dataset and a quoted non-empty field
// name, and sum needs a <...> reference.
TEST(ReportTemplate, TextPartsOfExpressions)
{
    const auto parts = ParseTextParts("[COUNT()] x [ sum(<txDB.\"inflow\">) ][page#]/[TotalPages#][<a.\"b c\">]", "M");
    ASSERT_EQ(parts.size(), 7u);
    EXPECT_EQ(parts[0].Kind, TTextPartKind::tpCount);
    EXPECT_EQ(parts[1].Kind, TTextPartKind::tpLiteral);
    EXPECT_EQ(parts[1].Text, " x ");
    EXPECT_EQ(parts[2].Kind, TTextPartKind::tpSum);
    EXPECT_EQ(parts[2].FieldName, "inflow");
    EXPECT_EQ(parts[3].Kind, TTextPartKind::tpPage);
    EXPECT_EQ(parts[5].Kind, TTextPartKind::tpTotalPages);
    EXPECT_EQ(parts[6].Kind, TTextPartKind::tpField);
    EXPECT_EQ(parts[6].DataSet, "a");
    EXPECT_EQ(parts[6].FieldName, "b c");
    for (const char* bad : {"[<txDB.payee>]", "[sum(txDB)]", "[<.\"x\">]", "[<txDB.\"\">]"})
        EXPECT_THROW(ParseTextParts(bad, "M"), EReportError) << bad;
}

TEST(ReportFormats, DisplayFormatsAndPlainNumbers)
{
    const rtl::FormatSettings us = rtl::FormatSettings::UsEnglish();
    rtl::FormatSettings de = us;
    de.DecimalSeparator = ",";
    de.ThousandSeparator = ".";
    EXPECT_EQ(NumberPatternOf("%2.2n"), "#,##0.00");
    EXPECT_EQ(NumberPatternOf("%0.3f"), "0.000");
    EXPECT_EQ(NumberPatternOf("%d"), "0");
    for (const char* bad : {"", "2.2n", "%2.2x", "%2.n", "%2.2nn", "%2.123n"})
        EXPECT_THROW(NumberPatternOf(bad), EReportError) << bad;
    struct Case {
        double Value;
        const char* Us;
        const char* De;
    } cases[] = {
        {0, "0", "0"},          {-0.0, "0", "0"},           {1234.5, "1234.5", "1234,5"},
        {-12.25, "-12.25", "-12,25"}, {0.1 + 0.2, "0.3", "0,3"}, {1e20, "1E20", "1E20"},
        {100, "100", "100"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FloatToText(c.Value, us), c.Us) << c.Value;
        EXPECT_EQ(FloatToText(c.Value, de), c.De) << c.Value;
    }
}

// Texts keep their bytes, even invalid UTF-8, and are cut at the field size in characters, not
// bytes. For example, 300 two-byte characters become 255 (510 bytes), and "€" plus 260 x keeps "€"
// plus 254 x.
TEST(ReportTable, TextsKeepEveryCharacterCutAtTheFieldSize)
{
    TReportTable t = MakeTable();
    const std::string cyr = "Оплата кафе «Ёлка»";
    std::string longText;
    for (int i = 0; i < 300; ++i) longText += "ж";
    std::string invalid = "ab\xff" "cd";
    AddRow(t, 0, 0, 0, 0, cyr, longText);
    AddRow(t, 0, 0, 0, 0, invalid, "€" + std::string(260, 'x'));
    EXPECT_EQ(t.AsText(0, t.FieldIndex("payee")), cyr);
    EXPECT_EQ(t.AsText(0, t.FieldIndex("memo")), longText.substr(0, 255 * 2)); // two bytes each
    EXPECT_EQ(t.AsText(1, t.FieldIndex("payee")), invalid);
    EXPECT_EQ(t.AsText(1, t.FieldIndex("memo")), "€" + std::string(254, 'x'));
    // Field names match without regard to case; an unknown name gives -1.
    EXPECT_EQ(t.FieldIndex("PAYEE"), t.FieldIndex("payee"));
    EXPECT_EQ(t.FieldIndex("nope"), -1);

    // The row rules follow. Setters need a started row, an unknown field throws std::out_of_range,
    // and setting a value of the wrong kind throws std::logic_error. Cancel drops the pending row,
    // so the count stays 2. Fields cannot be added once rows are stored. Close empties the table
    // and refuses Append until Open. DisableControls nests like a counter, so two disables need
    // two enables.
    EXPECT_THROW(t.SetText("payee", "x"), std::logic_error); // no row started
    t.Append();
    EXPECT_THROW(t.SetText("nope", "x"), std::out_of_range);
    EXPECT_THROW(t.SetFloat("payee", 1), std::logic_error);
    EXPECT_THROW(t.SetText("inflow", "1"), std::logic_error);
    t.Cancel();
    EXPECT_EQ(t.RecordCount(), 2);
    EXPECT_THROW(t.AddField("late", TFieldKind::fkString, "Late"), std::logic_error);
    t.Close();
    EXPECT_EQ(t.RecordCount(), 0);
    EXPECT_THROW(t.Append(), std::logic_error);
    t.Open();
    t.DisableControls();
    t.DisableControls();
    t.EnableControls();
    EXPECT_TRUE(t.ControlsDisabled());
    t.EnableControls();
    EXPECT_FALSE(t.ControlsDisabled());
}

// The flags show bit 1 marks a paragraph's first line and bit 2 its last. A paragraph of one line
// has 3, and a middle line has 0: "word word/1" followed by "word/2".
TEST(ReportDrawText, WrapsAtSpacesBreaksLongWordsAndFlagsParagraphs)
{
    TReportDrawText& dt = ReportDrawText();
    TDrawTextLock lock(dt);
    TReportFont font;
    font.Size = 10;
    dt.SetFont(font);
    dt.SetOptions({});
    dt.SetGaps(0, 0, 2);
    const double wordWidth = dt.TextWidth("word");
    // Guards the other checks, which would be meaningless if the font gave words no width.
    ASSERT_GT(wordWidth, 10);
    const double space = dt.TextWidth(" ");
    // The width is rounded up to a whole pixel, and one pixel is added to the rectangle so an
    // exact fit is not lost to rounding. Each line comes back as "text/flags".
    auto lay = [&](double width, std::vector<std::string> text, bool wrap = true) {
        TDrawTextOptions o;
        o.WordWrap = wrap;
        dt.SetOptions(o);
        const int w = static_cast<int>(std::ceil(width));
        const TIntRect r{0, 0, w + 1, 100};
        dt.SetDimensions(1, 1, 1, r, r);
        dt.SetText(text, false);
        std::vector<std::string> lines;
        for (const TDrawTextLine& l : dt.FText())
            lines.push_back(l.Text + "/" + std::to_string(l.Flags));
        return lines;
    };
    using V = std::vector<std::string>;
    // Two words fit exactly; the third goes to the next line.
    EXPECT_EQ(lay(2 * wordWidth + space, {"word word word"}), (V{"word word/1", "word/2"}));
    // Nothing is wrapped when the line fits, or wrapping is off.
    EXPECT_EQ(lay(1000, {"word word word"}), (V{"word word word/3"}));
    EXPECT_EQ(lay(wordWidth, {"word word"}, false), (V{"word word/3"}));
    // A word wider than the line is broken between characters.
    EXPECT_EQ(lay(dt.TextWidth("wor"), {"wordword"}), (V{"wor/1", "dw/0", "ord/2"}));
    // Paragraphs stay apart; an empty one is an empty line.
    EXPECT_EQ(lay(1000, {"payee", "", "memo"}), (V{"payee/3", "/3", "memo/3"}));
    // No room at all: each paragraph stays one line instead of looping.
    EXPECT_EQ(lay(-5, {"word word"}), (V{"word word/3"}));
    // Even a tiny width takes at least one character per line; a
    // character outside the basic plane is never split.
    EXPECT_EQ(lay(1, {"a\U0001D400b"}).size(), 3u);
    // The character outside the basic plane stands alone as the middle line, so its flags are 0.
    EXPECT_EQ(lay(1, {"a\U0001D400b"})[1], "\U0001D400/0");

    // WrappedText joins the laid-out lines with CRLF.
    EXPECT_EQ(dt.WrappedText(), "a\r\n\U0001D400\r\nb");
    // The line height: a whole-pixel cell plus the line spacing.
    const double lh = dt.LineHeight();
    // The height less the line spacing of 2 is a whole number of pixels.
    EXPECT_EQ(lh - 2, std::round(lh - 2));
    EXPECT_GT(lh, 12);
    EXPECT_LT(lh, 20);
}

// TextAdvance sums advances in thousandths of the em: 10 digits × 556 = 5560. TextWidth converts
// to pixels: 5560 × 12 pt / 1000 = 66.72 pt, and / 0.75 gives 88.96 px. The middle gap adds per
// character: "00" is 2 × 556 × 12 / 1000 / 0.75 + 2 × 1.5 = 20.792.
TEST(ReportDrawText, WidthsAreTheShapedAdvancesAtTheFontSize)
{
    TReportDrawText& dt = ReportDrawText();
    TDrawTextLock lock(dt);
    TReportFont font;
    font.Size = 12;
    dt.SetFont(font);
    dt.SetOptions({});
    dt.SetGaps(0, 0, 2);
    // Liberation Sans, like Arial, gives digits 556 thousandths of the em.
    EXPECT_EQ(dt.TextAdvance("0123456789"), 5560);
    EXPECT_NEAR(dt.TextWidth("0123456789"), 5560 * 12 / 1000.0 / 0.75, 1e-9);
    dt.SetGaps(0, 1.5, 2);
    EXPECT_NEAR(dt.TextWidth("00"), 2 * 556 * 12 / 1000.0 / 0.75 + 3, 1e-9);
}

// With no rows there is no data band, but the captions and the master footer still print, with a
// count of 0 and the page footer last. The date comes from the fixed time in the default US short
// format. The file name cell is empty because there is no first row to name.
TEST(ReportLayout, AnEmptyTableGivesOnePageWithCaptionsAndAZeroCount)
{
    TReportTable t = MakeTable();
    TReportLayout layout(TReportTemplate::LoadFromResource(TemplateName), {&t}, FixedOptions());
    ASSERT_EQ(layout.PageCount(), 1);
    EXPECT_EQ(BandNames(layout.Plan().Pages[0]),
              (std::vector<std::string>{"ReportTitle1", "PageHeader1", "MasterHeader1", "MasterFooter1", "PageFooter1"}));
    auto texts = PageTexts(*layout.BuildPage(0));
    EXPECT_EQ(texts["Memo6"], "0 transaction(s)|");
    EXPECT_EQ(texts["Memo9"], "|"); // a zero total is an empty cell
    EXPECT_EQ(texts["Memo15"], "Page 1 of 1|");
    EXPECT_EQ(texts["Memo13"], "3/9/2024|");
    EXPECT_EQ(texts["Memo16"], "|");
}

TEST(ReportLayout, CellsShowTheRowsAsTheTemplateFormatsThem)
{
    TReportTable t = MakeTable();
    AddRow(t, rtl::EncodeDate(2023, 1, 31), 1234.5, 0, 1234.5, "Café Zoë", "deposit", "1001", "one.ofx");
    AddRow(t, 0, 0, 20.004, 0, "Магазин", "", "", "one.ofx");
    AddRow(t, rtl::EncodeDate(2023, 2, 1) + 13.0 / 24, 0, 1000000, -999999.99, "X", "y", "0", "two.qif");
    TReportLayout layout(TReportTemplate::LoadFromResource(TemplateName), {&t}, FixedOptions());
    ASSERT_EQ(layout.PageCount(), 1);
    auto texts = PageTexts(*layout.BuildPage(0));
    EXPECT_EQ(texts["Memo1"], "2023-01-31||2023-02-01|");
    EXPECT_EQ(texts["Memo2"], "Café Zoë\r\ndeposit|Магазин\r\n|X\r\ny|");
    EXPECT_EQ(texts["Memo4"], "1001||0|");
    EXPECT_EQ(texts["Memo11"], "1,234.50|||");
    EXPECT_EQ(texts["Memo5"], "|20.00|1,000,000.00|");
    EXPECT_EQ(texts["Memo21"], "1,234.50|0.00|-999,999.99|");
    EXPECT_EQ(texts["Memo6"], "3 transaction(s)|");
    EXPECT_EQ(texts["Memo22"], "Total:|");
    EXPECT_EQ(texts["Memo9"], "1,234.50|");
    EXPECT_EQ(texts["Memo19"], "1,000,020.00|");
    EXPECT_EQ(texts["Memo16"], "one.ofx|");

    // The same report under another locale's notation.
    TPrepareOptions de = FixedOptions();
    de.Format.DecimalSeparator = ",";
    de.Format.ThousandSeparator = ".";
    de.Format.ShortDatePattern = "dd.MM.yyyy";
    // Numbers regroup under the other notation, but Memo1 keeps the template's own YYYY-MM-DD
    // format; only [DATE] (Memo13) follows ShortDatePattern.
    TReportLayout deLayout(TReportTemplate::LoadFromResource(TemplateName), {&t}, de);
    auto deTexts = PageTexts(*deLayout.BuildPage(0));
    EXPECT_EQ(deTexts["Memo11"], "1.234,50|||");
    EXPECT_EQ(deTexts["Memo1"], "2023-01-31||2023-02-01|");
    EXPECT_EQ(deTexts["Memo13"], "09.03.2024|");
}

TEST(ReportLayout, PagesBreakWhenABandDoesNotFitAndFootersCloseEveryPage)
{
    TReportTable t = MakeTable();
    for (int i = 0; i < 150; ++i)
        AddRow(t, rtl::EncodeDate(2023, 1, 1) + i, i, 0, i, "Payee " + std::to_string(i), "memo",
               "", i < 100 ? "first.ofx" : "second.ofx");
    TReportLayout layout(TReportTemplate::LoadFromResource(TemplateName), {&t}, FixedOptions());
    const TLayoutPlan& plan = layout.Plan();
    ASSERT_GE(plan.Pages.size(), 3u);
    // Paper height is 279.4 mm × 96 / 25.4 = 1056 px, and the 10 mm margins are about 37.8 px
    // each. That puts the footer's bottom at about 1018.2 px.
    const double paper = 279.4 / 25.4 * 96, top = 10 * 96 / 25.4, bottomLimit = paper - 10 * 96 / 25.4;
    int nextRow = 0;
    for (std::size_t p = 0; p < plan.Pages.size(); ++p) {
        SCOPED_TRACE(p);
        const auto& bands = plan.Pages[p].Bands;
        const std::vector<std::string> names = BandNames(plan.Pages[p]);
        // The captions stand on the first page only; the page header on all.
        EXPECT_EQ(std::count(names.begin(), names.end(), "MasterHeader1"), p == 0 ? 1 : 0);
        EXPECT_EQ(std::count(names.begin(), names.end(), "PageHeader1"), 1);
        EXPECT_EQ(std::count(names.begin(), names.end(), "ReportTitle1"), p == 0 ? 1 : 0);
        ASSERT_EQ(names.back(), "PageFooter1");
        EXPECT_NEAR(bands.back().Top + bands.back().Height, bottomLimit, 1e-6);
        EXPECT_NEAR(bands.front().Top, top, 1e-6);
        double cursor = top;
        // Stops before the last band, the page footer, which is pinned to the bottom rather than
        // stacked after the rest.
        for (std::size_t b = 0; b + 1 < bands.size(); ++b) {
            EXPECT_NEAR(bands[b].Top, cursor, 1e-6) << names[b];
            cursor += bands[b].Height;
            // Non-data bands carry a negative Row; data rows must appear in order, each exactly
            // once across all pages.
            if (bands[b].Row >= 0) {
                EXPECT_EQ(bands[b].Row, nextRow++);
            }
        }
        EXPECT_LE(cursor, bands.back().Top + 1e-6); // nothing runs into the footer
    }
    EXPECT_EQ(nextRow, 150);
    const int n = layout.PageCount();
    // The summary footer comes just before the page footer on the last page.
    EXPECT_EQ(BandNames(plan.Pages.back()).rbegin()[1], "MasterFooter1");
    for (int p = 0; p < n; ++p) {
        auto texts = PageTexts(*layout.BuildPage(p));
        EXPECT_EQ(texts["Memo15"], "Page " + std::to_string(p + 1) + " of " + std::to_string(n) + "|");
        // The page header names the file of the page's first row.
        const int firstRow = plan.Pages[static_cast<std::size_t>(p)].CurrentRow;
        EXPECT_EQ(texts["Memo16"], std::string(firstRow < 100 ? "first.ofx" : "second.ofx") + "|");
    }
}

// The memo is 18 × "several words " (252 characters), enough to wrap over several lines of the
// 8-point cell.
TEST(ReportLayout, DataBandsGrowWithTheirText)
{
    TReportTable t = MakeTable();
    std::string words;
    for (int i = 0; i < 18; ++i) words += "several words ";
    AddRow(t, 1, 0, 0, 0, "short", "");
    AddRow(t, 1, 0, 0, 0, "short", words);
    TReportLayout layout(TReportTemplate::LoadFromResource(TemplateName), {&t}, FixedOptions());
    std::vector<double> heights;
    for (const TPlacedBand& b : layout.Plan().Pages.at(0).Bands)
        if (b.Row >= 0) heights.push_back(b.Height);
    ASSERT_EQ(heights.size(), 2u);
    // Measures the line height with the 8-point font and the gaps the expected heights assume.
    TReportDrawText& dt = ReportDrawText();
    double lh;
    {
        TDrawTextLock lock(dt);
        TReportFont f;
        f.Size = 8;
        dt.SetFont(f);
        dt.SetGaps(0, 0, 2);
        lh = dt.LineHeight();
    }
    // Payee over an empty memo: two lines and the two gaps.
    EXPECT_DOUBLE_EQ(heights[0], 2 * lh + 2);
    EXPECT_GE(heights[1], 4 * lh + 2);
    // The grown band is a whole number of lines plus the spacing.
    EXPECT_EQ(std::fmod(heights[1] - 2, lh), 0);
    // The grown memo in the built page is as tall as its band.
    auto page = layout.BuildPage(0);
    bool found = false;
    for (const auto& band : page->Objects().Objects()) {
        for (const auto& obj : band->Objects()) {
            // The memo of the second row is picked out by its band's height, which differs from
            // the first row's.
            if (obj->Name != "Memo2" || band->Height != heights[1]) continue;
            EXPECT_DOUBLE_EQ(obj->Height, heights[1]);
            found = true;
        }
    }
    EXPECT_TRUE(found);
}

// 200 'W' characters at one per line make a band far taller than the 1056-pixel page. It is placed
// alone between header and footer on page 2 instead of being pushed forward forever, and the next
// row starts page 3. Stretched lets the band grow, and the XML entities decode to
// [<txDB."payee">].
TEST(ReportLayout, ABandTallerThanAPageIsPlacedOnAPageOfItsOwn)
{
    TReportTable t = MakeTable();
    AddRow(t, 1, 0, 0, 0, "short", "");
    AddRow(t, 1, 0, 0, 0, std::string(200, 'W'), "");
    AddRow(t, 1, 0, 0, 0, "after", "");
    // One character per line in a narrow growing text.
    const TReportTemplate tpl = TReportTemplate::LoadFromXml(
        "<TReport><Page><Band Name='H' Kind='PageHeader' Height='40'/><Band Name='F' Kind='PageFooter' Height='20'/>"
        "<Band Name='D' Kind='MasterData' DataSet='txDB' Height='18' Stretched='true'>"
        "<Memo Name='M' Width='14' Height='15' Stretch='ActualHeight' Text='[&lt;txDB.&quot;payee&quot;&gt;]'/>"
        "</Band></Page></TReport>");
    TReportLayout layout(tpl, {&t}, FixedOptions());
    const TLayoutPlan& plan = layout.Plan();
    ASSERT_EQ(plan.Pages.size(), 3u);
    EXPECT_EQ(BandNames(plan.Pages[1]), (std::vector<std::string>{"H", "D", "F"}));
    const TPlacedBand& big = plan.Pages[1].Bands[1];
    EXPECT_EQ(big.Row, 1);
    EXPECT_GT(big.Height, 279.4 / 25.4 * 96);
    EXPECT_EQ(plan.Pages[2].Bands[1].Row, 2);
}

// PrepareReport fills PreviewPages, and 200 rows need more than two pages. Page(i) builds a page
// when it is asked for. The current page is returned as the same object, and page 0 asked for
// again after page 1 has the same object count. An index past the end throws std::out_of_range,
// and adding pages to the prepared collection throws std::logic_error.
TEST(ReportLayout, PreparedPagesAreBuiltWhenAskedFor)
{
    TReportTable t = MakeTable();
    for (int i = 0; i < 200; ++i) AddRow(t, 1, 1, 0, 1, "p", "m");
    TReport report;
    PrepareReport(report, TReportTemplate::LoadFromResource(TemplateName), {&t}, FixedOptions());
    ASSERT_GT(report.PreviewPages.Count(), 2);
    TReportPage& first = report.PreviewPages.Page(0);
    EXPECT_DOUBLE_EQ(first.Width, 816);
    EXPECT_DOUBLE_EQ(first.Height, 1056);
    const std::size_t count = first.Objects().Objects().size();
    EXPECT_EQ(&report.PreviewPages.Page(0), &first); // the same page while it is the current one
    EXPECT_NE(report.PreviewPages.Page(1).Objects().Objects().size(), 0u);
    EXPECT_EQ(report.PreviewPages.Page(0).Objects().Objects().size(), count);
    EXPECT_THROW(report.PreviewPages.Page(report.PreviewPages.Count()), std::out_of_range);
    EXPECT_THROW(report.PreviewPages.AddPage(std::make_unique<TReportPage>()), std::logic_error);
}

// These errors are caught when the layout is constructed, before any page is built: a field the
// table lacks, a band bound to a dataset that was not supplied, and an unreadable numeric format.
TEST(ReportLayout, ExpressionsNamingMissingTablesOrFieldsAreRefused)
{
    TReportTable t = MakeTable();
    TReportTemplate tpl = TReportTemplate::LoadFromXml(
        "<TReport><Page><Band Kind='MasterData' DataSet='txDB'><Memo Name='M' Text='[&lt;txDB.&quot;nope&quot;&gt;]'/>"
        "</Band></Page></TReport>");
    EXPECT_THROW(TReportLayout(tpl, {&t}, FixedOptions()), EReportError);
    TReportTemplate other = TReportTemplate::LoadFromXml(
        "<TReport><Page><Band Kind='MasterData' DataSet='other'/></Page></TReport>");
    EXPECT_THROW(TReportLayout(other, {&t}, FixedOptions()), EReportError);
    TReportTemplate badFormat = TReportTemplate::LoadFromXml(
        "<TReport><Page><Band Kind='MasterData' DataSet='txDB'><Memo Name='M' DisplayKind='Numeric' "
        "DisplayFormat='%q' Text='[&lt;txDB.&quot;inflow&quot;&gt;]'/></Band></Page></TReport>");
    EXPECT_THROW(TReportLayout(badFormat, {&t}, FixedOptions()), EReportError);
}

// The measured width of a text is the shaper's, whether the text takes the
// quick road of one glyph per character or goes through the shaper.
TEST(ReportDrawText, MeasuredAdvancesAreTheShapedAdvances)
{
    // The Arial regular face found on the system is the primary face for shaping.
    const auto face = fonts::TFontFace::Open(fonts::FindFontFile({"Arial", false, false}));
    TReportDrawText& dt = ReportDrawText();
    TDrawTextLock lock(dt);
    dt.SetFont(TReportFont{});
    dt.SetOptions({});
    // The texts cover ASCII, accents, Cyrillic, combining marks, soft hyphen, zero-width space,
    // tab, emoji, ligatures, kerning pairs and right-to-left text. TextAdvance must equal the
    // shaper's sum exactly for each.
    for (const char* text : {"Plain ASCII 1,234.50", "Café Zoë Ångström", "Ёлка и Ко — «кафе»", "e\u0301 combining",
                             "soft\u00ADhyphen", "zero\u200Bwidth", "tab\there", "\U0001F600 emoji", "fi ligature ffl",
                             "AV kerning To", "\u05E9\u05DC\u05D5\u05DD mixed"}) {
        std::int64_t shaped = 0;
        // Shapes in UTF-16, left to right, asking the fallback for a face for each character the
        // primary face cannot draw.
        for (const fonts::TShapedGlyph& g :
             fonts::ShapeText(*face, rtl::Utf8ToUtf16(text), fonts::TParagraphDirection::LeftToRight,
                              [](char32_t c) { return fonts::FontFallback().FaceFor(c, {"Arial", false, false}); }))
            shaped += g.Advance;
        EXPECT_EQ(dt.TextAdvance(text), shaped) << text;
    }
}

namespace {

// The memo views of a built page with a name, in row order.
std::vector<const TReportMemoView*> MemosNamed(const TReportPage& page, const std::string& name)
{
    std::vector<const TReportMemoView*> out;
    for (const auto& band : page.Objects().Objects())
        for (const auto& obj : band->Objects())
            if (auto* memo = dynamic_cast<const TReportMemoView*>(obj.get()); memo && memo->Name == name)
                out.push_back(memo);
    return out;
}

} // namespace

// Long amounts and a 24-digit check number shrink below the template size until they fit on one
// line; short values keep their size. The cell keeps its left edge and width, the line stays
// inside the gaps, and its baseline matches the date cell of the same row.
TEST(ReportLayout, SingleWordsInOneLineCellsStayWholeOnOneLine)
{
    const std::string check24 = "000000000000000000005905";
    const std::string check60(60, '7');
    TReportTable t = MakeTable();
    AddRow(t, rtl::EncodeDate(2016, 10, 15), 0, 999999999999.99, -999999999999.99, "Payee", "", check24);
    AddRow(t, rtl::EncodeDate(2016, 10, 16), 199999999999.9, 0, -109999999999.99, "Payee", "", check60);
    AddRow(t, rtl::EncodeDate(2016, 10, 17), 0, 1.5, 12.25, "Payee", "", "1001");
    const TReportTemplate tmpl = TReportTemplate::LoadFromResource(TemplateName);
    TReportLayout layout(tmpl, {&t}, FixedOptions());
    const auto page = layout.BuildPage(0);

    struct TCase {
        const char* Memo;
        int Row;
        std::string Text;
        bool Shrunk; // drawn smaller than the template's size
    } cases[] = {
        {"Memo4", 0, check24, true},
        {"Memo5", 0, "999,999,999,999.99", true},
        {"Memo21", 0, "-999,999,999,999.99", true},
        {"Memo11", 1, "199,999,999,999.90", true},
        {"Memo21", 1, "-109,999,999,999.99", true},
        {"Memo4", 2, "1001", false},
        {"Memo1", 2, "2016-10-17", false},
    };
    for (const TCase& c : cases) {
        const TTemplateMemo& cell = MemoNamed(tmpl, c.Memo);
        const TReportMemoView& memo = *MemosNamed(*page, c.Memo).at(static_cast<std::size_t>(c.Row));
        const std::vector<TMemoLine> lines = LayOutMemoLines(memo);
        ASSERT_EQ(lines.size(), 1u) << c.Memo << " row " << c.Row;
        EXPECT_EQ(lines[0].Text, c.Text) << c.Memo;
        EXPECT_EQ(memo.Font.Size < cell.Font.Size, c.Shrunk) << c.Memo << " " << memo.Font.Size;
        // The whole line lies inside the cell, which kept its place.
        EXPECT_DOUBLE_EQ(memo.Left, cell.Left) << c.Memo;
        EXPECT_DOUBLE_EQ(memo.Width, cell.Width) << c.Memo;
        EXPECT_GE(lines[0].X, memo.AbsLeft() + memo.GapX - 1e-6) << c.Memo;
        EXPECT_LE(lines[0].X + lines[0].Width, memo.AbsLeft() + memo.Width - memo.GapX + 1e-6) << c.Memo;
        // On the baseline of its row, inside its cell.
        const std::vector<TMemoLine> date = LayOutMemoLines(*MemosNamed(*page, "Memo1").at(static_cast<std::size_t>(c.Row)));
        ASSERT_EQ(date.size(), 1u);
        EXPECT_NEAR(lines[0].Baseline, date[0].Baseline, 1e-6) << c.Memo;
        // The shrunk memo's bottom stays within the template cell's bottom, measured from its
        // band's top.
        EXPECT_LE(memo.AbsTop() + memo.Height, memo.Parent()->AbsTop() + cell.Top + cell.Height + 1e-6) << c.Memo;
    }

    // Too long even at half its size: at half size, broken onto more lines
    // of its cell, which keeps its column and grows downward, the row
    // growing with it.
    const TTemplateMemo& checkCell = MemoNamed(tmpl, "Memo4");
    const TReportMemoView& wide = *MemosNamed(*page, "Memo4").at(1);
    // Half the size rounds up, as in (9 + 1) / 2 = 5.
    EXPECT_EQ(wide.Font.Size, (checkCell.Font.Size + 1) / 2);
    EXPECT_DOUBLE_EQ(wide.Left, checkCell.Left);
    EXPECT_DOUBLE_EQ(wide.Width, checkCell.Width);
    const std::vector<TMemoLine> wideLines = LayOutMemoLines(wide);
    ASSERT_GT(wideLines.size(), 1u);
    std::string joined;
    for (const TMemoLine& l : wideLines) {
        joined += l.Text;
        // Lines break at the whole-pixel text rectangle: within a pixel of
        // the gap, well inside the cell.
        EXPECT_GE(l.X, wide.AbsLeft() + wide.GapX - 1) << l.Text;
        EXPECT_LE(l.X + l.Width, wide.AbsLeft() + wide.Width - wide.GapX + 1e-6) << l.Text;
        EXPECT_LE(l.Baseline, wide.AbsTop() + wide.Height) << l.Text;
    }
    EXPECT_EQ(joined, check60);
    // The band grew to hold the wrapped memo, and the next row starts below it.
    EXPECT_GE(wide.Parent()->Height + 1e-6, wide.Top + wide.Height);
    const TReportMemoView& next = *MemosNamed(*page, "Memo4").at(2);
    EXPECT_GE(next.AbsTop() + 1e-6, wide.AbsTop() + wide.Height);
}

// A text of several words (or lines) in a cell one line high takes more
// lines of its cell, in the largest size in which its longest word fits:
// words stay whole, every line lies inside the cell, and the row grows so
// the next row starts below it.
TEST(ReportLayout, TextsOfSeveralWordsInOneLineCellsTakeMoreLines)
{
    // The first text shrinks so its 20-digit word fits on a line. The second wraps at its original
    // size. "CHQ 1 / 2" fits on one line, and a newline always starts a new line.
    const struct {
        std::string Check;
        std::vector<std::string> Lines; // as laid out; empty: one line as given
        bool Shrunk;
    } cases[] = {
        {"REF 12345678901234567890", {"REF", "12345678901234567890"}, true},
        {"ONLINE TRANSFER REF 12345 TO SAVINGS", {"ONLINE TRANSFER", "REF 12345 TO", "SAVINGS"}, false},
        {"CHQ 1 / 2", {}, false},
        {"LINE ONE\nLINE TWO", {"LINE ONE", "LINE TWO"}, false},
    };
    TReportTable t = MakeTable();
    double day = rtl::EncodeDate(2016, 10, 15);
    // Each row gets its own day; the extra "1001" row gives the last case a following row to
    // compare with.
    for (const auto& c : cases) AddRow(t, day++, 0, 1.5, 12.25, "Payee", "", c.Check);
    AddRow(t, day, 0, 1.5, 12.25, "Payee", "", "1001");
    const TReportTemplate tmpl = TReportTemplate::LoadFromResource(TemplateName);
    TReportLayout layout(tmpl, {&t}, FixedOptions());
    const auto page = layout.BuildPage(0);
    const TTemplateMemo& cell = MemoNamed(tmpl, "Memo4");
    const auto memos = MemosNamed(*page, "Memo4");
    ASSERT_EQ(memos.size(), std::size(cases) + 1);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.Check);
        const TReportMemoView& memo = *memos[i];
        const std::vector<TMemoLine> lines = LayOutMemoLines(memo);
        std::vector<std::string> texts;
        for (const TMemoLine& l : lines) {
            texts.push_back(l.Text);
            EXPECT_GE(l.X, memo.AbsLeft() + memo.GapX - 1) << l.Text;
            EXPECT_LE(l.X + l.Width, memo.AbsLeft() + memo.Width - memo.GapX + 1e-6) << l.Text;
            EXPECT_LE(l.Baseline, memo.AbsTop() + memo.Height) << l.Text;
        }
        EXPECT_EQ(texts, c.Lines.empty() ? std::vector<std::string>{c.Check} : c.Lines);
        EXPECT_EQ(memo.Font.Size < cell.Font.Size, c.Shrunk) << memo.Font.Size;
        // Shrinking never goes below half the template size, rounded up.
        EXPECT_GE(memo.Font.Size, (cell.Font.Size + 1) / 2);
        EXPECT_DOUBLE_EQ(memo.Left, cell.Left);
        EXPECT_DOUBLE_EQ(memo.Width, cell.Width);
        // The row holds the cell, and the next row starts below it.
        EXPECT_GE(memo.Parent()->Height + 1e-6, memo.Top + memo.Height);
        EXPECT_GE(memos[i + 1]->AbsTop() + 1e-6, memo.AbsTop() + memo.Height);
    }
}

// A name too long for the header cell is cut and ends in an ellipsis, staying on one line; a short
// name is printed whole.
TEST(ReportLayout, TheFileNameInThePageHeaderStaysOnOneLine)
{
    const std::string longName =
        "/home/someone/Documents/Banking/Statements/2016/Current account with a long descriptive name "
        "exported by the bank on the fifteenth of October - final version (2).qif";
    TReportTable t = MakeTable();
    AddRow(t, rtl::EncodeDate(2016, 10, 15), 0, 1, 1, "Payee", "", "", longName);
    TReportTable shortTable = MakeTable();
    AddRow(shortTable, rtl::EncodeDate(2016, 10, 15), 0, 1, 1, "Payee", "", "", "short name.qif");

    TReportLayout layout(TReportTemplate::LoadFromResource(TemplateName), {&t}, FixedOptions());
    const auto page = layout.BuildPage(0);
    const TReportMemoView& memo = *MemosNamed(*page, "Memo16").at(0);
    const std::vector<TMemoLine> lines = LayOutMemoLines(memo);
    ASSERT_EQ(lines.size(), 1u);
    const std::string& line = lines[0].Text;
    ASSERT_GT(line.size(), 20u);
    // U+2026 takes three bytes in UTF-8, hence the size() - 3 used to split the line into kept
    // prefix and ellipsis.
    EXPECT_EQ(line.substr(line.size() - 3), "\u2026");
    EXPECT_EQ(longName.compare(0, line.size() - 3, line, 0, line.size() - 3), 0) << line;
    EXPECT_LE(lines[0].X + lines[0].Width, memo.AbsLeft() + memo.Width - memo.GapX + 1e-6);

    TReportLayout shortLayout(TReportTemplate::LoadFromResource(TemplateName), {&shortTable}, FixedOptions());
    const auto shortPage = shortLayout.BuildPage(0);
    const std::vector<TMemoLine> shortLines = LayOutMemoLines(*MemosNamed(*shortPage, "Memo16").at(0));
    ASSERT_EQ(shortLines.size(), 1u);
    EXPECT_EQ(shortLines[0].Text, "short name.qif");
}

// In the payee, the tab becomes a space, while control characters, ESC and DEL are removed and the
// text after ESC stays. In the memo, U+2028, U+2029 and U+0085 each start a new line, giving four
// lines in all.
TEST(ReportLayout, TabsControlsAndLineSeparatorsInTexts)
{
    TReportTable t = MakeTable();
    AddRow(t, rtl::EncodeDate(2016, 10, 15), 0, 1, 1, "Tab\there\x01\x1B[0m\x7F", "one\u2028two\u2029three\u0085!");
    TReportLayout layout(TReportTemplate::LoadFromResource(TemplateName), {&t}, FixedOptions());
    const auto page = layout.BuildPage(0);
    const TReportMemoView& memo = *MemosNamed(*page, "Memo2").at(0);
    EXPECT_EQ(memo.Memo, (std::vector<std::string>{"Tab here[0m", "one", "two", "three!"}));
    // The band grows for the extra lines.
    EXPECT_GT(memo.Height, 4 * 12.0);
}

// Rows with splitpart set are left out of the count (2) and of the totals: outflow sums to 48, not
// 96. Their own amounts still print, while the date and balance they never set print empty. The
// last row's zero outflow is hidden.
TEST(ReportLayout, PartRowsAreNeitherCountedNorSummed)
{
    TReportTable t = MakeTable();
    t.AddField("splitpart", TFieldKind::fkFloat, "Split Part");
    // A part has no date and no balance of its own.
    auto add = [&](double in, double out, double balance, bool part) {
        t.Append();
        if (!part) t.SetFloat("tdate", rtl::EncodeDate(2013, 10, 11));
        t.SetFloat("inflow", in);
        t.SetFloat("outflow", out);
        if (!part) t.SetFloat("balance", balance);
        t.SetText("payee", "via Roma");
        t.SetFloat("splitpart", part ? 1 : 0);
        t.Post();
    };
    add(0, 48, 952, false);
    add(0, 31, 0, true);
    add(0, 17, 0, true);
    add(100, 0, 1052, false);
    TReportLayout layout(TReportTemplate::LoadFromResource(TemplateName), {&t}, FixedOptions());
    auto texts = PageTexts(*layout.BuildPage(0));
    EXPECT_EQ(texts["Memo6"], "2 transaction(s)|");
    EXPECT_EQ(texts["Memo5"], "48.00|31.00|17.00||");
    EXPECT_EQ(texts["Memo21"], "952.00|||1,052.00|");
    EXPECT_EQ(texts["Memo1"], "2013-10-11|||2013-10-11|");
    EXPECT_EQ(texts["Memo19"], "48.00|");
    EXPECT_EQ(texts["Memo9"], "100.00|");
}

// A transaction and its parts stay on one page; a group taller than a page
// breaks, and its transaction's line is repeated, marked, above the parts
// that go on.
TEST(ReportLayout, SplitGroupsStayTogetherAndATallGroupRepeatsItsTransaction)
{
    TReportTable t = MakeTable();
    t.AddField("splitpart", TFieldKind::fkFloat, "Split Part");
    auto add = [&](const std::string& payee, bool part, const std::string& category) {
        t.Append();
        if (!part) t.SetFloat("tdate", rtl::EncodeDate(2024, 1, 2));
        t.SetFloat("outflow", 5);
        t.SetText("payee", payee);
        t.SetText("memo", part ? "part memo" : "memo");
        t.SetText("category", category);
        t.SetFloat("splitpart", part ? 1 : 0);
        t.Post();
    };
    for (int g = 0; g < 30; ++g) {
        add("Group " + std::to_string(g), false, "");
        for (int k = 1; k <= 3; ++k) add("Group " + std::to_string(g), true, "Cat " + std::to_string(k));
    }
    add("Big", false, "");
    for (int k = 1; k <= 90; ++k) add("Big", true, "Big part " + std::to_string(k));
    add("Last", false, "");
    const int rows = t.RecordCount();
    const int big = 120;
    // A row is a part when its splitpart value is non-zero.
    auto isPart = [&](int row) { return t.AsFloat(row, t.FieldIndex("splitpart")) != 0; };
    // Walks back to the nearest non-part row, the transaction that owns the part.
    auto leader = [&](int row) {
        while (row > 0 && isPart(row)) --row;
        return row;
    };
    TReportLayout layout(TReportTemplate::LoadFromResource(TemplateName), {&t}, FixedOptions());
    const TLayoutPlan& plan = layout.Plan();
    int next = 0, continued = 0;
    for (std::size_t p = 0; p < plan.Pages.size(); ++p) {
        SCOPED_TRACE(p);
        bool first = true;
        for (const TPlacedBand& b : plan.Pages[p].Bands) {
            if (b.Row < 0) continue;
            // A repeated transaction line does not advance next, since its row was already placed
            // on an earlier page.
            if (b.Continued) {
                // Only the tall group repeats, and only at the top of a page.
                EXPECT_TRUE(first);
                EXPECT_EQ(b.Row, big);
                ++continued;
                first = false;
                continue;
            }
            EXPECT_EQ(b.Row, next++);
            // A page starts with a transaction, or with a repeated one.
            if (first) {
                EXPECT_FALSE(isPart(b.Row)) << b.Row;
            }
            // A small group's transaction shares the page with its parts.
            if (isPart(b.Row) && leader(b.Row) != big) {
                bool found = false;
                for (const TPlacedBand& o : plan.Pages[p].Bands) found = found || o.Row == leader(b.Row);
                EXPECT_TRUE(found) << b.Row;
            }
            first = false;
        }
    }
    EXPECT_EQ(next, rows);
    EXPECT_GE(continued, 1);
    // The repeated line names the transaction as continued and leaves its
    // amounts out; a part prints its category and memo, grey and indented.
    for (std::size_t p = 0; p < plan.Pages.size(); ++p) {
        const auto& bands = plan.Pages[p].Bands;
        const bool repeats = std::any_of(bands.begin(), bands.end(), [](const TPlacedBand& b) { return b.Continued; });
        if (!repeats) continue;
        auto page = layout.BuildPage(static_cast<int>(p));
        auto texts = PageTexts(*page);
        EXPECT_EQ(texts["Memo2"].rfind("Big (continued)|Big part ", 0), 0u) << texts["Memo2"];
        EXPECT_EQ(texts["Memo1"].rfind("2024-01-02|", 0), 0u) << texts["Memo1"];
        break;
    }
    // A part's cell shows its category over its memo, drawn in a colour other than black and
    // placed right of the template's left edge of 79.32282.
    auto page = layout.BuildPage(0);
    bool sawPart = false;
    for (const auto& band : page->Objects().Objects())
        for (const auto& obj : band->Objects())
            if (auto* memo = dynamic_cast<const TReportMemoView*>(obj.get()))
                if (memo->Name == "Memo2" && memo->Text().rfind("Cat 1", 0) == 0) {
                    sawPart = true;
                    EXPECT_EQ(memo->Text(), "Cat 1\r\npart memo");
                    EXPECT_NE(memo->Font.Color, clBlack);
                    EXPECT_GT(memo->Left, 79.32282);
                }
    EXPECT_TRUE(sawPart);
}

// A CJK character missing from the primary face is measured with the advance of the fallback face
// that draws it. The two advances are summed in that face's own units.
TEST(ReportDrawText, CharactersTheFontLacksAreMeasuredInTheFaceThatDrawsThem)
{
    const fonts::TFontStyleRequest arial{"Arial", false, false};
    const fonts::TFontFace* cjk = fonts::FontFallback().FaceFor(U'\u4F60', arial);
    ASSERT_NE(cjk, nullptr);
    TReportDrawText& dt = ReportDrawText();
    TDrawTextLock lock(dt);
    dt.SetFont(TReportFont{});
    dt.SetOptions({});
    EXPECT_EQ(dt.TextAdvance("\u4F60\u597D"), cjk->GlyphAdvance(cjk->GlyphForChar(U'\u4F60')) +
                                                  cjk->GlyphAdvance(cjk->GlyphForChar(U'\u597D')));
}
