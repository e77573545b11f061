#include "app/QuietConversion.h"

#include <cstdio>

#include "app/CommandLine.h"
#include "app/CsvExport.h"
#include "app/ParsedFilePresenter.h"
#include "platform/rtl/Format.h"
#include "platform/ui/CheckListView.h"
#include "platform/ui/MessageSink.h"
#include "services/Settings.h"
#include "statement/DateHelper.h"

TCommandLineLoadResult LoadCommandLineFiles(TParsedFilePresenter& presenter, const std::vector<std::string>& patterns,
                                            int dateFormatIndex,
                                            const std::function<void(const std::string& file)>& afterFile,
                                            const std::function<bool(const std::string& file)>& beforeFile)
{
    TCommandLineLoadResult result;
    for (const std::string& pattern : patterns) {
        const TPatternMatch match = ExpandFilePattern(pattern);
        if (match.Files.empty()) {
            std::fprintf(stderr, "%s: %s (%s)\n", presenter.Texts().CannotOpen.c_str(), pattern.c_str(),
                         match.Error.c_str());
            ++result.Failures;
            continue;
        }
        for (const std::string& file : match.Files) {
            if (beforeFile && !beforeFile(file))
                return result;
            if (presenter.ShowFile(file, std::string(), dateFormatIndex) < 0)
                ++result.Failures;
            else
                ++result.FilesLoaded;
            if (afterFile)
                afterFile(file);
        }
    }
    return result;
}

TQuietOptions ReadQuietOptions()
{
    const services::TStorage& storage = services::GetAppStorage();
    TQuietOptions options;
    options.CleanValues = storage.ReadBoolean("cleanforquotes", false);
    options.FixReferences = storage.ReadBoolean("fixreferences", false);
    // The QIF date order as the main window stores it; without a usable
    // value the order the locale prefers.
    long long order = -1;
    if (!rtl::TryStrToInt(storage.ReadString("inputdateformat", ""), order) || order == -1)
        order = TDateHelper::GetDateFormatIndex("");
    options.DateFormatIndex = order >= 0 && order <= 2 ? static_cast<int>(order) : 0;
    return options;
}

int RunQuietConversion(const std::vector<std::string>& params, const TQuietOptions& options)
{
    if (params.size() < 2)
        return 1;
    const std::string output = params.back();
    const std::vector<std::string> inputs(params.begin(), params.end() - 1);

    ui::TCheckListView transactions, categories, memorized;
    ui::TStatusBar status;
    TParsedFilePresenter& presenter = GetParsedFilePresenter();
    presenter.Init(&transactions, &categories, &memorized, nullptr, &status);
    presenter.PopulateColumnHeader();

    const TCommandLineLoadResult loaded = LoadCommandLineFiles(presenter, inputs, options.DateFormatIndex);
    if (!status.PanelText(0).empty())
        std::fprintf(stderr, "%s\n", status.PanelText(0).c_str());

    ui::TStderrMessageSink messages;
    TCsvExport csv(presenter, &messages);
    csv.Options.FixReferences = options.FixReferences;
    CleanCSVValues = options.CleanValues;
    const bool written = csv.SaveCSVFile(output);
    CleanCSVValues = false;

    // The rows' objects go before the lists do.
    presenter.ClearListView(nullptr, 0);
    presenter.Init(nullptr, nullptr, nullptr, nullptr, nullptr);
    if (!written)
        return 1;
    return loaded.Failures > 0 ? 2 : 0;
}
