#pragma once
// The content stream of one page as it is built: its operators, the
// mapping from report pixels to points, the colour operands, and the
// resources the content uses. Nothing here writes to the document; the
// plug-in hands the finished content to the document writer.

#include <string>
#include <string_view>
#include <vector>

#include "platform/report/ReportTypes.h"

namespace pdf {

// A page's size in points and the margins its objects are placed from.
struct TPdfPageGeometry {
    double Width = 0, Height = 0;          // points
    double MarginLeft = 0, MarginTop = 0;  // added to x, taken from the top
};

class TPdfContentBuilder {
public:
    // Starts the content of a new page.
    void BeginPage(const TPdfPageGeometry& geometry);
    const TPdfPageGeometry& Geometry() const { return FGeometry; }
    // The content so far, and the content handed over (the builder is then
    // empty, ready for the next page).
    const std::string& Data() const { return FData; }
    std::string TakeData();

    // Report pixels to points: x from the left margin, y down from the top.
    double PdfX(double x) const { return x * 0.75 + FGeometry.MarginLeft; }
    double PdfY(double y) const { return FPdfTop - y * 0.75; }
    // Points back to report pixels, for what is placed in points (the
    // page's own colour and frame, rules under text).
    double PixelX(double pdfX) const { return (pdfX - FGeometry.MarginLeft) / 0.75; }
    double PixelY(double pdfY) const { return (FPdfTop - pdfY) / 0.75; }
    // "x y" of a point in report pixels.
    void AppendPoint(std::string& out, double x, double y) const;

    // The buffer itself, for the text path's text objects; everything else
    // is drawn through the calls below.
    std::string& Out() { return FData; }
    // "operands op" and CR LF (either may be empty).
    void Operator(std::string_view operands, std::string_view op);

    // Graphics state. SetStroke sets the colour, dash and width of a frame
    // line (the width in report pixels) in that order.
    void SetStroke(engine::TColor color, engine::TReportFrameStyle style, double width);
    void SetStrokeColor(engine::TColor color);
    void SetFillColor(engine::TColor color);
    void SetDash(engine::TReportFrameStyle style, double width);
    void SetLineWidth(double width); // report pixels
    void SetLineCap(int cap);        // 0 butt, 1 round, 2 projecting square
    void SetLineJoin(int join);      // 0 miter, 1 round, 2 bevel
    void Save() { Operator("", "q"); }
    void Restore() { Operator("", "Q"); }

    // Path construction, in report pixels.
    void MoveTo(double x, double y);
    void LineTo(double x, double y);
    void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3);
    void Rect(double left, double top, double width, double height);
    // Painting the path: stroke, fill and stroke, fill, close-fill-stroke,
    // or make it the clip.
    enum class TPaint { Stroke, FillStroke, Fill, CloseFillStroke, Clip };
    void Paint(TPaint paint);
    // A stroked line between two points with the colour, dash and width
    // of a frame line.
    void StrokeLine(const engine::TReportFrameLine& line, double x1, double y1, double x2, double y2);
    // Picture `index` of the document's cache, scaled to the box whose
    // top left corner is (left, top); the page's resources list it.
    void DrawImage(int index, double left, double top, double width, double height);

    // Colour operands "r g b"; the last colour is remembered, since a page
    // repeats few colours many times.
    std::string ColorToPdfRgb(engine::TColor color);
    engine::TColor LastColor() const { return FLastColor; }
    // The "d" operator's operands and name for a frame style of a width.
    static std::string DashPattern(engine::TReportFrameStyle style, double width);

    // The box of the object being drawn, as formatted edge texts in points.
    struct TEdges {
        std::string Left, Top, Right, Bottom, Width, Height;
    };
    void SetObjectBox(double left, double top, double width, double height);
    const TEdges& Edges() const { return FEdges; }

    // The pictures (indexes into the document's picture cache) the content
    // draws; each is listed once in the page's resources.
    std::vector<int>& UsedXObjects() { return FUsedXObjects; }

    // Content written inside a group reaches the page only when the group
    // is committed: a failure half-way never leaves an open "q" or "BT".
    class TGroup {
    public:
        explicit TGroup(TPdfContentBuilder& builder) : FBuilder(builder), FMark(builder.FData.size()) {}
        ~TGroup()
        {
            if (!FCommitted) FBuilder.FData.resize(FMark);
        }
        TGroup(const TGroup&) = delete;
        TGroup& operator=(const TGroup&) = delete;
        void Commit() { FCommitted = true; }

    private:
        TPdfContentBuilder& FBuilder;
        std::size_t FMark;
        bool FCommitted = false;
    };

private:
    TPdfPageGeometry FGeometry;
    double FPdfTop = 0; // the page height less the top margin
    std::string FData;
    TEdges FEdges;
    std::vector<int> FUsedXObjects;
    engine::TColor FLastColor = 0;
    std::string FLastColorResult = "0 0 0";
};

} // namespace pdf
