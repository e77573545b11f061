/*
 * Exercises THttpClient against local scripted servers: each test sets a reply per path on a test
 * server, points a client using the shortened QuickTimeouts at it, and checks the returned
 * response's Error, Status, Body and Succeeded(). The covered paths are plain and failing GETs,
 * timeouts, cancelling through the progress callback, body size limits, and redirects that are
 * handed back rather than followed. They also include POST and multipart bodies as the server
 * received them, streaming into a sink, and TLS trust through a CA file given directly or through
 * the environment. Environment settings are changed only through TEnvGuard objects.
 */
#include <gtest/gtest.h>

#include "platform/net/HttpClient.h"
#include "platform/sys/Environment.h"
#include "tests/support/QuickTimeouts.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"
#include "tests/support/TestHttpsServer.h"

using namespace std::chrono_literals;
using net::THttpClient;
using net::THttpError;
using testsupport::TScriptedReply;
using testsupport::TTestHttpServer;

namespace {


// One GET scenario: the expected Error and Status, and Body as the bytes kept even when the
// transfer fails partway.
struct GetCase {
    const char* Name;
    TScriptedReply Reply;
    THttpError Error;
    long Status;
    std::string Body;
};

TEST(HttpClientGet, RepliesAndFailuresAreToldApart)
{
    std::string big(200000, 'x');
    // A Status of 0 means no status line arrived (silent or closed server). A stall after the
    // headers keeps 200 and the bytes sent before the stall, so the ten-byte body stalled at 4
    // leaves "0123".
    const GetCase cases[] = {
        {"ok", {200, "hello"}, THttpError::None, 200, "hello"},
        {"empty body", {204, ""}, THttpError::None, 204, ""},
        {"not found", {404, "nope"}, THttpError::None, 404, "nope"},
        {"server error", {500, "oops"}, THttpError::None, 500, "oops"},
        {"redirect is handed back", {302, "moved", {"Location: /elsewhere"}}, THttpError::None, 302, "moved"},
        {"trickled body arrives whole", TScriptedReply::Trickle("abcdefghij", 3, 20ms), THttpError::None, 200,
         "abcdefghij"},
        {"big body", {200, big}, THttpError::None, 200, big},
        {"silent server times out", TScriptedReply::Silent(), THttpError::Timeout, 0, ""},
        {"stall before the body times out", TScriptedReply::Stall("abc", 0), THttpError::Timeout, 200, ""},
        {"stall inside the body times out", TScriptedReply::Stall("0123456789", 4), THttpError::Timeout, 200, "0123"},
        {"closed without reply", TScriptedReply::Close(), THttpError::Transfer, 0, ""},
    };
    // Each case gets a fresh server and client, so no case sees another's requests or connection.
    for (const GetCase& c : cases) {
        TTestHttpServer server;
        server.SetReply("/r", c.Reply);
        THttpClient client;
        client.SetTimeouts(testsupport::QuickTimeouts());
        net::THttpResponse r = client.Get(server.Url("/r"));
        EXPECT_EQ(r.Error, c.Error) << c.Name << ": " << r.ErrorText;
        EXPECT_EQ(r.Status, c.Status) << c.Name;
        EXPECT_EQ(r.Body, c.Body) << c.Name;
        // Succeeded() needs both no error and a 2xx status; the 404, 500 and 302 replies come back
        // with Error None but are not successes.
        EXPECT_EQ(r.Succeeded(), c.Error == THttpError::None && c.Status >= 200 && c.Status < 300) << c.Name;
    }
}

// The Location header is reported in r.Location, and the server log shows exactly one request,
// made to /old.
TEST(HttpClientGet, RedirectIsNotFollowed)
{
    TTestHttpServer server;
    server.SetReply("/old", {301, "", {"Location: " + server.Url("/new")}});
    server.SetReply("/new", {200, "new"});
    THttpClient client;
    client.SetTimeouts(testsupport::QuickTimeouts());
    net::THttpResponse r = client.Get(server.Url("/old"));
    EXPECT_EQ(r.Status, 301);
    EXPECT_EQ(r.Location, server.Url("/new"));
    EXPECT_FALSE(r.Succeeded());
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].Target, "/old");
}

// The reply trickles 1000 bytes in single-byte chunks 50 ms apart, which would take about 50 s;
// only the 400 ms total limit ends it, and fewer than 1000 bytes are kept.
TEST(HttpClientGet, TotalTimeOutEndsASlowTrickle)
{
    TTestHttpServer server;
    server.SetReply("/slow", TScriptedReply::Trickle(std::string(1000, 'a'), 1, 50ms));
    THttpClient client;
    net::THttpTimeouts t = testsupport::QuickTimeouts();
    t.Total = 400ms; // the trickle keeps the idle limit from firing
    client.SetTimeouts(t);
    net::THttpResponse r = client.Get(server.Url("/slow"));
    EXPECT_EQ(r.Error, THttpError::Timeout);
    EXPECT_LT(r.Body.size(), 1000u);
}

// The callback gets the bytes received so far and the full size, and got must never go backwards.
// Returning false cancels, so the second request, in 500-byte chunks, stops once got reaches 1000
// and ends as Cancelled.
TEST(HttpClientGet, ProgressSeesTheBytesAndCanCancel)
{
    TTestHttpServer server;
    server.SetReply("/p", TScriptedReply::Trickle(std::string(4000, 'p'), 500, 20ms));
    THttpClient client;
    client.SetTimeouts(testsupport::QuickTimeouts());
    std::uint64_t last = 0, total = 0;
    net::THttpResponse r = client.Get(server.Url("/p"), [&](std::uint64_t got, std::uint64_t all) {
        EXPECT_GE(got, last);
        last = got;
        total = all;
        return true;
    });
    EXPECT_TRUE(r.Succeeded());
    EXPECT_EQ(last, 4000u);
    EXPECT_EQ(total, 4000u);

    net::THttpResponse c = client.Get(server.Url("/p"), [](std::uint64_t got, std::uint64_t) { return got < 1000; });
    EXPECT_EQ(c.Error, THttpError::Cancelled);
    EXPECT_FALSE(c.Succeeded());
}

// Nothing listens on the port from UnusedLocalPort, so the connection is refused and reported as
// Connect with a message. Non-http schemes, a URL without a scheme and the empty string all give
// BadUrl.
TEST(HttpClientGet, RefusedAndBadAddressesFail)
{
    THttpClient client;
    client.SetTimeouts(testsupport::QuickTimeouts());
    net::THttpResponse refused =
        client.Get("http://127.0.0.1:" + std::to_string(testsupport::UnusedLocalPort()) + "/x");
    EXPECT_EQ(refused.Error, THttpError::Connect);
    EXPECT_FALSE(refused.ErrorText.empty());
    const char* bad[] = {"ftp://127.0.0.1/x", "file:///etc/passwd", "127.0.0.1/x", ""};
    for (const char* url : bad)
        EXPECT_EQ(client.Get(url).Error, THttpError::BadUrl) << url;
}

TEST(HttpClientGet, HttpsToAServerWithoutTlsIsNoSuccess)
{
    // The local server speaks plain HTTP: the handshake must fail, never fall
    // back to an unchecked connection.
    TTestHttpServer server;
    server.SetReply("/s", {200, "plain"});
    THttpClient client;
    client.SetTimeouts(testsupport::QuickTimeouts());
    net::THttpResponse r = client.Get("https://127.0.0.1:" + std::to_string(server.Port()) + "/s");
    EXPECT_NE(r.Error, THttpError::None);
    EXPECT_FALSE(r.Succeeded());
    // The failed handshake leaves no plain-text body in the response.
    EXPECT_EQ(r.Body, "");
}

// A 10000-byte reply against a 5000-byte limit ends as TooLarge rather than being cut short.
TEST(HttpClientGet, OversizedReplyIsRefused)
{
    TTestHttpServer server;
    server.SetReply("/big", {200, std::string(10000, 'b')});
    THttpClient client;
    client.SetTimeouts(testsupport::QuickTimeouts());
    client.SetMaxBodyBytes(5000);
    EXPECT_EQ(client.Get(server.Url("/big")).Error, THttpError::TooLarge);
}

TEST(HttpClientPost, BodyAndHeadersAreSentAsGiven)
{
    TTestHttpServer server;
    server.SetReply("/form", {200, "thanks"});
    THttpClient client;
    client.SetTimeouts(testsupport::QuickTimeouts());
    client.AddHeader("Accept-Charset: UTF-8");
    std::string body = "a=1&b=%C3%BC&" + std::string(5000, 'z'); // long enough that curl would ask to continue
    net::THttpResponse r = client.Post(server.Url("/form?q=1"), body, "application/x-www-form-urlencoded");
    EXPECT_TRUE(r.Succeeded());
    EXPECT_EQ(r.Body, "thanks");
    ASSERT_EQ(server.Requests().size(), 1u);
    const auto req = server.Requests().at(0);
    EXPECT_EQ(req.Method, "POST");
    EXPECT_EQ(req.Target, "/form?q=1");
    EXPECT_EQ(req.Body, body);
    EXPECT_EQ(req.Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(req.Header("Accept-Charset"), "UTF-8");
    EXPECT_EQ(req.Header("Content-Length"), std::to_string(body.size()));
    // An empty value means the client sent no usable Expect header, so the 5000-byte body went
    // without waiting for a continue reply.
    EXPECT_EQ(req.Header("Expect"), "");
}

// The expected body is built byte for byte: each part opens with "--" and the boundary, and
// filename and Content-Type appear only for the field that has them. The file's own CRLFs are kept
// before the part's closing CRLF, and "--boundary--" ends the body.
TEST(HttpClientPost, MultipartCarriesFieldsAndFiles)
{
    TTestHttpServer server;
    server.SetReply("/up", {200, "ok"});
    THttpClient client;
    client.SetTimeouts(testsupport::QuickTimeouts());
    std::vector<net::TMultipartField> fields = {
        {"app", "Veskora", "", ""},
        {"file", "[credits]\r\n1=x\r\n", "de.lng", "text/plain"},
    };
    ASSERT_TRUE(client.PostMultipart(server.Url("/up"), fields).Succeeded());
    const auto req = server.Requests().at(0);
    std::string ct = req.Header("Content-Type");
    ASSERT_EQ(ct.rfind("multipart/form-data; boundary=", 0), 0u) << ct;
    // Takes everything after the first '=' in the header, which here is the one after "boundary".
    std::string boundary = ct.substr(ct.find('=') + 1);
    std::string expected = "--" + boundary + "\r\n" +
                           "Content-Disposition: form-data; name=\"app\"\r\n\r\nVeskora\r\n" + "--" + boundary +
                           "\r\n" + "Content-Disposition: form-data; name=\"file\"; filename=\"de.lng\"\r\n" +
                           "Content-Type: text/plain\r\n\r\n[credits]\r\n1=x\r\n\r\n" + "--" + boundary + "--\r\n";
    EXPECT_EQ(req.Body, expected);
}

// GetToSink hands the body chunks to the sink instead of filling Body, which stays empty on
// success.
TEST(HttpClientGetToSink, BodyGoesToTheSinkWithinTheSizeLimit)
{
    TTestHttpServer server;
    const std::string body(100000, 'b');
    server.SetReply("/file", TScriptedReply::Trickle(body, 30000, 5ms));
    THttpClient client;
    client.SetTimeouts(testsupport::QuickTimeouts());
    std::string kept;
    net::THttpSink sink = [&](std::string_view bytes, std::string&) {
        kept.append(bytes);
        return true;
    };
    net::THttpResponse r = client.GetToSink(server.Url("/file"), sink);
    EXPECT_TRUE(r.Succeeded()) << r.ErrorText;
    EXPECT_TRUE(r.Body.empty());
    EXPECT_EQ(kept, body);

    // A sink that cannot keep the bytes fails the request with its reason.
    net::THttpSink full = [](std::string_view, std::string& error) {
        error = "disk full";
        return false;
    };
    r = client.GetToSink(server.Url("/file"), full);
    // A sink that returns false turns into a Transfer error carrying the sink's own error text.
    EXPECT_EQ(r.Error, THttpError::Transfer);
    EXPECT_EQ(r.ErrorText, "disk full");

    // The size limit counts what went to the sink.
    kept.clear();
    // With a 1000-byte limit, the sink is handed at most 1000 bytes before the request fails as
    // TooLarge.
    client.SetMaxBodyBytes(1000);
    r = client.GetToSink(server.Url("/file"), sink);
    EXPECT_EQ(r.Error, THttpError::TooLarge);
    EXPECT_LE(kept.size(), 1000u);
}

TEST(HttpClientHttps, TrustsAServerOnlyThroughItsCAFile)
{
    testsupport::TTestHttpsServer server("secure hello");
    ASSERT_TRUE(server.Running()) << server.Error();
    // A TLS handshake with the Python server may take a while on a busy
    // machine; the quick idle limit would end it early.
    net::THttpTimeouts timeouts = testsupport::QuickTimeouts();
    timeouts.Idle = 5000ms;
    // The system's authorities do not know the throwaway certificate.
    testsupport::TEnvGuard noCa(sys::env::HttpCaFile, std::nullopt);
    // Without a CA file the failure must be classed as Tls specifically, not as a connect or
    // transfer error.
    THttpClient plain;
    plain.SetTimeouts(timeouts);
    net::THttpResponse r = plain.Get(server.Url("/v.inf?version=1"));
    EXPECT_EQ(r.Error, THttpError::Tls) << r.ErrorText;
    EXPECT_FALSE(r.Succeeded());

    THttpClient trusting;
    trusting.SetTimeouts(timeouts);
    trusting.SetCAFile(server.CertificateFile());
    r = trusting.Get(server.Url("/v.inf?version=1"));
    EXPECT_TRUE(r.Succeeded()) << r.ErrorText;
    EXPECT_EQ(r.Body, "secure hello");

    // The same setting from the environment.
    testsupport::TEnvGuard ca(sys::env::HttpCaFile, server.CertificateFile());
    THttpClient fromEnvironment;
    fromEnvironment.SetTimeouts(timeouts);
    EXPECT_TRUE(fromEnvironment.Get(server.Url("/")).Succeeded());

    // The certificate names 127.0.0.1, not "localhost": the host check refuses.
    std::string other = server.Url("/");
    other.replace(other.find("127.0.0.1"), 9, "localhost");
    r = fromEnvironment.Get(other);
    EXPECT_FALSE(r.Succeeded());
    EXPECT_NE(r.Error, THttpError::None);
}

// Only a usable positive number overrides a default: "1234" sets Connect to 1234 ms, while a
// non-number for Idle and "0" for Total leave the defaults. A client built afterwards starts from
// these values.
TEST(HttpTimeouts, EnvironmentOverridesDefaults)
{
    testsupport::TEnvGuard c(sys::env::HttpConnectTimeoutMs, "1234");
    testsupport::TEnvGuard i(sys::env::HttpIdleTimeoutMs, "not a number");
    testsupport::TEnvGuard t(sys::env::HttpTotalTimeoutMs, "0");
    net::THttpTimeouts d;
    net::THttpTimeouts e = net::THttpTimeouts::FromEnvironment();
    EXPECT_EQ(e.Connect, 1234ms);
    EXPECT_EQ(e.Idle, d.Idle);
    EXPECT_EQ(e.Total, d.Total);
    EXPECT_EQ(THttpClient().Timeouts().Connect, 1234ms);
}

// Form encoding writes a space as "+", escapes "~" and keeps "*", while query encoding writes
// "%20", keeps "~" and escapes "*". Both encode UTF-8 bytes, turning "ü" into "%C3%BC", and both
// escape + % / ? # & =.
TEST(UrlEncoding, FormAndQueryEncodings)
{
    struct Case {
        const char* In;
        const char* Form;
        const char* Query;
    } cases[] = {
        {"abcXYZ019", "abcXYZ019", "abcXYZ019"},
        {"a b", "a+b", "a%20b"},
        {"a&b=c", "a%26b%3Dc", "a%26b%3Dc"},
        {"-._~*", "-._%7E*", "-._~%2A"},
        {"3.0.0.2-store 7", "3.0.0.2-store+7", "3.0.0.2-store%207"},
        {"ü", "%C3%BC", "%C3%BC"},
        {"+%/?#", "%2B%25%2F%3F%23", "%2B%25%2F%3F%23"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(net::FormUrlEncode(c.In), c.Form) << c.In;
        EXPECT_EQ(net::PercentEncode(c.In), c.Query) << c.In;
    }
}

} // namespace
