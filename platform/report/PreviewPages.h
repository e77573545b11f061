#pragma once
// The prepared report: its pages and the named anchors on them.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/report/ReportPage.h"

namespace engine {

// A stored item with named text properties; anchors carry "page" (page
// index from 0) and "top" (report pixels).
struct TReportXMLItem {
    std::string Name;
    std::map<std::string, std::string> Props;
    std::string Prop(const std::string& name) const;
};

class TReportPreviewPages {
public:
    int Count() const { return static_cast<int>(FPages.size()); }
    TReportPage& Page(int index) { return *FPages.at(static_cast<std::size_t>(index)); }
    const TReportPage& Page(int index) const { return *FPages.at(static_cast<std::size_t>(index)); }
    TReportPage& AddPage(std::unique_ptr<TReportPage> page);
    void Clear();

    void AddAnchor(const std::string& name, int pageIndex, double top);
    // The last anchor of that name (case-insensitive), or null.
    const TReportXMLItem* FindAnchor(const std::string& name) const;

private:
    std::vector<std::unique_ptr<TReportPage>> FPages;
    std::vector<TReportXMLItem> FAnchors;
};

} // namespace engine
