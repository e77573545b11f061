#pragma once
// The update-check settings window's logic: asks whether to check for
// updates now and holds the two options of the silent monthly check. The
// window itself comes from the installed ui::IUpdateCheckWindowFactory (none
// in quiet mode: nothing is shown and nothing is checked). Translated through
// the section "TfmUpdateCheck". User-interface thread only.

#include <string>

#include "platform/ui/UpdateCheckView.h"
#include "services/Translator.h"

namespace services {

struct TUpdateSettings {
    bool DoChecks = false;  // remind to check for updates
    bool DoQuietly = false; // check periodically and quietly
};

class TfmUpdateCheck : public ITranslatable {
public:
    // Shows the window for the settings. "Check" or "Close" copy the boxes
    // back into the record; the close box leaves it as it was. True exactly
    // when the user chose "Check".
    static bool CheckForUpdate(TUpdateSettings& UpdateSettings);

    TfmUpdateCheck();
    ~TfmUpdateCheck();
    TfmUpdateCheck(const TfmUpdateCheck&) = delete;
    TfmUpdateCheck& operator=(const TfmUpdateCheck&) = delete;

    const ui::TUpdateCheckWindowTexts& Texts() const { return FTexts; }

    // ITranslatable
    void Translate(std::uint16_t iKey, const std::string& value) override;
    std::string GetTranslateSectionName() const override { return "TfmUpdateCheck"; }
    void PostTranslate() override {}

    // Null: CheckForUpdate shows nothing and answers false (the default).
    // Not owned; must outlive its installation.
    // Answers the factory it replaces.
    static ui::IUpdateCheckWindowFactory* SetWindowFactory(ui::IUpdateCheckWindowFactory* factory);

private:
    ui::TUpdateCheckWindowTexts FTexts;
};

} // namespace services
