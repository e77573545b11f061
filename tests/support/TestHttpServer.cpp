/*
 * Serves scripted HTTP replies to tests from a loopback socket. The accept thread waits on the
 * listening socket and starts one thread per connection. Serve reads one request, records it,
 * looks up the reply for its path and writes it in the scripted mode. FLock guards the reply map,
 * the request log and the thread list, and FChanged wakes WaitForRequests on each new record.
 * Closing the stop pipe's write end wakes every wait, so the destructor can join all threads.
 */
#include "tests/support/TestHttpServer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

namespace {

std::string Lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string TrimBlanks(const std::string& s)
{
    std::size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos)
        return {};
    // Trailing \r is trimmed as well as blanks; a value made only of blanks gives the empty
    // string.
    std::size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

const char* Reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

// Port 0 lets the system pick a free port, which getsockname then reports through port.
int BindLoopback(std::uint16_t& port)
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw std::runtime_error("socket failed");
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        throw std::runtime_error("bind to 127.0.0.1 failed");
    }
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    return fd;
}

} // namespace

std::string TRecordedRequest::Header(const std::string& name) const
{
    std::string n = Lower(name);
    for (const auto& [k, v] : Headers)
        if (Lower(k) == n)
            return v;
    return {};
}

TTestHttpServer::TTestHttpServer()
{
    FListen = BindLoopback(FPort);
    if (::listen(FListen, 64) != 0 || ::pipe2(FStopPipe, O_CLOEXEC) != 0) {
        ::close(FListen);
        throw std::runtime_error("listen failed");
    }
    // The accept thread starts only after the socket listens and the stop pipe exists, since it
    // polls both.
    FAcceptThread = std::thread([this] { AcceptLoop(); });
}

TTestHttpServer::~TTestHttpServer()
{
    // Closing the write end wakes every poll on the read end for good.
    ::close(FStopPipe[1]);
    // The accept thread is joined before the connection list is taken, so no thread can be added
    // after the swap.
    FAcceptThread.join();
    std::vector<std::thread> conns;
    {
        std::lock_guard<std::mutex> g(FLock);
        conns.swap(FConnections);
    }
    for (std::thread& t : conns)
        t.join();
    ::close(FListen);
    ::close(FStopPipe[0]);
}

std::string TTestHttpServer::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(FPort) + path;
}

void TTestHttpServer::SetReply(const std::string& path, TScriptedReply reply)
{
    std::lock_guard<std::mutex> g(FLock);
    FReplies[path] = std::move(reply);
}

std::vector<TRecordedRequest> TTestHttpServer::Requests() const
{
    std::lock_guard<std::mutex> g(FLock);
    return FRequests;
}

bool TTestHttpServer::WaitForRequests(std::size_t n, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> g(FLock);
    return FChanged.wait_for(g, timeout, [&] { return FRequests.size() >= n; });
}

bool TTestHttpServer::WaitReadable(int fd, std::chrono::milliseconds timeout) const
{
    pollfd p[2] = {{fd, POLLIN, 0}, {FStopPipe[0], POLLIN, 0}};
    int rc = ::poll(p, 2, static_cast<int>(timeout.count()));
    // A stop signal wins over a readable socket, so every loop gives up after shutdown; time-outs
    // and poll errors also return false.
    return rc > 0 && (p[0].revents & (POLLIN | POLLHUP | POLLERR)) && !(p[1].revents & (POLLIN | POLLHUP));
}

void TTestHttpServer::SleepOrStop(std::chrono::milliseconds d) const
{
    pollfd p{FStopPipe[0], POLLIN, 0};
    ::poll(&p, 1, static_cast<int>(d.count()));
}

bool TTestHttpServer::SendAll(int fd, const std::string& bytes) const
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns a client that went away into an error return instead of SIGPIPE;
        // EINTR is retried and 0 bytes counts as failure.
        ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

void TTestHttpServer::AcceptLoop()
{
    for (;;) {
        if (!WaitReadable(FListen, std::chrono::hours(1)))
            return;
        int fd = ::accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        // The thread is added under FLock, matching the destructor's swap; each thread closes its
        // own socket after Serve.
        std::lock_guard<std::mutex> g(FLock);
        FConnections.emplace_back([this, fd] {
            Serve(fd);
            ::close(fd);
        });
    }
}

void TTestHttpServer::Serve(int fd)
{
    const std::chrono::milliseconds readTimeout(10000);
    std::string data;
    std::size_t headerEnd = std::string::npos;
    char buf[4096];
    // Reads until the blank line that ends the headers; a client that closes or stays quiet for 10
    // s is dropped without being recorded.
    while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos) {
        if (!WaitReadable(fd, readTimeout))
            return;
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            return;
        data.append(buf, static_cast<std::size_t>(n));
    }

    TRecordedRequest req;
    std::string head = data.substr(0, headerEnd);
    std::size_t lineEnd = head.find("\r\n");
    std::string requestLine = head.substr(0, lineEnd);
    // For "GET /a?b HTTP/1.1" the spaces are at 3 and 8, giving Method "GET" and Target "/a?b".
    std::size_t sp1 = requestLine.find(' ');
    std::size_t sp2 = requestLine.find(' ', sp1 + 1);
    req.Method = requestLine.substr(0, sp1);
    req.Target = requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
    std::size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
    while (pos < head.size()) {
        std::size_t e = head.find("\r\n", pos);
        if (e == std::string::npos)
            e = head.size();
        std::string line = head.substr(pos, e - pos);
        std::size_t colon = line.find(':');
        // Lines without a colon are skipped; the name keeps its case and the value loses
        // surrounding blanks.
        if (colon != std::string::npos)
            req.Headers.emplace_back(line.substr(0, colon), TrimBlanks(line.substr(colon + 1)));
        pos = e + 2;
    }
    std::size_t length = 0;
    if (std::string cl = req.Header("Content-Length"); !cl.empty())
        length = std::stoul(cl);
    // Body bytes already read along with the headers count toward Content-Length before more are
    // read.
    req.Body = data.substr(headerEnd + 4);
    while (req.Body.size() < length) {
        if (!WaitReadable(fd, readTimeout))
            return;
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            return;
        req.Body.append(buf, static_cast<std::size_t>(n));
    }

    // The query is dropped for the lookup, so "/a?b" uses the reply for "/a"; an unscripted path
    // gets 404 with the default empty body.
    std::string path = req.Target.substr(0, req.Target.find('?'));
    TScriptedReply reply;
    {
        std::lock_guard<std::mutex> g(FLock);
        auto it = FReplies.find(path);
        if (it != FReplies.end())
            reply = it->second;
        else
            reply.Status = 404;
        // The request is recorded before any reply is sent, so Close and Silent requests show up
        // too.
        FRequests.push_back(std::move(req));
    }
    FChanged.notify_all();

    using TMode = TScriptedReply::TMode;
    if (reply.Mode == TMode::Close)
        return;
    if (reply.Mode == TMode::Silent) {
        SleepOrStop(std::chrono::hours(1));
        return;
    }
    std::string out = "HTTP/1.1 " + std::to_string(reply.Status) + " " + Reason(reply.Status) + "\r\n";
    // Content-Length is always the full body, so in Stall and Trickle modes the client expects
    // more bytes.
    out += "Content-Length: " + std::to_string(reply.Body.size()) + "\r\n";
    out += "Connection: close\r\n";
    for (const std::string& h : reply.Headers)
        out += h + "\r\n";
    out += "\r\n";
    if (reply.Mode == TMode::Normal) {
        SendAll(fd, out + reply.Body);
        return;
    }
    if (!SendAll(fd, out))
        return;
    if (reply.Mode == TMode::Stall) {
        // substr stops at the body's end when StallAfterBytes is larger than the body.
        SendAll(fd, reply.Body.substr(0, reply.StallAfterBytes));
        SleepOrStop(std::chrono::hours(1));
        return;
    }
    // A step of 0 is taken as 1. A 10-byte body with step 4 goes out as 4, 4 and 2 bytes, each
    // followed by the delay, which ends early on shutdown.
    std::size_t step = reply.TrickleBytes ? reply.TrickleBytes : 1;
    for (std::size_t i = 0; i < reply.Body.size(); i += step) {
        if (!SendAll(fd, reply.Body.substr(i, step)))
            return;
        SleepOrStop(reply.TrickleDelay);
    }
}

std::uint16_t UnusedLocalPort()
{
    std::uint16_t port = 0;
    // Binding picks a port and closing it at once leaves that port with no listener.
    int fd = BindLoopback(port);
    ::close(fd);
    return port;
}

} // namespace testsupport
