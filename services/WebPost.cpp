/*
 * Encodes fields into a form body and posts it with net::THttpClient, reporting only success or
 * failure. Install notices run on background threads that are kept in a function-local registry
 * and counted by gInFlight. WaitForInstallNotices joins the threads started so far, and the
 * registry's destructor joins any left at exit.
 */
#include "services/WebPost.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

#include "platform/rtl/Md5.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/TextFile.h"
#include "platform/sys/Environment.h"

namespace services {

std::string BuildFormBody(const TFormFields& fields)
{
    std::string body;
    for (const auto& [name, value] : fields) {
        body += net::FormUrlEncode(name);
        body += '=';
        body += net::FormUrlEncode(value);
        // Every pair ends with '&', so {{"a","1"},{"b","2"}} gives "a=1&b=2&" and no fields give
        // "".
        body += '&';
    }
    return body;
}

namespace {

constexpr std::uint64_t kIgnoredReplyBytes = 4096;

bool Post(const std::string& url, const TFormFields& fields, std::string* response,
          const net::THttpTimeouts* timeouts)
{
    try {
        net::THttpClient client;
        if (timeouts)
            client.SetTimeouts(*timeouts);
        client.AddHeader("Accept-Charset: UTF-8");
        // A reply nobody reads is not taken in beyond its first bytes.
        if (!response)
            client.SetMaxBodyBytes(kIgnoredReplyBytes);
        net::THttpResponse r =
            client.Post(url, BuildFormBody(fields), "application/x-www-form-urlencoded; charset=UTF-8");
        // A reply cut off at the limit still says whether the post arrived.
        const bool cutOff = !response && r.Error == net::THttpError::TooLarge && r.Status >= 200 && r.Status < 300;
        // A cut-off reply with a status outside 2xx is still a failure.
        if (!r.Succeeded() && !cutOff)
            return false;
        if (response)
            *response = rtl::DecodeText(r.Body);
        return true;
    } catch (const std::exception&) {
        // Exceptions from building or using the client become a plain false.
        return false;
    }
}

// Raised under the registry lock before a thread starts, and lowered by the thread once its post
// returns.
std::atomic<int> gInFlight{0};

struct TNoticeThreads {
    std::mutex Lock;
    std::vector<std::thread> Threads;
    ~TNoticeThreads()
    {
        // At exit a notice still on its way gets the rest of its time-out.
        for (std::thread& t : Threads)
            if (t.joinable())
                t.join();
    }
};

TNoticeThreads& Notices()
{
    // Built on first use and destroyed at exit, when its destructor joins the remaining threads.
    static TNoticeThreads n;
    return n;
}

} // namespace

bool PostFormWithResponse(const std::string& url, const TFormFields& fields, std::string& response,
                          const net::THttpTimeouts* timeouts)
{
    return Post(url, fields, &response, timeouts);
}

bool PostForm(const std::string& url, const TFormFields& fields, const net::THttpTimeouts* timeouts)
{
    return Post(url, fields, nullptr, timeouts);
}

TFormFields InstallNoticeFields(const std::string& appName, const std::string& version)
{
    TFormFields f;
    if (!appName.empty())
        f.emplace_back("app", appName);
    if (!version.empty())
        f.emplace_back("version", version);
    f.emplace_back("installed", "1");
    f.emplace_back("os", "linux");
    return f;
}

net::THttpTimeouts InstallNoticeTimeouts()
{
    net::THttpTimeouts t = net::THttpTimeouts::FromEnvironment();
    std::chrono::milliseconds total =
        sys::GetEnvTimeout(sys::env::InstallNoticeTimeoutMs, kInstallNoticeMaxTime, kInstallNoticeMaxTime);
    t.Total = total;
    // Neither phase may exceed the whole, e.g. a 30 s connect time-out with a 10 s total becomes
    // 10 s.
    t.Connect = std::min(t.Connect, total);
    t.Idle = std::min(t.Idle, total);
    return t;
}

int InstallNoticesInFlight()
{
    return gInFlight.load();
}

void NotifyInstall(const std::string& url, const std::string& appName, const std::string& version)
{
    try {
        net::THttpTimeouts t = InstallNoticeTimeouts();
        TFormFields fields = InstallNoticeFields(appName, version);
        // Holding the lock while adding keeps WaitForInstallNotices' swap from meeting a
        // half-grown vector.
        std::lock_guard<std::mutex> g(Notices().Lock);
        ++gInFlight;
        try {
            // The thread works on copies, so the caller's strings may go away at once.
            Notices().Threads.emplace_back([url, fields, t] {
                PostForm(url, fields, &t);
                --gInFlight;
            });
        } catch (...) {
            // The thread never started, so the count it would have lowered is undone here.
            --gInFlight;
            throw;
        }
    } catch (...) {
        // No thread, no notice: nobody is told.
    }
}

void WaitForInstallNotices()
{
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> g(Notices().Lock);
        // Notices started after the swap are left for a later call or for the destructor at exit.
        threads.swap(Notices().Threads);
    }
    for (std::thread& t : threads)
        if (t.joinable())
            t.join();
}

std::string StringMD5Hex(std::string_view text)
{
    return rtl::UpperCase(rtl::Md5HexOfString(text));
}

} // namespace services
