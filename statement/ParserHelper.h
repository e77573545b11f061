#pragma once
// The single entry of statement import: the lines of one statement file go
// to the reader that its extension names.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/FormatSettings.h"
#include "statement/ImportCallbacks.h"

enum class TStatementFamily { None, OFX, QIF };

// The text after the last "." of the name part (the folder is not looked
// at), ASCII upper-cased; empty when the name part holds no ".".
std::string StatementFileExtension(std::string_view fileName);
// OFX, QFX, OFC, QBO, ASO: the OFX family; QIF, QMTF: QIF; anything else
// (letter case aside) none.
TStatementFamily StatementFamilyOf(std::string_view fileName);

// Reads `lines` (the whole file) with the reader for `fileName`'s extension
// and returns the number of records it reports; 0, with no callback called,
// when the extension is none of the seven. The date order ("m/d/y", "d/m/y"
// or "y/m/d"), the category, memorized and reset callbacks and the currency
// serve the QIF reader only. Amounts are read under `fs`. Exceptions from a
// reader (a callback's included) pass through, after the reader's end call.
int ParseStatementStrings(const std::vector<std::string>& lines, const std::string& fileName,
                          const std::string& dateOrder, const TLoadCallback& load,
                          const TImportItemCallback& item, const TImportCategoryItemCallback& category,
                          const TImportMemorizedItemCallback& memorized, const TImportResetCallback& reset,
                          const std::string& currency, const rtl::FormatSettings& fs);

// The same read from the file's whole text, as LoadStatementText gives it:
// what ParseStatementStrings gives for the text's lines, without splitting
// the text into lines (when the readers in place take text; otherwise the
// text is split and handed to their line readers).
int ParseStatementText(std::string_view text, const std::string& fileName, const std::string& dateOrder,
                       const TLoadCallback& load, const TImportItemCallback& item,
                       const TImportCategoryItemCallback& category, const TImportMemorizedItemCallback& memorized,
                       const TImportResetCallback& reset, const std::string& currency,
                       const rtl::FormatSettings& fs);

// The text of a statement file, decoded as its reader wants it: an OFX-family
// file honours its own encoding declaration, any other file is UTF-8 when
// valid, else Windows-1252 (a byte-order mark decides first). Raises
// rtl::EFileError naming the file when it can't be read.
std::string LoadStatementText(const std::string& fileName);

// The readers behind the entry, one per family. An empty one reads nothing
// (0, no callback). The text readers serve ParseStatementText; where one is
// empty, the text goes to the family's line reader as lines.
struct TStatementReaders {
    std::function<int(const std::vector<std::string>& lines, const std::string& fileName,
                      const TLoadCallback& load, const TImportItemCallback& item,
                      const rtl::FormatSettings& fs)>
        OFX;
    std::function<int(const std::vector<std::string>& lines, const std::string& fileName,
                      const TLoadCallback& load, const TImportItemCallback& item,
                      const TImportCategoryItemCallback& category,
                      const TImportMemorizedItemCallback& memorized, const TImportResetCallback& reset,
                      const std::string& dateOrder, const std::string& currency,
                      const rtl::FormatSettings& fs)>
        QIF;
    std::function<int(std::string_view text, const std::string& fileName, const TLoadCallback& load,
                      const TImportItemCallback& item, const rtl::FormatSettings& fs)>
        OFXText;
    std::function<int(std::string_view text, const std::string& fileName, const TLoadCallback& load,
                      const TImportItemCallback& item, const TImportCategoryItemCallback& category,
                      const TImportMemorizedItemCallback& memorized, const TImportResetCallback& reset,
                      const std::string& dateOrder, const std::string& currency,
                      const rtl::FormatSettings& fs)>
        QIFText;
};

// The program's own readers.
TStatementReaders DefaultStatementReaders();
// Puts other readers behind the entry (tests) and returns those in place.
TStatementReaders SetStatementReaders(TStatementReaders readers);
