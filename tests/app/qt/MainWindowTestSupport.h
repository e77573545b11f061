#pragma once
// The set-up the main window's widget tests share (the one QApplication is
// the Qt tests' shared one): a temporary config folder for the settings, a
// statement import with pinned format settings, scripted file dialogs,
// recorded message boxes, openers and about calls, and windows started the
// way the program starts them.

#include <deque>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QString>

#include "app/MainWindow.h"
#include "app/ParsedFilePresenter.h"
#include "app/qt/QtMainWindow.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/qt/QtListView.h"
#include "services/Settings.h"
#include "services/Translator.h"
#include "services/Utils.h"
#include "statement/StatementModel.h"
#include "tests/support/TestEnvironment.h"

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace mainwindowtest {


// Answers the dialogs from a script, in order; an empty script cancels.
class TScriptedDialogs : public ui::IFileDialogs {
public:
    std::optional<std::vector<std::string>> OpenFiles(const ui::TFileDialogOptions& options) override
    {
        OpenAsked.push_back(options);
        if (Opens.empty())
            return std::nullopt;
        auto answer = Opens.front();
        Opens.pop_front();
        return answer;
    }
    std::optional<std::string> SaveFile(const ui::TFileDialogOptions& options) override
    {
        SaveAsked.push_back(options);
        if (Saves.empty())
            return std::nullopt;
        auto answer = Saves.front();
        Saves.pop_front();
        return answer;
    }
    std::deque<std::optional<std::vector<std::string>>> Opens;
    std::deque<std::optional<std::string>> Saves;
    std::vector<ui::TFileDialogOptions> OpenAsked, SaveAsked;
};

class TRecordedBoxes : public services::IMessageBoxHandler {
public:
    int Show(const std::string& text, const std::string&, unsigned flags) override
    {
        Texts.push_back(text);
        return flags == services::MB_YESNO_QUESTION ? services::ID_NO : services::ID_OK;
    }
    std::vector<std::string> Texts;
};

class MainWindowFixture : public ::testing::Test {
protected:
    MainWindowFixture()
    {
        services::ResetStorages();
        services::ResetTranslator();
        services::InitStorages("Veskora");
        services::SetMessageBoxHandler(&Boxes);
    }
    ~MainWindowFixture() override
    {
        services::SetMessageBoxHandler(nullptr);
        services::ResetTranslator();
        services::ResetStorages();
    }

    // A window as the normal start makes it, with the test's seams.
    std::unique_ptr<TfmMainWindow> Start(std::vector<std::string> commandLine = {})
    {
        TMainWindowDeps deps;
        deps.FileDialogs = &Dialogs;
        deps.Presenter = &Presenter;
        deps.CommandLine = std::move(commandLine);
        deps.OpenDocument = [this](const std::string& file) { Opened.push_back(file); };
        deps.BrowseURL = [this](const std::string& url) { Browsed.push_back(url); };
        deps.ShowAbout = [this] { ++AboutShown; };
        deps.NotifyInstall = [this](const std::string&, const std::string&, const std::string&) { ++Notices; };
        return std::make_unique<TfmMainWindow>(std::move(deps));
    }

    // "Browse and Load" answered by the open dialog with `files`.
    void Load(TfmMainWindow& w, const std::vector<std::string>& files);
    // Ticks or unticks a row of the transactions list as the user does.
    void SetTick(TfmMainWindow& w, std::size_t row, bool checked);
    // The texts of one column of the transactions list, by caption.
    std::vector<std::string> ColumnTexts(TfmMainWindow& w, const std::string& caption);
    // An OFX bank statement with one transaction per payee, amounts 1.01,
    // 2.02, ...
    std::string WriteStatement(const std::string& name, const std::vector<std::string>& payees);

    testsupport::TTempFolder Dir;
    testsupport::TEnvGuard Config{"XDG_CONFIG_HOME", Dir / "config"};
    testsupport::TEnvGuard Home{"HOME", Dir.Path()};
    testsupport::TEnvGuard Language{"LC_ALL", "C"};
    TStatementImportScope Import;
    TParsedFilePresenter Presenter;
    TScriptedDialogs Dialogs;
    TRecordedBoxes Boxes;
    std::vector<std::string> Opened, Browsed;
    int AboutShown = 0;
    int Notices = 0;
};

// An OFX bank statement (one checking account, USD) around the given
// <STMTTRN> records.
std::string OfxStatement(const std::string& transactions);
// The text pdftotext reads from a PDF file, all white space removed (line
// breaks and column gaps differ between layouts).
std::string PdfTextWithoutSpaces(const std::string& path);
// Whether qpdf finds the file sound; the report on failure.
bool QpdfAccepts(const std::string& path, std::string& report);
// Statement files of the corpus (every extension the program reads), sorted;
// empty when the corpus is absent.
std::vector<std::string> CorpusStatements();

} // namespace mainwindowtest
