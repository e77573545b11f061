#include "platform/report/PreviewPages.h"

#include <charconv>

#include "platform/rtl/Strings.h"

namespace engine {

std::string TReportXMLItem::Prop(const std::string& name) const
{
    auto it = Props.find(name);
    return it == Props.end() ? std::string() : it->second;
}

TReportPage& TReportPreviewPages::AddPage(std::unique_ptr<TReportPage> page)
{
    FPages.push_back(std::move(page));
    return *FPages.back();
}

void TReportPreviewPages::Clear()
{
    FPages.clear();
    FAnchors.clear();
}

void TReportPreviewPages::AddAnchor(const std::string& name, int pageIndex, double top)
{
    TReportXMLItem item;
    item.Name = name;
    item.Props["page"] = std::to_string(pageIndex);
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, top);
    item.Props["top"] = std::string(buf, r.ptr);
    FAnchors.push_back(std::move(item));
}

const TReportXMLItem* TReportPreviewPages::FindAnchor(const std::string& name) const
{
    for (auto it = FAnchors.rbegin(); it != FAnchors.rend(); ++it)
        if (rtl::AnsiSameText(it->Name, name)) return &*it;
    return nullptr;
}

} // namespace engine
