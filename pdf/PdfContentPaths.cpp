// The picture path of the page content. Until real picture output is in
// place, it draws what it can as vectors (the frame); nothing is written
// that could break the page.

#include "pdf/PdfExport.h"

namespace pdf {

using namespace engine;

void TPDFExport::WritePicture(TReportView& view) { DrawFrame(view); }

} // namespace pdf
