#pragma once
// The quiet command-line mode: statement files in, one CSV file of their
// transactions out, no window. The CSV holds the transaction list's 27
// columns with their captions as the first row, fields separated by the
// locale's list separator, lines ended by CR LF, UTF-8 without a BOM; it is
// written to a temporary file beside the target and renamed into place.

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/FormatSettings.h"

// True for a command line of two or more parameters whose last one ends in
// ".csv" (any letter case).
bool IsCommandLineQuiet(const std::vector<std::string>& params);

// One CSV field: quoted (inner quotes doubled) when it holds CR, LF, a
// double quote or the separator, or when it is all digits and longer than
// eleven; otherwise as it is.
std::string PrepareCSVValue(std::string_view s, std::string_view separator);

// Reads every statement file in order and writes their transactions to
// `output`. Files that can't be read or hold nothing are reported on `err`
// and skipped. Returns 0 only when the CSV file was written.
int RunQuietCsv(const std::vector<std::string>& inputs, const std::string& output,
                const rtl::FormatSettings& fs, std::ostream& err);
