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

class TParsedAccount;
class TParsedTransaction;
struct TStatementRequest;
struct TStatementReport;

class TQIFParser {
public:
    TQIFParser() = delete;

    // The read behind the statement entry (StatementReader.h). One date
    // order serves the whole file: a date that only one order can read
    // ("13/02/2024", "02/13/2024") decides it; when the file's dates
    // disagree, each date is read by itself and report.MixedDateOrders says
    // so; when none decides, the stored order request.DateOrder, without one
    // the order that keeps the dates closest together, on a tie the
    // locale's. One decimal mark serves the file's amounts when one of them
    // shows it ("2,500.00"); otherwise the user's, and report says when an
    // amount would read differently with the other. Dates and amounts that
    // do not read are counted in `report`; a stop through `LoadCallback`
    // makes its outcome Cancelled. Returns the number of transactions and
    // memorized items completed (categories not counted).
    static int Read(std::string_view text, const TStatementRequest& request, const TLoadCallback& LoadCallback,
                    const TImportItemCallback& ViewCallback,
                    const TImportCategoryItemCallback& ViewCategoryCallback,
                    const TImportMemorizedItemCallback& ViewMemorizedCallback, TStatementReport& report);

    // Adapter for callers of the reader's classic form; the program reads
    // through the statement entry (StatementReader.h), which also reports.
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

    // Adapter, as ParseText: reads the file (a byte-order mark decides its
    // encoding, else UTF-8 when valid, else Windows-1252) and returns
    // ParseText of its text;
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

    // --- Writer (QIFWriter.cpp) --------------------------------------------
    // Lines are UTF-8 without line ends; `QIFTarget` is an index into the
    // list GetQIFTargets builds. A file is the account list (optional), then
    // per account QIFAccountInfo and TransactionToQIF per transaction, each
    // appended to the file's lines. Writing never changes the model; the
    // settings are process-wide, user interface thread only.

    // The QIF type word for a raw account type (the default when empty):
    // "Bank", "CCard", "Cash", "Invst", "Oth A" or "Oth L".
    static std::string QIFAccountType(std::string_view RawAccountType, std::string_view DefaultAccountType);
    // Clears QIFLines and fills it with A's header; returns QIFLines.
    static std::vector<std::string>& QIFAccountInfo(const TParsedAccount& A, std::vector<std::string>& QIFLines,
                                                    std::string_view DefaultAccountType,
                                                    std::string_view DefaultAccountLabel, std::uint8_t QIFTarget);
    // Inserts the account list in front of QIFLines; null entries are
    // passed over. Returns QIFLines.
    static std::vector<std::string>& QIFAccountListInfo(const std::vector<const TParsedAccount*>& AccList,
                                                        std::vector<std::string>& QIFLines,
                                                        std::string_view DefaultAccountType,
                                                        std::string_view DefaultAccountLabel);
    // Clears QIFLines and fills it with T's record. The number formats are
    // patterns of rtl::FormatFloat ("0.00"); amounts are written with "." as
    // decimal separator, except for the target "old MS Money non US", which
    // takes `fs`'s. Raises rtl::EConvertError for an invalid pattern.
    static std::vector<std::string>& TransactionToQIF(const TParsedTransaction& T, std::vector<std::string>& QIFLines,
                                                      std::string_view QIFNumberFormat,
                                                      std::string_view QIFSharesFormat, bool AlwaysMarkCleared,
                                                      std::uint8_t QIFTarget, const rtl::FormatSettings& fs);
    // Adds QIFType + QIFValue (line breaks made blanks) unless the value is
    // empty.
    static void TransactionItemToQIF(std::vector<std::string>& QIFLines, std::string_view QIFType,
                                     std::string_view QIFValue);
    // "*" as "-", "!" as "." and "'" as a blank.
    static std::string Cleanup(std::string_view s);
    // "BUY" / "SELL" for actions that begin so (but not "BUYX" / "SELLX"),
    // else the upper-cased trimmed text.
    static std::string GetInvestmentAction(std::string_view RawAction);

    static void SetDateFormat(const std::string& s);
    static void SetLimitMemo(bool value);
    static void SetLimitCategory(bool value);
    static void SetPassTransactionID(bool value);
    // Stored only.
    static void SetBuyChangeToReinvDiv(bool value);
    static void SetDuplicatePayeeMemo(bool value);
    static void SetUseMemoForPayee(bool value);
    // Every writer setting back to its start value.
    static void InitWriter();
};

// The QIF target applications by index ("Quicken 2017 for PC" is 0). Builds
// the process-wide list on the first call; when `list` is given it receives
// the names.
void GetQIFTargets(std::vector<std::string>* list);

// One QIF line into its tag, sub-tag and value. The line is trimmed; a
// leading double quote (and then a closing one) is dropped; the tag is the
// first character, or the first two when it is "K"; for "M" and "!" lines a
// ":" splits the value into the sub-tag and the value (both trimmed), while
// FullValue keeps the whole text after the tag.
void SplitQIFLine(std::string_view line, TagValue& tv);

// The date of a QIF "D" value without a time of day after it
// ("1/5/2024 13:45" gives "1/5/2024").
std::string_view QIFDatePart(std::string_view value);
