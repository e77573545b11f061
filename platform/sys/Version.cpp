/*
 * Returns the version string the build defines; compilation stops without it.
 */
#include "platform/sys/Version.h"

#ifndef VESKORA_BUILD_VERSION
#error "VESKORA_BUILD_VERSION is set by platform/sys/CMakeLists.txt"
#endif

namespace sys {

std::string GetBuildVersion()
{
    return VESKORA_BUILD_VERSION;
}

} // namespace sys
