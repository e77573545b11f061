/*
 * Tests form posting against TTestHttpServer, a local server that answers with scripted replies
 * and records each request. BuildFormBody encodes the fields as name=value pairs, each ending in
 * '&'. PostForm and PostFormWithResponse send that body with the timeouts given, and
 * PostFormWithResponse writes the reply only on status 200. NotifyInstall sends the install notice
 * in the background; InstallNoticesInFlight counts notices still running and WaitForInstallNotices
 * waits for them. The file also checks the notice timeouts, StringMD5Hex and the application facts
 * filled by FillMyApp from the environment.
 */
#include <gtest/gtest.h>

#include "platform/sys/Environment.h"
#include "services/MyApp.h"
#include "services/WebPost.h"
#include "tests/support/QuickTimeouts.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"

using namespace std::chrono_literals;
using testsupport::TEnvGuard;
using testsupport::TScriptedReply;
using testsupport::TTestHttpServer;

namespace {


TEST(FormPost, ExactBodyAndHeaders)
{
    TTestHttpServer server;
    server.SetReply("/notify", {200, "ok"});
    net::THttpTimeouts t = testsupport::QuickTimeouts();
    // "old" shows that a successful post replaces the response.
    std::string response = "old";
    ASSERT_TRUE(services::PostFormWithResponse(server.Url("/notify"), services::InstallNoticeFields("Veskora", "3.0.0.2"),
                                               response, &t));
    EXPECT_EQ(response, "ok");
    const auto req = server.Requests().at(0);
    EXPECT_EQ(req.Method, "POST");
    EXPECT_EQ(req.Target, "/notify");
    // Empty fields are left out, and every pair, the last included, ends with '&'.
    EXPECT_EQ(req.Body, "app=Veskora&version=3.0.0.2&installed=1&os=linux&");
    EXPECT_EQ(req.Header("Content-Type"), "application/x-www-form-urlencoded; charset=UTF-8");
    EXPECT_EQ(req.Header("Accept-Charset"), "UTF-8");
    // Content-Length must equal the body's byte count.
    EXPECT_EQ(req.Header("Content-Length"), std::to_string(req.Body.size()));
}

// Rows show the encoding: '&' and '=' become %26 and %3D, a space becomes '+', '+' becomes %2B,
// UTF-8 bytes and CR LF become upper-case %XX, empty values are kept, and no fields give an empty
// body.
TEST(FormPost, NamesAndValuesAreEncoded)
{
    struct Case {
        services::TFormFields Fields;
        const char* Body;
    } cases[] = {
        {{{"version", "3.0.0.2-a&b=c"}}, "version=3.0.0.2-a%26b%3Dc&"},
        {{{"na me", "v a+l"}}, "na+me=v+a%2Bl&"},
        {{{"text", "Grüße\r\n"}}, "text=Gr%C3%BC%C3%9Fe%0D%0A&"},
        {{{"a", ""}, {"b", ""}}, "a=&b=&"},
        {{}, ""},
    };
    for (const Case& c : cases) {
        TTestHttpServer server;
        server.SetReply("/f", {200, ""});
        net::THttpTimeouts t = testsupport::QuickTimeouts();
        // The post succeeds and the built body is checked on its own as well.
        EXPECT_TRUE(services::PostForm(server.Url("/f"), c.Fields, &t)) << c.Body;
        EXPECT_EQ(services::BuildFormBody(c.Fields), c.Body);
        // Even an empty body is posted.
        ASSERT_EQ(server.Requests().size(), 1u) << c.Body;
        EXPECT_EQ(server.Requests()[0].Body, c.Body);
    }
}

TEST(FormPost, InstallNoticeLeavesOutEmptyValues)
{
    // app and version are dropped when empty, while installed=1 and os=linux are always sent.
    EXPECT_EQ(services::BuildFormBody(services::InstallNoticeFields("", "")), "installed=1&os=linux&");
    EXPECT_EQ(services::BuildFormBody(services::InstallNoticeFields("Veskora", "")),
              "app=Veskora&installed=1&os=linux&");
}

struct AnswerCase {
    const char* Name;
    TScriptedReply Reply;
    bool Ok;
    const char* Response; // what Response holds afterwards
};

TEST(FormPost, ServerAnswers)
{
    // Only 200 counts as success; redirects, error statuses, no reply, a reply stopping partway
    // through its body and a closed connection all fail and leave the response as it was.
    const AnswerCase cases[] = {
        {"200", {200, "accepted"}, true, "accepted"},
        {"200 empty", {200, ""}, true, ""},
        {"302 is not success", {302, "moved", {"Location: /elsewhere"}}, false, "untouched"},
        {"404", {404, "missing"}, false, "untouched"},
        {"500", {500, "broken"}, false, "untouched"},
        {"stalled", TScriptedReply::Silent(), false, "untouched"},
        {"stalled in the body", TScriptedReply::Stall("abcdef", 2), false, "untouched"},
        {"closed", TScriptedReply::Close(), false, "untouched"},
    };
    for (const AnswerCase& c : cases) {
        TTestHttpServer server;
        server.SetReply("/p", c.Reply);
        net::THttpTimeouts t = testsupport::QuickTimeouts();
        std::string response = "untouched";
        EXPECT_EQ(services::PostFormWithResponse(server.Url("/p"), {{"a", "1"}}, response, &t), c.Ok) << c.Name;
        EXPECT_EQ(response, c.Response) << c.Name;
        // A redirect is never followed.
        EXPECT_EQ(server.Requests().size(), 1u) << c.Name;
    }
}

TEST(FormPost, RefusedAndBadAddressesFail)
{
    net::THttpTimeouts t = testsupport::QuickTimeouts();
    std::string response = "untouched";
    // Nothing listens on an unused local port, so the connection is refused.
    std::string refused = "http://127.0.0.1:" + std::to_string(testsupport::UnusedLocalPort()) + "/p";
    EXPECT_FALSE(services::PostFormWithResponse(refused, {{"a", "1"}}, response, &t));
    // A text that is not a URL fails without sending anything.
    EXPECT_FALSE(services::PostForm("not a url", {{"a", "1"}}, &t));
    EXPECT_EQ(response, "untouched");
}

TEST(InstallNotice, SentInTheBackground)
{
    // Held by pointer so it can be destroyed in the middle of the test.
    auto server = std::make_unique<TTestHttpServer>();
    // The server takes the request and never answers: a notice that blocked
    // would still be waiting when NotifyInstall returned.
    server->SetReply("/install", TScriptedReply::Silent());
    services::NotifyInstall(server->Url("/install"), "Veskora", "3.0.0.2");
    ASSERT_TRUE(server->WaitForRequests(1, 10s));
    // The server has the request but never replies, so the notice is still in flight.
    EXPECT_EQ(services::InstallNoticesInFlight(), 1);
    EXPECT_EQ(server->Requests()[0].Body, "app=Veskora&version=3.0.0.2&installed=1&os=linux&");
    // Stopping the server drops the connection; the notice then ends.
    server.reset();
    // Once the server is gone, the notice fails and WaitForInstallNotices can return.
    services::WaitForInstallNotices();
    EXPECT_EQ(services::InstallNoticesInFlight(), 0);
}

TEST(InstallNotice, FailuresAreToldToNobody)
{
    // A refused address and an empty one both end quietly, and nothing is left in flight.
    std::string refused = "http://127.0.0.1:" + std::to_string(testsupport::UnusedLocalPort()) + "/install";
    services::NotifyInstall(refused, "Veskora", "1");
    services::NotifyInstall("", "Veskora", "1");
    services::WaitForInstallNotices();
    EXPECT_EQ(services::InstallNoticesInFlight(), 0);
}

TEST(InstallNotice, TimeOutIsAtMostTenSeconds)
{
    struct Case {
        std::optional<std::string> Env;
        std::chrono::milliseconds Total;
    } cases[] = {{std::nullopt, 10000ms}, {"60000", 10000ms}, {"2500", 2500ms}, {"junk", 10000ms}};
    for (const Case& c : cases) {
        TEnvGuard g(sys::env::InstallNoticeTimeoutMs, c.Env);
        net::THttpTimeouts t = services::InstallNoticeTimeouts();
        EXPECT_EQ(t.Total, c.Total) << c.Env.value_or("(unset)");
        EXPECT_LE(t.Connect, c.Total);
        EXPECT_LE(t.Idle, c.Total);
    }
}

TEST(Digest, StringMD5HexIsUpperCaseHex)
{
    // RFC 1321 test suite values, and digests md5sum gives for the same bytes.
    struct Case {
        const char* Text;
        const char* Hex;
    } cases[] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57EDF4A22BE3C955AC49DA2E2107B67A"},
        {"Gr\xC3\xBC\xC3\x9F" "e", "49C5F675B49037B6044B803AC9D1A6D7"},
        {"3.0.0.2-store7", "3147E35EB2D20C1FC68FB9223465DC89"},
    };
    // Each digest is 32 upper-case hex digits of the text's bytes.
    for (const Case& c : cases)
        EXPECT_EQ(services::StringMD5Hex(c.Text), c.Hex) << c.Text;
}

// FillMyApp percent-encodes the version (space as %20, '&' as %26) and appends it as a version
// parameter to the info and package addresses, taken from the environment or the defaults.
TEST(ApplicationFacts, AddressesFromTheEnvironmentAndAnEncodedVersion)
{
    {
        // nullopt unsets the variable for the scope, so the defaults are used.
        TEnvGuard a(sys::env::UpdateInfoUrl, std::nullopt);
        TEnvGuard b(sys::env::UpdatePackageUrl, std::nullopt);
        services::FillMyApp("3.0.0.2-store 7&x");
        const services::TMyApp& app = services::GetMyApp();
        EXPECT_EQ(app.Name, "Veskora");
        EXPECT_EQ(app.Version, "3.0.0.2-store 7&x");
        EXPECT_EQ(app.VersionURL, std::string(services::kDefaultUpdateInfoURL) + "?version=3.0.0.2-store%207%26x");
        EXPECT_EQ(app.DownloadURL,
                  std::string(services::kDefaultUpdatePackageURL) + "?version=3.0.0.2-store%207%26x");
        EXPECT_EQ(app.SetupFileName, "Veskora.zip");
        EXPECT_EQ(app.InstallNoticeURL, services::kDefaultInstallNoticeURL);
    }
    TEnvGuard a(sys::env::UpdateInfoUrl, "http://127.0.0.1:1/info?channel=beta");
    TEnvGuard n(sys::env::InstallNoticeUrl, "http://127.0.0.1:1/n");
    services::FillMyApp("1.0");
    // The address already has a query, so the version is joined with '&' rather than '?'.
    EXPECT_EQ(services::GetMyApp().VersionURL, "http://127.0.0.1:1/info?channel=beta&version=1.0");
    EXPECT_EQ(services::GetMyApp().InstallNoticeURL, "http://127.0.0.1:1/n");
    // GetMyApp returns the same object each time, and FillMyApp refills it.
    EXPECT_EQ(&services::GetMyApp(), &services::GetMyApp());
}

} // namespace
