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
    static TStatementReaderFunction reader;
    return reader;
}

// A file is refused as not text only when it is none: NUL bytes within its
// first block, or a large share of them. NULs after its end (padding by a
// download tool) are dropped, and a stray one (a damaged byte) reads as a
// blank; both are counted. `text` is the text to read afterwards; `copy`
// holds it when blanks had to be written.
constexpr std::size_t kFirstBlock = 512;

bool TakeNuls(std::string_view& text, std::string& copy, TStatementReport& report)
{
    if (std::memchr(text.data(), '\0', text.size()) == nullptr)
        return true;
    while (!text.empty() && text.back() == '\0') {
        text.remove_suffix(1);
        ++report.TrailingNuls;
    }
    std::size_t stray = 0;
    for (const char* at = text.data(), *end = text.data() + text.size();
         (at = static_cast<const char*>(std::memchr(at, '\0', static_cast<std::size_t>(end - at)))) != nullptr;
         ++at) {
        if (static_cast<std::size_t>(at - text.data()) < kFirstBlock)
            return false;
        ++stray;
    }
    if (stray * 16 > text.size())
        return false;
    if (stray > 0) {
        copy.assign(text);
        std::replace(copy.begin(), copy.end(), '\0', ' ');
        text = copy;
    }
    report.StrayNuls = static_cast<int>(stray);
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
    // A program or picture saved under a statement's name: its NUL bytes
    // would otherwise reach the cells.
    std::string blanked;
    if (!TakeNuls(text, blanked, report)) {
        report = TStatementReport();
        report.Outcome = TStatementOutcome::NotText;
        return report;
    }
    const TLoadCallback load = [&receiver](int mode, int progress) {
        return mode != LoadModeProgress || receiver.Progress(progress);
    };
    const TImportItemCallback item = [&receiver](std::unique_ptr<TParsedTransaction> T) {
        if (T->SplitPart())
            receiver.SplitPart(std::move(T));
        else
            receiver.Transaction(std::move(T));
    };
    if (family == TStatementFamily::OFX) {
        report.Count = TOFXParser::Read(text, request.FileName, load, item, request.Format, report);
    } else {
        const TImportCategoryItemCallback category = [&receiver](std::unique_ptr<TParsedCategory> C) {
            receiver.Category(std::move(C));
        };
        const TImportMemorizedItemCallback memorized = [&receiver](std::unique_ptr<TParsedTransaction> M) {
            receiver.Memorized(std::move(M));
        };
        report.Count = TQIFParser::Read(text, request, load, item, category, memorized, report);
    }
    if (report.Outcome == TStatementOutcome::Read && report.Count <= 0)
        report.Outcome = TStatementOutcome::NoTransactions;
    return report;
}

bool IsRegularFile(const std::string& path, std::string& why)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        why = std::strerror(errno);
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        why = "it is a folder";
        return false;
    }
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
    return "";
}

std::string Plural(int n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

} // namespace

std::string TStatementReport::Reason() const
{
    switch (Outcome) {
    case TStatementOutcome::Read: return {};
    case TStatementOutcome::CannotOpen: return Error;
    case TStatementOutcome::UnknownType: return "unknown extension";
    case TStatementOutcome::NotText: return "not a text file (it holds NUL bytes)";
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
    if (StrayNuls > 0 || TrailingNuls > 0) {
        std::string what;
        if (StrayNuls > 0)
            what = Plural(StrayNuls, "NUL byte", "NUL bytes") + " read as blanks";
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
    if (const TStatementReaderFunction& reader = InstalledReader())
        return reader(request, text, receiver);
    return ReadWithOwnReaders(request, StatementFamilyOf(request.FileName), text, receiver);
}

TStatementReport ReadStatementFile(const TStatementRequest& request, IStatementReceiver& receiver,
                                   std::string* textOut)
{
    // The family is decided here once: it picks the decoding and the reader.
    const TStatementFamily family = StatementFamilyOf(request.FileName);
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
    TStatementReport report =
        reader ? reader(request, text, receiver) : ReadWithOwnReaders(request, family, text, receiver);
    if (textOut)
        *textOut = std::move(text);
    return report;
}

TStatementReaderFunction SetStatementReader(TStatementReaderFunction reader)
{
    TStatementReaderFunction previous = std::move(InstalledReader());
    InstalledReader() = std::move(reader);
    return previous;
}
