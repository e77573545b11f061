/*
 * Gives each main window test a fresh world and takes it down again. The constructor points the
 * config, home and locale variables at a temporary folder, installs the stepping clock, the
 * answering message boxes and the scripted pump as process-wide hooks, and resets the global
 * translator, storages and column captions. Tests build the window through Create, which wires the
 * callbacks from Deps to counters and lists on the fixture, sets the default bounds and runs
 * FormCreate. Browse queues a dialog answer before clicking the load button, and CloseAndFree runs
 * the close query so settings are written. The destructor frees the window before undoing every
 * hook.
 */
#pragma once
// The set-up the main window tests share: a temporary config folder for the
// settings, a pinned clock, fake statement readers, scripted file dialogs,
// recorded message boxes, openers and close requests, and a window built
// over a presenter of its own.

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/ImportLoading.h"
#include "app/MainWindow.h"
#include "app/ParsedFilePresenter.h"
#include "platform/rtl/Clock.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/LoadingWindow.h"
#include "report/TransactionPrinter.h"
#include "services/Settings.h"
#include "services/Translator.h"
#include "services/Utils.h"
#include "statement/ParsedTransactionColumnNames.h"
#include "statement/StatementModel.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/TestEnvironment.h"

namespace apptest {

// Answers the dialogs from a script and keeps what each was shown with.
class TScriptedDialogs : public ui::IFileDialogs {
public:
    // Each call records its options and then hands out the next queued answer. With the queue
    // empty it returns nullopt.
    std::optional<std::vector<std::string>> OpenFiles(const ui::TFileDialogOptions& options) override
    {
        OpenShown.push_back(options);
        if (OpenAnswers.empty())
            return std::nullopt;
        auto answer = OpenAnswers.front();
        OpenAnswers.pop_front();
        return answer;
    }
    // Works like OpenFiles, with its own queue and record for the save dialog.
    std::optional<std::string> SaveFile(const ui::TFileDialogOptions& options) override
    {
        SaveShown.push_back(options);
        if (SaveAnswers.empty())
            return std::nullopt;
        auto answer = SaveAnswers.front();
        SaveAnswers.pop_front();
        return answer;
    }
    // A queued nullopt is answered as nullopt but still uses up its entry.
    std::deque<std::optional<std::vector<std::string>>> OpenAnswers;
    std::deque<std::optional<std::string>> SaveAnswers;
    std::vector<ui::TFileDialogOptions> OpenShown, SaveShown;
};

class TAnsweringMessageBoxes : public services::IMessageBoxHandler {
public:
    // The caption is ignored. Each call records text and flags and returns Answer, which is ID_OK
    // unless a test sets it.
    int Show(const std::string& text, const std::string&, unsigned flags) override
    {
        Texts.push_back(text);
        Flags.push_back(flags);
        return Answer;
    }
    int Answer = services::ID_OK;
    std::vector<std::string> Texts;
    std::vector<unsigned> Flags;
};

// Runs `Action` whenever window events would run.
class TScriptedPump : public ui::IEventPump {
public:
    void ProcessMessages() override
    {
        ++Calls;
        if (Action)
            Action();
    }
    std::function<void()> Action;
    int Calls = 0;
};

// A clock whose tick count moves on by `Step` at every reading, so the
// loading monitor lets events run at each record.
class TSteppingClock : public rtl::IClock {
public:
    explicit TSteppingClock(rtl::TDateTime now) : FNow(now) {}
    rtl::TDateTime Now() const override { return FNow; }
    // Each reading adds Step before returning, so readings start at 1000+Step and differ by Step.
    // With Step at 0 the count stands still.
    std::uint64_t TickCountMs() const override { return FTicks += Step; }
    void SetNow(rtl::TDateTime now) { FNow = now; }
    void Advance(std::uint64_t ms) { FTicks += ms; }
    std::uint64_t Step = 0;

private:
    rtl::TDateTime FNow;
    // Mutable so that the const TickCountMs can move it on.
    mutable std::uint64_t FTicks = 1000;
};

class MainWindowFixture : public ::testing::Test {
protected:
    // Members are built in declaration order, so Dir exists before its paths are used. LC_ALL and
    // LC_MESSAGES are unset so that LANG alone picks US English. The clock stands at noon on the
    // pinned date.
    MainWindowFixture()
        : Config("XDG_CONFIG_HOME", Dir / "config"), Home("HOME", Dir / "home"), Lang("LANG", "en_US.UTF-8"),
          LcAll("LC_ALL", std::nullopt), LcMessages("LC_MESSAGES", std::nullopt),
          Clock(rtl::EncodeDate(2026, 12, 14) + 0.5), Presenter(rtl::FormatSettings::UsEnglish())
    {
        rtl::SetClock(&Clock);
        services::SetMessageBoxHandler(&Boxes);
        // The translator, storages and column captions are globals, so each test starts from a
        // reset copy.
        services::ResetTranslator();
        services::ResetStorages();
        ResetColumnCaptions();
        TfmImportLoading::SetEventPump(&Pump);
    }
    ~MainWindowFixture() override
    {
        // The window is freed before the hooks and globals it was built with are torn down.
        Window.reset();
        TfmImportLoading::SetEventPump(nullptr);
        TfmImportLoading::Finalize();
        services::ResetTranslator();
        services::ResetStorages();
        ResetColumnCaptions();
        // Puts back a global prompt text that a test may have changed.
        services::DataFolderPrompt = "Select a folder to save data files";
        services::SetMessageBoxHandler(nullptr);
        rtl::SetClock(nullptr);
    }

    TMainWindowDeps Deps(std::vector<std::string> commandLine = {})
    {
        TMainWindowDeps deps;
        deps.FileDialogs = &Dialogs;
        deps.EventPump = &Pump;
        deps.Presenter = &Presenter;
        deps.CommandLine = std::move(commandLine);
        deps.OpenDocument = [this](const std::string& f) { Opened.push_back(f); };
        deps.BrowseURL = [this](const std::string& u) { Browsed.push_back(u); };
        deps.Beep = [this] { ++Beeps; };
        deps.Screens = [this] { return Screens; };
        deps.ShowAbout = [this] { ++AboutShown; };
        deps.CheckForUpdates = [this] { ++UpdateChecks; };
        deps.CloseWindow = [this] { ++CloseRequests; };
        // The first argument is dropped, and the entry is app and version joined by one space.
        deps.NotifyInstall = [this](const std::string&, const std::string& app, const std::string& version) {
            Notices.push_back(app + " " + version);
        };
        // Printed output carries the pinned date.
        deps.ConfigurePrinter = [](TTransactionPrinter& printer) {
            printer.Now = rtl::EncodeDate(2026, 12, 14);
        };
        return deps;
    }

    // A window created as the form would: bounds first, then FormCreate.
    TfmMain& Create(std::vector<std::string> commandLine = {})
    {
        Window = std::make_unique<TfmMain>(Deps(std::move(commandLine)));
        Window->OnChanged = [this] { ++Redraws; };
        // FormCreate falls back on these bounds when the stored size is missing or unusable,
        // giving 624x412 in the bounds test.
        Window->Bounds = {100, 80, 624, 412, false};
        Window->FormCreate();
        return *Window;
    }
    // Closes (settings written) and frees the window.
    void CloseAndFree()
    {
        // An ASSERT in a void helper ends only the helper, not the calling test.
        ASSERT_TRUE(Window->FormCloseQuery());
        Window->FormDestroy();
        Window.reset();
    }

    std::string File(const std::string& name, const std::vector<std::string>& records)
    {
        return WriteStatementFile(Dir, name, records);
    }
    // Loads files through "Browse and Load" as if chosen in the dialog.
    void Browse(const std::vector<std::string>& files)
    {
        // The answer must be queued before the click, because the click asks the dialog straight
        // away.
        Dialogs.OpenAnswers.push_back(files);
        Window->btReadFileClick();
    }
    std::vector<std::string> Payees() const
    {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < Window->lvImport.ItemCount(); ++i)
            out.emplace_back(Window->lvImport.Item(i).CellText(2));
        return out;
    }
    static services::TStorage& Store() { return services::GetAppStorage(); }

    testsupport::TTempFolder Dir;
    testsupport::TEnvGuard Config, Home, Lang, LcAll, LcMessages;
    TSteppingClock Clock;
    TStatementImportScope Import;
    TFakeReadersGuard Readers;
    TAnsweringMessageBoxes Boxes;
    TScriptedDialogs Dialogs;
    TScriptedPump Pump;
    TParsedFilePresenter Presenter;
    // Tests start with one 1920x1080 screen unless they replace the list.
    std::vector<TScreenRect> Screens{{0, 0, 1920, 1080}};
    std::vector<std::string> Opened, Browsed, Notices;
    int Beeps = 0, AboutShown = 0, UpdateChecks = 0, CloseRequests = 0, Redraws = 0;
    // Declared last, so it is destroyed first even without the reset in the destructor.
    std::unique_ptr<TfmMain> Window;
};

} // namespace apptest
