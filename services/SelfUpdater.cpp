/*
 * Checks for a newer version and installs it. DoUpdate reads the update information over HTTPS,
 * compares its version with the running one and, when it is newer, shows the update window with
 * Proceed as the window's procedure. Proceed then runs four steps in order. Download fetches the
 * package and its signature into memory on a worker thread while the window thread ticks. Verify
 * checks the signed manifest, the package's SHA-256 and the versions. Unpack extracts the program.
 * Install either replaces the target directly (keeping a backup) or runs the target through pkexec
 * with a sealed memory file, which InstallFromInput reads and checks again. Hooks and UpdaterState
 * are process-wide and shared by every updater.
 */
#include "services/SelfUpdater.h"

#include <atomic>
#include <utility>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/net/HttpClient.h"
#include "platform/rtl/AtomicFile.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/TextFile.h"
#include "platform/rtl/UniqueFd.h"
#include "platform/sys/Folders.h"
#include "platform/sys/Process.h"
#include "services/MyApp.h"
#include "services/SelfUpdateWindow.h"
#include "services/Settings.h"
#include "services/UnzipExe.h"
#include "services/UpdateCheckWindow.h"
#include "services/UpdateSignature.h"
#include "services/Utils.h"
#include "services/WebPost.h"

namespace services {

namespace {

// Test seams: each empty hook falls back to the real system call in the helpers below.
TSelfUpdater::THooks& Hooks()
{
    static TSelfUpdater::THooks hooks;
    return hooks;
}

void Sleep(int ms)
{
    if (Hooks().Sleep)
        Hooks().Sleep(ms);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool RunningAsRoot()
{
    return Hooks().RunningAsRoot ? Hooks().RunningAsRoot() : geteuid() == 0;
}

bool Start(const std::string& program)
{
    if (Hooks().Start)
        return Hooks().Start(program);
    // Starts the program without waiting for it; success means StartProcess returned zero.
    return sys::StartProcess({program}, sys::ProcessWait::NoWait) == 0;
}

// Writes bytes to a new file beside `path` with `mode` and renames it over
// `path`; nothing of `path` changes when any step fails.
void ReplaceFile(const std::string& path, const std::string& bytes, mode_t mode)
{
    rtl::TAtomicFile file(path, mode);
    file.Write(bytes);
    file.Commit();
}

} // namespace

std::string TSelfUpdater::BackupFileName(const std::string& dest)
{
    // "/opt/app/prog.bin" gives "/opt/app/prog_previous.bin" and "/home/u/.prog" gives
    // "/home/u/.prog_previous". For "/a.b/prog" the dot lies before the name, so the result is
    // "/a.b/prog_previous".
    const std::size_t slash = dest.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    std::size_t dot = dest.rfind('.');
    // A leading dot names a hidden file, not an extension.
    if (dot == std::string::npos || dot <= nameStart)
        dot = dest.size();
    return dest.substr(0, dot) + "_previous" + dest.substr(dot);
}

bool TSelfUpdater::InstallProgramBytes(const std::string& program, const std::string& dest, unsigned newMode,
                                      std::string& error)
{
    struct stat destStat {};
    const bool destExists = stat(dest.c_str(), &destStat) == 0;
    // Only a regular file, or no file at all, is replaced; a folder or device under that name
    // stops the install before anything is written.
    if (destExists && !S_ISREG(destStat.st_mode)) {
        error = "The target \"" + dest + "\" is not a regular file";
        return false;
    }
    // The new program gets the old one's mode.
    const mode_t mode = destExists ? destStat.st_mode & 07777 : static_cast<mode_t>(newMode & 07777);
    try {
        // The backup is written first. If replacing the target then fails, the old program is
        // still in place and also saved beside it. If the backup itself fails, the target is never
        // touched.
        if (destExists)
            ReplaceFile(BackupFileName(dest), rtl::ReadFileBytes(dest), mode);
        ReplaceFile(dest, program, mode);
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    return true;
}

bool TSelfUpdater::CopyMe(const std::string& source, const std::string& dest, std::string* error)
{
    auto fail = [&](const std::string& message) {
        if (error)
            *error = message;
        return false;
    };
    struct stat sourceStat {};
    if (stat(source.c_str(), &sourceStat) != 0 || !S_ISREG(sourceStat.st_mode))
        return fail("The new program \"" + source + "\" is not a readable file");
    struct stat destStat {};
    const bool destExists = stat(dest.c_str(), &destStat) == 0;
    // The same device and inode mean source and dest are one file, whatever path or hard link
    // names it, so a file is never installed over itself.
    if (destExists && destStat.st_dev == sourceStat.st_dev && destStat.st_ino == sourceStat.st_ino)
        return fail("The program cannot be copied over itself (\"" + dest + "\")");
    if (destExists && !S_ISREG(destStat.st_mode))
        return fail("The target \"" + dest + "\" is not a regular file");

    std::string bytes;
    try {
        bytes = rtl::ReadFileBytes(source);
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    std::string lastError;
    // Every try, the first one too, waits kRetryWaitMs before writing; only the last try's error
    // is reported.
    for (int attempt = 0; attempt < kCopyTries; ++attempt) {
        Sleep(kRetryWaitMs);
        if (InstallProgramBytes(bytes, dest, sourceStat.st_mode & 07777, lastError))
            return true;
    }
    return fail("The update could not be installed after " + std::to_string(kCopyTries) +
                " tries: " + lastError);
}

bool TSelfUpdater::StartMe(const std::string& location)
{
    Sleep(kStartWaitMs);
    if (!sys::FileExists(location))
        return false;
    // As root the new program is not started. The user is told on stderr to start it, and this
    // still counts as success.
    if (RunningAsRoot()) {
        std::fprintf(stderr, "The program was updated. Start it again as your own user: %s\n", location.c_str());
        return true;
    }
    return Start(location);
}

TSelfUpdater::THooks TSelfUpdater::SetHooks(THooks hooks)
{
    // Gives back the previous hooks so the caller can restore them.
    THooks old = std::move(Hooks());
    Hooks() = std::move(hooks);
    return old;
}

// --- Update check and download

namespace {

// Process-wide; set through SetTerminateHandler, SetPublicKey and SetMaxPackageBytes.
struct TUpdaterState {
    std::function<void()> TerminateHandler;
    std::string PublicKey; // "" takes the built-in key
    std::uint64_t MaxPackageBytes = TSelfUpdater::kDefaultMaxPackageBytes;
};

TUpdaterState& UpdaterState()
{
    static TUpdaterState state;
    return state;
}

// The number text without leading zeros ("" for zero), so that parts of any
// length compare without overflow.
std::string_view SignificantDigits(std::string_view digits)
{
    // "0070" gives "70" and "000" gives "", so the length of a part orders its value.
    while (!digits.empty() && digits.front() == '0')
        digits.remove_prefix(1);
    return digits;
}

// Who wrote the tag after "-": the update host (what it offers is shown to
// the user, so only letters, digits and dots pass), or the packager of the
// running program ("origin.txt", any text; it never takes part in the
// comparison, so "0.1.0-debian 12" is 0.1.0).
enum class TVersionTag { Offered, Running };

// The numeric parts of a version, the tag dropped; false when a part is not
// a decimal number or an offered tag holds other characters.
bool SplitVersion(const std::string& version, TVersionTag tagRule, std::vector<std::string_view>& parts)
{
    // The offered "1.02.3-beta1" gives the parts "1", "2", "3". "1..2", "1." and "" fail on an
    // empty part. "1.2-rc_1" fails as offered because of "_", but passes as running.
    std::string_view v = version;
    if (const std::size_t dash = v.find('-'); dash != std::string_view::npos) {
        if (tagRule == TVersionTag::Offered)
            for (const char c : v.substr(dash + 1))
                if (!(c == '.' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
                    return false;
        v = v.substr(0, dash);
    }
    parts.clear();
    while (true) {
        const std::size_t dot = v.find('.');
        std::string_view part = v.substr(0, dot);
        if (part.empty())
            return false;
        for (char c : part)
            if (c < '0' || c > '9')
                return false;
        parts.push_back(SignificantDigits(part));
        if (dot == std::string_view::npos)
            return true;
        v.remove_prefix(dot + 1);
    }
}

std::string_view TrimBlanks(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

std::string HostOf(const std::string& url, std::string& scheme)
{
    const std::size_t colon = url.find("://");
    if (colon == std::string::npos)
        return {};
    scheme = rtl::LowerCase(url.substr(0, colon));
    std::string rest = url.substr(colon + 3);
    rest = rest.substr(0, rest.find_first_of("/?#"));
    if (rest.find('@') != std::string::npos)
        return {}; // no user names in update addresses
    const std::size_t port = rest.rfind(':');
    if (port != std::string::npos && rest.find(']') == std::string::npos)
        rest = rest.substr(0, port);
    return rtl::LowerCase(rest);
}

// Turns a failed or non-2xx reply into the reason text that the callers' messages place after a
// colon.
std::string StatusText(const net::THttpResponse& r)
{
    if (r.Error == net::THttpError::TooLarge)
        return "it is larger than the program accepts";
    if (r.Error != net::THttpError::None)
        return r.ErrorText.empty() ? std::string("the request failed") : r.ErrorText;
    if (r.Status >= 300 && r.Status < 400)
        return "the server answered with a redirect (HTTP " + std::to_string(r.Status) + ")";
    return "the server answered with HTTP status " + std::to_string(r.Status);
}

void RemoveTree(const std::string& folder)
{
    // FTW_DEPTH visits the contents before their folder, so each folder is already empty when it
    // is removed. FTW_PHYS removes a symbolic link itself, not what it points to. nftw keeps at
    // most 8 descriptors open.
    if (folder.empty())
        return;
    // Removal goes on past a file that cannot be removed.
    nftw(
        folder.c_str(), [](const char* path, const struct stat*, int, struct FTW*) { return ::remove(path), 0; }, 8,
        FTW_DEPTH | FTW_PHYS);
}

// The folders "veskora-update-*" of this user in the temporary folder. Older
// releases downloaded into such a folder and removed it when done; one killed
// during an update left its folder (and a partial package) behind. This
// program keeps downloads in memory, so every such folder is stale.
void RemoveStaleUpdateFolders()
{
    const std::string temp = sys::GetTempFolder();
    DIR* dir = opendir(temp.c_str());
    if (!dir)
        return;
    std::vector<std::string> stale;
    while (const dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        // rfind starting at position 0 matches only when the name begins with the prefix.
        if (name.rfind("veskora-update-", 0) != 0)
            continue;
        struct stat st {};
        const std::string path = temp + name;
        // lstat keeps a symbolic link from passing as a folder; only folders owned by this
        // effective user are taken.
        if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid())
            stale.push_back(path);
    }
    closedir(dir);
    for (const std::string& path : stale)
        RemoveTree(path);
}

// The installer's input in a memory file sealed against every change, so
// what the installer reads is what was checked here. Not valid, with the
// reason in error, when it cannot be made.
rtl::TUniqueFd SealedInput(const std::string& bytes, std::string& error)
{
    // MFD_ALLOW_SEALING is what lets F_ADD_SEALS below succeed.
    rtl::TUniqueFd fd(memfd_create("veskora-update", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    if (!fd.Valid()) {
        error = std::string("The update could not be handed to the installer: ") + std::strerror(errno);
        return fd;
    }
    int failure = rtl::WriteAll(fd.Get(), bytes);
    // The seals forbid writing, shrinking, growing and any later change of the seals. The offset
    // then goes back to 0 so the reader starts at the first byte. Any failure resets the
    // descriptor, leaving it invalid.
    if (failure == 0 &&
        (fcntl(fd.Get(), F_ADD_SEALS, F_SEAL_WRITE | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0 ||
         lseek(fd.Get(), 0, SEEK_SET) != 0))
        failure = errno;
    if (failure != 0) {
        error = std::string("The update could not be handed to the installer: ") + std::strerror(failure);
        fd.Reset();
    }
    return fd;
}

// Reads the descriptor to its end, at most `limit` bytes.
bool ReadAllInput(int fd, std::uint64_t limit, std::string& bytes, std::string& error)
{
    bytes.clear();
    char buffer[64 * 1024];
    while (true) {
        // A read interrupted by a signal is retried; a zero-byte read ends the input.
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = std::string("The update could not be read: ") + std::strerror(errno);
            return false;
        }
        if (n == 0)
            return true;
        // The size is checked before appending, so no more than limit bytes are ever held; input
        // of exactly limit bytes passes.
        if (bytes.size() + static_cast<std::size_t>(n) > limit) {
            error = "The update given to the installer is larger than any update package may be.";
            return false;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
}

std::string CurrentPublicKey()
{
    return UpdaterState().PublicKey.empty() ? BuiltInUpdatePublicKey() : UpdaterState().PublicKey;
}

constexpr const char* kNoKeyMessage =
    "This copy of the program cannot install updates itself. Please download the new version from the "
    "download page.";

// 300 over 8 is 37 remainder 4. The remainder is exactly half and 37 is odd, so the result is 38;
// 500 over 200 stays 2 because 2 is even.
int RoundHalfEven(std::uint64_t num, std::uint64_t den)
{
    const std::uint64_t q = num / den, r = num % den;
    if (r * 2 > den || (r * 2 == den && (q & 1)))
        return static_cast<int>(q + 1);
    return static_cast<int>(q);
}

// Runs `work` on a worker thread; meanwhile the calling (window) thread calls
// `tick` about every 50 ms, so the window stays alive. When `tick` throws,
// `abort` asks the work to stop; the worker is always joined before an error
// goes on.
template <typename Work>
void RunWhileTicking(Work work, const std::function<void()>& tick, const std::function<void()>& abort = {})
{
    // The worker shares all these locals by reference, which is why it is joined before the
    // function returns or rethrows.
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
    std::exception_ptr failure, tickFailure;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        std::lock_guard<std::mutex> g(lock);
        finished = true;
        done.notify_all();
    });
    while (true) {
        {
            std::unique_lock<std::mutex> g(lock);
            // Wakes when the worker finishes or after 50 ms. The tick runs outside the lock, so
            // the worker can still finish while it runs.
            if (done.wait_for(g, std::chrono::milliseconds(50), [&] { return finished; }))
                break;
        }
        // After the first tick failure no more ticks run, but the loop still waits for the worker,
        // so a throwing window never leaves the thread running.
        if (tick && !tickFailure) {
            try {
                tick();
            } catch (...) {
                tickFailure = std::current_exception();
                if (abort)
                    abort();
            }
        }
    }
    worker.join();
    // A tick failure is rethrown in preference to the work's own failure.
    if (tickFailure)
        std::rethrow_exception(tickFailure);
    if (failure)
        std::rethrow_exception(failure);
}

int RunInstaller(const std::vector<std::string>& argv, int inputFd)
{
    if (Hooks().RunInstaller)
        return Hooks().RunInstaller(argv, inputFd);
    // Waits for the installer to exit and returns its status; Install reads a negative value as
    // pkexec not having started.
    return sys::StartProcess(argv, sys::ProcessWait::WaitForExit, inputFd);
}

bool NeedsElevation(const std::string& target)
{
    if (Hooks().NeedsElevation)
        return Hooks().NeedsElevation(target);
    // Replacing writes a temporary file beside the target and renames it.
    std::string folder = sys::ExtractFilePath(target);
    // A bare file name lies in the current folder. Creating and renaming the temporary file needs
    // both write and search rights on the folder.
    if (folder.empty())
        folder = "./";
    return access(folder.c_str(), W_OK | X_OK) != 0;
}

void Terminate()
{
    // A hook wins over the installed handler; with neither, nothing happens and Proceed still
    // returns true.
    if (Hooks().Terminate)
        Hooks().Terminate();
    else if (UpdaterState().TerminateHandler)
        UpdaterState().TerminateHandler();
}

// pkexec's own exit statuses.
constexpr int kPkexecNotAuthorized = 127;
constexpr int kPkexecDismissed = 126;

} // namespace

TUpdateMessageTexts& UpdateMessageTexts()
{
    static TUpdateMessageTexts texts;
    return texts;
}

bool IsNumericVersion(const std::string& version)
{
    std::vector<std::string_view> parts;
    // Uses the offered-tag rule, so a tag holding blanks or punctuation makes the version invalid.
    return SplitVersion(version, TVersionTag::Offered, parts);
}

bool IsNewerVersion(const std::string& remote, const std::string& running)
{
    std::vector<std::string_view> a, b;
    if (!SplitVersion(remote, TVersionTag::Offered, a) || !SplitVersion(running, TVersionTag::Running, b))
        return false;
    // Missing parts count as zero and parts compare by length first, then by digits. "1.10"
    // against "1.9" is newer, since "10" is longer than "9". "1.0" against "1" is not newer, and
    // neither is "01" against "1".
    const std::size_t n = std::max(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const std::string_view x = i < a.size() ? a[i] : std::string_view();
        const std::string_view y = i < b.size() ? b[i] : std::string_view();
        if (x.size() != y.size())
            return x.size() > y.size();
        if (const int c = x.compare(y); c != 0)
            return c > 0;
    }
    return false;
}

TUpdateInfo ParseUpdateInfo(const std::string& bytes)
{
    TUpdateInfo info;
    bool haveDescription = false;
    // Lines without "=" are skipped. Keys compare by SameText and values lose surrounding blanks
    // and tabs. Only the first version and the first description count, so "Version = 2.1 " gives
    // "2.1".
    for (const std::string& line : rtl::SplitLines(rtl::DecodeText(bytes))) {
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string_view key = std::string_view(line).substr(0, eq);
        const std::string_view value = TrimBlanks(std::string_view(line).substr(eq + 1));
        if (!info.HasVersion && rtl::SameText(key, "version")) {
            info.HasVersion = true;
            info.Version = std::string(value);
        } else if (!haveDescription && rtl::SameText(key, "description")) {
            haveDescription = true;
            info.Description = std::string(value);
        }
    }
    return info;
}

std::string SignatureURLFor(const std::string& packageURL)
{
    const std::size_t query = packageURL.find_first_of("?#");
    if (query == std::string::npos)
        return packageURL + ".sig";
    return packageURL.substr(0, query) + ".sig" + packageURL.substr(query);
}

bool IsAllowedUpdateURL(const std::string& url)
{
    std::string scheme;
    const std::string host = HostOf(url, scheme);
    if (host.empty())
        return false;
    return scheme == "https" || (scheme == "http" && host == "127.0.0.1");
}

void CheckForUpdates(bool Silent)
{
    TSelfUpdater updater;
    const TMyApp& app = GetMyApp();
    const int code = updater.DoUpdate(app.Version, app.VersionURL, app.DownloadURL,
                                      {"setup", sys::GetExecutablePath()}, app.SetupFileName, app.DownloadWebURL);
    // A silent check still runs and may show the update window; only the closing message is left
    // out.
    if (Silent)
        return;
    const TUpdateMessageTexts& texts = UpdateMessageTexts();
    // kNotChecked with an empty LastError means the user closed the window, so no message is
    // shown.
    if (code == TSelfUpdater::kUpToDate)
        ShowMessageBox(texts.UpToDate, MB_OK_INFORMATION);
    else if (code == TSelfUpdater::kUpdateFailed ||
             (code == TSelfUpdater::kNotChecked && !updater.LastError().empty())) {
        // The reason follows the translated text as it stands.
        std::string text = texts.UpdatesUnavailable;
        if (!updater.LastError().empty())
            text += "\n\n" + updater.LastError();
        ShowMessageBox(text, MB_OK_INFORMATION);
    }
}

int TSelfUpdater::DoUpdate(const std::string& Version, const std::string& VersionURL, const std::string& SetupURL,
                           const std::vector<std::string>& SpecialParams, const std::string& SetupName,
                           const std::string& ProductURL)
{
    // Proceed reads these fields later, from within the window, so they must be set before
    // ShowUpdate.
    FSetupName = SetupName;
    FSetupURL = SetupURL;
    FParameters = SpecialParams;
    FRunningVersion = Version;
    FVersion.clear();
    FLastError.clear();
    RemoveStaleUpdateFolders();
    auto notChecked = [&](const std::string& why) {
        FLastError = why;
        return kNotChecked;
    };
    if (!IsAllowedUpdateURL(VersionURL))
        return notChecked("The update information address is not a secure (https) address: " + VersionURL);

    net::THttpClient client;
    net::THttpTimeouts t = client.Timeouts();
    // Both limits are only lowered here: the idle time to at most kVersionFileTimeoutMs, and the
    // total to twice that.
    t.Idle = std::min(t.Idle, std::chrono::milliseconds(kVersionFileTimeoutMs));
    t.Total = std::min(t.Total, std::chrono::milliseconds(2 * kVersionFileTimeoutMs));
    client.SetTimeouts(t);
    client.SetMaxBodyBytes(kMaxVersionFileBytes);
    const net::THttpResponse reply = client.Get(VersionURL);
    if (!reply.Succeeded())
        return notChecked("The update information could not be read: " + StatusText(reply) + ".");

    const TUpdateInfo info = ParseUpdateInfo(reply.Body);
    if (!info.HasVersion)
        return notChecked("The update information names no version.");
    if (!IsNumericVersion(info.Version))
        return notChecked("The update information names no valid version (\"" + info.Version + "\").");
    // A running version that cannot be parsed also ends here as up to date, since IsNewerVersion
    // then answers false.
    if (!IsNewerVersion(info.Version, Version))
        return kUpToDate;
    FVersion = info.Version;

    // Without a key no package can be trusted: the window says so and offers
    // the download page in place of "Update Now".
    TUpdateProceedProc proceed;
    if (CanInstallUpdates())
        proceed = [this](const TUpdateProgressProc& p, const TUpdateCancelProc& c, const TUpdateFailureProc& f) {
            return Proceed(p, c, f);
        };
    // Blocks until the window closes; the update itself runs inside it through Proceed.
    const int shown =
        TfmSelfUpdate::ShowUpdate(info.Version, info.Description, std::move(proceed), ProductURL, ProductURL, false);
    if (shown == TfmSelfUpdate::kResultUpdated)
        return kUpdated;
    if (shown == TfmSelfUpdate::kResultFailed)
        return kUpdateFailed;
    // The user closed the window (Later, the close box, a cancelled
    // download): nothing to tell.
    FLastError.clear();
    return kNotChecked;
}

bool TSelfUpdater::Proceed(const TUpdateProgressProc& aProgressProc, const TUpdateCancelProc& aCancelProc,
                           const TUpdateFailureProc& aFailureProc)
{
    // Stored so that Download and Install can report progress and ask about a cancel.
    FProgressProc = aProgressProc;
    FCancelProc = aCancelProc;
    FFailureProc = aFailureProc;
    FLastError.clear();

    auto fail = [&](const std::string& why) {
        FLastError = why;
        if (FFailureProc)
            FFailureProc(why);
        return false;
    };
    if (!IsAllowedUpdateURL(FSetupURL))
        return fail("The update package address is not a secure (https) address: " + FSetupURL);
    // FParameters must be {"setup", target}; the target at index 1 is the file that Install
    // replaces.
    if (FParameters.size() != 2 || FParameters[1].empty())
        return fail("The program to be updated is not known.");
    if (!CanInstallUpdates())
        return fail(kNoKeyMessage);

    // Each step runs only when the one before it is done; the package lives
    // in memory only, so no step leaves anything behind.
    TDownloaded got;
    std::string program;
    TStep step = Download(got);
    if (step.Done())
        step = Verify(got);
    if (step.Done())
        step = Unpack(got, program);
    if (step.Done())
        step = Install(got, program);
    if (step.Outcome == TStep::TOutcome::Cancelled)
        return false; // the user's own choice: no failure to report
    if (!step.Done())
        return fail(step.Error);
    // The running program is told to end only after the new one has started.
    Terminate();
    return true;
}

TSelfUpdater::TStep TSelfUpdater::Download(TDownloaded& got)
{
    auto failed = [](const std::string& why) { return TStep{TStep::TOutcome::Failed, why}; };
    // The download runs on a worker thread; this thread reports progress and
    // passes a cancel on.
    std::atomic<std::uint64_t> received{0}, total{0};
    // The worker writes the counts and the tick reads them. The tick sets cancelled, and the
    // worker's progress callbacks then return false, which stops the transfer.
    std::atomic<bool> cancelled{false};
    net::THttpResponse reply;
    net::THttpResponse sigReply;
    net::THttpClient client;
    net::THttpTimeouts t = client.Timeouts();
    // A large package on a slow line may take long; a stall still ends it.
    t.Total = std::max(t.Total, std::chrono::milliseconds(std::chrono::hours(1)));
    client.SetTimeouts(t);
    client.SetMaxBodyBytes(UpdaterState().MaxPackageBytes);
    const std::string sigURL = SignatureURLFor(FSetupURL);
    auto download = [&] {
        // Each chunk is appended in memory; SetMaxBodyBytes bounds the package's size.
        net::THttpSink sink = [&got](std::string_view bytes, std::string&) {
            got.Package.append(bytes);
            return true;
        };
        reply = client.GetToSink(FSetupURL, sink, [&](std::uint64_t have, std::uint64_t all) {
            received = have;
            total = all;
            return !cancelled.load();
        });
        // The signature is fetched only after a complete, uncancelled package, with the same
        // timeouts and its own size limit.
        if (reply.Succeeded() && !cancelled) {
            net::THttpClient sigClient;
            sigClient.SetTimeouts(client.Timeouts());
            sigClient.SetMaxBodyBytes(kMaxSignatureFileBytes);
            sigReply = sigClient.Get(sigURL, [&](std::uint64_t, std::uint64_t) { return !cancelled.load(); });
        }
    };
    int lastPercent = -1;
    auto tick = [&] {
        const std::uint64_t all = total, have = received;
        // An unknown total (0), or a count past it, shows 100. Otherwise, for example, 3 of 8
        // bytes gives RoundHalfEven(300, 8) = 38. A percent is reported only when it changes.
        const int percent = all != 0 && have <= all ? RoundHalfEven(have * 100, all) : 100;
        if (FProgressProc && percent != lastPercent) {
            lastPercent = percent;
            FProgressProc(percent);
        }
        if (FCancelProc && FCancelProc())
            cancelled = true;
    };
    // The abort sets cancelled too, so a throwing window also stops the transfer; its exception
    // then leaves Download after the join.
    RunWhileTicking(download, tick, [&] { cancelled = true; });

    if (cancelled) {
        // A cancel discards whatever arrived, even a complete package.
        got = {};
        return {TStep::TOutcome::Cancelled, {}};
    }
    if (!reply.Succeeded())
        return failed("The update package could not be downloaded: " + StatusText(reply) + ".");
    // The window gets 100 once the package is complete, even when the last tick saw less.
    if (FProgressProc && lastPercent != 100)
        FProgressProc(100);
    if (!sigReply.Succeeded())
        return failed("The update package's signature could not be downloaded: " + StatusText(sigReply) + ".");
    got.Signature = sigReply.Body;
    return {};
}

TSelfUpdater::TStep TSelfUpdater::Verify(const TDownloaded& got) const
{
    std::string error;
    // Checked against the offered version and the running version that DoUpdate stored.
    if (!CheckPackage(got.Signature, got.Package, FVersion, FRunningVersion, error))
        return {TStep::TOutcome::Failed, error};
    return {};
}

TSelfUpdater::TStep TSelfUpdater::Unpack(const TDownloaded& got, std::string& program) const
{
    std::string error;
    if (!UnzipProgram(got.Package, program, error))
        return {TStep::TOutcome::Failed, error + " Nothing was installed."};
    return {};
}

TSelfUpdater::TStep TSelfUpdater::Install(const TDownloaded& got, const std::string& program)
{
    auto failed = [](const std::string& why) { return TStep{TStep::TOutcome::Failed, why}; };
    const std::string& target = FParameters[1];
    if (!NeedsElevation(target)) {
        // This user may replace the program: no other process is needed.
        std::string error;
        if (!InstallProgramBytes(program, target, 0755, error))
            return failed("The update could not be installed: " + error + ". The program was not changed.");
    } else {
        // An administrator runs the installed program, which checks the
        // package itself; the new program runs only once it is installed.
        std::string error;
        // Closed on every path, also when the window's progress procedure throws.
        const rtl::TUniqueFd input = SealedInput(FrameInstallInput(got.Signature, got.Package), error);
        if (!input.Valid())
            return failed(error + " The program was not changed.");
        // Runs the target itself as administrator with "setup", the target and "-", and passes the
        // sealed memory file as the installer's input descriptor.
        const std::vector<std::string> argv{"pkexec", target, "setup", target, "-"};
        int status = -1;
        RunWhileTicking([&] { status = RunInstaller(argv, input.Get()); }, [&] {
            // The installation cannot be cancelled half-way; the window just
            // stays alive.
            if (FProgressProc)
                FProgressProc(100);
        });
        if (status < 0)
            return failed("The program's folder can be changed only by an administrator, and pkexec, which asks "
                          "for the permission, could not be started. The program was not changed.");
        if (status == kPkexecDismissed || status == kPkexecNotAuthorized)
            return failed("The administrator's permission to update the program was not given. The program was "
                          "not changed.");
        if (status != 0)
            return failed("The update could not be installed (the installer ended with status " +
                          std::to_string(status) + ").");
    }
    // Whoever did the copying, the update is done only when the target holds
    // exactly the program that was checked.
    std::string installed;
    try {
        installed = rtl::ReadFileBytes(target);
    } catch (const std::exception& e) {
        return failed(std::string("The update failed: the installed program could not be read back: ") + e.what());
    }
    if (installed != program)
        return failed("The update failed: \"" + target + "\" is not the new version after the installation.");
    // Start runs the target without waiting; a false result leaves the update in place but reports
    // a failure.
    if (!Start(target))
        return failed("The program was updated, but could not be started: " + target);
    return {};
}

bool TSelfUpdater::CanInstallUpdates()
{
    // The key must be exactly 32 bytes. An empty key set through SetPublicKey falls back to
    // BuiltInUpdatePublicKey, and a key of any other size disables installing.
    return CurrentPublicKey().size() == 32;
}

bool TSelfUpdater::CheckPackage(const std::string& signatureFile, const std::string& package,
                                const std::string& offered, const std::string& running, std::string& error)
{
    if (!CanInstallUpdates()) {
        error = kNoKeyMessage;
        return false;
    }
    TUpdateManifest manifest;
    // The signature must verify first, and its manifest must name the package's SHA-256, before
    // the version it states is relied on.
    if (!ReadSignedManifest(CurrentPublicKey(), signatureFile, manifest, error)) {
        error += " Nothing was installed.";
        return false;
    }
    try {
        if (Sha256Of(package) != manifest.Sha256) {
            error = "The update package is not the one its signature names (its SHA-256 differs). Nothing was "
                    "installed.";
            return false;
        }
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    // An empty offered version skips this match, as InstallFromInput passes it; the signed version
    // must still be newer than the running one.
    if (!offered.empty() && manifest.Version != offered) {
        error = "The update package is signed as version " + manifest.Version + " but was offered as version " +
                offered + ". Nothing was installed.";
        return false;
    }
    if (!IsNewerVersion(manifest.Version, running)) {
        error = "The update package is signed as version " + manifest.Version +
                ", which is not newer than this program's version " + running + ". Nothing was installed.";
        return false;
    }
    return true;
}

std::string TSelfUpdater::FrameInstallInput(const std::string& signatureFile, const std::string& package)
{
    // A 120-byte signature file gives "120\n", then those 120 bytes, then the package.
    return std::to_string(signatureFile.size()) + "\n" + signatureFile + package;
}

bool TSelfUpdater::InstallFromInput(int inputFd, const std::string& target, const std::string& runningVersion,
                                    std::string& error)
{
    std::string input;
    // The limit leaves room for the largest package, the signature and the length line.
    if (!ReadAllInput(inputFd, UpdaterState().MaxPackageBytes + kMaxSignatureFileBytes + 32, input, error))
        return false;
    // "<length of the signature file>\n", the signature file, the package.
    const std::size_t nl = input.find('\n');
    std::size_t sigSize = 0;
    // The length line has 1 to 5 digits; with "120\n", nl is 3 and sigSize is 120.
    bool framed = nl != std::string::npos && nl > 0 && nl <= 5;
    for (std::size_t i = 0; framed && i < nl; ++i) {
        framed = input[i] >= '0' && input[i] <= '9';
        sigSize = sigSize * 10 + static_cast<std::size_t>(input[i] - '0');
    }
    // The subtraction cannot wrap, since nl lies inside input; the package is whatever follows the
    // signature.
    if (!framed || sigSize > kMaxSignatureFileBytes || input.size() - nl - 1 < sigSize) {
        error = "The update given to the installer is not in the updater's form.";
        return false;
    }
    const std::string signatureFile = input.substr(nl + 1, sigSize);
    const std::string package = input.substr(nl + 1 + sigSize);
    input.clear();
    // The installer checks the package again itself rather than relying on the process that framed
    // it.
    if (!CheckPackage(signatureFile, package, {}, runningVersion, error))
        return false;
    std::string program;
    if (!UnzipProgram(package, program, error))
        return false;
    return InstallProgramBytes(program, target, 0755, error);
}

bool TSelfUpdater::LearnMore(const TUpdateProgressProc&, const TUpdateCancelProc&, const TUpdateFailureProc&)
{
    // Opens the upgrade page with its parameters, if one is set, and always answers true.
    if (!FUpgradeURL.empty())
        OpenURLInBrowser(FUpgradeURL + FUpgradeParameters);
    return true;
}

std::string TSelfUpdater::MajorUpgradeParameters(const std::string& AppName)
{
    // The MD5 hex of AppName with a fixed text appended, placed after "?key=".
    return "?key=" + StringMD5Hex(AppName + "Rainy tulips drift slows");
}

std::string TSelfUpdater::MajorVersion(const std::string& version)
{
    // "3.2.1" gives "3"; a version without a dot, such as "7", gives "0".
    const std::size_t dot = version.find('.');
    return dot == std::string::npos ? std::string("0") : version.substr(0, dot);
}

void TSelfUpdater::CheckForUpdate(bool silent, bool atstart, const std::string& Version,
                                  const std::string& VersionURL, const std::string& DownloadURL,
                                  const std::string& SetupFileName, const std::string& DownloadPage,
                                  TStorage& Storage)
{
    const long long today = static_cast<long long>(rtl::Now());
    if (silent) {
        // An absent or unreadable "lastupdate" counts as 31 before today, so the silent check goes
        // on; a number followed by other text is ignored the same way.
        long long last = today - 31;
        const std::string stored = Storage.ReadString("lastupdate", "");
        try {
            std::size_t used = 0;
            const long long v = std::stoll(stored, &used);
            if (used == stored.size())
                last = v;
        } catch (const std::exception&) {
        }
        // A silent check runs only when more than 30 units of rtl::Now() have passed since the
        // stored value.
        if (!(rtl::Now() - static_cast<double>(last) > 30.0))
            return;
    }
    TUpdateSettings settings{Storage.ReadBoolean("checkupdates", true), Storage.ReadBoolean("checkupdatesquietly", false)};
    bool showWindow;
    // Not silent: the window always shows. Silent at start: the check runs only when set to be
    // quiet, with no window. Silent at other times: it runs only when not quiet, and with the
    // window.
    if (!silent)
        showWindow = true;
    else if (atstart) {
        if (!settings.DoQuietly)
            return;
        showWindow = false;
    } else {
        if (settings.DoQuietly)
            return;
        showWindow = true;
    }
    bool check = true;
    if (showWindow) {
        // The window may change both settings, which are written back whatever it answers.
        check = TfmUpdateCheck::CheckForUpdate(settings);
        Storage.WriteBoolean("checkupdates", settings.DoChecks);
        Storage.WriteBoolean("checkupdatesquietly", settings.DoQuietly);
    }
    // A declined check still records today, so the silent wait starts over.
    if (!check) {
        Storage.WriteString("lastupdate", std::to_string(today));
        Storage.Flush();
        return;
    }
    TSelfUpdater updater;
    const int code = updater.DoUpdate(Version, VersionURL, DownloadURL, {"setup", sys::GetExecutablePath()},
                                      SetupFileName, DownloadPage);
    // Recorded after every check, whatever its result.
    Storage.WriteString("lastupdate", std::to_string(today));
    Storage.Flush();
    // Messages follow only checks made with a window; the quiet check at start stays silent.
    if (showWindow || !silent) {
        const TUpdateMessageTexts& texts = UpdateMessageTexts();
        if (code == kUpToDate)
            ShowMessageBox(texts.UpToDate, MB_OK_INFORMATION);
        else if (code == kUpdateFailed || (code == kNotChecked && !updater.LastError().empty()))
            ShowMessageBox(texts.UpdatesUnavailable + "\n\n" + updater.LastError(), MB_OK_INFORMATION);
    }
}

std::function<void()> TSelfUpdater::SetTerminateHandler(std::function<void()> handler)
{
    return std::exchange(UpdaterState().TerminateHandler, std::move(handler));
}

void TSelfUpdater::SetPublicKey(std::string key)
{
    UpdaterState().PublicKey = std::move(key);
}

void TSelfUpdater::SetMaxPackageBytes(std::uint64_t bytes)
{
    UpdaterState().MaxPackageBytes = bytes;
}


} // namespace services
