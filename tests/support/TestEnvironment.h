#pragma once
// Temporary folders and environment variables for tests, both restored when
// the guard goes.

#include <optional>
#include <string>

namespace testsupport {

// A fresh folder under $TMPDIR (or /tmp), removed with everything in it.
class TTempFolder {
public:
    TTempFolder();
    ~TTempFolder();
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;

    // The folder, without a trailing "/".
    const std::string& Path() const { return FPath; }
    std::string operator/(const std::string& name) const { return FPath + "/" + name; }

private:
    std::string FPath;
};

// Sets (or, with nullopt, unsets) a variable; the old state comes back.
class TEnvGuard {
public:
    TEnvGuard(std::string name, std::optional<std::string> value);
    ~TEnvGuard();
    TEnvGuard(const TEnvGuard&) = delete;
    TEnvGuard& operator=(const TEnvGuard&) = delete;

private:
    std::string FName;
    std::optional<std::string> FOld;
};

void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path); // "" when missing
// Whether the tests run as root (root ignores file modes).
bool RunningAsRoot();
// Runs fn where file modes count: as root, in a child process that became
// the unprivileged user 65534 first; otherwise directly. Returns fn's answer,
// or -1 when the child could not be made.
int RunWhereFileModesCount(int (*fn)(void*), void* arg);

// Another process (util-linux flock) holding the advisory lock on `lockFile`
// as a stopped copy of the program would: held once the constructor has
// returned (the holder says so through a pipe), let go when the holder goes.
class TLockHolder {
public:
    explicit TLockHolder(const std::string& lockFile);
    ~TLockHolder();
    TLockHolder(const TLockHolder&) = delete;
    TLockHolder& operator=(const TLockHolder&) = delete;

    bool Held() const { return FHeld; }
    // Lets go now (the holder has ended when this returns).
    void Release();

private:
    int FPid = -1;
    int FRelease = -1; // the holder's standard input; closing it ends the holder
    bool FHeld = false;
};

} // namespace testsupport
