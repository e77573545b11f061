/*
 * Reads a report template from XML with pugixml into pages, bands and memos. Small readers take
 * each attribute with a default when it is absent and raise EReportError, naming the element, when
 * it is present but malformed, so a bad template fails at load rather than while laying out. Memo
 * texts are split here into literal runs and bracketed expressions, and a memo's part and
 * continued variants are built as copies of the memo with their own texts.
 */
#include "platform/report/ReportTemplate.h"

#include <charconv>
#include <cmath>

#include <pugixml.hpp>

#include "platform/rtl/Strings.h"
#include "platform/sys/Resources.h"

namespace engine {

namespace {

std::string Where(const pugi::xml_node& node)
{
    // Names the element by its Name attribute when that is not empty, as " in 'Total'", and
    // otherwise by its tag, as " in <Page>".
    const char* name = node.attribute("Name").as_string();
    return *name ? std::string(" in '") + name + "'" : std::string(" in <") + node.name() + ">";
}

double Number(const pugi::xml_node& node, const char* attr, double def)
{
    const pugi::xml_attribute a = node.attribute(attr);
    if (!a) return def;
    const std::string_view text = a.as_string();
    double value = 0;
    // from_chars skips no white space and takes no leading '+', and the whole text must be used,
    // so " 12" and "12mm" raise; "inf" and "nan" parse but are refused as not finite.
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::isfinite(value))
        throw EReportError(std::string("Bad number '") + std::string(text) + "' for " + attr + Where(node));
    return value;
}

bool Flag(const pugi::xml_node& node, const char* attr, bool def)
{
    const pugi::xml_attribute a = node.attribute(attr);
    if (!a) return def;
    const std::string_view v = a.as_string();
    // Compared with case, so "True" or "yes" raises instead of falling back to the default.
    if (v == "true" || v == "1") return true;
    if (v == "false" || v == "0") return false;
    throw EReportError(std::string("Bad flag '") + std::string(v) + "' for " + attr + Where(node));
}

template <class E, std::size_t N>
E Choice(const pugi::xml_node& node, const char* attr, const std::pair<const char*, E> (&choices)[N], E def)
{
    const pugi::xml_attribute a = node.attribute(attr);
    if (!a) return def;
    // Names match without regard to ASCII case; a present attribute that matches none, an empty
    // one included, raises rather than taking the default.
    for (const auto& [name, value] : choices)
        if (rtl::SameText(a.as_string(), name)) return value;
    throw EReportError(std::string("Unknown value '") + a.as_string() + "' for " + attr + Where(node));
}

// A font height in pixels to points, rounded as the engine's fonts do.
int PixelsToPoints(double pixels)
{
    // For the default height of 13 pixels: 13 * 72 / 96 = 9.75, plus 0.5 and floored, gives 10
    // points; the sign of the height is dropped first.
    return static_cast<int>(std::floor(std::fabs(pixels) * 72.0 / 96.0 + 0.5));
}

TTemplateMemo ReadMemo(const pugi::xml_node& node)
{
    TTemplateMemo m;
    m.Name = node.attribute("Name").as_string();
    m.Left = Number(node, "Left", 0);
    m.Top = Number(node, "Top", 0);
    m.Width = Number(node, "Width", 0);
    m.Height = Number(node, "Height", 0);
    m.Text = node.attribute("Text").as_string();
    // Parsing the text here makes an unknown expression or an open bracket raise while loading.
    m.Parts = ParseTextParts(m.Text, m.Name);
    m.Font.Name = node.attribute("FontName").as_string("Arial");
    m.Font.Size = PixelsToPoints(Number(node, "FontHeight", 13));
    m.Font.Style = 0;
    // Styles are a comma list, each item trimmed and empty items skipped, so "Bold, ,italic" gives
    // bold and italic; any other name raises.
    for (const std::string& s : rtl::SplitString(node.attribute("FontStyle").as_string(), ',')) {
        const std::string t = rtl::Trim(s);
        if (t.empty()) continue;
        if (rtl::SameText(t, "Bold")) m.Font.Style |= fsBold;
        else if (rtl::SameText(t, "Italic")) m.Font.Style |= fsItalic;
        else if (rtl::SameText(t, "Underline")) m.Font.Style |= fsUnderline;
        else if (rtl::SameText(t, "StrikeOut")) m.Font.Style |= fsStrikeOut;
        else throw EReportError("Unknown font style '" + t + "'" + Where(node));
    }
    m.Font.Color = static_cast<TColor>(Number(node, "FontColor", clBlack));
    m.Color = static_cast<TColor>(Number(node, "Color", clNone));
    static const std::pair<const char*, THAlign> hAligns[] = {
        {"Left", THAlign::haLeft}, {"Right", THAlign::haRight}, {"Center", THAlign::haCenter}, {"Block", THAlign::haBlock}};
    static const std::pair<const char*, TVAlign> vAligns[] = {
        {"Top", TVAlign::vaTop}, {"Bottom", TVAlign::vaBottom}, {"Center", TVAlign::vaCenter}};
    static const std::pair<const char*, TDisplayKind> kinds[] = {
        {"Text", TDisplayKind::dkText}, {"Numeric", TDisplayKind::dkNumeric}, {"DateTime", TDisplayKind::dkDateTime}};
    static const std::pair<const char*, TStretchMode> stretches[] = {{"DontStretch", TStretchMode::smDontStretch},
                                                                      {"ActualHeight", TStretchMode::smActualHeight},
                                                                      {"MaxHeight", TStretchMode::smMaxHeight}};
    m.HAlign = Choice(node, "HAlign", hAligns, THAlign::haLeft);
    m.VAlign = Choice(node, "VAlign", vAligns, TVAlign::vaTop);
    m.DisplayKind = Choice(node, "DisplayKind", kinds, TDisplayKind::dkText);
    m.Stretch = Choice(node, "Stretch", stretches, TStretchMode::smDontStretch);
    m.DisplayFormat = node.attribute("DisplayFormat").as_string();
    m.HideZeros = Flag(node, "HideZeros", false);
    m.WordWrap = Flag(node, "WordWrap", true);
    m.EndEllipsis = Flag(node, "EndEllipsis", false);
    m.GapX = Number(node, "GapX", 2);
    m.GapY = Number(node, "GapY", 1);
    m.LineSpacing = Number(node, "LineSpacing", 2);
    m.CharSpacing = Number(node, "CharSpacing", 0);
    m.ParagraphGap = Number(node, "ParagraphGap", 0);
    const double typ = Number(node, "FrameTyp", 0);
    // Checked before the cast to one byte, so only values from 0 to 15 reach Typ.
    if (typ < 0 || typ > 15) throw EReportError("Bad frame sides" + Where(node));
    m.Frame.Typ = static_cast<std::uint8_t>(typ);
    m.Frame.SetWidth(Number(node, "FrameWidth", 1));
    if (m.Width < 0 || m.Height < 0) throw EReportError("Negative size" + Where(node));
    if (const pugi::xml_attribute a = node.attribute("PartText")) {
        // The part variant is a copy of the memo as read so far, with its own text and font colour
        // (the memo's colour when PartFontColor is absent), moved right by the indent and narrowed
        // by the same, so its right edge stays: Left 10, Width 100 and indent 20 give Left 30,
        // Width 80.
        auto part = std::make_shared<TTemplateMemo>(m);
        part->Text = a.as_string();
        part->Parts = ParseTextParts(part->Text, m.Name);
        part->Font.Color = static_cast<TColor>(Number(node, "PartFontColor", m.Font.Color));
        const double indent = Number(node, "PartIndent", 0);
        if (indent < 0 || indent > m.Width) throw EReportError("Bad part indent" + Where(node));
        part->Left += indent;
        part->Width -= indent;
        m.PartVariant = std::move(part);
    }
    if (const pugi::xml_attribute a = node.attribute("ContinuedText")) {
        auto continued = std::make_shared<TTemplateMemo>(m);
        // The copy is made after PartVariant was set, so it is dropped here; the continued variant
        // keeps the memo's place, size and font with only its text changed.
        continued->PartVariant.reset();
        continued->Text = a.as_string();
        continued->Parts = ParseTextParts(continued->Text, m.Name);
        m.ContinuedVariant = std::move(continued);
    }
    return m;
}

TTemplateBand ReadBand(const pugi::xml_node& node)
{
    static const std::pair<const char*, TBandKind> kinds[] = {
        {"ReportTitle", TBandKind::bkReportTitle},   {"PageHeader", TBandKind::bkPageHeader},
        {"PageFooter", TBandKind::bkPageFooter},     {"MasterHeader", TBandKind::bkMasterHeader},
        {"MasterData", TBandKind::bkMasterData},     {"MasterFooter", TBandKind::bkMasterFooter}};
    // Checked before Choice, which would otherwise give an absent kind the default MasterData.
    if (!node.attribute("Kind")) throw EReportError("Band without a kind" + Where(node));
    TTemplateBand b;
    b.Name = node.attribute("Name").as_string();
    b.Kind = Choice(node, "Kind", kinds, TBandKind::bkMasterData);
    b.Left = Number(node, "Left", 0);
    b.Top = Number(node, "Top", 0);
    b.Width = Number(node, "Width", 0);
    b.Height = Number(node, "Height", 0);
    if (b.Height < 0 || b.Width < 0) throw EReportError("Negative size" + Where(node));
    b.DataSet = node.attribute("DataSet").as_string();
    b.Stretched = Flag(node, "Stretched", false);
    b.PrintIfDetailEmpty = Flag(node, "PrintIfDetailEmpty", false);
    b.PartField = node.attribute("PartField").as_string();
    for (const pugi::xml_node& child : node.children("Memo")) b.Memos.push_back(ReadMemo(child));
    return b;
}

} // namespace

bool TTemplateMemo::HasExpressions() const
{
    // A memo with no text has no parts and so reports no expressions.
    for (const TTextPart& p : Parts)
        if (p.Kind != TTextPartKind::tpLiteral) return true;
    return false;
}

const TTemplateBand* TTemplatePage::FindBand(TBandKind kind) const
{
    // The first band of that kind in template order; null when there is none.
    for (const TTemplateBand& b : Bands)
        if (b.Kind == kind) return &b;
    return nullptr;
}

namespace {

// `<ds."field">` at the start of `s`: the data set and field names.
bool ReadFieldRef(std::string_view s, std::string& dataSet, std::string& field)
{
    // The whole of `s` must be the reference, with angle brackets at both ends: `<txDB."Amount">`
    // gives data set "txDB" and field "Amount".
    if (s.size() < 5 || s.front() != '<' || s.back() != '>') return false;
    s = s.substr(1, s.size() - 2);
    // Split at the first dot, so the data set name holds no dot while the quoted field may; an
    // empty data set before the dot is refused.
    const std::size_t dot = s.find('.');
    if (dot == std::string_view::npos || dot == 0) return false;
    std::string_view f = s.substr(dot + 1);
    if (f.size() < 3 || f.front() != '"' || f.back() != '"') return false;
    dataSet = std::string(s.substr(0, dot));
    field = std::string(f.substr(1, f.size() - 2));
    return !field.empty() && field.find('"') == std::string::npos;
}

} // namespace

std::vector<TTextPart> ParseTextParts(std::string_view text, std::string_view objectName)
{
    std::vector<TTextPart> parts;
    std::size_t pos = 0;
    auto literal = [&](std::string_view s) {
        if (s.empty()) return;
        if (!parts.empty() && parts.back().Kind == TTextPartKind::tpLiteral) parts.back().Text += s;
        else parts.push_back({TTextPartKind::tpLiteral, std::string(s), {}, {}});
    };
    while (pos < text.size()) {
        // Every '[' opens an expression, with no escape; a ']' outside brackets stays literal
        // text.
        const std::size_t open = text.find('[', pos);
        if (open == std::string_view::npos) {
            literal(text.substr(pos));
            break;
        }
        literal(text.substr(pos, open - pos));
        // The first ']' closes it, so "[[DATE]]" gives the expression "[DATE", which is unknown
        // and raises.
        const std::size_t close = text.find(']', open);
        if (close == std::string_view::npos)
            throw EReportError("Bracket left open in '" + std::string(objectName) + "'");
        const std::string expr = rtl::Trim(text.substr(open + 1, close - open - 1));
        TTextPart part;
        part.Text = expr;
        // Keywords are matched on an upper-cased copy, so "[ page# ]" is a page number, while data
        // set and field names come from the trimmed text as written.
        const std::string upper = rtl::UpperCase(expr);
        if (upper == "DATE") part.Kind = TTextPartKind::tpDate;
        else if (upper == "TIME") part.Kind = TTextPartKind::tpTime;
        else if (upper == "PAGE#") part.Kind = TTextPartKind::tpPage;
        else if (upper == "TOTALPAGES#") part.Kind = TTextPartKind::tpTotalPages;
        else if (upper == "COUNT()") part.Kind = TTextPartKind::tpCount;
        else if (ReadFieldRef(expr, part.DataSet, part.FieldName)) part.Kind = TTextPartKind::tpField;
        else if (upper.size() > 5 && upper.compare(0, 4, "SUM(") == 0 && upper.back() == ')' &&
                 ReadFieldRef(rtl::Trim(std::string_view(expr).substr(4, expr.size() - 5)), part.DataSet,
                              part.FieldName))
            part.Kind = TTextPartKind::tpSum;
        else
            throw EReportError("Unknown expression [" + expr + "] in '" + std::string(objectName) + "'");
        parts.push_back(std::move(part));
        pos = close + 1;
    }
    return parts;
}

TReportTemplate TReportTemplate::LoadFromXml(std::string_view xml)
{
    pugi::xml_document doc;
    const pugi::xml_parse_result r = doc.load_buffer(xml.data(), xml.size(), pugi::parse_default | pugi::parse_eol);
    if (!r) throw EReportError(std::string("The report template is not readable XML: ") + r.description());
    const pugi::xml_node root = doc.child("TReport");
    if (!root) throw EReportError("The report template has no TReport element");
    TReportTemplate t;
    t.ScriptText = root.attribute("ScriptText").as_string();
    t.Description = root.attribute("Description").as_string();
    t.PreviewButtons = static_cast<int>(Number(root, "PreviewButtons", 4095));
    t.PreviewZoom = Number(root, "PreviewZoom", 1);
    t.PrinterName = root.attribute("PrinterName").as_string("Default");
    for (const pugi::xml_node& pn : root.children("Page")) {
        TTemplatePage p;
        p.Name = pn.attribute("Name").as_string();
        // Absent page attributes give Letter paper, 215.9 x 279.4 mm, with 10 mm margins.
        p.PaperSize = static_cast<int>(Number(pn, "PaperSize", 1));
        p.PaperWidth = Number(pn, "PaperWidth", 215.9);
        p.PaperHeight = Number(pn, "PaperHeight", 279.4);
        p.LeftMargin = Number(pn, "LeftMargin", 10);
        p.TopMargin = Number(pn, "TopMargin", 10);
        p.RightMargin = Number(pn, "RightMargin", 10);
        p.BottomMargin = Number(pn, "BottomMargin", 10);
        p.Columns = static_cast<int>(Number(pn, "Columns", 1));
        // Margins must leave room on both axes: a 279.4 mm paper with top and bottom margins of
        // 140 mm each (280 together) raises, as does a sum equal to the paper.
        if (p.PaperWidth <= 0 || p.PaperHeight <= 0 ||
            p.TopMargin + p.BottomMargin >= p.PaperHeight || p.LeftMargin + p.RightMargin >= p.PaperWidth)
            throw EReportError("The paper of" + Where(pn) + " leaves no room inside its margins");
        for (const pugi::xml_node& bn : pn.children("Band")) p.Bands.push_back(ReadBand(bn));
        t.Pages.push_back(std::move(p));
    }
    // Pages without bands pass, but a template needs at least one page.
    if (t.Pages.empty()) throw EReportError("The report template has no page");
    return t;
}

TReportTemplate TReportTemplate::LoadFromResource(std::string_view name)
{
    const auto bytes = sys::FindResource(name);
    // A resource that is found is parsed like any XML, with the same errors.
    if (!bytes) throw EReportError("Resource " + std::string(name) + " not found");
    return LoadFromXml(*bytes);
}

} // namespace engine
