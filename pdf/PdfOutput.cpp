/*
 * Empties the buffer into the sink and adds its size to FFlushed, so Offset stays unchanged.
 */
#include "pdf/PdfOutput.h"

#include "platform/report/OutputStream.h"

namespace pdf {

void TPdfOutput::Flush()
{
    if (FBuffer.empty()) return;
    FSink.Write(FBuffer.data(), FBuffer.size());
    FFlushed += FBuffer.size();
    FBuffer.clear();
}

} // namespace pdf
