/*
 * Keeps the outline as a tree of owned items read through a cursor: FPath holds the items walked
 * into, and Level gives the last one's children, or the root list when the path is empty. Add
 * writes at the cursor's level, so nested items are built by a LevelDown into an added item before
 * adding its children.
 */
#include "platform/report/ReportOutline.h"

#include <stdexcept>

namespace engine {

std::vector<std::unique_ptr<TReportOutline::TItem>>& TReportOutline::Level()
{
    return FPath.empty() ? FRoot : FPath.back()->Children;
}

const std::vector<std::unique_ptr<TReportOutline::TItem>>& TReportOutline::Level() const
{
    return FPath.empty() ? FRoot : FPath.back()->Children;
}

TReportOutline::TItem& TReportOutline::Add(const std::string& text, int page, double top)
{
    auto item = std::make_unique<TItem>();
    item->Text = text;
    item->Page = page;
    item->Top = top;
    Level().push_back(std::move(item));
    return *Level().back();
}

void TReportOutline::Clear()
{
    FPath.clear();
    FRoot.clear();
}

int TReportOutline::Count() const { return static_cast<int>(Level().size()); }

void TReportOutline::GetItem(int index, std::string& text, int& page, double& top) const
{
    const auto& item = *Level().at(static_cast<std::size_t>(index));
    text = item.Text;
    page = item.Page;
    top = item.Top;
}

void TReportOutline::LevelDown(int index)
{
    // A bad index raises std::out_of_range from at(); the kept pointer still points at the same
    // item when its list grows, since the list holds unique_ptrs.
    FPath.push_back(Level().at(static_cast<std::size_t>(index)).get());
}

void TReportOutline::LevelUp()
{
    if (!FPath.empty()) FPath.pop_back();
}

void TReportOutline::LevelRoot() { FPath.clear(); }

} // namespace engine
