/*
 * Turns a statement file or text into records for an IStatementReceiver and a TStatementReport of
 * how the read went. ReadStatementFile checks that the path is a regular file, loads it and picks
 * the reader. ReadWithOwnReaders first screens the text through TakeNuls, then adapts the receiver
 * into the OFX or QIF reader's callbacks. A reader installed with SetStatementReader replaces that
 * whole second step. Notices and Reason turn the report's counters into the lines the user sees.
 */
#include "statement/StatementReader.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <new>
#include <utility>

#include "platform/rtl/Errors.h"
#include "statement/OFXParser.h"
#include "statement/ParsedCategory.h"
#include "statement/ParsedTransaction.h"
#include "statement/ParserHelper.h"
#include "statement/QIFParser.h"

namespace {

TStatementReaderFunction& InstalledReader()
{
    // A function-local static, created empty on first use; while it is empty the program's own
    // readers are used.
    static TStatementReaderFunction reader;
    return reader;
}

// A byte no statement text holds: a control character other than the line
// and page ends, tab, and the end-of-file and escape marks some exporters
// leave. NUL counts too, except in a run (a lost block, below).
bool IsBinaryByte(unsigned char c)
{
    return c < 0x20 && c != '\t' && c != '\n' && c != '\v' && c != '\f' && c != '\r' && c != 0x1A && c != 0x1B;
}

// A file is refused as not text only when it is none (a picture, a program,
// UTF-16 without its mark): several binary bytes within its first block, or
// a large share of them. NULs after its end (padding by a download tool)
// are dropped; a stray NUL (a damaged byte) and a run of them (a lost block)
// are left for the readers, and all three are counted.
constexpr std::size_t kFirstBlock = 512;
constexpr std::size_t kBinaryInFirstBlock = 4;

// Returns false to refuse the text as not text. On true it may have shortened `text` by its
// trailing NULs and filled the report's NUL counters.
bool TakeNuls(std::string_view& text, TStatementReport& report)
{
    // Pictures and programs hold NULs; a text without one needs no look.
    if (text.empty() || std::memchr(text.data(), '\0', text.size()) == nullptr)
        return true;
    // Trailing NULs are counted before this function can refuse the text; the caller discards the
    // report in that case.
    while (!text.empty() && text.back() == '\0') {
        text.remove_suffix(1);
        ++report.TrailingNuls;
    }
    const std::vector<TNulRun> runs = FindNulRuns(text);
    std::size_t nextRun = 0;
    std::size_t binary = 0, firstBlock = 0, stray = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Bytes of 0x20 and above, and the control bytes a statement may hold, are passed over
        // without a look.
        if (c >= 0x20 || !IsBinaryByte(c))
            continue;
        // Runs are taken in the order FindNulRuns returns them, through nextRun. When a NUL is
        // reached at or past the next run's start, i jumps to that run's last byte, so the run's
        // NULs count as one lost block and not as binary bytes.
        if (c == 0 && nextRun < runs.size() && i >= runs[nextRun].Start) {
            i = runs[nextRun].Start + runs[nextRun].Length - 1;
            ++nextRun;
            continue;
        }
        ++binary;
        stray += c == 0;
        // The fourth binary byte in the first 512 bytes refuses the text at once; for example,
        // stray NULs at offsets 10, 20, 30 and 40 stop the loop at offset 40.
        if (i < kFirstBlock && ++firstBlock >= kBinaryInFirstBlock)
            return false;
    }
    // The text is refused when more than one byte in 16 is binary. A 1000-byte text with 63 binary
    // bytes past its first block gives 1008 > 1000 and is refused; with 62 it gives 992 and
    // passes.
    if (binary * 16 > text.size())
        return false;
    report.StrayNuls = static_cast<int>(stray);
    report.NulRuns = static_cast<int>(runs.size());
    for (const TNulRun& run : runs)
        report.NulRunBytes += static_cast<long long>(run.Length);
    return true;
}

TStatementReport ReadWithOwnReaders(const TStatementRequest& request, TStatementFamily family,
                                    std::string_view text, IStatementReceiver& receiver)
{
    TStatementReport report;
    if (family == TStatementFamily::None) {
        report.Outcome = TStatementOutcome::UnknownType;
        return report;
    }
    // A program or picture saved under a statement's name: its bytes would
    // otherwise reach the cells.
    if (!TakeNuls(text, report)) {
        // A fresh report drops the trailing-NUL count TakeNuls may already have made, so a NotText
        // report carries only its outcome.
        report = TStatementReport();
        report.Outcome = TStatementOutcome::NotText;
        return report;
    }
    // Only progress calls reach the receiver, and its false return stops the read; every other
    // mode continues.
    const TLoadCallback load = [&receiver](int mode, int progress) {
        return mode != LoadModeProgress || receiver.Progress(progress);
    };
    // Split parts go to SplitPart and everything else goes to Transaction, so the receiver sees
    // each part right after its transaction in the reader's order.
    const TImportItemCallback item = [&receiver](TParsedTransaction* T) {
        if (T->SplitPart())
            receiver.SplitPart(T);
        else
            receiver.Transaction(T);
    };
    if (family == TStatementFamily::OFX) {
        // The OFX reader takes only the file name and the number format, while the QIF reader
        // takes the whole request: date order, currency and remap.
        report.Count = TOFXParser::Read(text, request.FileName, load, item, request.Format, report);
    } else {
        const TImportCategoryItemCallback category = [&receiver](std::unique_ptr<TParsedCategory> C) {
            receiver.Category(std::move(C));
        };
        const TImportMemorizedItemCallback memorized = [&receiver](TParsedTransaction* M) { receiver.Memorized(M); };
        report.Count = TQIFParser::Read(text, request, load, item, category, memorized, report);
    }
    // An outcome a reader set itself, such as NoStartTag or Cancelled, is kept. Only a Read with
    // no records becomes NoTransactions.
    if (report.Outcome == TStatementOutcome::Read && report.Count <= 0)
        report.Outcome = TStatementOutcome::NoTransactions;
    return report;
}

bool IsRegularFile(const std::string& path, std::string& why)
{
    struct stat st {};
    // stat follows symbolic links, so a link to a regular file passes. On failure, errno's text
    // becomes the reason.
    if (::stat(path.c_str(), &st) != 0) {
        why = std::strerror(errno);
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        why = "it is a folder";
        return false;
    }
    // Devices, pipes and sockets end up here rather than being opened, where reading them could
    // block.
    if (!S_ISREG(st.st_mode)) {
        why = "not a regular file";
        return false;
    }
    return true;
}

// "d/m/y" as a reader reads it: "day/month/year".
std::string SpelledDateOrder(const std::string& order)
{
    std::string spelled;
    for (char c : order)
        spelled += c == 'd' ? "day" : c == 'm' ? "month" : c == 'y' ? "year" : std::string(1, c);
    return spelled;
}

const char* DateOrderChoiceText(TStatementReport::TOrderChoice choice)
{
    switch (choice) {
    case TStatementReport::TOrderChoice::Closest: return ", which keeps them closest together";
    case TStatementReport::TOrderChoice::Setting: return ", the order stored in the settings";
    case TStatementReport::TOrderChoice::Locale: return ", the locale's order";
    case TStatementReport::TOrderChoice::None: break;
    }
    // None yields "", so the notice ends after the spelled order.
    return "";
}

std::string Plural(int n, const char* one, const char* many)
{
    // Plural(1, "run", "runs") gives "1 run", and Plural(0, ...) gives "0 runs".
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

} // namespace

std::string TStatementReport::Reason() const
{
    switch (Outcome) {
    case TStatementOutcome::Read: return {};
    case TStatementOutcome::CannotOpen: return Error;
    case TStatementOutcome::UnknownType: return "unknown extension";
    case TStatementOutcome::NotText: return "not a text file (it holds NUL or other control bytes)";
    case TStatementOutcome::NoStartTag: return "no OFX start tag";
    case TStatementOutcome::NoTransactions:
        // A text that stops inside its first record is most likely an
        // interrupted download; say so rather than that it holds nothing.
        return EndedEarly ? "no whole transaction found: the file ends inside a record, so it may have been cut short"
                          : "no transactions found";
    case TStatementOutcome::Cancelled: return "the load was cancelled";
    }
    return {};
}

std::vector<std::string> TStatementReport::Notices(const std::string& fileName) const
{
    std::vector<std::string> lines;
    // Tested before Succeeded because Cancelled is also not Read; it gets its own line instead of
    // "Nothing read from ...".
    if (Outcome == TStatementOutcome::Cancelled) {
        lines.push_back("The load of " + fileName + " was cancelled; none of its rows are kept.");
        return lines;
    }
    if (!Succeeded()) {
        lines.push_back("Nothing read from " + fileName + ": " + Reason());
        return lines;
    }
    if (EndedEarly)
        lines.push_back(fileName + " ended early: the last transactions may be missing or incomplete");
    if (NulRuns > 0) {
        // With one run of 512 bytes this reads "a run of 512 NUL bytes"; with two runs totalling
        // 1024 it reads "2 runs of NUL bytes (1024 in all)".
        std::string line = fileName + " has lost part of its text: " +
                           (NulRuns == 1 ? "a run of " + Plural(static_cast<int>(NulRunBytes), "NUL byte", "NUL bytes")
                                         : Plural(NulRuns, "run", "runs") + " of NUL bytes (" +
                                               std::to_string(NulRunBytes) + " in all)") +
                           " stands where its text was, so transactions may be missing";
        if (RecordsCutByDamage > 0)
            line += "; " + Plural(RecordsCutByDamage, "transaction", "transactions") + " cut by " +
                    (NulRuns == 1 ? "it" : "them") + " left out";
        lines.push_back(line);
    }
    if (StrayNuls > 0 || TrailingNuls > 0) {
        std::string what;
        if (StrayNuls > 0)
            what = Plural(StrayNuls, "NUL byte", "NUL bytes") +
                   " inside its text (a blank in a text field; a number or date holding one is not read)";
        if (TrailingNuls > 0)
            what += (what.empty() ? "" : " and ") + Plural(TrailingNuls, "NUL byte", "NUL bytes") +
                    " after its end dropped";
        lines.push_back(fileName + " is damaged or padded: " + what);
    }
    if (DateOrderChoice != TOrderChoice::None)
        lines.push_back("The dates of " + fileName + " do not show whether the day or the month comes first: read as " +
                        SpelledDateOrder(DateOrder) +
                        DateOrderChoiceText(DateOrderChoice));
    if (DecimalMarkUnshown)
        lines.push_back("The amounts of " + fileName + " do not show whether \".\" or \",\" is the decimal mark: read with \"" +
                        DecimalMark + "\" as the decimal mark, the locale's");
    if (MixedDateOrders)
        lines.push_back("The dates of " + fileName +
                        " are written both day first and month first; each date was read by itself.");
    if (UnreadDates > 0 || UnreadAmounts > 0) {
        std::string what;
        if (UnreadDates > 0)
            what = Plural(UnreadDates, "date", "dates");
        if (UnreadAmounts > 0)
            what += (what.empty() ? "" : " and ") + Plural(UnreadAmounts, "amount", "amounts");
        lines.push_back(what + " could not be read in " + fileName);
    }
    return lines;
}

TStatementReport ReadStatementText(const TStatementRequest& request, std::string_view text,
                                   IStatementReceiver& receiver)
{
    // An installed reader gets the text exactly as passed; the family is worked out only for the
    // program's own readers.
    if (const TStatementReaderFunction& reader = InstalledReader())
        return reader(request, text, receiver);
    return ReadWithOwnReaders(request, StatementFamilyOf(request.FileName), text, receiver);
}

TStatementReport ReadStatementFile(const TStatementRequest& request, IStatementReceiver& receiver,
                                   std::string* textOut)
{
    // The family is decided here once: it picks the decoding and the reader.
    const TStatementFamily family = StatementFamilyOf(request.FileName);
    // The family is computed before loading because LoadStatementText uses it to decode the file.
    std::string text;
    try {
        std::string why;
        if (!IsRegularFile(request.FileName, why))
            throw rtl::EFileError(why);
        text = LoadStatementText(request.FileName, family);
    } catch (const std::bad_alloc&) {
        TStatementReport report;
        report.Outcome = TStatementOutcome::CannotOpen;
        report.Error = kNotEnoughMemory;
        return report;
    } catch (const std::exception& e) {
        TStatementReport report;
        report.Outcome = TStatementOutcome::CannotOpen;
        report.Error = e.what();
        return report;
    }
    const TStatementReaderFunction& reader = InstalledReader();
    // The family computed above is passed on, so it is not worked out a second time.
    TStatementReport report =
        reader ? reader(request, text, receiver) : ReadWithOwnReaders(request, family, text, receiver);
    // The text is moved out only after the read, because the readers were given a view into it.
    if (textOut)
        *textOut = std::move(text);
    return report;
}

TStatementReaderFunction SetStatementReader(TStatementReaderFunction reader)
{
    // The function is moved out of the static, and the static is then assigned. Passing an empty
    // function restores the own readers, since both read paths test whether one is installed.
    TStatementReaderFunction previous = std::move(InstalledReader());
    InstalledReader() = std::move(reader);
    return previous;
}
