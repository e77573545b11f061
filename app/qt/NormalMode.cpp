#include "app/qt/NormalMode.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "app/ImportLoading.h"
#include "app/qt/QtMainWindow.h"
#include "app/qt/QtMessageBoxHandler.h"
#include "platform/ui/Guard.h"
#include "platform/ui/qt/AboutDialog.h"
#include "platform/ui/qt/QtIdle.h"
#include "platform/ui/qt/QtLoadingWindow.h" // needs QDialog, QLabel and QPushButton complete
#include "platform/ui/qt/PdfExportDialog.h"
#include "platform/ui/qt/ReportPreviewWindow.h"
#include "platform/ui/qt/SelfUpdateDialog.h"
#include "platform/ui/qt/TranslationEditorDialog.h"
#include "platform/ui/qt/UpdateCheckDialog.h"
#include "services/AboutWindow.h"
#include "services/SelfTranslate.h"
#include "services/SelfUpdateWindow.h"
#include "services/SelfUpdater.h"
#include "services/UpdateCheckWindow.h"
#include "services/Utils.h"

namespace {

bool EnvironmentSet(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

} // namespace

bool DisplayAvailable()
{
    return EnvironmentSet("QT_QPA_PLATFORM") || EnvironmentSet("DISPLAY") || EnvironmentSet("WAYLAND_DISPLAY");
}

int RunNormalMode(const std::vector<std::string>& params)
{
    if (!DisplayAvailable()) {
        std::fprintf(stderr,
                     "No display is available for the main window.\n"
                     "Convert statements to CSV with: veskora statement.ofx [more files...] out.csv\n");
        return 2;
    }
    // Qt keeps the references for the application's life.
    static int argc = 1;
    static char arg0[] = "veskora";
    static char* argv[] = {arg0, nullptr};
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("veskora"));
    QApplication::setApplicationDisplayName(QStringLiteral("Veskora Converter"));

    QWidget* mainWindow = nullptr;
    TQtMessageBoxHandler boxes([&mainWindow] { return mainWindow; });
    services::SetMessageBoxHandler(&boxes);
    // An error no handler expected is shown, and the program goes on.
    ui::SetGuardErrorHandler([](const std::string& message) { services::ShowMessageBox(message, services::MB_OK_ERROR); });
    ui::RegisterReportPreviewWindow();
    ui::RegisterPdfExportDialogs();
    ui::TQtEventPump pump;
    TfmImportLoading::SetEventPump(&pump);
    // Files named on the command line load while the window is made; their
    // loading window has no window to centre on yet.
    ui::TQtLoadingWindowFactory loadingBeforeWindow;
    TfmImportLoading::SetWindowFactory(&loadingBeforeWindow);

    TMainWindowDeps deps;
    deps.CommandLine = params;
    int status = 0;
    {
        TfmMainWindow window(std::move(deps));
        mainWindow = &window;
        ui::TQtAboutWindowFactory about(&window);
        services::TfmAbout::SetAboutWindowFactory(&about);
        ui::TQtTranslationEditorFactory translationEditor(&window);
        services::TfmSelfTranslate::SetWindowFactory(&translationEditor);
        ui::TQtSelfUpdateWindowFactory selfUpdate(&window);
        services::TfmSelfUpdate::SetWindowFactory(&selfUpdate);
        ui::TQtUpdateCheckWindowFactory updateCheck(&window);
        services::TfmUpdateCheck::SetWindowFactory(&updateCheck);
        // After an update the new program has started: this one ends once
        // the update window's handler has returned.
        services::TSelfUpdater::SetTerminateHandler(
            [] { QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection); });
        ui::TQtLoadingWindowFactory loading(&window);
        TfmImportLoading::SetWindowFactory(&loading);
        window.show();
        ui::RunWhenIdle([&window] { window.FirstIdle(); });
        status = QApplication::exec();
        TfmImportLoading::SetWindowFactory(nullptr);
        services::TfmSelfTranslate::SetWindowFactory(nullptr);
        services::TfmAbout::SetAboutWindowFactory(nullptr);
        services::TSelfUpdater::SetTerminateHandler({});
        services::TfmUpdateCheck::SetWindowFactory(nullptr);
        services::TfmSelfUpdate::SetWindowFactory(nullptr);
        mainWindow = nullptr;
    }
    TfmImportLoading::SetEventPump(nullptr);
    ui::SetGuardErrorHandler({});
    services::SetMessageBoxHandler(nullptr);
    return status;
}
