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

struct TStatementRequest;
struct TStatementReport;

class TQIFParser {
public:
    TQIFParser() = delete;

    // The read behind the statement entry (StatementReader.h). One date
    // order serves the whole file: a date that only one order can read
    // ("13/02/2024", "02/13/2024") decides it; when the file's dates
    // disagree, each date is read by itself and report.MixedDateOrders says
    // so; when none decides, request.DateOrder holds. Dates and amounts that
    // do not read are counted in `report`; a stop through `LoadCallback`
    // makes its outcome Cancelled. Returns the number of transactions and
    // memorized items completed (categories not counted).
    static int Read(std::string_view text, const TStatementRequest& request, const TLoadCallback& LoadCallback,
                    const TImportItemCallback& ViewCallback,
                    const TImportCategoryItemCallback& ViewCategoryCallback,
                    const TImportMemorizedItemCallback& ViewMemorizedCallback, TStatementReport& report);

    // Reads the file's whole text. `filename`'s name part (the folder
    // dropped) names the accounts; `aDateFormat` ("m/d/y", "d/m/y" or
    // "y/m/d") is the order for dates the file leaves open; `aCurrency`
    // becomes every account's Currency; `fs` gives the decimal separator of
    // amounts. `ResetCallback` is never called. Read with the remap of
    // SetRemap.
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

// The date of a QIF "D" value without a time of day after it
// ("1/5/2024 13:45" gives "1/5/2024").
std::string_view QIFDatePart(std::string_view value);
