#pragma once
// The engine's shared text-layout object: it breaks a memo's text into the
// lines that are displayed, and reports the line height. One instance serves
// the whole process (the layout of a report and the PDF text path both use
// it), so callers hold its lock from setting it up to reading its lines.
//
// Widths are the shaped glyph advances of the face the font system finds for
// the font (kerning and ligatures off), scaled to the font's size in points:
// the same advances the PDF fonts write, so a line that fits here fits on
// the page.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/report/ReportComponents.h"
#include "platform/report/ReportTypes.h"

namespace engine {

// Bits of a displayed line's flag word.
enum TLineFlag : std::uint32_t { lfParagraphStart = 1, lfParagraphEnd = 2 };

struct TDrawTextLine {
    std::string Text;
    std::uint32_t Flags = 0;
};

struct TDrawTextOptions {
    bool WordWrap = true;
    bool HTMLTags = false;
    bool RTLReading = false;
    bool WordBreak = false;
    bool Clipped = true;
    bool Wysiwyg = true;
    int Rotation = 0;
};

struct TIntRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
};

class TReportDrawText {
public:
    TReportDrawText();
    ~TReportDrawText();
    TReportDrawText(const TReportDrawText&) = delete;
    TReportDrawText& operator=(const TReportDrawText&) = delete;

    void Lock() { FLock.lock(); }
    void Unlock() { FLock.unlock(); }

    void SetFont(const TReportFont& font);
    void SetOptions(const TDrawTextOptions& options);
    void SetGaps(double paragraphGap, double charSpacing, double lineSpacing);
    void SetDimensions(double scaleX, double scaleY, double printScale, const TIntRect& originalRect,
                       const TIntRect& scaledRect);
    // Lays the text out: each entry of `lines` is a paragraph.
    void SetText(const std::vector<std::string>& lines, bool firstParaBreak);

    // Report pixels from one baseline to the next.
    double LineHeight() const;
    // The displayed lines joined by CR LF.
    std::string WrappedText() const;
    const std::vector<TDrawTextLine>& FText() const { return FLines; }
    // The height the displayed lines take, gaps not included.
    double TextHeight() const { return LineHeight() * static_cast<double>(FLines.size()); }

    // The width of one line in report pixels, character spacing included.
    double TextWidth(std::string_view text);
    // The same in thousandths of the font size, spacing not included.
    std::int64_t TextAdvance(std::string_view text);

    // Drops the cached faces and widths (tests; a changed font set).
    void ClearCache();

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
    std::recursive_mutex FLock;
    std::vector<TDrawTextLine> FLines;

    void WrapParagraph(std::string_view text, double width);
};

// The whole-pixel rectangle a memo's text is laid out in: the box rounded
// (halves to even), moved in by the frame's sides and the gaps, with one
// extra pixel on the right and bottom.
TIntRect MemoTextRect(double absLeft, double absTop, double width, double height, const TReportFrame& frame,
                      double gapX, double gapY);

class TReportMemoView;

// Sets `dt` up for the memo placed at (absLeft, absTop): its font, options,
// gaps and text rectangle, then its text. The one layout the PDF writer and
// the other devices share.
void SetUpMemoLayout(TReportDrawText& dt, const TReportMemoView& memo, double absLeft, double absTop);

// Where an unrotated memo line starts (x) and where its baseline lies (y,
// before the line spacing), in report pixels: line i of n, `tw` wide, in
// `avail` pixels from `left`, the text box `h` high from `top`.
double LineStartX(THAlign align, bool rtl, double left, double avail, double tw);
double LineTopY(TVAlign align, double top, double h, double lh, int i, int n);

// One displayed line of a memo, placed as the PDF text path places it:
// X is the line's start and Baseline its baseline, report pixels on the
// page; Width is the line's advance.
struct TMemoLine {
    std::string Text;
    double X = 0, Baseline = 0, Width = 0;
};

// The memo's displayed lines (unrotated; empty lines left out), laid out
// with the shared instance under its lock. For drawing on other devices
// (the preview, a printer) exactly what the PDF shows.
std::vector<TMemoLine> LayOutMemoLines(const TReportMemoView& memo);

// The process-wide instance.
TReportDrawText& ReportDrawText();

// Holds the shared instance's lock for a scope.
class TDrawTextLock {
public:
    explicit TDrawTextLock(TReportDrawText& text) : FText(text) { FText.Lock(); }
    ~TDrawTextLock() { FText.Unlock(); }
    TDrawTextLock(const TDrawTextLock&) = delete;
    TDrawTextLock& operator=(const TDrawTextLock&) = delete;

private:
    TReportDrawText& FText;
};

} // namespace engine
