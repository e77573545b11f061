#pragma once
// The QIF reader: QIF and QMTF files to accounts, transactions with their
// split parts, categories, memorized items and securities of the statement
// model. Every record is handed over as soon as its "^" (or the next
// directive, or the end of the file) closes it.
//
// Accounts created by a read register themselves in the process-wide
// account registry; transactions and memorized items handed over stay in
// their accounts' lists, categories belong to the receiver alone. A record
// whose callback is empty is freed at once.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/FormatSettings.h"
#include "statement/ImportCallbacks.h"
#include "statement/ParserCommons.h"

class TQIFParser {
public:
    TQIFParser() = delete;

    // Reads the lines of one file. `filename`'s name part (the folder
    // dropped) names the accounts; `aDateFormat` ("m/d/y", "d/m/y" or
    // "y/m/d") is the order dates are read in; `aCurrency` becomes every
    // account's Currency; `fs` gives the decimal separator of amounts.
    // `ResetCallback` is accepted for the entry's sake and never called: the
    // date order is the caller's, never guessed. Returns the number of
    // transactions and memorized items completed (categories not counted).
    static int ParseStrings(const std::vector<std::string>& list, const std::string& filename,
                            const TLoadCallback& LoadCallback,
                            const TImportItemCallback& ViewCallback,
                            const TImportCategoryItemCallback& ViewCategoryCallback,
                            const TImportMemorizedItemCallback& ViewMemorizedCallback,
                            const TImportResetCallback& ResetCallback,
                            const std::string& aDateFormat, const std::string& aCurrency,
                            const rtl::FormatSettings& fs);

    // The same read from the file's whole text: what ParseStrings gives for
    // the text's lines, without splitting it into lines.
    static int ParseText(std::string_view text, const std::string& filename,
                         const TLoadCallback& LoadCallback,
                         const TImportItemCallback& ViewCallback,
                         const TImportCategoryItemCallback& ViewCategoryCallback,
                         const TImportMemorizedItemCallback& ViewMemorizedCallback,
                         const TImportResetCallback& ResetCallback,
                         const std::string& aDateFormat, const std::string& aCurrency,
                         const rtl::FormatSettings& fs);

    // Reads the file (a byte-order mark decides its encoding, else UTF-8
    // when valid, else Windows-1252) and returns ParseText of its text;
    // 0 when the file can't be read or the read raised.
    static int ParseFile(const std::string& filename, const TLoadCallback& LoadCallback,
                         const TImportItemCallback& ViewCallback,
                         const TImportCategoryItemCallback& ViewCategoryCallback,
                         const TImportMemorizedItemCallback& ViewMemorizedCallback,
                         const TImportResetCallback& ResetCallback,
                         const std::string& aDateFormat, const std::string& aCurrency,
                         const rtl::FormatSettings& fs);

    // The four remap codes (payee, memo, check number, category) applied to
    // every later record; all 0 (no change) until set. Process-wide.
    static void SetRemap(std::uint8_t PayeeAs, std::uint8_t MemoAs, std::uint8_t CheckAs,
                         std::uint8_t CategoryAs);
};

// One QIF line into its tag, sub-tag and value. The line is trimmed; a
// leading double quote (and then a closing one) is dropped; the tag is the
// first character, or the first two when it is "K"; for "M" and "!" lines a
// ":" splits the value into the sub-tag and the value (both trimmed), while
// FullValue keeps the whole text after the tag.
void SplitQIFLine(std::string_view line, TagValue& tv);
