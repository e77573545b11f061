// Text objects as real PDF text: one text object per displayed line, set in
// a document font and shown as a string of glyph ids. The lines come from
// the engine's shared text layout, which measures with the same advances
// the fonts write.

#include "pdf/PdfText.h"

#include <cmath>
#include <mutex>
#include <numbers>
#include <unordered_map>

#include "pdf/PdfExport.h"
#include "pdf/PdfFont.h"
#include "pdf/PdfNumbers.h"
#include "platform/fonts/FontFace.h"
#include "platform/report/ReportDrawText.h"
#include "platform/rtl/Strings.h"

namespace pdf {

using namespace engine;

namespace {

// Holds both locks in their order (the text layout's, then the writer's)
// and gives them back in the same order, whatever happens.
class TTextLocks {
public:
    explicit TTextLocks(TReportDrawText& text) : FText(text)
    {
        FText.Lock();
        try {
            PdfExportLock().lock();
        } catch (...) {
            FText.Unlock();
            throw;
        }
    }
    ~TTextLocks()
    {
        FText.Unlock();
        PdfExportLock().unlock();
    }
    TTextLocks(const TTextLocks&) = delete;
    TTextLocks& operator=(const TTextLocks&) = delete;

private:
    TReportDrawText& FText;
};

void Real(std::string& o, double v) { AppendReal(o, v); }

// A document font that remembers the glyph strings of the lines it has
// set: a report repeats many texts (amounts, dates, payees), and shaping
// one again would only record glyphs that are recorded already.
class TCachingPdfFont : public TPDFFont {
public:
    using TPDFFont::TPDFFont;

    struct TRemapped {
        std::u16string Glyphs;
        int Width = 0;
        int Spaces = 0;
        std::vector<bool> SpaceFlags;
    };

    const TRemapped& Remap(const std::u16string& text, bool rtl)
    {
        auto& cache = FCache[rtl ? 1 : 0];
        if (auto it = cache.find(text); it != cache.end()) return it->second;
        // Bounded: a report of distinct texts drops what it cached.
        if (cache.size() >= MaxEntries) cache.clear();
        TRemapped r;
        r.Glyphs = RemapString(text, rtl, false);
        r.Width = LastRemappedStrWidth;
        r.Spaces = LastRemappedStrSpacesCount;
        r.SpaceFlags = LastRemappedSpaces;
        return cache.emplace(text, std::move(r)).first->second;
    }

private:
    static constexpr std::size_t MaxEntries = 20000;
    std::unordered_map<std::u16string, TRemapped> FCache[2];
};

const char HexDigits[] = "0123456789ABCDEF";

void AppendHex4(std::string& o, char16_t u)
{
    o += HexDigits[(u >> 12) & 0xF];
    o += HexDigits[(u >> 8) & 0xF];
    o += HexDigits[(u >> 4) & 0xF];
    o += HexDigits[u & 0xF];
}

// The glyphs of a line set in several fonts, inside its text object: each
// run after a switch to its font, a glyph that no face has marked with the
// text it stands for, and the line's own font set again at the end.
std::string GlyphRunsText(const std::vector<TPDFFont::TGlyphRun>& runs, const TPDFFont& lineFont, int size)
{
    std::string o;
    const TPDFFont* current = &lineFont;
    auto select = [&](const TPDFFont& f) {
        o += f.Name + " ";
        AppendInt(o, size);
        o += " Tf\r\n";
        current = &f;
    };
    for (const TPDFFont::TGlyphRun& run : runs) {
        if (run.Font != current) select(*run.Font);
        const std::string glyphs = "<" + HexGlyphString(run.Glyphs) + "> Tj\r\n";
        if (run.ActualText.empty())
            o += glyphs;
        else
            o += "/Span <</ActualText <FEFF" + HexGlyphString(run.ActualText) + ">>> BDC\r\n" + glyphs + "EMC\r\n";
    }
    if (current != &lineFont) select(lineFont);
    return o;
}

} // namespace

TPDFFont& GetDocumentFont(TPDFExport& writer, const TReportFont& font)
{
    for (auto& f : writer.Fonts().All) {
        auto* pf = dynamic_cast<TPDFFont*>(f.get());
        // A fallback font stands for one face, not for a report font.
        if (pf && !pf->FallbackFace && pf->SourceFont.Name == font.Name &&
            (pf->SourceFont.Style == font.Style || IsNoStyleSuffixFont(font.Name)))
            return *pf;
    }
    auto created = std::make_unique<TCachingPdfFont>(font);
    created->FillOutlineTextMetrix();
    created->Name = "/F" + std::to_string(writer.Fonts().All.size());
    TPDFFont& ref = *created;
    writer.Fonts().All.push_back(std::move(created));
    return ref;
}

int GetPageFontIndex(TPDFExport& writer, const TReportFont& font)
{
    std::vector<TPDFFontBase*>& pageFonts = writer.Fonts().Page;
    for (std::size_t i = 0; i < pageFonts.size(); ++i) {
        auto* pf = dynamic_cast<TPDFFont*>(pageFonts[i]);
        if (pf && !pf->FallbackFace && pf->SourceFont.Name == font.Name &&
            (pf->SourceFont.Style == font.Style || IsNoStyleSuffixFont(font.Name)))
            return static_cast<int>(i);
    }
    pageFonts.push_back(&GetDocumentFont(writer, font));
    return static_cast<int>(pageFonts.size()) - 1;
}

std::string HexGlyphString(std::u16string_view glyphs)
{
    std::string o;
    o.reserve(glyphs.size() * 4);
    for (char16_t u : glyphs) AppendHex4(o, u);
    return o;
}

std::string HexGlyphStringSpaced(std::u16string_view glyphs, const std::vector<bool>& spaces, double ws)
{
    std::string o;
    double acc = 0;
    for (std::size_t k = 0; k < glyphs.size(); ++k) {
        AppendHex4(o, glyphs[k]);
        if (k < spaces.size() && spaces[k]) {
            long long j = static_cast<long long>(std::trunc(ws));
            acc += ws - std::trunc(ws);
            if (acc > 1) {
                ++j;
                acc -= std::trunc(acc);
            }
            if (j != 0) {
                o += '>';
                AppendInt(o, j);
                o += '<';
            }
        }
    }
    return o;
}

double RotatedLineX(THAlign align, double u, double tw)
{
    const double h = u / 2;
    switch (align) {
    case THAlign::haRight: return h - tw;
    case THAlign::haCenter: return -tw / 2;
    default: return -h;
    }
}

double RotatedLineY(TVAlign align, double v, double lh, int i, int n)
{
    if (n < i) i = 0;
    const double k = v / 2;
    switch (align) {
    case TVAlign::vaBottom: return k - (n - i - 1) * lh;
    case TVAlign::vaCenter: return -lh * n / 2 + (i + 1) * lh;
    default: return (i + 1) * lh - k;
    }
}

namespace {

bool IsUpright(int rotation) { return (rotation >= 45 && rotation <= 135) || (rotation >= 225 && rotation <= 315); }

// The glyphs of a line in a document font, from the font's cache when it
// keeps one.
const TCachingPdfFont::TRemapped& RemapLine(TPDFFont& font, const std::u16string& text, bool rtl,
                                            TCachingPdfFont::TRemapped& direct)
{
    if (auto* caching = dynamic_cast<TCachingPdfFont*>(&font)) return caching->Remap(text, rtl);
    direct.Glyphs = font.RemapString(text, rtl, false);
    direct.Width = font.LastRemappedStrWidth;
    direct.Spaces = font.LastRemappedStrSpacesCount;
    direct.SpaceFlags = font.LastRemappedSpaces;
    return direct;
}

// One text object into the page content, piece by piece in the order the
// pieces are drawn: the clip, the shadow, the background and frame, the
// rotation, the ruled lines, then one text object per displayed line.
class TMemoWriter {
    using TPaint = TPdfContentBuilder::TPaint;

public:
    TMemoWriter(TPDFExport& writer, TReportMemoView& memo)
        : FWriter(writer), FContent(writer.Content()), o(FContent.Out()), FMemo(memo), FLeft(memo.AbsLeft()),
          FTop(memo.AbsTop()), FWidth(memo.Width), FHeight(memo.Height)
    {
    }

    void Write()
    {
        // The pieces join the page only when the object is complete, so a
        // failure never leaves an open "q" or "BT".
        TPdfContentBuilder::TGroup group(FContent);
        WriteClip();
        if (FMemo.Frame.DropShadow) WriteShadow();
        TReportDrawText& dt = ReportDrawText();
        {
            TTextLocks locks(dt);
            LayOut(dt);
            if (FMemo.Color != clNone) WriteBackground();
            FWriter.DrawFrame(FMemo);
            if (FMemo.Rotation > 0) WriteRotation(dt);
            // A zero line height would draw no rule and divide by zero.
            if (FMemo.Underlines && FLineHeight > 0) WriteRuledLines();
            WriteLines(dt.FText());
        }
        FContent.Restore();
        group.Commit();
    }

private:
    // The text's settings of one object, for all its lines.
    struct TTextStyle {
        TPDFFont* Font = nullptr;
        TColor Color = clBlack;
        std::string Rgb;
        bool SimBold = false, SimItalic = false;
        double CharSpacing = 0;
    };

    TPDFExport& FWriter;
    TPdfContentBuilder& FContent;
    std::string& o;
    TReportMemoView& FMemo;
    const double FLeft, FTop;
    double FWidth, FHeight; // of the object less its shadow
    double FLineHeight = 0;

    // The object's box widened by the frame's width.
    void WriteClip()
    {
        const double fw = FMemo.Frame.Width;
        FContent.Save();
        FContent.Rect(FLeft - fw, FTop - fw, FMemo.Width + 2 * fw, FMemo.Height + 2 * fw);
        FContent.Paint(TPaint::Clip);
    }

    // The shadow along the right and bottom sides; the object itself
    // shrinks by its width.
    void WriteShadow()
    {
        const double s = FMemo.Frame.ShadowWidth;
        FWidth = FMemo.Width - s;
        FHeight = FMemo.Height - s;
        FContent.SetObjectBox(FLeft, FTop, FWidth, FHeight);
        FContent.SetFillColor(FMemo.Frame.ShadowColor);
        FContent.SetStrokeColor(FMemo.Frame.ShadowColor);
        FContent.Rect(FLeft + FWidth, FTop + s, s, FHeight);
        FContent.Paint(TPaint::FillStroke);
        FContent.Rect(FLeft + s, FTop + FHeight, FWidth, s);
        FContent.Paint(TPaint::FillStroke);
    }

    // The engine's text layout of the object: its displayed lines.
    void LayOut(TReportDrawText& dt)
    {
        TReportMemoView& memo = FMemo;
        if (memo.Highlight.Active && memo.Highlight.HasFont) {
            memo.Font = memo.Highlight.Font;
            memo.Color = memo.Highlight.Color;
        }
        SetUpMemoLayout(dt, memo, FLeft, FTop);
        FLineHeight = dt.LineHeight();
    }

    void WriteBackground()
    {
        FContent.SetFillColor(FMemo.Color);
        FContent.Rect(FLeft, FTop, FWidth, FHeight);
        FContent.Paint(TPaint::Fill);
    }

    // Turns the text space about the object's centre.
    void WriteRotation(const TReportDrawText& dt)
    {
        const TReportMemoView& memo = FMemo;
        const double fs = memo.Font.Size;
        const int rot = memo.Rotation;
        const double a = rot * std::numbers::pi / 180;
        const double sn = std::sin(a), cn = std::cos(a);
        double cx = 0, cy = 0;
        if (rot == 90) {
            cx = FContent.PdfX(FLeft + (0.8 * fs + memo.Width) / 2);
            cy = FContent.PdfY(FTop + memo.Height / 2);
        } else if (rot == 180) {
            cx = FContent.PdfX(FLeft + (0.8 * fs + memo.Width) / 2);
            cy = dt.FText().size() == 1 ? FContent.PdfY(FTop + memo.Height / 2 - memo.GapY - 2)
                                        : FContent.PdfY(FTop + memo.Height / 2 - memo.GapY);
        } else if (rot == 270) {
            cx = FContent.PdfX(FLeft + (memo.Width - 0.8 * fs) / 2);
            cy = FContent.PdfY(FTop + memo.Height / 2);
        } else {
            const bool upright = IsUpright(rot);
            const double u = upright ? memo.Height : memo.Width, v = upright ? memo.Width : memo.Height;
            cx = FContent.PdfX(FLeft + (u * cn + v * sn) * 0.5);
            cy = FContent.PdfY(FTop + (u * sn + v * cn) * 0.5);
        }
        for (double v : {cn, sn, -sn, cn, cx}) {
            Real(o, v);
            o += ' ';
        }
        Real(o, cy);
        o += " cm\r\n";
    }

    // Rules under each line the object's height holds, in the frame's colour.
    void WriteRuledLines()
    {
        const TReportMemoView& memo = FMemo;
        const int n = static_cast<int>(memo.Height / FLineHeight);
        for (int i = 0; i < n; ++i) {
            const double y = FTop + memo.GapY + 1 + (i + 1) * FLineHeight - memo.LineSpacing;
            FContent.SetStrokeColor(memo.Frame.Color);
            FContent.SetLineWidth(memo.Frame.Width);
            FContent.MoveTo(FLeft, y);
            FContent.LineTo(FLeft + FWidth, y);
            FContent.Paint(TPaint::Stroke);
        }
    }

    // The font, colour and spacing all lines share.
    TTextStyle BeginText()
    {
        const TReportMemoView& memo = FMemo;
        TTextStyle style;
        auto& pageFonts = FWriter.Fonts().Page;
        style.Font = static_cast<TPDFFont*>(pageFonts[static_cast<std::size_t>(GetPageFontIndex(FWriter, memo.Font))]);
        const bool drawn = IsNoStyleSuffixFont(memo.Font.Name);
        style.SimBold = drawn && (memo.Font.Style & fsBold);
        style.SimItalic = drawn && (memo.Font.Style & fsItalic);
        o += style.Font->Name + " ";
        AppendInt(o, memo.Font.Size);
        o += " Tf\r\n";
        style.Color = memo.Font.Color == clNone ? clBlack : memo.Font.Color;
        style.Rgb = FContent.ColorToPdfRgb(style.Color);
        o += style.Rgb + " rg\r\n";
        style.CharSpacing = memo.CharSpacing * 0.75;
        if (style.CharSpacing != 0) {
            Real(o, style.CharSpacing);
            o += " Tc\r\n";
        }
        return style;
    }

    void WriteLines(const std::vector<TDrawTextLine>& lines)
    {
        const int n = static_cast<int>(lines.size());
        bool anyText = false;
        for (const TDrawTextLine& l : lines)
            if (!l.Text.empty()) anyText = true;
        if (n == 0 || !anyText || !(FMemo.Font.Size > 0)) return;
        const bool wrapped = lines.size() != FMemo.Memo.size();
        TTextStyle style = BeginText();
        for (int i = 0; i < n; ++i) {
            const TDrawTextLine& line = lines[static_cast<std::size_t>(i)];
            if (line.Text.empty()) continue;
            const bool paraStart = wrapped ? (line.Flags & lfParagraphStart) != 0 : i == 0;
            const bool paraEnd = wrapped ? (line.Flags & lfParagraphEnd) != 0 : true;
            // Character spacing moves the start of right-aligned lines only.
            if (FMemo.HAlign != THAlign::haRight) style.CharSpacing = 0;
            WriteLine(style, line, i, n, paraStart, paraEnd);
        }
    }

    void NoteSubstitution(const TPDFFont& font)
    {
        auto& substituted = FWriter.Fonts().Substituted;
        if (!font.FSubstitutedFont.empty() &&
            std::find(substituted.begin(), substituted.end(), font.FSubstitutedFont) == substituted.end())
            substituted.push_back(font.FSubstitutedFont);
    }

    // One displayed line as one text object, with its rules.
    void WriteLine(const TTextStyle& style, const TDrawTextLine& line, int i, int n, bool paraStart, bool paraEnd)
    {
        const TReportMemoView& memo = FMemo;
        const double fs = memo.Font.Size;
        const double cs = style.CharSpacing;
        const double p = paraStart ? memo.ParagraphGap : 0;
        const std::u16string text = rtl::Utf8ToUtf16(line.Text);
        TCachingPdfFont::TRemapped direct;
        const TCachingPdfFont::TRemapped& remapped = RemapLine(*style.Font, text, memo.RTLReading, direct);
        NoteSubstitution(*style.Font);
        // A line with characters the font lacks is set in more fonts.
        std::vector<TPDFFont::TGlyphRun> runs;
        if (style.Font->Face() && remapped.Glyphs.find(u'\0') != std::u16string::npos)
            runs = style.Font->RemapRuns(text, memo.RTLReading, [this](const fonts::TFontFace& face) -> TPDFFont& {
                return GetFallbackFont(FWriter, face);
            });
        double tw = fs * (runs.empty() ? remapped.Width : style.Font->LastRemappedStrWidth) / 0.75 / 1000;
        const double len = static_cast<double>(text.size());
        double tdx, tdy, avail;
        if (memo.Rotation > 0) {
            const bool upright = IsUpright(memo.Rotation);
            const double u = upright ? FHeight : FWidth, v = upright ? FWidth : FHeight;
            avail = u;
            tdx = RotatedLineX(memo.HAlign, u, tw) * 0.75 - (len - 1) * cs;
            tdy = 0.4 * fs - RotatedLineY(memo.VAlign, v, FLineHeight, i, n) * 0.75;
        } else {
            avail = FWidth - 2 * memo.GapX - p;
            const double left = FLeft + memo.GapX + p;
            tdx = FContent.PdfX(LineStartX(memo.HAlign, memo.RTLReading, left, avail, tw)) - (len - 1) * cs;
            const double top = FTop + memo.GapY - 0.1 * fs;
            tdy = FContent.PdfY(LineTopY(memo.VAlign, top, FHeight - 2 * memo.GapY, FLineHeight, i, n) -
                                memo.LineSpacing);
        }
        o += "BT\r\n";
        AppendXY(o, tdx, tdy);
        o += " Td\r\n";
        if (style.SimItalic) {
            o += "1 0 0.3333 1 ";
            AppendXY(o, tdx, tdy);
            o += " Tm\r\n";
        }
        if (style.SimBold) {
            o += "2 Tr ";
            Real(o, fs / 35);
            o += " w " + style.Rgb + " RG\r\n";
        }
        const bool justify =
            memo.HAlign == THAlign::haBlock && !paraEnd && remapped.Spaces >= 1 && avail > 0 && runs.empty();
        if (!runs.empty()) {
            o += GlyphRunsText(runs, *style.Font, memo.Font.Size) + "ET\r\n";
        } else if (justify) {
            tw = avail;
            const double ws = (remapped.Width - avail * 0.75 * 1000 / fs) / remapped.Spaces;
            o += "[<" + HexGlyphStringSpaced(remapped.Glyphs, remapped.SpaceFlags, ws) + ">] TJ\r\nET\r\n";
        } else {
            o += "<" + HexGlyphString(remapped.Glyphs) + "> Tj\r\nET\r\n";
        }
        if (style.SimBold) o += "0 Tr\r\n";
        const double xe = tdx + tw * 0.75;
        if (memo.Font.Style & fsUnderline) WriteTextRule(style, tdx, xe, tdy - 0.12 * fs);
        if (memo.Font.Style & fsStrikeOut) WriteTextRule(style, tdx, xe, tdy + 0.28 * fs);
    }

    // An underline or strike-out rule in the text's colour.
    void WriteTextRule(const TTextStyle& style, double x1, double x2, double y)
    {
        // The ends are where the text put them, in points.
        const TReportFrameLine rule{style.Color, TReportFrameStyle::fsSolid, 0.08 * FMemo.Font.Size / 0.75};
        FContent.StrokeLine(rule, FContent.PixelX(x1), FContent.PixelY(y), FContent.PixelX(x2), FContent.PixelY(y));
    }
};

} // namespace

void TPDFExport::WriteMemo(TReportMemoView& memo) { TMemoWriter(*this, memo).Write(); }

} // namespace pdf
