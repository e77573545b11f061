/*
 * Keeps the version string in one function-local static: InitBusinessModel fills it from services
 * and hands it on, and FinalizeBusinessModel empties it.
 */
#include "app/BusinessModel.h"

#include "services/MyApp.h"
#include "services/Utils.h"

namespace {
std::string& VersionSlot()
{
    static std::string version;
    return version;
}
} // namespace

void InitBusinessModel()
{
    VersionSlot() = services::GetAppVersion();
    services::FillMyApp(VersionSlot());
    services::SetMessageBoxCaption("Veskora");
}

void FinalizeBusinessModel()
{
    VersionSlot().clear();
}

const std::string& AppVersionString()
{
    return VersionSlot();
}
