#include "app/qt/NormalMode.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "app/ImportLoading.h"
#include "app/qt/QtMainWindow.h"
#include "app/qt/QtMessageBoxHandler.h"
#include "app/qt/QtTranslations.h"
#include "platform/ui/Guard.h"
#include "platform/ui/qt/AboutDialog.h"
#include "platform/ui/qt/QtIdle.h"
#include "platform/ui/qt/QtLoadingWindow.h" // needs QDialog, QLabel and QPushButton complete
#include "app/qt/QtPdfExportDialog.h"
#include "platform/ui/qt/ReportPreviewWindow.h"
#include "platform/ui/qt/SelfUpdateDialog.h"
#include "platform/ui/qt/TranslationEditorDialog.h"
#include "platform/ui/qt/UpdateCheckDialog.h"
#include "report/TransactionPrinter.h"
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

// Installs a process-wide hook through its setter, which answers the hook it
// replaces, and puts that one back when the scope ends, however it ends.
template <class THook> class TScopedHook {
public:
    using TSetter = THook (*)(THook);
    TScopedHook(TSetter set, THook hook) : FSet(set), FPrevious(set(std::move(hook))) {}
    ~TScopedHook() { FSet(std::move(FPrevious)); }
    TScopedHook(const TScopedHook&) = delete;
    TScopedHook& operator=(const TScopedHook&) = delete;

private:
    TSetter FSet;
    THook FPrevious;
};

using TGuardHandler = std::function<void(const std::string&)>;

} // namespace

bool DisplayAvailable()
{
    return EnvironmentSet("QT_QPA_PLATFORM") || EnvironmentSet("DISPLAY") || EnvironmentSet("WAYLAND_DISPLAY");
}

void SetUpApplication()
{
    QApplication::setApplicationName(QStringLiteral("veskora"));
}

int RunMainWindow(const std::vector<std::string>& params, const std::function<int()>& execLoop)
{
    // Boxes shown while the window closes still find it; once it is gone
    // they have no parent.
    QPointer<QWidget> mainWindow;
    TQtMessageBoxHandler boxes([&mainWindow] { return mainWindow.data(); });
    const TScopedHook<services::IMessageBoxHandler*> boxHook(services::SetMessageBoxHandler, &boxes);
    // An error no handler expected is shown, and the program goes on.
    const TScopedHook<TGuardHandler> guardHook(ui::SetGuardErrorHandler, [](const std::string& message) {
        services::ShowMessageBox(message, services::MB_OK_ERROR);
    });
    // The transaction printer's preview: Print shows the prepared report
    // modally in this window.
    const TScopedHook<TTransactionPrinter::TPreviewWindow> previewHook(
        TTransactionPrinter::SetPreviewWindow, [](engine::TReport& report) {
            ui::TReportPreviewWindow window(report, QApplication::activeWindow());
            window.exec();
        });
    // The preview's Export asks for the PDF's options and file through these.
    ui::RegisterPdfExportDialogs();
    struct TPdfDialogsHook {
        ~TPdfDialogsHook() { pdf::InstallPdfExportDialogs({}, {}); }
    } const pdfDialogsHook;
    ui::TQtEventPump pump;
    const TScopedHook<ui::IEventPump*> pumpHook(TfmImportLoading::SetEventPump, &pump);
    // Files named on the command line load while the window is made; their
    // loading window has no window to centre on yet.
    ui::TQtLoadingWindowFactory loadingBeforeWindow;
    const TScopedHook<ui::ILoadingWindowFactory*> loadingBeforeHook(TfmImportLoading::SetWindowFactory,
                                                                    &loadingBeforeWindow);
    const TQtTranslations qtTexts;

    TMainWindowDeps deps;
    deps.CommandLine = params;
    TfmMainWindow window(std::move(deps));
    mainWindow = &window;
    // These point at the window, so they go before it.
    ui::TQtAboutWindowFactory about(&window);
    const TScopedHook<ui::IAboutWindowFactory*> aboutHook(services::TfmAbout::SetAboutWindowFactory, &about);
    ui::TQtTranslationEditorFactory translationEditor(&window);
    const TScopedHook<ui::ITranslationEditorFactory*> editorHook(services::TfmSelfTranslate::SetWindowFactory,
                                                                 &translationEditor);
    ui::TQtSelfUpdateWindowFactory selfUpdate(&window);
    const TScopedHook<ui::ISelfUpdateWindowFactory*> selfUpdateHook(services::TfmSelfUpdate::SetWindowFactory,
                                                                    &selfUpdate);
    ui::TQtUpdateCheckWindowFactory updateCheck(&window);
    const TScopedHook<ui::IUpdateCheckWindowFactory*> updateCheckHook(services::TfmUpdateCheck::SetWindowFactory,
                                                                      &updateCheck);
    // After an update the new program has started: this one ends once the
    // update window's handler has returned.
    const TScopedHook<std::function<void()>> terminateHook(services::TSelfUpdater::SetTerminateHandler, [] {
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    ui::TQtLoadingWindowFactory loading(&window);
    const TScopedHook<ui::ILoadingWindowFactory*> loadingHook(TfmImportLoading::SetWindowFactory, &loading);
    window.show();
    ui::RunWhenIdle([&window] { window.FirstIdle(); }, &window);
    return execLoop();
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
    SetUpApplication();
    return RunMainWindow(params, [] { return QApplication::exec(); });
}
