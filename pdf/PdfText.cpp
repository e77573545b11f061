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
        r.Glyphs = RemapString(text, rtl);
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
    for (auto& f : writer.FFonts) {
        auto* pf = dynamic_cast<TPDFFont*>(f.get());
        // A fallback font stands for one face, not for a report font.
        if (pf && !pf->FallbackFace && pf->SourceFont.Name == font.Name &&
            (pf->SourceFont.Style == font.Style || IsNoStyleSuffixFont(font.Name)))
            return *pf;
    }
    auto created = std::make_unique<TCachingPdfFont>(font);
    created->FillOutlineTextMetrix();
    created->Name = "/F" + std::to_string(writer.FFonts.size());
    TPDFFont& ref = *created;
    writer.FFonts.push_back(std::move(created));
    return ref;
}

int GetPageFontIndex(TPDFExport& writer, const TReportFont& font)
{
    for (std::size_t i = 0; i < writer.FPageFonts.size(); ++i) {
        auto* pf = dynamic_cast<TPDFFont*>(writer.FPageFonts[i]);
        if (pf && !pf->FallbackFace && pf->SourceFont.Name == font.Name &&
            (pf->SourceFont.Style == font.Style || IsNoStyleSuffixFont(font.Name)))
            return static_cast<int>(i);
    }
    writer.FPageFonts.push_back(&GetDocumentFont(writer, font));
    return static_cast<int>(writer.FPageFonts.size()) - 1;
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

void TPDFExport::WriteMemo(TReportMemoView& memo)
{
    // Everything goes into a buffer that joins the page only when the
    // object is complete, so a failure never leaves an open "q" or "BT".
    std::string o;
    const double fw = memo.Frame.Width;
    const double absLeft = memo.AbsLeft(), absTop = memo.AbsTop();

    o += "q\r\n";
    Real(o, PdfX(absLeft - fw));
    o += ' ';
    Real(o, PdfY(absTop + memo.Height + fw));
    o += ' ';
    Real(o, (memo.Width + 2 * fw) * 0.75);
    o += ' ';
    Real(o, (memo.Height + 2 * fw) * 0.75);
    o += " re\r\nW\r\nn\r\n";

    double wObj = memo.Width, hObj = memo.Height;
    if (memo.Frame.DropShadow) {
        const double s = memo.Frame.ShadowWidth;
        wObj = memo.Width - s;
        hObj = memo.Height - s;
        FEdges.Right = FormatReal(PdfX(absLeft + wObj));
        FEdges.Bottom = FormatReal(PdfY(absTop + hObj));
        FEdges.Width = FormatReal(wObj * 0.75);
        FEdges.Height = FormatReal(hObj * 0.75);
        const std::string c = ColorToPdfRgb(memo.Frame.ShadowColor);
        o += c + " rg\r\n" + c + " RG\r\n";
        Real(o, PdfX(absLeft + wObj));
        o += ' ';
        Real(o, PdfY(absTop + hObj + s));
        o += ' ';
        Real(o, s * 0.75);
        o += ' ';
        Real(o, hObj * 0.75);
        o += " re\r\nB\r\n";
        Real(o, PdfX(absLeft + s));
        o += ' ';
        Real(o, PdfY(absTop + hObj + s));
        o += ' ';
        Real(o, wObj * 0.75);
        o += ' ';
        Real(o, s * 0.75);
        o += " re\r\nB\r\n";
    }

    TReportDrawText& dt = ReportDrawText();
    {
        TTextLocks locks(dt);

        if (memo.Highlight.Active && memo.Highlight.HasFont) {
            memo.Font = memo.Highlight.Font;
            memo.Color = memo.Highlight.Color;
        }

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
        const TIntRect rect =
            MemoTextRect(absLeft, absTop, memo.Width, memo.Height, memo.Frame, memo.GapX, memo.GapY);
        dt.SetDimensions(1, 1, 1, rect, rect);
        dt.SetText(memo.Memo, false);
        const double lh = dt.LineHeight();

        if (memo.Color != clNone) {
            o += ColorToPdfRgb(memo.Color);
            o += " rg\r\n";
            o += FEdges.Left + " " + FEdges.Bottom + " " + FEdges.Width + " " + FEdges.Height + " re\r\nf\r\n";
        }

        // The frame writes into the page content; it goes into our buffer.
        std::swap(o, OutStream);
        try {
            DrawFrame(memo);
        } catch (...) {
            std::swap(o, OutStream);
            throw;
        }
        std::swap(o, OutStream);

        const double fs = memo.Font.Size;
        double cx = 0, cy = 0;
        const bool rotated = memo.Rotation > 0;
        const int rot = memo.Rotation;
        if (rotated) {
            const double a = rot * std::numbers::pi / 180;
            const double sn = std::sin(a), cn = std::cos(a);
            if (rot == 90) {
                cx = PdfX(absLeft + (0.8 * fs + memo.Width) / 2);
                cy = PdfY(absTop + memo.Height / 2);
            } else if (rot == 180) {
                cx = PdfX(absLeft + (0.8 * fs + memo.Width) / 2);
                cy = dt.FText().size() == 1 ? PdfY(absTop + memo.Height / 2 - memo.GapY - 2)
                                            : PdfY(absTop + memo.Height / 2 - memo.GapY);
            } else if (rot == 270) {
                cx = PdfX(absLeft + (memo.Width - 0.8 * fs) / 2);
                cy = PdfY(absTop + memo.Height / 2);
            } else {
                const bool upright = (rot >= 45 && rot <= 135) || (rot >= 225 && rot <= 315);
                const double u = upright ? memo.Height : memo.Width, v = upright ? memo.Width : memo.Height;
                cx = PdfX(absLeft + (u * cn + v * sn) * 0.5);
                cy = PdfY(absTop + (u * sn + v * cn) * 0.5);
            }
            Real(o, cn);
            o += ' ';
            Real(o, sn);
            o += ' ';
            Real(o, -sn);
            o += ' ';
            Real(o, cn);
            o += ' ';
            Real(o, cx);
            o += ' ';
            Real(o, cy);
            o += " cm\r\n";
        }

        // A zero line height would draw no rule and divide by zero.
        if (memo.Underlines && lh > 0) {
            const int n = static_cast<int>(memo.Height / lh);
            const std::string f = ColorToPdfRgb(memo.Frame.Color);
            for (int i = 0; i < n; ++i) {
                const double y = PdfY(absTop + memo.GapY + 1 + (i + 1) * lh - memo.LineSpacing);
                o += f + " RG\r\n";
                Real(o, memo.Frame.Width * 0.75);
                o += " w\r\n" + FEdges.Left + " ";
                Real(o, y);
                o += " m\r\n" + FEdges.Right + " ";
                Real(o, y);
                o += " l\r\nS\r\n";
            }
        }

        const std::vector<TDrawTextLine>& lines = dt.FText();
        const int n = static_cast<int>(lines.size());
        bool anyText = false;
        for (const TDrawTextLine& l : lines)
            if (!l.Text.empty()) anyText = true;
        if (n > 0 && anyText && fs > 0) {
            const bool wrapped = lines.size() != memo.Memo.size();
            TPDFFont& font = *static_cast<TPDFFont*>(FPageFonts[static_cast<std::size_t>(GetPageFontIndex(*this, memo.Font))]);
            const bool drawn = IsNoStyleSuffixFont(memo.Font.Name);
            const bool simBold = drawn && (memo.Font.Style & fsBold);
            const bool simItalic = drawn && (memo.Font.Style & fsItalic);
            o += font.Name + " ";
            AppendInt(o, memo.Font.Size);
            o += " Tf\r\n";
            const TColor c = memo.Font.Color == clNone ? clBlack : memo.Font.Color;
            const std::string rgb = ColorToPdfRgb(c);
            o += rgb + " rg\r\n";
            double cs = memo.CharSpacing * 0.75;
            if (cs != 0) {
                Real(o, cs);
                o += " Tc\r\n";
            }
            for (int i = 0; i < n; ++i) {
                const TDrawTextLine& line = lines[static_cast<std::size_t>(i)];
                const bool paraStart = wrapped ? (line.Flags & lfParagraphStart) != 0 : i == 0;
                const bool paraEnd = wrapped ? (line.Flags & lfParagraphEnd) != 0 : true;
                const double p = paraStart ? memo.ParagraphGap : 0;
                if (line.Text.empty()) continue;
                if (memo.HAlign != THAlign::haRight) cs = 0;
                const std::u16string text = rtl::Utf8ToUtf16(line.Text);
                TCachingPdfFont::TRemapped direct;
                const TCachingPdfFont::TRemapped* remapped = &direct;
                if (auto* caching = dynamic_cast<TCachingPdfFont*>(&font)) {
                    remapped = &caching->Remap(text, memo.RTLReading);
                } else {
                    direct.Glyphs = font.RemapString(text, memo.RTLReading);
                    direct.Width = font.LastRemappedStrWidth;
                    direct.Spaces = font.LastRemappedStrSpacesCount;
                    direct.SpaceFlags = font.LastRemappedSpaces;
                }
                const std::u16string& g = remapped->Glyphs;
                // A line with characters the font lacks is set in more fonts.
                std::vector<TPDFFont::TGlyphRun> runs;
                if (font.Face() && g.find(u'\0') != std::u16string::npos)
                    runs = font.RemapRuns(text, memo.RTLReading, [this](const fonts::TFontFace& face) -> TPDFFont& {
                        return GetFallbackFont(*this, face);
                    });
                if (!font.FSubstitutedFont.empty() &&
                    std::find(FSubstitutedFonts.begin(), FSubstitutedFonts.end(), font.FSubstitutedFont) ==
                        FSubstitutedFonts.end())
                    FSubstitutedFonts.push_back(font.FSubstitutedFont);
                double tw = fs * (runs.empty() ? remapped->Width : font.LastRemappedStrWidth) / 0.75 / 1000;
                const double len = static_cast<double>(text.size());
                double tdx, tdy, avail;
                if (rotated) {
                    const bool upright = (rot >= 45 && rot <= 135) || (rot >= 225 && rot <= 315);
                    const double u = upright ? hObj : wObj, v = upright ? wObj : hObj;
                    avail = u;
                    tdx = RotatedLineX(memo.HAlign, u, tw) * 0.75 - (len - 1) * cs;
                    tdy = 0.4 * fs - RotatedLineY(memo.VAlign, v, lh, i, n) * 0.75;
                } else {
                    avail = wObj - 2 * memo.GapX - p;
                    const double left = absLeft + memo.GapX + p;
                    tdx = PdfX(LineStartX(memo.HAlign, memo.RTLReading, left, avail, tw)) - (len - 1) * cs;
                    const double top = absTop + memo.GapY - 0.1 * fs;
                    tdy = PdfY(LineTopY(memo.VAlign, top, hObj - 2 * memo.GapY, lh, i, n) - memo.LineSpacing);
                }
                o += "BT\r\n";
                Real(o, tdx);
                o += ' ';
                Real(o, tdy);
                o += " Td\r\n";
                if (simItalic) {
                    o += "1 0 0.3333 1 ";
                    Real(o, tdx);
                    o += ' ';
                    Real(o, tdy);
                    o += " Tm\r\n";
                }
                if (simBold) {
                    o += "2 Tr ";
                    Real(o, fs / 35);
                    o += " w " + rgb + " RG\r\n";
                }
                const bool justify = memo.HAlign == THAlign::haBlock && !paraEnd &&
                                     remapped->Spaces >= 1 && avail > 0 && runs.empty();
                if (!runs.empty()) {
                    o += GlyphRunsText(runs, font, memo.Font.Size) + "ET\r\n";
                } else if (justify) {
                    tw = avail;
                    const double ws =
                        (remapped->Width - avail * 0.75 * 1000 / fs) / remapped->Spaces;
                    o += "[<" + HexGlyphStringSpaced(g, remapped->SpaceFlags, ws) + ">] TJ\r\nET\r\n";
                } else {
                    o += "<" + HexGlyphString(g) + "> Tj\r\nET\r\n";
                }
                if (simBold) o += "0 Tr\r\n";
                const double xe = tdx + tw * 0.75;
                if (memo.Font.Style & fsUnderline) {
                    const double yu = tdy - 0.12 * fs;
                    o += "[] 0 d\r\n" + rgb + " RG\r\n";
                    Real(o, 0.08 * fs);
                    o += " w\r\n";
                    Real(o, tdx);
                    o += ' ';
                    Real(o, yu);
                    o += " m\r\n";
                    Real(o, xe);
                    o += ' ';
                    Real(o, yu);
                    o += " l\r\nS\r\n";
                }
                if (memo.Font.Style & fsStrikeOut) {
                    const double ys = tdy + 0.28 * fs;
                    o += "[] 0 d\r\n" + rgb + " RG\r\n";
                    Real(o, 0.08 * fs);
                    o += " w\r\n";
                    Real(o, tdx);
                    o += ' ';
                    Real(o, ys);
                    o += " m\r\n";
                    Real(o, xe);
                    o += ' ';
                    Real(o, ys);
                    o += " l\r\nS\r\n";
                }
            }
        }
    }
    o += "Q\r\n";
    OutStream += o;
}

} // namespace pdf
