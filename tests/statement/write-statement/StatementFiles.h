#pragma once
// What the write-statement tool and the writer tests share: statements read
// through the reader entry, and whole OFX and QIF files assembled from them
// with the writers.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/FormatSettings.h"

class TParsedTransaction;

// Reads one statement file through the reader entry and appends the
// transactions read to `items` (which then own them). `dateOrder` ("m/d/y",
// "d/m/y", "y/m/d") serves QIF files. False, with `error` naming the file,
// when it can't be read or holds no transactions.
bool LoadStatementItems(const std::string& path, const std::string& dateOrder, const rtl::FormatSettings& fs,
                       std::vector<TParsedTransaction*>& items, std::string& error);

// The lines of an OFX file with every transaction of `items`, account by
// account in the order the accounts first appear, and the securities the
// investment lines name. Split parts are written through their parent.
// What the writer leaves out is told in `notes`, one line each.
std::vector<std::string> BuildOFXLines(const std::vector<const TParsedTransaction*>& items,
                                       const rtl::FormatSettings& fs, std::vector<std::string>& notes);

struct TQIFFileOptions {
    std::uint8_t Target = 0;
    std::string NumberFormat = "0.00";
    std::string SharesFormat = "0.0000";
    bool AlwaysMarkCleared = false;
};

// The lines of a QIF file with every transaction of `items`: the account
// list when there is more than one account, then each account's header and
// records.
std::vector<std::string> BuildQIFLines(const std::vector<const TParsedTransaction*>& items,
                                       const TQIFFileOptions& options, const rtl::FormatSettings& fs);

// The lines as a file's text: each ends with CR LF.
std::string JoinQIFLines(const std::vector<std::string>& lines);
