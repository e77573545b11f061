// The update information file and version texts from the update host: reading
// never fails, and the version comparison is a strict order (never both
// ways, never against itself) on whatever the file names. The same bytes as
// a signature file: read without a crash, never accepted without the key's
// signature, and a refusal always says why.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "services/SelfUpdater.h"
#include "services/UpdateSignature.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const services::TUpdateInfo info = services::ParseUpdateInfo(bytes);
    if (!info.HasVersion && !info.Version.empty())
        std::abort();
    const std::string& v = info.Version;
    const std::string half = bytes.substr(0, size / 2);
    if (services::IsNewerVersion(v, v) || services::IsNewerVersion(bytes, bytes))
        std::abort();
    if (services::IsNewerVersion(v, half) && services::IsNewerVersion(half, v))
        std::abort();
    if (services::IsNewerVersion(v, "0") && !services::IsNumericVersion(v))
        std::abort();
    services::TUpdateManifest manifest;
    std::string error;
    const std::string key = services::PublicKeyFromHex("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a");
    if (services::ReadSignedManifest(key, bytes, manifest, error) || error.empty())
        std::abort();
    return 0;
}
