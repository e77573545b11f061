#pragma once
// A small synchronous HTTP client on libcurl: GET with progress, cancel and an
// idle time-out, URL-encoded and multipart POST. HTTPS checks the server's
// certificate and name; redirects are never followed (a 3xx answer is handed
// back as it is). Only http and https addresses are accepted.
//
// Every request has a time-out. The defaults come from the environment
// (VESKORA_HTTP_CONNECT_TIMEOUT_MS, VESKORA_HTTP_IDLE_TIMEOUT_MS,
// VESKORA_HTTP_TOTAL_TIMEOUT_MS; see docs/environment.md) and a caller may
// tighten them per client. HTTPS trusts the system's certificate authorities,
// or only those of the CA file (VESKORA_HTTP_CA_FILE, or SetCAFile).
//
// One client serves one thread at a time; distinct clients may run on
// distinct threads.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace net {

struct THttpTimeouts {
    // Until the connection (and TLS handshake) stands.
    std::chrono::milliseconds Connect{10000};
    // Longest stretch without a byte received or sent.
    std::chrono::milliseconds Idle{30000};
    // The whole request, from start to the last byte.
    std::chrono::milliseconds Total{120000};

    // The defaults above, overridden by the environment.
    static THttpTimeouts FromEnvironment();
};

enum class THttpError {
    None,      // a reply arrived (any status)
    BadUrl,    // not an http or https address
    Connect,   // name lookup or connection failed, refused
    Tls,       // certificate or handshake failure
    Timeout,   // connect, idle or total time-out
    Cancelled, // the progress callback asked to stop
    TooLarge,  // the reply exceeded the size limit
    Transfer,  // the connection broke or the reply was not HTTP
};

struct THttpResponse {
    THttpError Error = THttpError::None;
    std::string ErrorText;    // libcurl's words when Error is not None
    long Status = 0;          // HTTP status; 0 when no reply arrived
    std::string Body;         // the reply body's bytes
    std::string ContentType;  // the Content-Type header, "" when absent
    std::string Location;     // the Location header of a redirect, "" when absent

    bool Succeeded() const { return Error == THttpError::None && Status >= 200 && Status < 300; }
};

// received and total bytes of the reply body (total 0 when unknown); answer
// false to cancel the request.
using THttpProgress = std::function<bool(std::uint64_t received, std::uint64_t total)>;
// Takes the reply body's bytes as they arrive in place of THttpResponse::Body;
// answer false when they could not be kept (the request then fails with
// Transfer and the sink's reason in ErrorText, set through the second
// argument).
using THttpSink = std::function<bool(std::string_view bytes, std::string& error)>;

struct TMultipartField {
    std::string Name;
    std::string Value;
    // When FileName is set the part is a file upload with that name.
    std::string FileName;
    std::string ContentType; // for file parts; "application/octet-stream" when empty
};

class THttpClient {
public:
    THttpClient();

    void SetTimeouts(const THttpTimeouts& t) { FTimeouts = t; }
    const THttpTimeouts& Timeouts() const { return FTimeouts; }
    // Replies larger than this fail with TooLarge (default 256 MB).
    void SetMaxBodyBytes(std::uint64_t n) { FMaxBody = n; }
    // An extra request header ("Name: value") sent with every request.
    void AddHeader(std::string header) { FHeaders.push_back(std::move(header)); }
    // A PEM file of the certificate authorities HTTPS servers are checked
    // against, in place of the system's; "" for the system's.
    void SetCAFile(std::string path) { FCAFile = std::move(path); }
    const std::string& CAFile() const { return FCAFile; }

    THttpResponse Get(const std::string& url, const THttpProgress& progress = {});
    // A GET whose body goes to `sink` (bounded by the size limit all the same);
    // the response's Body stays empty. The sink sees the body of any status,
    // so the caller checks Succeeded() before trusting what it kept.
    THttpResponse GetToSink(const std::string& url, const THttpSink& sink, const THttpProgress& progress = {});
    // Sends `body` as it stands with the given content type.
    THttpResponse Post(const std::string& url, const std::string& body, const std::string& contentType,
                       const THttpProgress& progress = {});
    THttpResponse PostMultipart(const std::string& url, const std::vector<TMultipartField>& fields,
                                const THttpProgress& progress = {});

private:
    enum class Method { Get, Post, Multipart };
    THttpResponse Perform(Method m, const std::string& url, const std::string* body,
                          const std::string& contentType, const std::vector<TMultipartField>* parts,
                          const THttpProgress& progress, const THttpSink* sink = nullptr);

    THttpTimeouts FTimeouts;
    std::string FCAFile;
    std::uint64_t FMaxBody = 256ull << 20;
    std::vector<std::string> FHeaders;
};

// application/x-www-form-urlencoded text of one name or value: letters,
// digits and "-._*" stay, a blank becomes "+", every other byte "%XX".
std::string FormUrlEncode(std::string_view s);
// Percent-encoding for a URL query value: unreserved characters
// (letters, digits, "-._~") stay, every other byte "%XX".
std::string PercentEncode(std::string_view s);

} // namespace net
