#pragma once
// The OFX-family reader: OFX, QFX, QBO, OFC and ASO statement files (the
// SGML form of OFX 1.x, the XML form of OFX 2.x and the older OFC form) to
// accounts and transactions of the statement model.
//
// Accounts created by a read register themselves in the process-wide
// account registry and outlive the read; the transactions handed to the item
// callback stay in their accounts' lists (see ParsedTransaction.h for who
// frees them).

#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/FormatSettings.h"
#include "statement/ImportCallbacks.h"
#include "statement/StatementDate.h"

struct TStatementReport;

class TOFXParser {
public:
    TOFXParser() = delete;

    // The read behind the statement entry (StatementReader.h): ParseText
    // that also fills `report` (no start tag, dates and amounts that do not
    // read, a text that ends inside a transaction that has its amount - that
    // transaction is kept - and a stop through `LoadCallback`).
    static int Read(std::string_view text, const std::string& filename, const TLoadCallback& LoadCallback,
                    const TImportItemCallback& ViewCallback, const rtl::FormatSettings& fs,
                    TStatementReport& report);

    // Reads the file's whole text and hands every transaction to
    // `ViewCallback`, account by account, after the whole text has been
    // scanned. `filename`'s name part (the folder dropped) becomes each
    // account's FileName; `fs` gives the decimal separator of amounts and
    // balances. Returns the number of transactions read, which after a stop
    // through `LoadCallback` can exceed the number handed over.
    static int ParseText(std::string_view text, const std::string& filename,
                         const TLoadCallback& LoadCallback, const TImportItemCallback& ViewCallback,
                         const rtl::FormatSettings& fs);

    // Reads the file (its text decoded as DecodeOFXText says) and returns
    // ParseText of its text. A file that can't be read raises
    // rtl::EFileError naming it, before any callback is called.
    static int ParseFile(const std::string& filename, const TLoadCallback& LoadCallback,
                         const TImportItemCallback& ViewCallback, const rtl::FormatSettings& fs);

    // OFX date-time text ("20240105", "20240105123000",
    // "20240105123000.123[-5:EST]") to a date-time value, taken as written
    // (the time zone is not applied); 0 when the text does not encode one.
    static TDate OFXStrToDate(std::string_view s);
};

// The character references of OFX text decoded: the five XML entities
// ("&amp;", "&lt;", "&gt;", "&quot;", "&apos;", in any letter case) and
// numeric references ("&#233;", "&#xE9;"). Anything else, and a reference to
// no valid character, stays as written.
std::string DecodeAmpEntity(std::string_view text);
