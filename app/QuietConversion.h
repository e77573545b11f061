#pragma once
// Loading the statement files of a command line, and the quiet conversion
// built on it: every file into a presenter's lists, then the rows into the
// CSV file. The main window loads its command-line files through the same
// loader.

#include <functional>
#include <string>
#include <vector>

#include "platform/rtl/FormatSettings.h"

class TParsedFilePresenter;

// Where the lines for the user go (stderr in the program, a list in tests).
using TMessageChannel = std::function<void(const std::string& line)>;

struct TCommandLineLoadResult {
    int FilesLoaded = 0; // files that gave rows
    int Failures = 0;    // patterns that named nothing readable, files that gave nothing
    int CutShort = 0;    // files that gave rows but may miss some (cut short, or a block lost)
};

// The files one load has taken, known by their identity (device and inode),
// so "a.ofx", "./a.ofx", a link to it and a wildcard that matches it again
// are one file, read once.
class TFilesTaken {
public:
    // Empty when `file` is not the same file as one taken before (it is
    // taken now; a file that cannot be looked at is always taken, its read
    // tells why it fails); else the notice that it is skipped.
    std::string Take(const std::string& file);

private:
    struct TTaken {
        unsigned long long Device, Inode;
        std::string Name;
    };
    std::vector<TTaken> FTaken;
};

// Loads every file the patterns name, in order, through presenter.ShowFile.
// A file that is the same as one loaded before is skipped with a notice.
// Each pattern that names no readable file, each file that gives nothing and
// each warning of a read goes to `messages` as one line naming the file
// (empty channel: stderr). beforeFile runs before each file is loaded (the
// main window fills its file-name box) and may answer false to stop there;
// afterFile runs after each file (the main window lets events run).
// A wildcard never takes `outputFile` (the CSV file the run writes).
TCommandLineLoadResult LoadCommandLineFiles(TParsedFilePresenter& presenter, const std::vector<std::string>& patterns,
                                            int dateFormatIndex,
                                            const std::function<void(const std::string& file)>& afterFile = {},
                                            const std::function<bool(const std::string& file)>& beforeFile = {},
                                            const TMessageChannel& messages = {},
                                            const std::string& outputFile = {});

// The QIF date order the user has stored in the program settings
// ("inputdateformat": 0 m/d/y, 1 d/m/y, 2 y/m/d; a number outside them is
// 0), or -1 when none is (absent, not a number, or -1).
int StoredQIFDateOrder();

struct TQuietOptions {
    bool CleanValues = false;   // "cleanforquotes"
    bool FixReferences = false; // "fixreferences"
    int DateFormatIndex = -1;   // the stored QIF date order (StoredQIFDateOrder)
};
// The quiet options as stored in the program settings; a settings file that
// is not read (garbage, too large) is named on stderr and the defaults taken.
TQuietOptions ReadQuietOptions();

// One quiet conversion: options in, the files loaded into lists of its own,
// the CSV written, every message out through one channel, and the exit
// status as the result. Headless and testable in-process.
class QuietConversion {
public:
    // `messages` empty: stderr.
    QuietConversion(const TQuietOptions& options, const rtl::FormatSettings& fs, TMessageChannel messages = {});

    // params: statement files or patterns, then the CSV file. Returns the
    // exit status: 0 when the CSV was written and every input gave rows;
    // 1 when the CSV was not written (no input gave anything - an existing
    // file is left as it was - or the file could not be written); 2 when it
    // was written but some input gave nothing or could not be read.
    int Run(const std::vector<std::string>& params);

    // The process ends when Run returns: the loaded rows are left to the
    // system instead of being freed one by one.
    void SetProcessEndsAfterRun(bool ends) { FProcessEndsAfterRun = ends; }

private:
    void Tell(const std::string& line) const;

    TQuietOptions FOptions;
    rtl::FormatSettings FFormatSettings;
    TMessageChannel FMessages;
    bool FProcessEndsAfterRun = false;
};

// QuietConversion under the process's format settings, messages to stderr.
int RunQuietConversion(const std::vector<std::string>& params, const TQuietOptions& options);
