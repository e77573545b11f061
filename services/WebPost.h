#pragma once
// Form posts to the maker's web servers and the one-time install notice.
//
// The body of a form post is "name=value&" for each field in order (so it
// ends with "&"), names and values percent-encoded as
// application/x-www-form-urlencoded, sent as UTF-8 with the content type
// "application/x-www-form-urlencoded; charset=UTF-8" and "Accept-Charset:
// UTF-8". A post succeeds only on a 2xx reply: a redirect is not followed and
// is not success, nor is a 4xx or 5xx reply, a refused connection or a
// time-out.

#include <chrono>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/net/HttpClient.h"

namespace services {

using TFormFields = std::vector<std::pair<std::string, std::string>>;

std::string BuildFormBody(const TFormFields& fields);

// True and the reply body in `response` on success; false (response
// untouched) otherwise. `timeouts` default to the environment's.
bool PostFormWithResponse(const std::string& url, const TFormFields& fields, std::string& response,
                          const net::THttpTimeouts* timeouts = nullptr);
bool PostForm(const std::string& url, const TFormFields& fields, const net::THttpTimeouts* timeouts = nullptr);

// The install notice's fields: app, version, installed=1, os=linux; a field
// whose value is empty is left out.
TFormFields InstallNoticeFields(const std::string& appName, const std::string& version);

// Sends the install notice in the background and returns at once, so neither
// the window nor the quiet mode waits for the server. The whole request is
// bounded by VESKORA_INSTALL_NOTICE_TIMEOUT_MS, at most (and by default)
// 10 s. Failures are told to nobody.
void NotifyInstall(const std::string& url, const std::string& appName, const std::string& version);
// The time-outs an install notice is sent with.
net::THttpTimeouts InstallNoticeTimeouts();
// Notices started and not finished yet.
int InstallNoticesInFlight();
// Waits until every notice sent so far has finished (or its time-out ran
// out). Called at shut-down, and by tests.
void WaitForInstallNotices();

inline constexpr std::chrono::milliseconds kInstallNoticeMaxTime{10000};

// The MD5 digest of the text's UTF-8 bytes as 32 upper-case hexadecimal
// digits (for ASCII text, the digest of its characters as single bytes).
std::string StringMD5Hex(std::string_view text);

} // namespace services
