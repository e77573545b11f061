#pragma once
// Short HTTP time-outs for tests against the local server, so stalled cases
// end quickly. libcurl looks at a stalled transfer about once a second, so the
// idle limit shows up within ~1 s.

#include <chrono>

#include "platform/net/HttpClient.h"

namespace testsupport {

inline net::THttpTimeouts QuickTimeouts()
{
    using namespace std::chrono_literals;
    net::THttpTimeouts t;
    t.Connect = 2000ms;
    t.Idle = 300ms;
    t.Total = 5000ms;
    return t;
}

} // namespace testsupport
