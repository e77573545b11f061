#include "app/QuietConversion.h"

#include <cstdio>
#include <memory>

#include <sys/stat.h>

#include "app/CommandLine.h"
#include "app/CsvExport.h"
#include "app/ParsedFilePresenter.h"
#include "platform/rtl/Format.h"
#include "platform/sys/Memory.h"
#include "platform/ui/CheckListView.h"
#include "platform/ui/MessageSink.h"
#include "services/Settings.h"
#include "statement/ParsedAccount.h"

namespace {

void ToStderr(const std::string& line)
{
    std::fprintf(stderr, "%s\n", line.c_str());
}

// A message sink that hands every message to a channel.
class TChannelSink : public ui::IMessageSink {
public:
    explicit TChannelSink(const TMessageChannel& channel) : FChannel(channel) {}
    void ShowMessage(const std::string& text, ui::TMessageKind /*kind*/) override { FChannel(text); }

private:
    const TMessageChannel& FChannel;
};

// The lists and the rows they hold.
struct TLoaded {
    explicit TLoaded(const rtl::FormatSettings& fs) : presenter(fs) {}
    ui::TCheckListView transactions, categories, memorized;
    ui::TStatusBar status;
    TParsedFilePresenter presenter;
};

// The rows of a run whose process ends after it (volatile: the store is
// kept, though nothing reads it back).
TLoaded* volatile leftToTheSystem = nullptr;

} // namespace

std::string TFilesTaken::Take(const std::string& file)
{
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0)
        return {};
    const auto device = static_cast<unsigned long long>(st.st_dev);
    const auto inode = static_cast<unsigned long long>(st.st_ino);
    for (const TTaken& taken : FTaken)
        if (taken.Device == device && taken.Inode == inode)
            return taken.Name == file ? file + " is named more than once: its transactions are read once"
                                      : file + " is the same file as " + taken.Name +
                                            ": its transactions are read once";
    FTaken.push_back({device, inode, file});
    return {};
}

TCommandLineLoadResult LoadCommandLineFiles(TParsedFilePresenter& presenter, const std::vector<std::string>& patterns,
                                            int dateFormatIndex,
                                            const std::function<void(const std::string& file)>& afterFile,
                                            const std::function<bool(const std::string& file)>& beforeFile,
                                            const TMessageChannel& messages, const std::string& outputFile)
{
    const TMessageChannel tell = messages ? messages : TMessageChannel(ToStderr);
    TCommandLineLoadResult result;
    TFilesTaken taken;
    for (const std::string& pattern : patterns) {
        const TPatternMatch match = ExpandFilePattern(pattern, outputFile);
        if (match.Files.empty()) {
            tell(presenter.Texts().CannotOpen + ": " + pattern + " (" + match.Error + ")");
            ++result.Failures;
            continue;
        }
        for (const std::string& file : match.Files) {
            // A file named twice would count every row and total twice.
            if (const std::string notice = taken.Take(file); !notice.empty()) {
                tell(notice);
                continue;
            }
            if (beforeFile && !beforeFile(file))
                return result;
            const int read = presenter.ShowFile(file, std::string(), dateFormatIndex);
            const TStatementReport& report = presenter.LastReport();
            // A file that could not be opened was told through the
            // presenter's error sink already.
            if (report.Outcome != TStatementOutcome::CannotOpen)
                for (const std::string& line : report.Notices(file))
                    tell(line);
            if (read < 0 || !report.Succeeded()) {
                ++result.Failures;
            } else {
                ++result.FilesLoaded;
                if (report.MayMissRecords())
                    ++result.CutShort;
            }
            if (afterFile)
                afterFile(file);
            // A cancel stops the whole load; the files before it stay.
            if (report.Outcome == TStatementOutcome::Cancelled)
                return result;
        }
    }
    return result;
}

int StoredQIFDateOrder()
{
    long long order = -1;
    if (!rtl::TryStrToInt(services::GetAppStorage().ReadString("inputdateformat", ""), order) || order == -1)
        return -1;
    return order >= 0 && order <= 2 ? static_cast<int>(order) : 0;
}

TQuietOptions ReadQuietOptions()
{
    const services::TStorage& storage = services::GetAppStorage();
    // The conversion goes on with the defaults; the user learns why.
    if (const std::string problem = storage.FileProblem(); !problem.empty())
        ToStderr(problem);
    TQuietOptions options;
    options.CleanValues = storage.ReadBoolean("cleanforquotes", false);
    options.FixReferences = storage.ReadBoolean("fixreferences", false);
    options.DateFormatIndex = StoredQIFDateOrder();
    return options;
}

QuietConversion::QuietConversion(const TQuietOptions& options, const rtl::FormatSettings& fs,
                                 TMessageChannel messages)
    : FOptions(options), FFormatSettings(fs), FMessages(std::move(messages))
{
    if (!FMessages)
        FMessages = ToStderr;
}

void QuietConversion::Tell(const std::string& line) const
{
    FMessages(line);
}

int QuietConversion::Run(const std::vector<std::string>& params)
{
    if (params.size() < 2)
        return 1;
    const std::string output = params.back();
    const std::vector<std::string> inputs(params.begin(), params.end() - 1);

    auto loadedRows = std::make_unique<TLoaded>(FFormatSettings);
    TParsedFilePresenter& presenter = loadedRows->presenter;
    presenter.Init(&loadedRows->transactions, &loadedRows->categories, &loadedRows->memorized, nullptr,
                   &loadedRows->status);
    presenter.SetErrorSink(FMessages);
    // Nothing is shown: each row is rendered once, as it is written.
    presenter.SetRowTexts(TRowTexts::Deferred);
    presenter.PopulateColumnHeader();

    // The model of a statement takes a few times the size of its file.
    std::size_t inputBytes = 0;
    for (const std::string& input : inputs) {
        struct stat st {};
        if (::stat(input.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            inputBytes += static_cast<std::size_t>(st.st_size);
    }
    sys::PrepareHeapForBulkWork(inputBytes * 8);

    const TCommandLineLoadResult loaded =
        LoadCommandLineFiles(presenter, inputs, FOptions.DateFormatIndex, {}, {}, FMessages, output);

    bool written = false;
    if (loaded.FilesLoaded == 0) {
        // Nothing read, nothing overwritten.
        Tell(presenter.Texts().CannotSave + ": " + output + " (no input gave any transactions; the file is not written)");
    } else {
        TChannelSink sink(FMessages);
        TCsvExport csv(presenter, &sink);
        csv.Options.FixReferences = FOptions.FixReferences;
        csv.Options.CleanValues = FOptions.CleanValues;
        written = csv.SaveCSVFile(output);
    }

    if (FProcessEndsAfterRun) {
        // Freeing a hundred thousand rows and their accounts costs more
        // than the rest of the exit; the system takes them back at once.
        // Kept reachable, so a leak checker does not count them.
        leftToTheSystem = loadedRows.release();
        LeaveAccountsToTheSystemAtShutdown();
    } else {
        // The rows' objects go before the lists do.
        presenter.ClearListView(nullptr, 0);
        presenter.Init(nullptr, nullptr, nullptr, nullptr, nullptr);
    }
    if (!written)
        return 1;
    // Rows of a file that ended early or lost a block were written, but
    // some may be missing.
    return loaded.Failures > 0 || loaded.CutShort > 0 ? 2 : 0;
}

int RunQuietConversion(const std::vector<std::string>& params, const TQuietOptions& options)
{
    QuietConversion job(options, GetParsedFilePresenter().FormatSettings());
    job.SetProcessEndsAfterRun(true);
    return job.Run(params);
}
