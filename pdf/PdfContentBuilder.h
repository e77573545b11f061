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
    // "x y" of a point in report pixels.
    void AppendPoint(std::string& out, double x, double y) const;

    // Raw pieces: the builder's buffer for the drawing code that composes
    // operators itself.
    std::string& Out() { return FData; }
    // "operands op" and CR LF (either may be empty).
    void Operator(std::string_view operands, std::string_view op);
    // Path construction, in report pixels.
    void MoveTo(double x, double y);
    void LineTo(double x, double y);
    void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3);
    // A stroked line between two points already in points, with the
    // colour, dash and width of a frame line (pixels).
    void StrokeLine(engine::TColor color, engine::TReportFrameStyle style, double width, double x1, double y1,
                    double x2, double y2);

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
