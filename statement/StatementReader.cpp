#include "statement/StatementReader.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <exception>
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

TStatementReport ReadWithOwnReaders(const TStatementRequest& request, std::string_view text,
                                    IStatementReceiver& receiver)
{
    TStatementReport report;
    const TStatementFamily family = StatementFamilyOf(request.FileName);
    if (family == TStatementFamily::None) {
        report.Outcome = TStatementOutcome::UnknownType;
        return report;
    }
    // A program or picture saved under a statement's name: its NUL bytes
    // would otherwise reach the cells.
    if (std::memchr(text.data(), '\0', text.size()) != nullptr) {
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
    case TStatementOutcome::NoTransactions: return "no transactions found";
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
        lines.push_back(fileName + " ended early, inside a transaction; the transaction is kept.");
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
    return ReadWithOwnReaders(request, text, receiver);
}

TStatementReport ReadStatementFile(const TStatementRequest& request, IStatementReceiver& receiver,
                                   std::string* textOut)
{
    std::string text;
    try {
        std::string why;
        if (!IsRegularFile(request.FileName, why))
            throw rtl::EFileError(why);
        text = LoadStatementText(request.FileName);
    } catch (const std::exception& e) {
        TStatementReport report;
        report.Outcome = TStatementOutcome::CannotOpen;
        report.Error = e.what();
        return report;
    }
    TStatementReport report = ReadStatementText(request, text, receiver);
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
