/*
 * Defines the out-of-line members of the page objects: absolute bounds built from parent offsets,
 * and memo text joined by CR LF.
 */
#include "platform/report/ReportComponents.h"

namespace engine {

TReportComponent::~TReportComponent() = default;

TRealBounds TReportView::GetRealBounds() const
{
    const double l = AbsLeft(), t = AbsTop();
    return {l, t, l + Width, t + Height};
}

std::string TReportMemoView::Text() const
{
    std::string out;
    for (std::size_t i = 0; i < Memo.size(); ++i) {
        // No separator goes before the first line, and an empty Memo gives an empty string.
        if (i) out += "\r\n";
        out += Memo[i];
    }
    return out;
}

} // namespace engine
