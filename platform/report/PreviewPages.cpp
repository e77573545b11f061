/*
 * Holds a report's prepared pages, either as owned page objects or as a source that builds pages
 * on demand, plus a list of named anchors. With a source, only the most recently built page is
 * kept, so each Page call for another index frees the previous one. SetPageSource and Clear both
 * drop that cached page. Anchors are stored as text properties and searched newest first.
 */
#include "platform/report/PreviewPages.h"

#include <charconv>
#include <stdexcept>

#include "platform/rtl/Strings.h"

namespace engine {

std::string TReportXMLItem::Prop(const std::string& name) const
{
    auto it = Props.find(name);
    return it == Props.end() ? std::string() : it->second;
}

int TReportPreviewPages::Count() const
{
    return FSource ? FSourceCount : static_cast<int>(FPages.size());
}

const TReportPage& TReportPreviewPages::Page(int index) const
{
    // at() throws std::out_of_range for a bad index, the same exception the source path throws
    // below.
    if (!FSource) return *FPages.at(static_cast<std::size_t>(index));
    if (index < 0 || index >= FSourceCount) throw std::out_of_range("Page index out of range");
    // The old page and its index are cleared before building, so if FSource throws, a later call
    // rebuilds instead of matching a stale index.
    if (FBuiltIndex != index) {
        FBuilt.reset();
        FBuiltIndex = -1;
        FBuilt = FSource(index);
        FBuiltIndex = index;
    }
    return *FBuilt;
}

TReportPage& TReportPreviewPages::Page(int index)
{
    // FBuilt and FBuiltIndex are mutable, so the const overload can build pages and this one
    // shares its code.
    return const_cast<TReportPage&>(static_cast<const TReportPreviewPages&>(*this).Page(index));
}

TReportPage& TReportPreviewPages::AddPage(std::unique_ptr<TReportPage> page)
{
    // Stored pages would be ignored while a source is set, because Count and Page read only the
    // source.
    if (FSource) throw std::logic_error("Pages come from a page source");
    FPages.push_back(std::move(page));
    return *FPages.back();
}

void TReportPreviewPages::SetPageSource(int count, TPageSource source)
{
    FPages.clear();
    FBuilt.reset();
    FBuiltIndex = -1;
    FSource = std::move(source);
    // A null source makes Count fall back to the stored pages, which are now empty.
    FSourceCount = FSource ? count : 0;
}

void TReportPreviewPages::Clear()
{
    FPages.clear();
    FAnchors.clear();
    FSource = nullptr;
    FSourceCount = 0;
    FBuilt.reset();
    FBuiltIndex = -1;
}

void TReportPreviewPages::AddAnchor(const std::string& name, int pageIndex, double top)
{
    TReportXMLItem item;
    item.Name = name;
    item.Props["page"] = std::to_string(pageIndex);
    char buf[64];
    // to_chars writes the shortest text that reads back as the same double, e.g. 12.5 gives
    // "12.5".
    auto r = std::to_chars(buf, buf + sizeof buf, top);
    item.Props["top"] = std::string(buf, r.ptr);
    FAnchors.push_back(std::move(item));
}

const TReportXMLItem* TReportPreviewPages::FindAnchor(const std::string& name) const
{
    // Walking from the back makes the last anchor added under a name win over earlier ones.
    for (auto it = FAnchors.rbegin(); it != FAnchors.rend(); ++it)
        if (rtl::AnsiSameText(it->Name, name)) return &*it;
    return nullptr;
}

} // namespace engine
