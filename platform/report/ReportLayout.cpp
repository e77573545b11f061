#include "platform/report/ReportLayout.h"

#include <charconv>
#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/report/Report.h"
#include "platform/report/ReportComponents.h"
#include "platform/report/ReportDrawText.h"
#include "platform/report/ReportPage.h"
#include "platform/report/ReportTable.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"

namespace engine {

namespace {

// Text lines split at CR LF, LF, CR and the Unicode line and paragraph
// separators. A tab prints as a space; other control characters have no
// glyph (they would print as boxes) and are dropped.
std::vector<std::string> SplitTextLines(std::string_view text)
{
    std::vector<std::string> lines(1);
    std::size_t plain = 0; // start of the characters not yet copied
    auto flush = [&](std::size_t end) { lines.back().append(text.substr(plain, end - plain)); };
    auto byte = [&](std::size_t k) { return k < text.size() ? static_cast<unsigned char>(text[k]) : 0; };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = byte(i);
        std::size_t skip = 0; // bytes of a character handled here, 0 when copied
        if (c == '\r' || c == '\n') {
            flush(i);
            skip = c == '\r' && byte(i + 1) == '\n' ? 2 : 1;
            lines.emplace_back();
        } else if (c == '\t') {
            flush(i);
            lines.back() += ' ';
            skip = 1;
        } else if (c < 0x20 || c == 0x7F) {
            flush(i);
            skip = 1;
        } else if (c == 0xE2 && byte(i + 1) == 0x80 && (byte(i + 2) == 0xA8 || byte(i + 2) == 0xA9)) {
            flush(i); // U+2028 and U+2029
            lines.emplace_back();
            skip = 3;
        } else if (c == 0xC2 && byte(i + 1) >= 0x80 && byte(i + 1) <= 0x9F) {
            flush(i); // U+0080 to U+009F
            skip = 2;
        }
        if (skip) {
            i += skip - 1;
            plain = i + 1;
        }
    }
    flush(text.size());
    return lines;
}

TDrawTextOptions OptionsOf(const TTemplateMemo& m)
{
    TDrawTextOptions o;
    o.WordWrap = m.WordWrap;
    return o;
}

// The width a memo gives a line of text, as the text path lays it out.
template <class TMemo> double OneLineRoom(const TMemo& memo, double absLeft, double absTop)
{
    const TIntRect r = MemoTextRect(absLeft, absTop, memo.Width, memo.Height, memo.Frame, memo.GapX, memo.GapY);
    return std::min<double>(r.Right - r.Left - 1, memo.Width - 2 * memo.GapX) - memo.ParagraphGap;
}

// How a text fits a cell one line high. A single word (a number, a check
// number, a date) is set in its own size when it fits, else in the size
// that makes it fit, down to half its size. A text of more words, or of
// more lines, is set in the largest size (down to half) in which its
// longest word fits a line, and wrapped between words onto more lines of
// the cell. A word wider than the cell even at half its size is broken
// between characters in the smallest size. So no text leaves its cell.
struct TCellFit {
    int Size = 0;
    int Lines = 1;
    double Height = 0; // the cell's height that shows every line
};

// The words of a cell's text, split at spaces.
std::vector<std::string_view> WordsOf(const std::vector<std::string>& paragraphs)
{
    std::vector<std::string_view> words;
    for (const std::string& p : paragraphs) {
        std::string_view rest = p;
        while (!rest.empty()) {
            const std::size_t space = rest.find(' ');
            if (space != 0) words.push_back(rest.substr(0, space));
            if (space == std::string_view::npos) break;
            rest.remove_prefix(space + 1);
        }
    }
    return words;
}

// Empty when the text is empty or the cell has room for more lines.
template <class TMemo>
std::optional<TCellFit> FitCellText(const TMemo& memo, const std::vector<std::string>& paragraphs, double absLeft,
                                    double absTop)
{
    if (paragraphs.empty() || (paragraphs.size() == 1 && paragraphs.front().empty())) return std::nullopt;
    TReportDrawText& dt = ReportDrawText();
    TDrawTextLock lock(dt);
    dt.SetFont(memo.Font);
    dt.SetGaps(memo.ParagraphGap, memo.CharSpacing, memo.LineSpacing);
    if (memo.Height - 2 * memo.GapY >= 2 * dt.LineHeight()) return std::nullopt; // room for more lines
    const double room = OneLineRoom(memo, absLeft, absTop);
    TCellFit fit;
    fit.Size = memo.Font.Size;
    fit.Height = memo.Height;
    // The common case first: one line that fits as it is.
    if (paragraphs.size() == 1 && dt.TextWidth(paragraphs.front()) <= room + 1e-6) return fit;
    const std::vector<std::string_view> words = WordsOf(paragraphs);
    const bool oneWord = paragraphs.size() == 1 && words.size() == 1;
    TReportFont font = memo.Font;
    const int smallest = std::max(1, (memo.Font.Size + 1) / 2);
    // Widths grow with the size: the largest size in which every word fits.
    auto widest = [&](int size) {
        font.Size = size;
        dt.SetFont(font);
        double w = 0;
        for (std::string_view word : words) w = std::max(w, dt.TextWidth(word));
        return w;
    };
    fit.Size = smallest;
    if (widest(smallest) <= room + 1e-6)
        for (int size = memo.Font.Size; size > smallest; --size)
            if (widest(size) <= room + 1e-6) {
                fit.Size = size;
                break;
            }
    font.Size = fit.Size;
    dt.SetFont(font);
    // A single word that fits in some size stays on one line; anything else
    // takes the lines the text layout gives it.
    if (oneWord && dt.TextWidth(words.front()) <= room + 1e-6) return fit;
    TDrawTextOptions options;
    options.WordWrap = true;
    options.WordBreak = true;
    dt.SetOptions(options);
    const TIntRect r = MemoTextRect(absLeft, absTop, memo.Width, memo.Height, memo.Frame, memo.GapX, memo.GapY);
    dt.SetDimensions(1, 1, 1, r, r);
    dt.SetText(paragraphs, false);
    fit.Lines = static_cast<int>(dt.FText().size());
    if (fit.Lines > 1) fit.Height = std::max(memo.Height, dt.TextHeight() + 2 * memo.GapY);
    return fit;
}

// A text in a cell one line high is set as FitCellText says: smaller on one
// line, keeping the baseline of its row, or on more lines of a taller cell
// (the row grows with it, see BandHeight).
void FitOneLineCell(TReportMemoView& memo, double absLeft, double absTop)
{
    const std::optional<TCellFit> fit = FitCellText(memo, memo.Memo, absLeft, absTop);
    if (!fit) return;
    if (fit->Lines > 1) {
        memo.Font.Size = fit->Size;
        memo.WordWrap = true;
        memo.WordBreak = true;
        memo.Height = fit->Height;
        return;
    }
    memo.WordWrap = false;
    if (fit->Size == memo.Font.Size) return;
    TReportDrawText& dt = ReportDrawText();
    TDrawTextLock lock(dt);
    dt.SetGaps(memo.ParagraphGap, memo.CharSpacing, memo.LineSpacing);
    // The baseline below the text's top, as the text path places it.
    auto baseline = [&](int size) {
        TReportFont font = memo.Font;
        font.Size = size;
        dt.SetFont(font);
        return dt.LineHeight() - memo.LineSpacing - 0.1 * size;
    };
    // A smaller text keeps the baseline of its row.
    const double drop = baseline(memo.Font.Size) - baseline(fit->Size);
    memo.Font.Size = fit->Size;
    if (drop > 0 && drop < memo.Height) {
        memo.Top += drop;
        memo.Height -= drop;
    }
}

// One line, cut at the end with an ellipsis when it does not fit.
void CutWithEllipsis(TReportMemoView& memo, double absLeft, double absTop)
{
    memo.WordWrap = false;
    std::string text;
    for (std::size_t i = 0; i < memo.Memo.size(); ++i) text += (i ? " " : "") + memo.Memo[i];
    memo.Memo = {text};
    TReportDrawText& dt = ReportDrawText();
    TDrawTextLock lock(dt);
    dt.SetFont(memo.Font);
    dt.SetGaps(memo.ParagraphGap, memo.CharSpacing, memo.LineSpacing);
    const double room = OneLineRoom(memo, absLeft, absTop);
    if (dt.TextWidth(text) <= room + 1e-6) return;
    static const std::string ellipsis = "\u2026";
    const std::u16string u = rtl::Utf8ToUtf16(text);
    auto cut = [&](std::size_t k) {
        std::string head = rtl::Utf16ToUtf8(std::u16string_view(u).substr(0, k));
        while (!head.empty() && head.back() == ' ') head.pop_back();
        return head + ellipsis;
    };
    // The longest head that fits, found by halving: widths grow with length.
    std::size_t lo = 0, hi = u.size();
    while (lo < hi) {
        const std::size_t mid = (lo + hi + 1) / 2;
        if (dt.TextWidth(cut(mid)) <= room + 1e-6) lo = mid;
        else hi = mid - 1;
    }
    if (lo > 0 && lo < u.size() && u[lo] >= 0xDC00 && u[lo] <= 0xDFFF) --lo; // keep surrogate pairs whole
    memo.Memo = {cut(lo)};
}

} // namespace

std::string NumberPatternOf(const std::string& displayFormat)
{
    // %[width][.decimals]type
    std::string_view f = displayFormat;
    if (f.size() < 2 || f.front() != '%') throw EReportError("Unknown display format '" + displayFormat + "'");
    f.remove_prefix(1);
    std::size_t i = 0;
    while (i < f.size() && std::isdigit(static_cast<unsigned char>(f[i]))) ++i;
    int decimals = -1;
    if (i < f.size() && f[i] == '.') {
        const std::size_t d0 = ++i;
        while (i < f.size() && std::isdigit(static_cast<unsigned char>(f[i]))) ++i;
        if (i == d0 || i - d0 > 2) throw EReportError("Unknown display format '" + displayFormat + "'");
        decimals = std::stoi(std::string(f.substr(d0, i - d0)));
    }
    if (i + 1 != f.size()) throw EReportError("Unknown display format '" + displayFormat + "'");
    const char type = static_cast<char>(std::tolower(static_cast<unsigned char>(f[i])));
    if (decimals < 0) decimals = type == 'd' ? 0 : 2;
    const std::string fraction = decimals > 0 ? "." + std::string(static_cast<std::size_t>(decimals), '0') : "";
    switch (type) {
    case 'n': return "#,##0" + fraction;
    case 'f': return "0" + fraction;
    case 'd': return "0";
    default: throw EReportError("Unknown display format '" + displayFormat + "'");
    }
}

std::string FloatToText(double value, const rtl::FormatSettings& fs)
{
    if (value == 0) return "0"; // also for -0
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    std::string s(buf, r.ptr);
    // Exponent form as the classic formatter writes it: 1.5E20.
    std::string mantissa = s, exponent;
    if (const std::size_t e = s.find('e'); e != std::string::npos) {
        mantissa = s.substr(0, e);
        int ex = std::stoi(s.substr(e + 1));
        exponent = "E" + std::to_string(ex);
    }
    if (mantissa.find('.') != std::string::npos) {
        while (mantissa.back() == '0') mantissa.pop_back();
        if (mantissa.back() == '.') mantissa.pop_back();
    }
    const std::size_t dot = mantissa.find('.');
    if (dot != std::string::npos) mantissa.replace(dot, 1, fs.DecimalSeparator);
    return mantissa + exponent;
}

struct TReportLayout::TImpl {
    TReportTemplate Template;
    const TTemplatePage* Page = nullptr;
    std::vector<const TReportTable*> Tables;
    TPrepareOptions Options;
    rtl::TDateTime Now = 0;
    const TReportTable* Master = nullptr; // the table of the data band
    int PartField = -1; // the master field that marks part rows; -1 when none
    // Per memo (by address): resolved field indexes of its parts and the
    // number pattern of its display format.
    struct TBound {
        std::vector<const TReportTable*> PartTables;
        std::vector<int> PartFields;
        std::string NumberPattern;
        std::string DatePattern;
    };
    std::vector<std::pair<const TTemplateMemo*, TBound>> Bound;
    std::vector<std::pair<std::pair<const TReportTable*, int>, double>> SumCache;

    const TBound& BoundOf(const TTemplateMemo& m) const
    {
        for (const auto& [memo, b] : Bound)
            if (memo == &m) return b;
        throw EReportError("Object '" + m.Name + "' is not part of the report");
    }

    const TReportTable* TableNamed(const std::string& name) const
    {
        for (const TReportTable* t : Tables)
            if (t && rtl::SameText(t->Name, name)) return t;
        return nullptr;
    }

    bool IsPart(const TReportTable* t, int row) const
    {
        return t == Master && PartField >= 0 && Master->AsFloat(row, PartField) != 0;
    }

    // The rows of the master table that are not parts of another row.
    int CountOf() const
    {
        if (!Master) return 0;
        int count = 0;
        for (int r = 0; r < Master->RecordCount(); ++r)
            if (!IsPart(Master, r)) ++count;
        return count;
    }

    double SumOf(const TReportTable* t, int field)
    {
        for (const auto& [key, value] : SumCache)
            if (key.first == t && key.second == field) return value;
        long double sum = 0;
        for (int r = 0; r < t->RecordCount(); ++r)
            if (!IsPart(t, r)) sum += t->AsFloat(r, field);
        SumCache.push_back({{t, field}, static_cast<double>(sum)});
        return static_cast<double>(sum);
    }
};

TReportLayout::TReportLayout(const TReportTemplate& reportTemplate, std::vector<const TReportTable*> tables,
                             TPrepareOptions options)
    : FImpl(std::make_unique<TImpl>())
{
    TImpl& s = *FImpl;
    s.Template = reportTemplate;
    s.Tables = std::move(tables);
    s.Options = std::move(options);
    s.Now = s.Options.HasNow ? s.Options.Now : rtl::Now();
    if (s.Template.Pages.empty()) throw EReportError("The report template has no page");
    s.Page = &s.Template.Pages.front();
    if (const TTemplateBand* data = s.Page->FindBand(TBandKind::bkMasterData)) {
        s.Master = s.TableNamed(data->DataSet);
        if (!s.Master) throw EReportError("Data set '" + data->DataSet + "' of band '" + data->Name + "' not found");
        // A table without the part field has no parts.
        if (!data->PartField.empty()) s.PartField = s.Master->FieldIndex(data->PartField);
    }
    std::vector<const TTemplateMemo*> memos;
    for (const TTemplateBand& band : s.Page->Bands)
        for (const TTemplateMemo& memo : band.Memos) {
            memos.push_back(&memo);
            if (memo.PartVariant) memos.push_back(memo.PartVariant.get());
            if (memo.ContinuedVariant) memos.push_back(memo.ContinuedVariant.get());
        }
    {
        for (const TTemplateMemo* memoAt : memos) {
            const TTemplateMemo& memo = *memoAt;
            TImpl::TBound b;
            for (const TTextPart& p : memo.Parts) {
                const TReportTable* t = nullptr;
                int field = -1;
                if (p.Kind == TTextPartKind::tpField || p.Kind == TTextPartKind::tpSum) {
                    t = s.TableNamed(p.DataSet);
                    if (!t) throw EReportError("Data set '" + p.DataSet + "' in '" + memo.Name + "' not found");
                    field = t->FieldIndex(p.FieldName);
                    if (field < 0)
                        throw EReportError("Field '" + p.FieldName + "' in '" + memo.Name + "' not found");
                }
                b.PartTables.push_back(t);
                b.PartFields.push_back(field);
            }
            if (memo.DisplayKind == TDisplayKind::dkNumeric)
                b.NumberPattern = NumberPatternOf(memo.DisplayFormat);
            b.DatePattern = memo.DisplayKind == TDisplayKind::dkDateTime && !memo.DisplayFormat.empty()
                                ? memo.DisplayFormat
                                : s.Options.Format.ShortDatePattern;
            if (memo.DisplayKind == TDisplayKind::dkDateTime) {
                try {
                    (void)rtl::FormatDateTime(b.DatePattern, 1, s.Options.Format);
                } catch (const std::exception& e) {
                    throw EReportError("Display format of '" + memo.Name + "': " + e.what());
                }
            }
            s.Bound.emplace_back(memoAt, std::move(b));
        }
    }
    MakePlan();
}

TReportLayout::~TReportLayout() = default;

std::string TReportLayout::MemoText(const TTemplateMemo& memo, int row, int page) const
{
    TImpl& s = *FImpl;
    const TImpl::TBound& b = s.BoundOf(memo);
    const rtl::FormatSettings& fs = s.Options.Format;
    auto number = [&](double v) -> std::string {
        if (memo.HideZeros && v == 0) return {};
        if (!b.NumberPattern.empty()) return rtl::FormatFloat(b.NumberPattern, v, fs);
        return FloatToText(v, fs);
    };
    std::string out;
    for (std::size_t i = 0; i < memo.Parts.size(); ++i) {
        const TTextPart& p = memo.Parts[i];
        switch (p.Kind) {
        case TTextPartKind::tpLiteral: out += p.Text; break;
        case TTextPartKind::tpField: {
            const TReportTable* t = b.PartTables[i];
            if (row < 0 || row >= t->RecordCount()) break;
            const int f = b.PartFields[i];
            const TFieldValue& v = t->Value(row, f);
            if (const std::string* text = std::get_if<std::string>(&v)) {
                out += *text;
            } else if (const double* d = std::get_if<double>(&v)) {
                if (t->Field(f).Kind == TFieldKind::fkDate) {
                    // 0 is "no date": an empty cell, not the epoch.
                    if (*d != 0) out += rtl::FormatDateTime(b.DatePattern, *d, fs);
                } else {
                    out += number(*d);
                }
            }
            break;
        }
        case TTextPartKind::tpDate: out += rtl::FormatDateTime(b.DatePattern, rtl::DateOf(s.Now), fs); break;
        case TTextPartKind::tpTime: out += rtl::FormatDateTime(fs.LongTimePattern, s.Now, fs); break;
        case TTextPartKind::tpPage: out += std::to_string(page + 1); break;
        case TTextPartKind::tpTotalPages: out += std::to_string(PageCount()); break;
        // A count is always shown, also 0: "0 transaction(s)".
        case TTextPartKind::tpCount: out += std::to_string(s.CountOf()); break;
        case TTextPartKind::tpSum: out += number(s.SumOf(b.PartTables[i], b.PartFields[i])); break;
        }
    }
    return out;
}

double TReportLayout::MemoTextHeight(const TTemplateMemo& memo, const std::string& text, double absLeft) const
{
    TReportDrawText& dt = ReportDrawText();
    TDrawTextLock lock(dt);
    dt.SetFont(memo.Font);
    dt.SetOptions(OptionsOf(memo));
    dt.SetGaps(memo.ParagraphGap, memo.CharSpacing, memo.LineSpacing);
    const TIntRect r = MemoTextRect(absLeft, 0, memo.Width, memo.Height, memo.Frame, memo.GapX, memo.GapY);
    dt.SetDimensions(1, 1, 1, r, r);
    dt.SetText(SplitTextLines(text), false);
    return dt.TextHeight() + 2 * memo.GapY;
}

const TTemplateMemo* TReportLayout::MemoFor(const TTemplateMemo& memo, int row, bool continued) const
{
    if (continued) return memo.ContinuedVariant.get();
    if (memo.PartVariant && row >= 0 && FImpl->IsPart(FImpl->Master, row)) return memo.PartVariant.get();
    return &memo;
}

double TReportLayout::BandHeight(const TTemplateBand& band, int row, bool continued) const
{
    double h = band.Height;
    if (!band.Stretched) return h;
    for (const TTemplateMemo& memo : band.Memos) {
        const TTemplateMemo* m = MemoFor(memo, row, continued);
        if (!m)
            continue;
        if (m->Stretch == TStretchMode::smActualHeight)
            h = std::max(h, m->Top + MemoTextHeight(*m, MemoText(*m, row, 0), BandLeft(band) + m->Left));
        else if (m->Stretch == TStretchMode::smDontStretch && !m->EndEllipsis)
            // A text that needs more lines than its cell has takes them.
            if (const auto fit = FitCellText(*m, SplitTextLines(MemoText(*m, row, 0)), BandLeft(band) + m->Left, 0);
                fit && fit->Lines > 1)
                h = std::max(h, m->Top + fit->Height);
    }
    return h;
}

double TReportLayout::BandLeft(const TTemplateBand& band) const
{
    return FImpl->Page->LeftMargin * PixelsPerMm + band.Left;
}

void TReportLayout::MakePlan()
{
    const TImpl& s = *FImpl;
    const TTemplatePage& page = *s.Page;
    const double paperHeight = page.PaperHeight / 25.4 * PixelsPerInch;
    const double top = page.TopMargin * PixelsPerMm;
    const TTemplateBand* title = page.FindBand(TBandKind::bkReportTitle);
    const TTemplateBand* header = page.FindBand(TBandKind::bkPageHeader);
    const TTemplateBand* footer = page.FindBand(TBandKind::bkPageFooter);
    const TTemplateBand* masterHeader = page.FindBand(TBandKind::bkMasterHeader);
    const TTemplateBand* data = page.FindBand(TBandKind::bkMasterData);
    const TTemplateBand* masterFooter = page.FindBand(TBandKind::bkMasterFooter);
    const double footerTop = paperHeight - page.BottomMargin * PixelsPerMm - (footer ? footer->Height : 0);

    FPlan.Pages.clear();
    double cursor = 0;
    bool fresh = true; // nothing but the page header on the page yet
    int lastRow = -1;

    auto newPage = [&](int row) {
        if (!FPlan.Pages.empty() && footer)
            FPlan.Pages.back().Bands.push_back({footer, -1, footerTop, footer->Height});
        FPlan.Pages.emplace_back();
        FPlan.Pages.back().CurrentRow = row >= 0 ? row : lastRow;
        cursor = top;
        fresh = true;
    };
    auto place = [&](const TTemplateBand* band, int row, double height, bool pageHeader = false) {
        FPlan.Pages.back().Bands.push_back({band, row, cursor, height});
        cursor += height;
        if (!pageHeader) fresh = false;
    };
    auto startPage = [&](int row) {
        newPage(row);
        if (header) place(header, -1, header->Height, true);
    };
    // Places a band, on a new page when it does not fit on this one; a band
    // taller than an empty page is placed anyway and runs past its foot.
    auto flow = [&](const TTemplateBand* band, int row, double height) {
        if (!fresh && cursor + height > footerTop + 1e-6) startPage(row);
        if (row >= 0 && FPlan.Pages.back().CurrentRow < 0) FPlan.Pages.back().CurrentRow = row;
        place(band, row, height);
        if (row >= 0) lastRow = row;
    };

    const int rows = s.Master ? s.Master->RecordCount() : 0;
    newPage(rows > 0 ? 0 : -1);
    if (title) place(title, -1, title->Height);
    if (header) place(header, -1, header->Height, true);
    if (masterHeader) flow(masterHeader, -1, masterHeader->Height);
    // A row and the parts that follow it form a group that stays on one
    // page: the group moves to the next page when it does not fit. Only a
    // group taller than a whole page breaks, and its first row's line is
    // then repeated, marked as continued, above the parts on the next page.
    const double pageRoom = footerTop - top - (header ? header->Height : 0);
    std::vector<double> heights;
    for (int first = 0; data && first < rows;) {
        int last = first + 1;
        while (last < rows && s.IsPart(s.Master, last)) ++last;
        heights.clear();
        double total = 0;
        for (int r = first; r < last; ++r) total += heights.emplace_back(BandHeight(*data, r));
        if (!fresh && cursor + total > footerTop + 1e-6 && total <= pageRoom + 1e-6) startPage(first);
        for (int r = first; r < last; ++r) {
            const double h = heights[static_cast<std::size_t>(r - first)];
            if (r > first && !fresh && cursor + h > footerTop + 1e-6) {
                startPage(r);
                const double repeated = BandHeight(*data, first, true);
                FPlan.Pages.back().Bands.push_back({data, first, cursor, repeated, true});
                cursor += repeated;
            }
            flow(data, r, h);
        }
        first = last;
    }
    if (masterFooter) flow(masterFooter, -1, masterFooter->Height);
    if (footer) FPlan.Pages.back().Bands.push_back({footer, -1, footerTop, footer->Height});
}

std::unique_ptr<TReportPage> TReportLayout::BuildPage(int index) const
{
    const TImpl& s = *FImpl;
    const TTemplatePage& tp = *s.Page;
    const TPlannedPage& planned = FPlan.Pages.at(static_cast<std::size_t>(index));
    auto page = std::make_unique<TReportPage>();
    page->SetPaper(tp.PaperWidth, tp.PaperHeight);
    page->SetMargins(tp.LeftMargin, tp.TopMargin, tp.RightMargin, tp.BottomMargin);
    page->Color = tp.Color;
    const double left = tp.LeftMargin * PixelsPerMm;
    for (const TPlacedBand& pb : planned.Bands) {
        auto* band = page->Add<TReportBand>();
        band->Name = pb.Band->Name;
        band->Left = left + pb.Band->Left;
        band->Top = pb.Top;
        band->Width = pb.Band->Width;
        band->Height = pb.Height;
        const int row = pb.Row >= 0 ? pb.Row : planned.CurrentRow;
        for (const TTemplateMemo& templateMemo : pb.Band->Memos) {
            const TTemplateMemo* variant = MemoFor(templateMemo, pb.Row, pb.Continued);
            if (!variant) continue;
            const TTemplateMemo& m = *variant;
            auto memo = std::make_unique<TReportMemoView>();
            memo->Name = m.Name;
            memo->Left = m.Left;
            memo->Top = m.Top;
            memo->Width = m.Width;
            const std::string text = MemoText(m, row, index);
            switch (m.Stretch) {
            case TStretchMode::smDontStretch: memo->Height = m.Height; break;
            case TStretchMode::smActualHeight: memo->Height = MemoTextHeight(m, text, band->Left + m.Left);
                break;
            case TStretchMode::smMaxHeight: memo->Height = std::max(m.Height, pb.Height - m.Top); break;
            }
            memo->Memo = SplitTextLines(text);
            memo->Font = m.Font;
            memo->HAlign = m.HAlign;
            memo->VAlign = m.VAlign;
            memo->WordWrap = m.WordWrap;
            memo->GapX = m.GapX;
            memo->GapY = m.GapY;
            memo->LineSpacing = m.LineSpacing;
            memo->CharSpacing = m.CharSpacing;
            memo->ParagraphGap = m.ParagraphGap;
            memo->Color = m.Color;
            memo->BrushStyle = m.Color == clNone ? TBrushStyle::bsClear : TBrushStyle::bsSolid;
            memo->Frame = m.Frame;
            const double absLeft = band->Left + m.Left, absTop = band->Top + m.Top;
            if (m.EndEllipsis) CutWithEllipsis(*memo, absLeft, absTop);
            else if (m.Stretch == TStretchMode::smDontStretch) FitOneLineCell(*memo, absLeft, absTop);
            band->Add(std::move(memo));
        }
    }
    return page;
}

void PrepareReport(TReport& report, const TReportTemplate& reportTemplate, std::vector<const TReportTable*> tables,
                   const TPrepareOptions& options)
{
    auto layout = std::make_shared<const TReportLayout>(reportTemplate, std::move(tables), options);
    report.PreviewPages.Clear();
    report.Outline.Clear();
    report.PreviewPages.SetPageSource(layout->PageCount(),
                                      [layout](int index) { return layout->BuildPage(index); });
}

} // namespace engine
