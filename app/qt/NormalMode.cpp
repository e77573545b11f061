#include "app/qt/NormalMode.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

#include "app/qt/QtMainWindow.h"
#include "app/qt/QtMessageBoxHandler.h"
#include "platform/ui/qt/ReportPreviewWindow.h"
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
    (void)params;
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

    TfmMainWindow window;
    TQtMessageBoxHandler boxes([&window]() -> QWidget* { return &window; });
    services::SetMessageBoxHandler(&boxes);
    ui::RegisterReportPreviewWindow();

    window.show();
    const int status = QApplication::exec();
    services::SetMessageBoxHandler(nullptr);
    return status;
}
