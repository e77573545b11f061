// The windowed start on the test program's QApplication: the hooks it
// installs are put back on every way out, Qt's own texts follow the chosen
// language, and window titles are not extended by Qt.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QMessageBox>

#include <stdexcept>
#include <string>
#include <vector>

#include "app/BusinessModel.h"
#include "app/ImportLoading.h"
#include "app/qt/NormalMode.h"
#include "app/qt/QtTranslations.h"
#include "platform/report/Report.h"
#include "platform/ui/Guard.h"
#include "report/TransactionPrinter.h"
#include "services/AboutWindow.h"
#include "tests/app/qt/MainWindowTestSupport.h"

namespace {

using mainwindowtest::MainWindowFixture;

TEST_F(MainWindowFixture, HooksOfTheWindowedStartArePutBackWhenItsLoopThrows)
{
    // Not a first start: no notice goes out.
    services::GetAppStorage().WriteString("installed", "45000");
    // The test's own hooks, which the windowed start must leave in place.
    std::vector<std::string> guarded;
    ui::SetGuardErrorHandler([&guarded](const std::string& m) { guarded.push_back(m); });
    int previews = 0;
    TTransactionPrinter::SetPreviewWindow([&previews](engine::TReport&) { ++previews; });

    bool ranWithItsOwnHooks = false;
    EXPECT_THROW(RunMainWindow({}, [&]() -> int {
                     services::IMessageBoxHandler* boxes = services::SetMessageBoxHandler(nullptr);
                     services::SetMessageBoxHandler(boxes);
                     ui::IEventPump* pump = TfmImportLoading::SetEventPump(nullptr);
                     TfmImportLoading::SetEventPump(pump);
                     ranWithItsOwnHooks = boxes && boxes != &Boxes && pump;
                     throw std::runtime_error("the event loop failed");
                 }),
                 std::runtime_error);
    EXPECT_TRUE(ranWithItsOwnHooks);

    services::ShowMessageBox("after the window", services::MB_OK_ERROR);
    EXPECT_EQ(Boxes.Texts, std::vector<std::string>{"after the window"});
    ui::RunGuarded([] { throw std::runtime_error("guarded after the window"); });
    EXPECT_EQ(guarded, std::vector<std::string>{"guarded after the window"});
    const TTransactionPrinter::TPreviewWindow preview = TTransactionPrinter::SetPreviewWindow(nullptr);
    ASSERT_TRUE(preview);
    engine::TReport report;
    preview(report);
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(TfmImportLoading::SetWindowFactory(nullptr), nullptr);
    EXPECT_EQ(TfmImportLoading::SetEventPump(nullptr), nullptr);
    EXPECT_EQ(services::TfmAbout::SetAboutWindowFactory(nullptr), nullptr);
    // The idle call that would open the file dialog went with the window.
    QApplication::processEvents();
    QApplication::processEvents();
    for (const QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible()) << w->metaObject()->className();
    ui::SetGuardErrorHandler(nullptr);
}

TEST_F(MainWindowFixture, WindowTitlesAreNotExtendedWithAProductName)
{
    SetUpApplication();
    // Qt appends a display name set by the program to every window title;
    // none is set, so the display name is the plain application name.
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QGuiApplication::applicationName());
    auto w = Start();
    EXPECT_EQ(w->windowTitle().toStdString(), "Veskora (" + AppVersionString() + ")");
}

// The text of a message box's standard button as Qt shows it now.
QString ButtonText(QMessageBox::StandardButton which)
{
    QMessageBox box;
    box.setStandardButtons(which);
    return box.button(which)->text();
}

TEST_F(MainWindowFixture, QtDialogTextsFollowTheChosenLanguage)
{
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    ASSERT_TRUE(QDir(folder).exists(QStringLiteral("qtbase_de.qm")))
        << "Qt's translations are missing from " << folder.toStdString() << " (scripts/setup installs them)";
    const QString englishYes = ButtonText(QMessageBox::Yes);
    const QString englishCancel = ButtonText(QMessageBox::Cancel);
    {
        TQtTranslations texts;
        const struct {
            const char* Language;
            const char* Yes;
            const char* Cancel;
        } cases[] = {
            {"de", "&Ja", "Abbrechen"},
            {"fr", "&Oui", "Annuler"},
            {"ru", "&Да", "Отмена"},
            {"default", nullptr, nullptr},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.Language);
            services::GetTranslator().SetLanguage(c.Language);
            EXPECT_EQ(ButtonText(QMessageBox::Yes), c.Yes ? QString::fromUtf8(c.Yes) : englishYes);
            EXPECT_EQ(ButtonText(QMessageBox::Cancel), c.Cancel ? QString::fromUtf8(c.Cancel) : englishCancel);
        }
        services::GetTranslator().SetLanguage("uk");
        EXPECT_EQ(texts.InstalledLanguage(), "uk");
        EXPECT_NE(ButtonText(QMessageBox::Cancel), englishCancel);
    }
    // Gone with its owner.
    EXPECT_EQ(ButtonText(QMessageBox::Cancel), englishCancel);
}

} // namespace
