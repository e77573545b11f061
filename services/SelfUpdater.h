#pragma once
// The install hand-over of the self-update: the freshly downloaded program,
// started as "veskora setup <target>", copies itself over the installed
// program (keeping the old one as "<target>_previous") and starts it.
//
// The target is replaced only after its backup was written, and always by a
// temporary file beside it renamed over it, so a failure at any point leaves
// a working program (the old one, or the new one) under the target's name,
// with the target's file mode.

#include <functional>
#include <string>

namespace services {

class TSelfUpdater {
public:
    TSelfUpdater() = delete;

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

    // Seams for tests: the waits, the root test and the program start.
    struct THooks {
        std::function<void(int ms)> Sleep;
        std::function<bool()> RunningAsRoot;
        std::function<bool(const std::string& program)> Start;
    };
    // Empty members take the real behaviour; returns the hooks in place.
    static THooks SetHooks(THooks hooks);

    static constexpr int kCopyTries = 4;
    static constexpr int kRetryWaitMs = 1000;
    static constexpr int kStartWaitMs = 500;
};

} // namespace services
