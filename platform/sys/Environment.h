#pragma once
// Every environment variable the program reads, in one place. The user-facing
// table is docs/environment.md; keep the two together.

#include <chrono>
#include <string>

namespace sys {

namespace env {
// Addresses of the maker's servers.
inline constexpr const char* InstallNoticeUrl = "VESKORA_INSTALL_NOTICE_URL";
inline constexpr const char* UpdateInfoUrl = "VESKORA_UPDATE_INFO_URL";
inline constexpr const char* UpdatePackageUrl = "VESKORA_UPDATE_PACKAGE_URL";
inline constexpr const char* DownloadPageUrl = "VESKORA_DOWNLOAD_PAGE_URL";
inline constexpr const char* ManualUrl = "VESKORA_MANUAL_URL";
inline constexpr const char* TranslationUploadUrl = "VESKORA_TRANSLATION_UPLOAD_URL";
// Time-outs in milliseconds.
inline constexpr const char* HttpConnectTimeoutMs = "VESKORA_HTTP_CONNECT_TIMEOUT_MS";
inline constexpr const char* HttpIdleTimeoutMs = "VESKORA_HTTP_IDLE_TIMEOUT_MS";
inline constexpr const char* HttpTotalTimeoutMs = "VESKORA_HTTP_TOTAL_TIMEOUT_MS";
inline constexpr const char* InstallNoticeTimeoutMs = "VESKORA_INSTALL_NOTICE_TIMEOUT_MS";
// The certificate authorities HTTPS servers are checked against (a PEM file).
inline constexpr const char* HttpCaFile = "VESKORA_HTTP_CA_FILE";
// Programs and files of the desktop.
inline constexpr const char* Opener = "VESKORA_OPENER";
inline constexpr const char* RegistryFile = "VESKORA_REGISTRY_FILE";
} // namespace env

// The variable's value, or `def` when it is unset or empty.
std::string GetEnv(const char* name, const std::string& def = {});
// A time-out in milliseconds from the variable: `def` when unset, not a whole
// number, or outside 1..max.
std::chrono::milliseconds GetEnvTimeout(const char* name, std::chrono::milliseconds def,
                                        std::chrono::milliseconds max = std::chrono::hours(24));

} // namespace sys
