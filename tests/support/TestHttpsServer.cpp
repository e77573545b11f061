/*
 * Starts an HTTPS server for tests in a Python child process. The constructor writes the body and
 * the server script into its own temporary folder, makes a self-signed certificate with openssl,
 * spawns python3 with standard output on a pipe, and reads the port from the first line the child
 * prints. Any failure stops there, with a reason in FError and FPort left at 0. The destructor
 * ends the child, and FDir then removes the files as members are destroyed.
 */
#include "tests/support/TestHttpsServer.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/ExternalTool.h"

extern char** environ;

namespace testsupport {

namespace {

// Takes the certificate, key and body file paths as arguments 1 to 3, binds port 0 and prints the
// chosen port, flushed so it reaches the pipe at once.
constexpr const char* kServerScript = R"PY(
import http.server, ssl, sys
body = open(sys.argv[3], 'rb').read()
class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        self.send_response(200)
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def log_message(self, *args):
        pass
server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Handler)
ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
ctx.load_cert_chain(sys.argv[1], sys.argv[2])
server.socket = ctx.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
)PY";

} // namespace

TTestHttpsServer::TTestHttpsServer(const std::string& body)
{
    const std::string cert = FDir / "cert.pem", key = FDir / "key.pem", bodyFile = FDir / "body";
    WriteFile(bodyFile, body);
    WriteFile(FDir / "server.py", kServerScript);
    const TToolResult made = RunTool("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
                                     " -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout " +
                                     ShellQuote(key) + " -out " + ShellQuote(cert) + " 2>/dev/null");
    if (made.ExitCode != 0) {
        FError = "openssl could not make a certificate";
        return;
    }
    int out[2];
    if (pipe(out) != 0) {
        FError = "no pipe";
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string script = FDir / "server.py";
    const char* argv[] = {"/usr/bin/python3", script.c_str(), cert.c_str(), key.c_str(), bodyFile.c_str(), nullptr};
    const int rc = posix_spawn(&FPid, argv[0], &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end is closed so that the read below sees end of file if
    // python exits without printing.
    close(out[1]);
    if (rc != 0) {
        FPid = -1;
        close(out[0]);
        FError = "python3 did not start";
        return;
    }
    // The first line the server writes is its port.
    std::string line;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n')
        line += c;
    close(out[0]);
    // An empty or non-numeric line gives 0, which Running() reports as not started.
    FPort = std::atoi(line.c_str());
    if (FPort == 0)
        FError = "the HTTPS server did not start";
}

TTestHttpsServer::~TTestHttpsServer()
{
    if (FPid > 0) {
        // SIGTERM ends the child and waitpid reaps it; when the spawn failed, FPid is -1 and
        // nothing is signalled.
        kill(FPid, SIGTERM);
        int status = 0;
        waitpid(FPid, &status, 0);
    }
}

std::string TTestHttpsServer::Url(const std::string& path) const
{
    return "https://127.0.0.1:" + std::to_string(FPort) + path;
}

} // namespace testsupport
