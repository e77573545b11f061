#include "platform/report/ReportDrawText.h"

#include <cmath>
#include <map>
#include <tuple>
#include <unordered_map>

#include "platform/fonts/FontErrors.h"
#include "platform/fonts/FontFace.h"
#include "platform/fonts/FontFallback.h"
#include "platform/fonts/FontLookup.h"
#include "platform/fonts/TextShaper.h"
#include "platform/report/ReportComponents.h"
#include "platform/rtl/Strings.h"

namespace engine {

namespace {

// Widths of a face that can't be found: about an average Latin letter, so a
// report still lays out (its text then can't be written either).
constexpr int FallbackAdvance = 556;
// Cell height (ascent plus descent) of a face that can't be found.
constexpr int FallbackCellHeight = 1150;
// The advance cache is dropped when it holds this many texts, so a report
// of many distinct texts stays within bounded memory.
constexpr std::size_t MaxCachedTexts = 50000;

bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

} // namespace

struct TReportDrawText::TImpl {
    struct TFaceEntry {
        std::unique_ptr<fonts::TFontFace> Face; // null when none was found
        int CellHeight = FallbackCellHeight;    // thousandths of the em
        // Advances of characters below SimpleLimit: -1 not looked up yet,
        // -2 when the character needs shaping (no glyph of its own, a mark,
        // a control or an ignorable character).
        std::vector<std::int32_t> Simple;
    };
    std::map<std::tuple<std::string, bool, bool>, TFaceEntry> Faces;
    TFaceEntry* Current = nullptr;
    TReportFont Font;
    TDrawTextOptions Options;
    double ParagraphGap = 0, CharSpacing = 0, LineSpacing = 0;
    TIntRect Rect;
    // Advances per UTF-16 unit of a text in the current face, thousandths of
    // the em; the key is the face's address and the text.
    std::unordered_map<std::string, std::vector<std::int32_t>> Advances;
    std::vector<std::int32_t> Scratch;

    TFaceEntry& FaceFor(const TReportFont& font)
    {
        const auto key = std::make_tuple(font.Name, (font.Style & fsBold) != 0, (font.Style & fsItalic) != 0);
        auto it = Faces.find(key);
        if (it != Faces.end()) return it->second;
        TFaceEntry entry;
        try {
            entry.Face = fonts::TFontFace::Open(
                fonts::FindFontFile({font.Name, std::get<1>(key), std::get<2>(key)}));
            const fonts::TOutlineMetrics& m = entry.Face->Metrics();
            const int cell = m.Ascent - m.Descent;
            if (cell > 0) entry.CellHeight = cell;
        } catch (const fonts::EFontError&) {
            entry.Face.reset();
        }
        return Faces.emplace(key, std::move(entry)).first->second;
    }

    // Characters that shaping maps one to one onto their own glyph with its
    // own advance (kerning and ligatures are off): Latin, Greek and Cyrillic
    // letters, digits and punctuation. Marks, controls, the soft hyphen and
    // anything the font has no glyph for go through the shaper.
    static constexpr char16_t SimpleLimit = 0x0530;
    static bool MaybeSimple(char16_t c)
    {
        return c >= 0x20 && c < SimpleLimit && !(c >= 0x7F && c < 0xA0) && c != 0xAD &&
               !(c >= 0x0300 && c < 0x0370) && !(c >= 0x0483 && c < 0x048A);
    }

    // The advances of a text made of simple characters only, without
    // shaping; false when some character needs the shaper.
    bool SimpleAdvances(std::u16string_view text, std::vector<std::int32_t>& adv)
    {
        TFaceEntry& f = *Current;
        if (!f.Face) return false;
        if (f.Simple.empty()) f.Simple.assign(SimpleLimit, -1);
        adv.resize(text.size());
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char16_t c = text[i];
            if (!MaybeSimple(c)) return false;
            std::int32_t& a = f.Simple[c];
            if (a == -1) {
                const std::uint32_t glyph = f.Face->GlyphForChar(c);
                a = glyph == 0 ? -2 : f.Face->GlyphAdvance(glyph);
            }
            if (a < 0) return false;
            adv[i] = a;
        }
        return true;
    }

    // Valid until the next call.
    const std::vector<std::int32_t>& AdvancesOf(const std::u16string& text)
    {
        // Simple texts cost a table lookup per character: no cache needed.
        if (SimpleAdvances(text, Scratch)) return Scratch;
        std::string key(reinterpret_cast<const char*>(&Current), sizeof Current);
        key.append(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t));
        auto it = Advances.find(key);
        if (it != Advances.end()) return it->second;
        if (Advances.size() >= MaxCachedTexts) Advances.clear();
        std::vector<std::int32_t> adv;
        if (Current->Face) {
            adv.assign(text.size(), 0);
            // Characters the face lacks are measured in the faces that
            // draw them.
            const fonts::TFontStyleRequest request{Font.Name, (Font.Style & fsBold) != 0,
                                                   (Font.Style & fsItalic) != 0};
            const auto glyphs = fonts::ShapeText(
                *Current->Face, text,
                Options.RTLReading ? fonts::TParagraphDirection::RightToLeft : fonts::TParagraphDirection::LeftToRight,
                [&request](char32_t c) { return fonts::FontFallback().FaceFor(c, request); });
            for (const fonts::TShapedGlyph& g : glyphs)
                if (g.Cluster < adv.size()) adv[g.Cluster] += g.Advance;
        } else {
            adv.assign(text.size(), 0);
            for (std::size_t i = 0; i < text.size(); ++i)
                if (!IsLowSurrogate(text[i])) adv[i] = FallbackAdvance;
        }
        return Advances.emplace(std::move(key), std::move(adv)).first->second;
    }

    // Report pixels per thousandth of the em at the font's size.
    double Scale() const { return Font.Size / 1000.0 / 0.75; }
};

TReportDrawText::TReportDrawText() : FImpl(std::make_unique<TImpl>())
{
    SetFont(TReportFont{});
}

TReportDrawText::~TReportDrawText() = default;

void TReportDrawText::SetFont(const TReportFont& font)
{
    FImpl->Font = font;
    FImpl->Current = &FImpl->FaceFor(font);
}

void TReportDrawText::SetOptions(const TDrawTextOptions& options) { FImpl->Options = options; }

void TReportDrawText::SetGaps(double paragraphGap, double charSpacing, double lineSpacing)
{
    FImpl->ParagraphGap = paragraphGap;
    FImpl->CharSpacing = charSpacing;
    FImpl->LineSpacing = lineSpacing;
}

void TReportDrawText::SetDimensions(double scaleX, double scaleY, double printScale, const TIntRect& originalRect,
                                    const TIntRect& scaledRect)
{
    (void)scaleX;
    (void)scaleY;
    (void)printScale;
    (void)originalRect;
    FImpl->Rect = scaledRect;
}

double TReportDrawText::LineHeight() const
{
    // Whole pixels for the cell, as a screen font reports its height.
    const double cell = std::round(FImpl->Current->CellHeight * FImpl->Font.Size / 750.0);
    return cell + FImpl->LineSpacing;
}

std::int64_t TReportDrawText::TextAdvance(std::string_view text)
{
    const auto& adv = FImpl->AdvancesOf(rtl::Utf8ToUtf16(text));
    std::int64_t sum = 0;
    for (std::int32_t a : adv) sum += a;
    return sum;
}

double TReportDrawText::TextWidth(std::string_view text)
{
    const std::u16string u = rtl::Utf8ToUtf16(text);
    const auto& adv = FImpl->AdvancesOf(u);
    std::int64_t sum = 0;
    for (std::int32_t a : adv) sum += a;
    return static_cast<double>(sum) * FImpl->Scale() + FImpl->CharSpacing * static_cast<double>(u.size());
}

void TReportDrawText::SetText(const std::vector<std::string>& lines, bool firstParaBreak)
{
    FLines.clear();
    // The available width as the PDF text path computes it: the rectangle
    // holds one extra pixel on the right.
    const double width = FImpl->Rect.Right - FImpl->Rect.Left - 1;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::size_t first = FLines.size();
        if (FImpl->Options.WordWrap && width > 0)
            WrapParagraph(lines[i], width);
        else
            FLines.push_back({lines[i], 0});
        if (FLines.size() == first) FLines.push_back({std::string(), 0});
        if (!(i == 0 && firstParaBreak)) FLines[first].Flags |= lfParagraphStart;
        FLines.back().Flags |= lfParagraphEnd;
    }
}

void TReportDrawText::WrapParagraph(std::string_view text, double width)
{
    const std::u16string u = rtl::Utf8ToUtf16(text);
    if (u.empty()) {
        FLines.push_back({std::string(), 0});
        return;
    }
    const std::vector<std::int32_t>& adv = FImpl->AdvancesOf(u); // valid until the next lookup
    const double scale = FImpl->Scale();
    const double cs = FImpl->CharSpacing;
    const std::size_t n = u.size();

    auto unitWidth = [&](std::size_t k) { return adv[k] * scale + (IsLowSurrogate(u[k]) ? 0.0 : cs); };

    std::size_t start = 0;
    bool paragraphStart = true;
    while (start < n) {
        const double avail = width - (paragraphStart ? FImpl->ParagraphGap : 0.0);
        double w = 0;
        std::size_t k = start;
        std::size_t lastSpace = std::string::npos; // break before this space
        while (k < n) {
            const double next = w + unitWidth(k);
            if (u[k] == u' ') {
                lastSpace = k;
            } else if (next > avail + 1e-9 && k > start) {
                break;
            }
            w = next;
            ++k;
        }
        std::size_t end, resume;
        if (k >= n) {
            end = n;
            resume = n;
        } else if (lastSpace != std::string::npos && lastSpace > start) {
            end = lastSpace;
            resume = lastSpace;
            while (resume < n && u[resume] == u' ') ++resume;
        } else {
            // A word wider than the line: broken between characters, never
            // inside a surrogate pair, at least one character per line.
            end = k;
            if (end < n && IsLowSurrogate(u[end]) && end > start + 1) --end;
            if (end == start) end = start + 1;
            if (end < n && IsLowSurrogate(u[end])) ++end;
            resume = end;
        }
        // Trailing spaces of a wrapped line are not drawn.
        std::size_t visibleEnd = end;
        if (end < n)
            while (visibleEnd > start && u[visibleEnd - 1] == u' ') --visibleEnd;
        FLines.push_back({rtl::Utf16ToUtf8(std::u16string_view(u).substr(start, visibleEnd - start)), 0});
        start = resume;
        paragraphStart = false;
    }
}

std::string TReportDrawText::WrappedText() const
{
    std::string s;
    for (std::size_t i = 0; i < FLines.size(); ++i) {
        if (i) s += "\r\n";
        s += FLines[i].Text;
    }
    return s;
}

void TReportDrawText::ClearCache()
{
    FImpl->Advances.clear();
}

TIntRect MemoTextRect(double absLeft, double absTop, double width, double height, const TReportFrame& frame,
                      double gapX, double gapY)
{
    auto whole = [](double v) { return static_cast<int>(std::nearbyint(v)); };
    int l = whole(absLeft), t = whole(absTop);
    int r = whole(l + width), b = whole(t + height);
    const double fw = frame.Width;
    if (frame.Has(ftLeft)) l += whole((fw - 1) / 2);
    if (frame.Has(ftTop)) t += whole((fw - 1) / 2);
    if (frame.Has(ftRight)) r -= whole(fw / 2);
    if (frame.Has(ftBottom)) b -= whole(fw / 2);
    const int gx = whole(gapX), gy = whole(gapY);
    return {l + gx, t + gy, r - gx + 1, b - gy + 1};
}

void SetUpMemoLayout(TReportDrawText& dt, const TReportMemoView& memo, double absLeft, double absTop)
{
    dt.SetFont(memo.Font);
    TDrawTextOptions options;
    options.WordWrap = memo.WordWrap;
    options.HTMLTags = memo.AllowHTMLTags;
    options.RTLReading = memo.RTLReading;
    options.WordBreak = memo.WordBreak;
    options.Clipped = memo.Clipped;
    options.Wysiwyg = memo.Wysiwyg;
    options.Rotation = memo.Rotation;
    dt.SetOptions(options);
    dt.SetGaps(memo.ParagraphGap, memo.CharSpacing, memo.LineSpacing);
    const TIntRect rect = MemoTextRect(absLeft, absTop, memo.Width, memo.Height, memo.Frame, memo.GapX, memo.GapY);
    dt.SetDimensions(1, 1, 1, rect, rect);
    dt.SetText(memo.Memo, false);
}

double LineStartX(THAlign align, bool rtl, double left, double avail, double tw)
{
    switch (align) {
    case THAlign::haLeft: return left;
    case THAlign::haRight: return left + avail - tw;
    case THAlign::haCenter: return left + (avail - tw) / 2;
    case THAlign::haBlock:
        // Guarded: no room at all keeps the line at the left edge.
        if (rtl && avail > 0 && (avail - tw) / avail >= 0.05) return left + avail - tw;
        return left;
    }
    return left;
}

double LineTopY(TVAlign align, double top, double h, double lh, int i, int n)
{
    if (n < i) i = 0;
    switch (align) {
    case TVAlign::vaTop: return top + (i + 1) * lh;
    case TVAlign::vaBottom: return top + h - (n - i - 1) * lh;
    case TVAlign::vaCenter: return top + (h - n * lh) / 2 + (i + 1) * lh;
    }
    return top + (i + 1) * lh;
}

std::vector<TMemoLine> LayOutMemoLines(const TReportMemoView& memo)
{
    std::vector<TMemoLine> out;
    TReportDrawText& dt = ReportDrawText();
    TDrawTextLock lock(dt);
    const double absLeft = memo.AbsLeft(), absTop = memo.AbsTop();
    SetUpMemoLayout(dt, memo, absLeft, absTop);
    const double lh = dt.LineHeight();
    const double shadow = memo.Frame.DropShadow ? memo.Frame.ShadowWidth : 0;
    const double wObj = memo.Width - shadow, hObj = memo.Height - shadow;
    const double fs = memo.Font.Size;
    const std::vector<TDrawTextLine>& lines = dt.FText();
    const int n = static_cast<int>(lines.size());
    const bool wrapped = lines.size() != memo.Memo.size();
    for (int i = 0; i < n; ++i) {
        const TDrawTextLine& line = lines[static_cast<std::size_t>(i)];
        if (line.Text.empty()) continue;
        const bool paraStart = wrapped ? (line.Flags & lfParagraphStart) != 0 : i == 0;
        const double p = paraStart ? memo.ParagraphGap : 0;
        const double tw = static_cast<double>(dt.TextAdvance(line.Text)) * fs / 750.0;
        const double avail = wObj - 2 * memo.GapX - p;
        const double left = absLeft + memo.GapX + p;
        const double x = LineStartX(memo.HAlign, memo.RTLReading, left, avail, tw);
        const double top = absTop + memo.GapY - 0.1 * fs;
        const double y = LineTopY(memo.VAlign, top, hObj - 2 * memo.GapY, lh, i, n);
        out.push_back({line.Text, x, y - memo.LineSpacing, tw});
    }
    return out;
}

TReportDrawText& ReportDrawText()
{
    static TReportDrawText instance;
    return instance;
}

} // namespace engine
