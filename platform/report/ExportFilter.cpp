/*
 * Keeps a process-wide list of live export filters: each constructor appends itself and each
 * destructor removes itself, both under one mutex, and ExportFilters returns a copy taken under
 * that lock.
 */
#include "platform/report/ExportFilter.h"

#include <algorithm>
#include <mutex>

namespace engine {

namespace {

std::mutex& RegistryLock()
{
    static std::mutex lock;
    return lock;
}

std::vector<TReportExportFilter*>& Registry()
{
    static std::vector<TReportExportFilter*> filters;
    return filters;
}

} // namespace

TReportExportFilter::TReportExportFilter()
{
    std::lock_guard guard(RegistryLock());
    Registry().push_back(this);
}

TReportExportFilter::~TReportExportFilter()
{
    std::lock_guard guard(RegistryLock());
    auto& r = Registry();
    r.erase(std::remove(r.begin(), r.end(), this), r.end());
}

std::vector<TReportExportFilter*> ExportFilters()
{
    std::lock_guard guard(RegistryLock());
    return Registry();
}

} // namespace engine
