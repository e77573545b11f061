#include "app/Startup.h"

#include <cstdio>
#include <sys/stat.h>
#include <exception>
#include <utility>

#include "app/BusinessModel.h"
#include "app/CommandLine.h"
#include "app/ImportLoading.h"
#include "app/ParsedFilePresenter.h"
#include "app/QuietConversion.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/sys/Folders.h"
#include "services/MyApp.h"
#include "services/SelfUpdater.h"
#include "services/Settings.h"
#include "services/Translator.h"
#include "statement/StatementModel.h"

namespace {

TNormalModeRunner gNormalModeRunner;

// The locale's notation, read once.
const rtl::FormatSettings& ProcessFormatSettings()
{
    static const rtl::FormatSettings fs = rtl::FormatSettings::FromEnvironment();
    return fs;
}

// The elevated hand-over: this installed program reads the package from its
// standard input, checks it against its own key and version, and replaces
// itself; it installs nothing anywhere else.
int RunPackageInstall(const std::vector<std::string>& params)
{
    const std::string& target = params[1];
    struct stat self {}, dest {};
    if (stat("/proc/self/exe", &self) != 0 || stat(target.c_str(), &dest) != 0 || self.st_dev != dest.st_dev ||
        self.st_ino != dest.st_ino) {
        std::fprintf(stderr, "The update was not installed: \"%s\" is not this program.\n", target.c_str());
        return 1;
    }
    std::string error;
    if (!services::TSelfUpdater::InstallFromInput(0, target, services::GetMyApp().Version, error)) {
        std::fprintf(stderr, "The update was not installed: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

} // namespace

void SetNormalModeRunner(TNormalModeRunner runner)
{
    gNormalModeRunner = std::move(runner);
}

void InitModules()
{
    services::InitStorages("Veskora");
    services::SetTranslatorAppName("Veskora");
    InitBusinessModel();
    InitStatementImport(ProcessFormatSettings());
    GetParsedFilePresenter(ProcessFormatSettings());
}

void FinalizeModules()
{
    FreeParsedFilePresenter();
    TfmImportLoading::Finalize();
    ShutdownStatementImport();
    FinalizeBusinessModel();
    services::ResetTranslator();
    services::ResetStorages();
}

int RunVeskora(const std::vector<std::string>& params)
{
    InitModules();
    // The modules are finalised also when a mode throws (the exception then
    // goes on to the caller).
    struct TFinalizeAtEnd {
        TFinalizeAtEnd() = default;
        TFinalizeAtEnd(const TFinalizeAtEnd&) = delete;
        TFinalizeAtEnd& operator=(const TFinalizeAtEnd&) = delete;
        ~TFinalizeAtEnd()
        {
            try {
                FinalizeModules();
            } catch (const std::exception& e) {
                std::fprintf(stderr, "veskora: %s\n", e.what());
            }
        }
    } finalizeAtEnd;
    int status = 0;
    // "setup FILE" is no hand-over: FILE and a statement named "setup" are
    // taken like any other command line, so nothing is ever copied over FILE.
    if (IsPackageInstallCommandLine(params))
        status = RunPackageInstall(params);
    else if (IsCommandLineQuiet(params))
        status = RunQuietConversion(params, ReadQuietOptions());
    else if (gNormalModeRunner)
        status = gNormalModeRunner(params);
    else {
        std::fprintf(stderr,
                     "The main window is not available in this build.\n"
                     "Convert statements to CSV with: veskora statement.ofx [more files...] out.csv\n");
        status = 2;
    }
    return status;
}
