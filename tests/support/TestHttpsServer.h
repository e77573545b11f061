#pragma once
// A small HTTPS server for tests on 127.0.0.1, with a throwaway self-signed
// certificate for 127.0.0.1 made by the openssl tool. It is Debian's Python
// (ssl module) in a child process, answering every GET with one fixed body.
// Its certificate file serves as the CA file of a client that should trust it.

#include <string>
#include <sys/types.h>

#include "tests/support/TestEnvironment.h"

namespace testsupport {

class TTestHttpsServer {
public:
    explicit TTestHttpsServer(const std::string& body);
    ~TTestHttpsServer();
    TTestHttpsServer(const TTestHttpsServer&) = delete;
    TTestHttpsServer& operator=(const TTestHttpsServer&) = delete;

    // False when the server could not be started (the reason in Error()).
    bool Running() const { return FPort != 0; }
    const std::string& Error() const { return FError; }
    // "https://127.0.0.1:<port>" + path.
    std::string Url(const std::string& path) const;
    // The certificate (PEM): the CA file that makes a client trust the server.
    std::string CertificateFile() const { return FDir / "cert.pem"; }

private:
    TTempFolder FDir;
    pid_t FPid = -1;
    int FPort = 0;
    std::string FError;
};

} // namespace testsupport
