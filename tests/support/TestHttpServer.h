#pragma once
// A scripted HTTP/1.1 server for tests, listening on 127.0.0.1 on a port the
// system picks. Each path (the request target without its query) gets a
// scripted reply; every request is recorded. Each connection is served on its
// own thread and closed after one reply.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testsupport {

struct TScriptedReply {
    enum class TMode {
        Normal,  // status line, headers, body
        Trickle, // the body in pieces of TrickleBytes, TrickleDelay apart
        Stall,   // headers and the first StallAfterBytes of the body, then silence
        Silent,  // reads the request and never answers
        Close,   // reads the request and closes the connection without a word
    };
    TScriptedReply() = default;
    TScriptedReply(int status, std::string body, std::vector<std::string> headers = {})
        : Status(status), Body(std::move(body)), Headers(std::move(headers))
    {
    }
    static TScriptedReply Trickle(std::string body, std::size_t bytes, std::chrono::milliseconds delay)
    {
        TScriptedReply r(200, std::move(body));
        r.Mode = TMode::Trickle;
        r.TrickleBytes = bytes;
        r.TrickleDelay = delay;
        return r;
    }
    static TScriptedReply Stall(std::string body, std::size_t afterBytes)
    {
        TScriptedReply r(200, std::move(body));
        r.Mode = TMode::Stall;
        r.StallAfterBytes = afterBytes;
        return r;
    }
    static TScriptedReply Silent() { return WithMode(TMode::Silent); }
    static TScriptedReply Close() { return WithMode(TMode::Close); }

    int Status = 200;
    std::string Body;
    std::vector<std::string> Headers; // extra "Name: value" lines
    TMode Mode = TMode::Normal;
    std::size_t TrickleBytes = 1;
    std::chrono::milliseconds TrickleDelay{5};
    std::size_t StallAfterBytes = 0;

private:
    static TScriptedReply WithMode(TMode m)
    {
        TScriptedReply r;
        r.Mode = m;
        return r;
    }
};

struct TRecordedRequest {
    std::string Method;
    std::string Target; // path and query as sent
    std::vector<std::pair<std::string, std::string>> Headers;
    std::string Body;
    // The first header of that name (ASCII case ignored), "" when absent.
    std::string Header(const std::string& name) const;
};

class TTestHttpServer {
public:
    TTestHttpServer();
    ~TTestHttpServer();
    TTestHttpServer(const TTestHttpServer&) = delete;
    TTestHttpServer& operator=(const TTestHttpServer&) = delete;

    std::uint16_t Port() const { return FPort; }
    // "http://127.0.0.1:<port>" + path.
    std::string Url(const std::string& path) const;

    // Unscripted paths answer 404 with an empty body.
    void SetReply(const std::string& path, TScriptedReply reply);

    std::vector<TRecordedRequest> Requests() const;
    // Waits until at least n requests were recorded; false on time-out.
    bool WaitForRequests(std::size_t n, std::chrono::milliseconds timeout) const;

private:
    void AcceptLoop();
    void Serve(int fd);
    bool WaitReadable(int fd, std::chrono::milliseconds timeout) const;
    bool SendAll(int fd, const std::string& bytes) const;
    void SleepOrStop(std::chrono::milliseconds d) const;

    int FListen = -1;
    int FStopPipe[2] = {-1, -1};
    std::uint16_t FPort = 0;
    std::thread FAcceptThread;
    mutable std::mutex FLock;
    mutable std::condition_variable FChanged;
    std::map<std::string, TScriptedReply> FReplies;
    std::vector<TRecordedRequest> FRequests;
    std::vector<std::thread> FConnections;
};

// A port on 127.0.0.1 that nothing listens on (bound, then released).
std::uint16_t UnusedLocalPort();

} // namespace testsupport
