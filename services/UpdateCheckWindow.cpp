/*
 * Backs the update-check window with texts that start in English and are replaced from the
 * "TfmUpdateCheck" section of the language file. Each TfmUpdateCheck registers with the translator
 * on construction and unregisters on destruction. CheckForUpdate builds one for the duration of a
 * single display, then hands its texts and the settings' two boxes to whichever factory
 * SetWindowFactory installed.
 */
#include "services/UpdateCheckWindow.h"

#include <utility>

namespace services {

namespace {

ui::IUpdateCheckWindowFactory*& Factory()
{
    static ui::IUpdateCheckWindowFactory* factory = nullptr;
    return factory;
}

} // namespace

TfmUpdateCheck::TfmUpdateCheck()
{
    FTexts.Caption = "Check for updates";
    FTexts.Message = "Would you like to check if an updated version is available (internet connection is "
                     "required)? If you have a firewall active, please check its messages to let the application "
                     "access our website.";
    FTexts.DoChecks = "Remind to check for updates";
    FTexts.DoQuietly = "Check periodically and quietly";
    FTexts.Check = "Check";
    FTexts.Close = "Close";
    // Runs after the English defaults are set, so any key missing from the language file keeps its
    // default.
    GetTranslator().Translate(this);
}

TfmUpdateCheck::~TfmUpdateCheck()
{
    GetTranslator().RemoveForm(this);
}

bool TfmUpdateCheck::CheckForUpdate(TUpdateSettings& UpdateSettings)
{
    ui::IUpdateCheckWindowFactory* factory = Factory();
    if (!factory)
        return false;
    // Registered with the translator only while the window is shown; the destructor removes it on
    // return.
    TfmUpdateCheck window;
    ui::TUpdateCheckBoxes boxes{UpdateSettings.DoChecks, UpdateSettings.DoQuietly};
    const int result = factory->ShowUpdateCheckWindow(window.Texts(), boxes);
    // Any other result leaves the settings untouched, including the result of the close box.
    if (result == ui::kUpdateCheckResultCheck || result == ui::kUpdateCheckResultClose) {
        UpdateSettings.DoChecks = boxes.DoChecks;
        UpdateSettings.DoQuietly = boxes.DoQuietly;
    }
    return result == ui::kUpdateCheckResultCheck;
}

void TfmUpdateCheck::Translate(std::uint16_t iKey, const std::string& value)
{
    switch (iKey) {
    case 64001: FTexts.Caption = value; break;
    case 64002: FTexts.Message = value; break;
    case 64003: FTexts.DoQuietly = value; break;
    case 64004: FTexts.DoChecks = value; break;
    case 64005: FTexts.Check = value; break;
    case 64006: FTexts.Close = value; break;
    default: break;
    }
}

ui::IUpdateCheckWindowFactory* TfmUpdateCheck::SetWindowFactory(ui::IUpdateCheckWindowFactory* factory)
{
    // Returns the previous factory so a caller can put it back later.
    return std::exchange(Factory(), factory);
}

} // namespace services
