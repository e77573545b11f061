/*
 * Runs one libcurl easy transfer per request. Perform checks the scheme, sets options from the
 * client's timeouts, CA file and headers, and hands a per-request Transfer record to the write,
 * header and progress callbacks. Those callbacks fill the response, enforce the size limit and the
 * idle time-out, and raise flags that Perform reads after curl_easy_perform to choose the error
 * kind. Two byte encoders for form and query text close the file.
 */
#include "platform/net/HttpClient.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "platform/sys/Environment.h"

namespace net {

namespace {

using Clock = std::chrono::steady_clock;

// Called from every THttpClient constructor, so curl_global_init runs before any request creates
// an easy handle; call_once keeps first constructions on several threads from racing.
void GlobalInit()
{
    static std::once_flag once;
    // Never cleaned up: a request on another thread may outlive static
    // destruction, and the process end frees everything anyway.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Per-request state that OnWrite, OnHeader and OnProgress share through libcurl's user pointer; it
// lives in Perform's frame for the whole of curl_easy_perform. The flags and SinkError record why
// a callback stopped the transfer, since libcurl itself reports only a generic abort or write
// error.
struct Transfer {
    THttpResponse* Response = nullptr;
    std::uint64_t MaxBody = 0;
    const THttpProgress* Progress = nullptr;
    const THttpSink* Sink = nullptr;
    std::uint64_t Received = 0;
    std::string SinkError;
    std::chrono::milliseconds Idle{0};
    Clock::time_point LastActivity = Clock::now();
    // -1 differs from any real byte count, so the first progress report always counts as activity.
    curl_off_t LastDown = -1;
    curl_off_t LastUp = -1;
    bool TooLarge = false;
    bool IdleExpired = false;
    bool Cancelled = false;
};

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Gives the trimmed value when line is "name: value", with the name matched case-insensitively;
// name must be passed in lower case, as only the line is folded. Example: "Content-Type:
// text/html\r\n" with "content-type" gives "text/html". An absent header and an empty value both
// give "".
std::string HeaderValue(std::string_view line, std::string_view name)
{
    if (line.size() <= name.size() || line[name.size()] != ':')
        return {};
    for (std::size_t i = 0; i < name.size(); ++i) {
        char a = line[i];
        if (a >= 'A' && a <= 'Z')
            a = static_cast<char>(a - 'A' + 'a');
        if (a != name[i])
            return {};
    }
    std::string_view v = line.substr(name.size() + 1);
    while (!v.empty() && IsBlank(v.front()))
        v.remove_prefix(1);
    while (!v.empty() && IsBlank(v.back()))
        v.remove_suffix(1);
    return std::string(v);
}

// Returning anything but n makes libcurl stop with a write error, which Perform explains through
// TooLarge or SinkError. The limit is checked before a chunk is counted, so Received never passes
// MaxBody: with a 100-byte limit, chunks of 60 and 50 bytes fail on the second.
std::size_t OnWrite(char* data, std::size_t size, std::size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    std::size_t n = size * count;
    if (t->Received + n > t->MaxBody) {
        t->TooLarge = true;
        return 0;
    }
    t->Received += n;
    t->LastActivity = Clock::now();
    if (t->Sink) {
        if (!(*t->Sink)(std::string_view(data, n), t->SinkError)) {
            if (t->SinkError.empty())
                t->SinkError = "the received data could not be kept";
            return 0;
        }
        return n;
    }
    t->Response->Body.append(data, n);
    return n;
}

// Called once per header line, status lines included; returning n keeps the transfer going.
std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    std::size_t n = size * count;
    std::string_view line(data, n);
    t->LastActivity = Clock::now();
    if (line.rfind("HTTP/", 0) == 0) {
        // A new reply (after "100 Continue"): its own headers count.
        t->Response->ContentType.clear();
        t->Response->Location.clear();
        return n;
    }
    // An empty value leaves an earlier header's value in place.
    if (std::string v = HeaderValue(line, "content-type"); !v.empty())
        t->Response->ContentType = v;
    if (std::string v = HeaderValue(line, "location"); !v.empty())
        t->Response->Location = v;
    return n;
}

// libcurl calls this periodically even while no bytes move, which lets the idle check run during a
// stall. Activity is any change in the download or upload count. A non-zero return aborts the
// transfer; the caller's callback is asked first, so a cancel wins over an idle expiry in the same
// call.
int OnProgress(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t ulnow)
{
    auto* t = static_cast<Transfer*>(user);
    Clock::time_point now = Clock::now();
    if (dlnow != t->LastDown || ulnow != t->LastUp) {
        t->LastDown = dlnow;
        t->LastUp = ulnow;
        t->LastActivity = now;
    }
    if (t->Progress && *t->Progress &&
        !(*t->Progress)(static_cast<std::uint64_t>(dlnow), static_cast<std::uint64_t>(dltotal))) {
        t->Cancelled = true;
        return 1;
    }
    // With Idle at 30000 ms and the last change 31 s ago, the request ends as IdleExpired.
    if (now - t->LastActivity > t->Idle) {
        t->IdleExpired = true;
        return 1;
    }
    return 0;
}

bool IsHttpUrl(const std::string& url)
{
    auto starts = [&](std::string_view p) {
        if (url.size() < p.size())
            return false;
        for (std::size_t i = 0; i < p.size(); ++i) {
            char c = url[i];
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
            if (c != p[i])
                return false;
        }
        return true;
    };
    return starts("http://") || starts("https://");
}

// These deleters let unique_ptr free the easy handle, the header list and the MIME form on every
// return path of Perform.
struct CurlDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
struct MimeDeleter {
    void operator()(curl_mime* m) const { curl_mime_free(m); }
};

// Keeps ASCII letters, digits and the bytes in keep, writes a blank as "+" when blankAsPlus, and
// every other byte as "%" and two upper-case hex digits: "/" (0x2F) becomes "%2F", and a blank
// becomes "%20" when blankAsPlus is false.
std::string EncodeBytes(std::string_view s, std::string_view keep, bool blankAsPlus)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(s.size());
    for (unsigned char c : s) {
        bool alnum = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (alnum || keep.find(static_cast<char>(c)) != std::string_view::npos) {
            out += static_cast<char>(c);
        } else if (c == ' ' && blankAsPlus) {
            out += '+';
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

} // namespace

THttpTimeouts THttpTimeouts::FromEnvironment()
{
    THttpTimeouts t;
    t.Connect = sys::GetEnvTimeout(sys::env::HttpConnectTimeoutMs, t.Connect);
    t.Idle = sys::GetEnvTimeout(sys::env::HttpIdleTimeoutMs, t.Idle);
    t.Total = sys::GetEnvTimeout(sys::env::HttpTotalTimeoutMs, t.Total);
    return t;
}

// Timeouts and the CA file are read from the environment once, here; afterwards only SetTimeouts
// and SetCAFile change them for this client.
THttpClient::THttpClient()
    : FTimeouts(THttpTimeouts::FromEnvironment()), FCAFile(sys::GetEnv(sys::env::HttpCaFile))
{
    GlobalInit();
}

// The public requests differ only in which of body, parts and sink they lend to Perform for the
// call.
THttpResponse THttpClient::Get(const std::string& url, const THttpProgress& progress)
{
    return Perform(Method::Get, url, nullptr, {}, nullptr, progress);
}

THttpResponse THttpClient::GetToSink(const std::string& url, const THttpSink& sink, const THttpProgress& progress)
{
    return Perform(Method::Get, url, nullptr, {}, nullptr, progress, &sink);
}

THttpResponse THttpClient::Post(const std::string& url, const std::string& body, const std::string& contentType,
                                const THttpProgress& progress)
{
    return Perform(Method::Post, url, &body, contentType, nullptr, progress);
}

THttpResponse THttpClient::PostMultipart(const std::string& url, const std::vector<TMultipartField>& fields,
                                         const THttpProgress& progress)
{
    return Perform(Method::Multipart, url, nullptr, {}, &fields, progress);
}

// Failures come back in the response's Error and ErrorText.
THttpResponse THttpClient::Perform(Method m, const std::string& url, const std::string* body,
                                   const std::string& contentType, const std::vector<TMultipartField>* parts,
                                   const THttpProgress& progress, const THttpSink* sink)
{
    THttpResponse r;
    // Rejected before libcurl is touched, so a wrong scheme never opens a connection.
    if (!IsHttpUrl(url)) {
        r.Error = THttpError::BadUrl;
        r.ErrorText = "not an http or https address";
        return r;
    }
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) {
        r.Error = THttpError::Transfer;
        r.ErrorText = "libcurl could not start a request";
        return r;
    }
    CURL* c = curl.get();
    Transfer t;
    t.Response = &r;
    t.MaxBody = FMaxBody;
    t.Progress = &progress;
    t.Sink = sink;
    t.Idle = FTimeouts.Idle;

    // libcurl writes its detailed message here; the buffer has to stay alive until
    // curl_easy_perform returns, which it does as a local of this frame.
    char errbuf[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // A 3xx reply is returned as it is, with Location filled by OnHeader.
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    // Stops libcurl from using signals for its timeouts, which matters when requests run on
    // several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!FCAFile.empty()) {
        curl_easy_setopt(c, CURLOPT_CAINFO, FCAFile.c_str());
        // Clearing CAPATH leaves the given file as the only source of trusted authorities.
        curl_easy_setopt(c, CURLOPT_CAPATH, nullptr);
    }
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(FTimeouts.Connect.count()));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(FTimeouts.Total.count()));
    // libcurl's own stall guard in whole seconds backs up the finer check in
    // OnProgress.
    long idleSeconds = static_cast<long>((FTimeouts.Idle.count() + 999) / 1000);
    // Below 1 byte per second for that many seconds, libcurl ends the transfer with a time-out.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, idleSeconds < 1 ? 1L : idleSeconds);
    curl_easy_setopt(c, CURLOPT_USERAGENT, "Veskora");
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnWrite);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
    // libcurl calls no progress function by default; without this, OnProgress, and with it cancel
    // and the idle check, would never run.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);

    curl_slist* headers = nullptr;
    for (const std::string& h : FHeaders)
        headers = curl_slist_append(headers, h.c_str());
    // No "Expect: 100-continue" round trip before a body.
    headers = curl_slist_append(headers, "Expect:");
    std::string ct;
    // Multipart gets no Content-Type here, because libcurl writes its own with the form's
    // boundary.
    if (m == Method::Post) {
        ct = "Content-Type: " + contentType;
        headers = curl_slist_append(headers, ct.c_str());
    }
    // The list must stay alive until curl_easy_perform returns, so it is freed with this frame.
    std::unique_ptr<curl_slist, SlistDeleter> headerList(headers);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);

    std::unique_ptr<curl_mime, MimeDeleter> mime;
    if (m == Method::Post) {
        curl_easy_setopt(c, CURLOPT_POST, 1L);
        // POSTFIELDS does not copy, so body is read during curl_easy_perform; the explicit size
        // lets it hold zero bytes.
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, body->data());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
    } else if (m == Method::Multipart) {
        mime.reset(curl_mime_init(c));
        for (const TMultipartField& f : *parts) {
            curl_mimepart* part = curl_mime_addpart(mime.get());
            curl_mime_name(part, f.Name.c_str());
            curl_mime_data(part, f.Value.data(), f.Value.size());
            // Only file parts get a file name and a type; a plain field sends its value alone.
            if (!f.FileName.empty()) {
                curl_mime_filename(part, f.FileName.c_str());
                curl_mime_type(part, f.ContentType.empty() ? "application/octet-stream" : f.ContentType.c_str());
            }
        }
        curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get());
    } else {
        curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    }

    CURLcode rc = curl_easy_perform(c);
    // Read even after a failure, so a reply cut short still shows its code; it stays 0 when no
    // reply arrived.
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &r.Status);
    if (rc == CURLE_OK)
        return r;

    // The callback flags are checked before rc because an abort from a callback reaches libcurl
    // only as a generic error; the first set flag decides, in the order TooLarge, Cancelled,
    // IdleExpired, SinkError.
    r.ErrorText = errbuf[0] ? errbuf : curl_easy_strerror(rc);
    if (t.TooLarge)
        r.Error = THttpError::TooLarge;
    else if (t.Cancelled)
        r.Error = THttpError::Cancelled;
    else if (t.IdleExpired)
        r.Error = THttpError::Timeout, r.ErrorText = "no data within the idle time-out";
    else if (!t.SinkError.empty())
        r.Error = THttpError::Transfer, r.ErrorText = t.SinkError;
    else {
        // A low-speed abort arrives as CURLE_OPERATION_TIMEDOUT and so counts as Timeout; any code
        // not listed counts as Transfer.
        switch (rc) {
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_URL_MALFORMAT:
            r.Error = THttpError::BadUrl;
            break;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_CONNECT:
            r.Error = THttpError::Connect;
            break;
        case CURLE_OPERATION_TIMEDOUT:
            r.Error = THttpError::Timeout;
            break;
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
            r.Error = THttpError::Tls;
            break;
        default:
            r.Error = THttpError::Transfer;
        }
    }
    return r;
}

std::string FormUrlEncode(std::string_view s)
{
    return EncodeBytes(s, "-._*", true);
}

std::string PercentEncode(std::string_view s)
{
    return EncodeBytes(s, "-._~", false);
}

} // namespace net
