/*
 * Keeps the application facts in one function-local static and fills them from environment
 * overrides, or from the built-in defaults when none is set. The version is appended to the
 * update-information and update-package addresses.
 */
#include "services/MyApp.h"

#include <memory>

#include "platform/net/HttpClient.h"
#include "platform/sys/Environment.h"

namespace services {

TMyApp& GetMyApp()
{
    // Created on the first call; C++ makes this initialisation run once even when several threads
    // call at the same time.
    static TMyApp app;
    return app;
}

std::string WithVersionQuery(const std::string& url, const std::string& version)
{
    // An address that already has a query gets the version as one more field.
    std::string sep = url.find('?') == std::string::npos ? "?" : "&";
    return url + sep + "version=" + net::PercentEncode(version);
}

void FillMyApp(const std::string& version)
{
    // Each call reads the environment again and overwrites every field.
    TMyApp& a = GetMyApp();
    a.Name = "Veskora";
    a.Version = version;
    a.ManualURL = sys::GetEnv(sys::env::ManualUrl, kDefaultManualURL);
    a.InstallNoticeURL = sys::GetEnv(sys::env::InstallNoticeUrl, kDefaultInstallNoticeURL);
    a.VersionURL = WithVersionQuery(sys::GetEnv(sys::env::UpdateInfoUrl, kDefaultUpdateInfoURL), version);
    a.DownloadURL = WithVersionQuery(sys::GetEnv(sys::env::UpdatePackageUrl, kDefaultUpdatePackageURL), version);
    a.DownloadWebURL = sys::GetEnv(sys::env::DownloadPageUrl, kDefaultDownloadPageURL);
    a.SetupFileName = "Veskora.zip";
}

} // namespace services
