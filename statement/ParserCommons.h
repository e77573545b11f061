#pragma once
// Shared pieces of the statement readers and writers: the parsed QIF line,
// the checks of a user's number and date display patterns, the field remap
// by source codes and the payee clean-up.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/FormatSettings.h"

class TParsedTransaction;

// One QIF line split into its parts.
struct TagValue {
    std::string Tag;       // the line's tag letters
    std::string SubTag;    // the part before the first ":" for tags that carry one
    std::string Value;     // the line's value
    std::string FullValue; // the value before any splitting
};

// True when the number pattern formats 1234.5678, -1234.5678 and 0 under
// `fs`; false when the formatter rejects it.
bool IsValidNumberFormat(std::string_view format, const rtl::FormatSettings& fs);

// True when the date-time pattern formats the current local date and time
// (rtl::Now(), so tests can pin it) under `fs`; false when the formatter
// rejects it.
bool IsValidDateFormat(std::string_view format, const rtl::FormatSettings& fs);

// Where RemapTransactionFields takes a field from.
enum TFieldSource : std::uint8_t {
    FieldSourceKeep = 0, // and every value not listed: leave the field
    FieldSourceCheckNum = 1,
    FieldSourceMemo = 2,
    FieldSourcePayee = 3,
    FieldSourceCategory = 4,
    FieldSourceEmpty = 5,
};

// Sets Payee, Memo, CheckNum and RawCategory, in this order and through
// their setters, from the fields named by the four source codes. The sources
// are read before anything changes, so codes may swap two fields.
void RemapTransactionFields(TParsedTransaction& T, std::uint8_t PayeeAs, std::uint8_t MemoAs,
                            std::uint8_t CheckAs, std::uint8_t CategoryAs);

// A payee without the bank's wording around it: known lead-ins ("Debit Card
// Purchase at"), "*" and "^", and a date in front of or behind the name.
std::string CleanPayee(std::string_view text);

// NUL bytes in a statement's text. A lone NUL is a damaged byte: in a text
// field it reads as a blank, a number or date holding one is not read at
// all. A run of kNulRunLength or more is a lost block (an interrupted
// multi-part download, a damaged disk block): what stood there is gone, and
// the record it cut through is left out whole.
inline constexpr std::size_t kNulRunLength = 8;
struct TNulRun {
    std::size_t Start = 0; // offset of the run's first NUL in the text
    std::size_t Length = 0;
};
// The runs of `text` in order; a run that reaches the end of the text is
// padding, not a lost block, and is not listed.
std::vector<TNulRun> FindNulRuns(std::string_view text);
// `text` with each NUL made a blank.
std::string NulsAsBlanks(std::string_view text);
// Whether `text` holds a control byte that no number or date is written
// with: NUL, 0x01-0x08, 0x0B, 0x0C, 0x0E-0x1F or 0x7F (tab, CR and LF are
// ordinary blanks and line ends). Such a byte is damage: a number or date
// holding one, even at its edge, is not read, as with a NUL. Text fields
// keep theirs.
bool HasDamagedByte(std::string_view text);
