#pragma once
// The one way a statement file is read: the window, the quiet conversion,
// the report tool, the fuzz targets and the benchmarks all come through here,
// so a file reads the same wherever it is read.
//
//   TStatementRequest request;          // the file, date order, currency, notation, remap
//   request.FileName = path;
//   TStatementReport r = ReadStatementFile(request, receiver);   // or ReadStatementText
//   for (const std::string& line : r.Notices(path)) ...           // what the user must hear
//
// The file type is decided once, from the extension (and, for the OFX family,
// the start tag). Records go to one receiver object (see ImportCallbacks.h
// for who owns them).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/FormatSettings.h"
#include "statement/ParserCommons.h"

class TParsedTransaction;
class TParsedCategory;

// Where Payee, Memo, CheckNum and RawCategory are taken from (TFieldSource
// codes; all FieldSourceKeep: as the file has them). QIF files only.
struct TFieldRemap {
    std::uint8_t PayeeAs = FieldSourceKeep;
    std::uint8_t MemoAs = FieldSourceKeep;
    std::uint8_t CheckAs = FieldSourceKeep;
    std::uint8_t CategoryAs = FieldSourceKeep;
};

struct TStatementRequest {
    // The file; its name part names the accounts, its extension the reader.
    std::string FileName;
    // The QIF date order the user has stored ("m/d/y", "d/m/y" or "y/m/d"),
    // used when the file's own dates leave it open; empty when none is
    // stored: then the order that keeps the file's dates closest together,
    // and on a tie the order the locale prefers.
    std::string DateOrder;
    std::string Currency; // QIF: every account's currency
    rtl::FormatSettings Format = rtl::FormatSettings::UsEnglish(); // amounts' decimal separator
    TFieldRemap Remap;
};

// Receives what a read finds. Transactions (split parts and memorized items
// too) stay their accounts' (ParsedTransaction.h): the receiver refers to
// them, and may drop one with FreeTransaction. A receiver that outlives the
// account registry must not use them any more. Categories pass to the
// receiver as their owner.
class IStatementReceiver {
public:
    virtual ~IStatementReceiver() = default;
    virtual void Transaction(TParsedTransaction* T) = 0;
    // The parts of a split transaction, each right after its transaction and
    // in its order (T->Split() refers to them). A part freed leaves its
    // transaction's Split.
    virtual void SplitPart(TParsedTransaction* /*part*/) {}
    virtual void Category(std::unique_ptr<TParsedCategory> /*C*/) {}
    virtual void Memorized(TParsedTransaction* /*M*/) {}
    // The records read so far; false stops the read (the user cancelled).
    virtual bool Progress(int /*count*/) { return true; }
};

enum class TStatementOutcome {
    Read,           // records were read
    CannotOpen,     // the file could not be read (Error says why)
    UnknownType,    // the extension names no statement format
    NotText,        // control bytes in its first block, or many of them: no statement text
    NoStartTag,     // an OFX-family file without <OFX> or <OFC>
    NoTransactions, // read, but nothing in it
    Cancelled,      // stopped through IStatementReceiver::Progress
};

// The reason given when a file could not be read for want of memory
// (shown as "Cannot open the file: NAME (<this>)").
inline constexpr const char* kNotEnoughMemory = "there was not enough memory to read it";

// How one read went. What could not be read is counted, never hidden.
struct TStatementReport {
    TStatementOutcome Outcome = TStatementOutcome::Read;
    int Count = 0;     // records the reader reported
    std::string Error; // CannotOpen: the system's reason
    int UnreadDates = 0;
    int UnreadAmounts = 0;
    // The text was cut short (an interrupted download): an OFX text without
    // its closing tag or ending inside a statement or transaction, a QIF text
    // whose last record has no "^". A value that ran into the end was not
    // used; the last transactions may be missing or incomplete.
    bool EndedEarly = false;
    // NUL bytes inside the text: in a text field a blank, a number or date
    // holding one is not read (and counted above).
    int StrayNuls = 0;
    int TrailingNuls = 0; // NUL bytes after the text's end, dropped
    // Runs of NUL bytes inside the text (lost blocks), their bytes, and the
    // records they cut through, which were left out: records may be missing.
    int NulRuns = 0;
    long long NulRunBytes = 0;
    int RecordsCutByDamage = 0;
    bool MixedDateOrders = false; // QIF dates disagree on day/month order
    std::string DateOrder;        // QIF: the order the dates were read in
    // QIF: how DateOrder was chosen when the file's dates could be read
    // either way (none above 12): None when a date decided or none was open.
    enum class TOrderChoice { None, Closest, Setting, Locale };
    TOrderChoice DateOrderChoice = TOrderChoice::None;
    // QIF: the decimal mark the amounts were read with: the file's when one
    // of its amounts shows it ("2,500.00"), else the user's.
    std::string DecimalMark;
    // QIF: no amount showed the mark (or they disagreed) and one reads
    // differently by it ("1,234"): read with the user's, and told.
    bool DecimalMarkUnshown = false;

    bool Succeeded() const { return Outcome == TStatementOutcome::Read; }
    // Records may be missing: the text was cut short or lost a block.
    bool MayMissRecords() const { return EndedEarly || NulRuns > 0; }
    // Why nothing was read, in a few words ("no transactions found"); empty
    // after a successful read.
    std::string Reason() const;
    // One line per thing the user must hear about, each naming `fileName`:
    // the failure, or the warnings of a successful read.
    std::vector<std::string> Notices(const std::string& fileName) const;
};

// Reads `text` (the file's whole text, as LoadStatementText gives it) with
// the reader for request.FileName's extension. Exceptions from the receiver
// pass through after the read has released what it held.
TStatementReport ReadStatementText(const TStatementRequest& request, std::string_view text,
                                   IStatementReceiver& receiver);
// Loads request.FileName (a regular file only: a device or pipe would block)
// and reads it; CannotOpen when it can't be read. `text`, when given,
// receives the decoded text (the source view shows it).
TStatementReport ReadStatementFile(const TStatementRequest& request, IStatementReceiver& receiver,
                                   std::string* text = nullptr);

// The reader behind ReadStatementText, replaceable in tests; an empty
// function puts the program's own back. Returns the one it replaced.
using TStatementReaderFunction =
    std::function<TStatementReport(const TStatementRequest&, std::string_view text, IStatementReceiver&)>;
TStatementReaderFunction SetStatementReader(TStatementReaderFunction reader);
