// The text and picture paths of the page content. Until real text and
// picture output is in place, both draw what they can as vectors (the
// background and the frame); nothing is written that could break the page.

#include "pdf/PdfExport.h"

namespace pdf {

using namespace engine;

void TPDFExport::WriteMemo(TReportMemoView& memo)
{
    if (memo.Color != clNone) {
        std::string& o = OutStream;
        o += ColorToPdfRgb(memo.Color);
        o += " rg\r\n";
        o += FEdges.Left + " " + FEdges.Bottom + " " + FEdges.Width + " " + FEdges.Height + " re\r\nf\r\n";
    }
    DrawFrame(memo);
}

void TPDFExport::WritePicture(TReportView& view) { DrawFrame(view); }

} // namespace pdf
