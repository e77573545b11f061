#pragma once
// Loading the statement files of a command line, and the quiet conversion
// built on it: every file into the presenter's lists, then the ticked
// transactions into the CSV file. The main window loads its command-line
// files through the same loader.

#include <functional>
#include <string>
#include <vector>

#include "platform/rtl/FormatSettings.h"

class TParsedFilePresenter;

struct TCommandLineLoadResult {
    int FilesLoaded = 0;
    int Failures = 0; // patterns that named nothing readable, files that failed
};

// Loads every file the patterns name, in order, through presenter.ShowFile.
// A pattern that names no readable file is reported on stderr. beforeFile
// runs before each file is loaded (the main window fills its file-name box)
// and may answer false to stop there; afterFile runs after each file (the
// main window lets events run).
TCommandLineLoadResult LoadCommandLineFiles(TParsedFilePresenter& presenter, const std::vector<std::string>& patterns,
                                            int dateFormatIndex,
                                            const std::function<void(const std::string& file)>& afterFile = {},
                                            const std::function<bool(const std::string& file)>& beforeFile = {});

struct TQuietOptions {
    bool CleanValues = false;   // "cleanforquotes"
    bool FixReferences = false; // "fixreferences"
    int DateFormatIndex = 0;    // QIF date order
};
// The quiet options as stored in the program settings.
TQuietOptions ReadQuietOptions();

// params: statement files or patterns, then the CSV file. Uses the
// process-wide presenter with lists of its own, which it empties again.
// Returns the exit status: 0 when the CSV was written and every input was
// read, 1 when the CSV was not written, 2 when it was written but some input
// could not be read.
int RunQuietConversion(const std::vector<std::string>& params, const TQuietOptions& options);
