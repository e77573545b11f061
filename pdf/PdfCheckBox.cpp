// Check boxes: the mark for the box's state and its frame sides, as vectors.

#include "pdf/PdfExport.h"
#include "platform/report/ReportViewGeometry.h"

namespace pdf {

using namespace engine;

void TPDFExport::DrawCheckBox(const TReportCheckBoxView& view)
{
    using TPaint = TPdfContentBuilder::TPaint;
    const bool filled = view.Color != clNone;
    // The box keeps its colours, width, dash and cap to itself.
    FContent.Save();
    FContent.SetStroke(view.CheckColor, TReportFrameStyle::fsSolid, view.Frame.Width * 2);
    FContent.SetFillColor(view.Color);
    if (filled) {
        // The background covers the whole box, not only what a mark encloses.
        FContent.Rect(view.AbsLeft(), view.AbsTop(), view.Width, view.Height);
        FContent.Paint(TPaint::Fill);
    }
    const TCheckMark mark = CheckMarkOf(view);
    if (!mark.Lines.empty()) {
        if (mark.SquareCap) {
            FContent.SetLineWidth(mark.Width);
            FContent.SetLineCap(2);
        }
        for (const auto& line : mark.Lines)
            for (std::size_t i = 0; i < line.size(); ++i)
                if (i == 0) FContent.MoveTo(line[i].X, line[i].Y);
                else FContent.LineTo(line[i].X, line[i].Y);
        FContent.Paint(filled ? TPaint::FillStroke : TPaint::Stroke);
    }
    DrawFrame(view);
    FContent.Restore();
}

} // namespace pdf
