#pragma once
// The process-wide application facts: product word, version string and the
// addresses of the maker's servers. Start-up fills them once (FillMyApp);
// the update check, the about window and the main window read them.

#include <string>

namespace services {

struct TMyApp {
    std::string Name;
    std::string Version;
    std::string ManualURL;
    std::string InstallNoticeURL;
    std::string VersionURL;  // update information, "?version=" + the version
    std::string DownloadURL; // update package, "?version=" + the version
    std::string DownloadWebURL;
    std::string SetupFileName;
};

// Created on first use; lives until the process ends.
TMyApp& GetMyApp();

// Fills the facts for this product and version. Every address can be set by
// its environment variable (docs/environment.md); the version goes into the
// query strings percent-encoded.
void FillMyApp(const std::string& version);

// url + "?version=" + the percent-encoded version; "&" in place of "?" when
// the address already has a query.
std::string WithVersionQuery(const std::string& url, const std::string& version);

// The defaults of the maker's addresses.
inline constexpr const char* kDefaultInstallNoticeURL = "https://www.quillmarsh.com/notify/install.php";
inline constexpr const char* kDefaultUpdateInfoURL = "https://update.quillmarsh.com/veskora/veskora.inf";
inline constexpr const char* kDefaultUpdatePackageURL = "https://update.quillmarsh.com/veskora/veskora.zip";
inline constexpr const char* kDefaultDownloadPageURL = "https://www.quillmarsh.com/veskora/download.html";
inline constexpr const char* kDefaultManualURL = "https://www.quillmarsh.com/veskora/help";

} // namespace services
