#pragma once
// The prepared report: its pages and the named anchors on them.

#include <functional>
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
    using TPageSource = std::function<std::unique_ptr<TReportPage>(int index)>;

    int Count() const;
    // With a page source, the page is built when asked for and stays valid
    // until another page is asked for.
    TReportPage& Page(int index);
    const TReportPage& Page(int index) const;
    TReportPage& AddPage(std::unique_ptr<TReportPage> page);
    // Pages built on demand by `source` in place of stored ones.
    void SetPageSource(int count, TPageSource source);
    void Clear();

    void AddAnchor(const std::string& name, int pageIndex, double top);
    // The last anchor of that name (case-insensitive), or null.
    const TReportXMLItem* FindAnchor(const std::string& name) const;

private:
    std::vector<std::unique_ptr<TReportPage>> FPages;
    std::vector<TReportXMLItem> FAnchors;
    TPageSource FSource;
    int FSourceCount = 0;
    mutable std::unique_ptr<TReportPage> FBuilt;
    mutable int FBuiltIndex = -1;
};

} // namespace engine
