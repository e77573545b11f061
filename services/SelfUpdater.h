#pragma once
// Update check and self-update.
//
// On request the program fetches the maker's version file, compares the
// version in it with its own (as numbers, part by part) and, when the remote
// one is newer, shows the update window. "Update Now" downloads the package
// (a ZIP holding the new program "veskora") and its signed manifest into
// memory, checks the signature against the key built into the program, that
// the manifest names the offered version, that this version is newer than
// the running one and that the package's SHA-256 is the manifest's, and takes
// the program out of exactly those bytes. No downloaded byte is ever written
// where another process of the user could change it before it is used:
// - when this user may replace the installed program, this program writes
//   the new one over it (keeping the old one as "<target>_previous");
// - otherwise pkexec runs the installed program (never the new one) as
//   "<target> setup <target> -", which reads manifest and package from its
//   standard input (a sealed memory file), checks them itself and installs.
// Then the target must hold exactly the checked program; only then is the
// update reported done, the new program started and this one asked to quit.
// There is no other hand-over: "veskora setup <file>" copies nothing.
//
// The version file and the package travel over HTTPS with certificate and
// host checks; plain HTTP is accepted only for 127.0.0.1 (tests).
//
// User-interface thread only; the downloads run on a worker thread while
// the calling thread keeps the window alive through the progress procedure.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace services {

class TStorage;

// The download progress in percent.
using TUpdateProgressProc = std::function<void(int position)>;
// True when the user asked to cancel.
using TUpdateCancelProc = std::function<bool()>;
// The update did not go through; the reason is for the user.
using TUpdateFailureProc = std::function<void(const std::string& reason)>;
// Carries out the update; true when the new version was installed and started.
using TUpdateProceedProc = std::function<bool(const TUpdateProgressProc& progress, const TUpdateCancelProc& cancel,
                                              const TUpdateFailureProc& failure)>;

// The two messages of the update check, replaced by the main window's
// translation. Process-wide.
struct TUpdateMessageTexts {
    std::string UpToDate = "The application is up to date";
    std::string UpdatesUnavailable = "Updates are not available at this moment";
};
TUpdateMessageTexts& UpdateMessageTexts();

// The main window's "Check For Updates...": runs DoUpdate for this program
// with the application facts and, unless Silent, tells the user the outcome:
// up to date, or "Updates are not available at this moment" with the reason
// when the check or the update failed. Nothing when the user chose "Later".
void CheckForUpdates(bool Silent);

// Versions as numbers part by part ("3.0.0.10" after "3.0.0.9"; missing parts
// count as 0); the tag after the first "-" is ignored. The remote version
// must pass IsNumericVersion; the running one's tag is the packager's
// "origin.txt" line and may hold anything ("0.1.0-debian 12" is 0.1.0). True
// only when both are numeric and remote is greater.
bool IsNewerVersion(const std::string& remote, const std::string& running);
// Whether the text is a version of dot-separated decimal numbers, with an
// optional tag after "-" of letters, digits and dots only.
bool IsNumericVersion(const std::string& version);

// The update information as read from the version file.
struct TUpdateInfo {
    bool HasVersion = false;
    std::string Version;
    std::string Description;
};
// Reads the "version" and "description" lines (key case ignored, value after
// the first "=" with blanks trimmed) of the file's bytes: a UTF-8 or UTF-16
// byte-order mark is honoured, otherwise UTF-8, else Windows-1252.
TUpdateInfo ParseUpdateInfo(const std::string& bytes);

// The signature's address: the package's with ".sig" added to its path.
std::string SignatureURLFor(const std::string& packageURL);
// https, or http to 127.0.0.1.
bool IsAllowedUpdateURL(const std::string& url);

class TSelfUpdater {
public:
    // DoUpdate's result codes.
    enum : int {
        kUpToDate = 0,    // the remote version is not newer
        kUpdated = 1,     // the update was carried out
        kUpdateFailed = 2, // the update failed
        kNotChecked = 3,  // the version file was not read (LastError says why), or the user chose Later
    };

    TSelfUpdater() = default;

    // SpecialParams: the hand-over arguments after the program ("setup" and
    // the target's full path). Stale update folders of this user in the
    // temporary folder (left by an update that was killed) are removed first.
    // A build without a signing key offers a newer version only through the
    // download page, before any download.
    int DoUpdate(const std::string& Version, const std::string& VersionURL, const std::string& SetupURL,
                 const std::vector<std::string>& SpecialParams, const std::string& SetupName,
                 const std::string& ProductURL);
    // Why the last DoUpdate or Proceed failed; "" when nothing failed or the
    // user cancelled.
    const std::string& LastError() const { return FLastError; }

    // The update procedure handed to the update window.
    bool Proceed(const TUpdateProgressProc& aProgressProc, const TUpdateCancelProc& aCancelProc,
                 const TUpdateFailureProc& aFailureProc);
    // The upgrade form's procedure: opens the upgrade page; true.
    bool LearnMore(const TUpdateProgressProc&, const TUpdateCancelProc&, const TUpdateFailureProc&);

    // The silent monthly check with its settings window, kept in storage's
    // "lastupdate", "checkupdates" and "checkupdatesquietly".
    static void CheckForUpdate(bool silent, bool atstart, const std::string& Version, const std::string& VersionURL,
                               const std::string& DownloadURL, const std::string& SetupFileName,
                               const std::string& DownloadPage, TStorage& Storage);
    // "?key=" and the upper-case MD5 of AppName with the upgrade phrase.
    static std::string MajorUpgradeParameters(const std::string& AppName);
    // The text before the first "."; "0" when there is none.
    static std::string MajorVersion(const std::string& version);

    // Whether this program can check update packages (it has a key).
    static bool CanInstallUpdates();

    // Checks a downloaded package against its signature file: the manifest's
    // signature under the key, the package's SHA-256, the signed version
    // equal to `offered` (unless `offered` is empty) and newer than
    // `running`. False, with the reason in `error`, otherwise.
    static bool CheckPackage(const std::string& signatureFile, const std::string& package,
                             const std::string& offered, const std::string& running, std::string& error);

    // The install mode of the elevated hand-over ("setup <target> -"): reads
    // the signature file and the package from `inputFd` (as the updater
    // frames them), checks them with CheckPackage against `runningVersion`,
    // takes the program out of those bytes and writes it over target (the
    // old one kept as the backup). Starts nothing. False, with the reason
    // in `error`, when anything fails; target is then as it was.
    static bool InstallFromInput(int inputFd, const std::string& target, const std::string& runningVersion,
                                 std::string& error);
    // What the updater writes to the installer's standard input.
    static std::string FrameInstallInput(const std::string& signatureFile, const std::string& package);

    // Writes program over dest atomically, the old dest first saved as its
    // backup (both with dest's mode; a new dest gets `newMode`). False,
    // with the reason in `error`, when a step fails.
    static bool InstallProgramBytes(const std::string& program, const std::string& dest, unsigned newMode,
                                    std::string& error);

    // --- Copying a program into place. No command line reaches these: the
    // only hand-over is the checked one above.
    // Copies source over dest: up to kCopyTries tries kRetryWaitMs apart (the
    // old program may still be ending), each writing the backup first.
    // False, with the reason in *error, when source and dest are one file,
    // source cannot be read or no try succeeded.
    static bool CopyMe(const std::string& source, const std::string& dest, std::string* error = nullptr);
    // Starts the program at location (no arguments, not waited for) after a
    // short pause; false when it is no regular file or does not start. Run
    // as root it starts nothing (the program would run as root), notes on
    // stderr that the user should start it, and answers true.
    static bool StartMe(const std::string& location);

    // dest without its extension, "_previous", then dest's extension
    // ("/opt/veskora/veskora" -> "/opt/veskora/veskora_previous").
    static std::string BackupFileName(const std::string& dest);

    // Seams for tests: the waits, the root test, the program start, the run of
    // the elevated hand-over (argv and the descriptor that becomes its
    // standard input, waited for: its exit status, -1 when it did not run),
    // whether replacing the target needs elevation and the request to quit
    // the program.
    struct THooks {
        std::function<void(int ms)> Sleep;
        std::function<bool()> RunningAsRoot;
        std::function<bool(const std::string& program)> Start;
        std::function<int(const std::vector<std::string>& argv, int inputFd)> RunInstaller;
        std::function<bool(const std::string& target)> NeedsElevation;
        std::function<void()> Terminate;
    };
    // Empty members take the real behaviour; returns the hooks in place.
    static THooks SetHooks(THooks hooks);
    // How the program is asked to quit after a successful update (the normal
    // mode installs its application's quit); none: nothing is asked.
    // Answers the handler it replaces.
    static std::function<void()> SetTerminateHandler(std::function<void()> handler);
    // The key packages must be signed with; "" restores the built-in one.
    static void SetPublicKey(std::string key);
    // The largest package accepted (bytes).
    static void SetMaxPackageBytes(std::uint64_t bytes);

    static constexpr int kCopyTries = 4;
    static constexpr int kRetryWaitMs = 1000;
    static constexpr int kStartWaitMs = 500;
    static constexpr int kVersionFileTimeoutMs = 15000;
    static constexpr std::uint64_t kDefaultMaxPackageBytes = 512ull << 20;
    static constexpr std::uint64_t kMaxVersionFileBytes = 64u << 10;
    static constexpr std::size_t kMaxSignatureFileBytes = 4096;

private:
    // What one step of Proceed came to.
    struct TStep {
        enum class TOutcome { Done, Cancelled, Failed } Outcome = TOutcome::Done;
        std::string Error;
        bool Done() const { return Outcome == TOutcome::Done; }
    };
    struct TDownloaded {
        std::string Package;
        std::string Signature; // the signed manifest
    };
    TStep Download(TDownloaded& got);
    TStep Verify(const TDownloaded& got) const;
    TStep Unpack(const TDownloaded& got, std::string& program) const;
    TStep Install(const TDownloaded& got, const std::string& program);

    std::string FVersion;        // the offered version
    std::string FRunningVersion; // this program's
    std::string FSetupName;
    std::string FSetupURL;
    std::string FUpgradeURL;
    std::string FUpgradeParameters;
    std::vector<std::string> FParameters;
    TUpdateProgressProc FProgressProc;
    TUpdateCancelProc FCancelProc;
    TUpdateFailureProc FFailureProc;
    std::string FLastError;
};

} // namespace services
