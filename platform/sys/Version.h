#pragma once
// The version of this build ("0.1.0"), taken from the project at build time;
// the stand-in for the executable's version resource.

#include <string>

namespace sys {

std::string GetBuildVersion();

} // namespace sys
