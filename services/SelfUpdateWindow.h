#pragma once
// The update window's logic: it announces a newer version, shows its
// description and the download page link, and on "Update Now" runs the
// update procedure it was given, showing the progress. "Later" or the close
// box during the download cancel it; the window closes only when the
// procedure has returned. A failed step is shown in the window, which stays
// open until the user closes it.
//
// The window itself comes from the installed ui::ISelfUpdateWindowFactory
// (the Qt layer's in the GUI; none in quiet mode, where nothing is shown).
// Translated through the section "TfmSelfUpdate". User-interface thread only.

#include <functional>
#include <string>

#include "platform/ui/SelfUpdateView.h"
#include "services/SelfUpdater.h"
#include "services/Translator.h"

namespace services {

class TfmSelfUpdate : public ITranslatable, public ui::ISelfUpdateWindowEvents {
public:
    // Modal results of the window.
    enum : int { kResultUpdated = 1, kResultClosed = 2, kResultFailed = 3 };

    // Shows the window for the version and returns its modal result: 1 the
    // update was installed and started, 2 the user closed the window (Later,
    // the close box, a cancelled download), 3 the update failed; always 2
    // when IsUpgrade. 2 too when no window can be shown.
    static int ShowUpdate(const std::string& aVersion, const std::string& Description,
                          TUpdateProceedProc aProceedProc, const std::string& ProductURLLabel,
                          const std::string& ProductURL, bool IsUpgrade);

    // Registers with the translator and takes its texts. Without an update
    // procedure the window only offers the download page: it says that this
    // program cannot install the update and has no "Update Now".
    explicit TfmSelfUpdate(TUpdateProceedProc aProceedProc);
    ~TfmSelfUpdate();
    TfmSelfUpdate(const TfmSelfUpdate&) = delete;
    TfmSelfUpdate& operator=(const TfmSelfUpdate&) = delete;

    // The texts for a version ("%s" in the version message stands for it).
    ui::TSelfUpdateWindowTexts Texts(const std::string& aVersion, const std::string& Description,
                                     const std::string& ProductURLLabel, const std::string& ProductURL,
                                     bool IsUpgrade) const;

    // ui::ISelfUpdateWindowEvents
    void Attach(ui::ISelfUpdateView* view) override { FView = view; }
    void btUpdateClick() override;
    void btLaterClick() override;
    void CloseQuery() override;
    void wwwClick(const std::string& target) override;

    // The procedures handed to the update procedure.
    void ProgressStatus(int aPosition);
    bool CheckForCancel();
    void Failure(const std::string& reason);

    // ITranslatable
    void Translate(std::uint16_t iKey, const std::string& value) override;
    std::string GetTranslateSectionName() const override { return "TfmSelfUpdate"; }
    void PostTranslate() override {}

    bool Busy() const { return FBusy; }
    bool Failed() const { return FFailed; }

    // Seams. Null factory: ShowUpdate shows nothing (the default); none is
    // owned. Empty opener: OpenURLInBrowser.
    // Answers the factory it replaces.
    static ui::ISelfUpdateWindowFactory* SetWindowFactory(ui::ISelfUpdateWindowFactory* factory);
    static void SetURLOpener(std::function<void(const std::string& url)> opener);

    // The process-wide version message, "%s" standing for the version.
    static std::string& VersionMessage();

private:
    TUpdateProceedProc FProceedProc;
    ui::ISelfUpdateView* FView = nullptr;
    std::string FCaption = "Auto Update";
    std::string FDescriptionLabel = "Additional details:";
    std::string FUpdateCaption = "Update Now";
    std::string FLaterCaption = "Later";
    bool FBusy = false;            // the update procedure is running
    bool FCancelRequested = false; // Later or the close box while busy
    bool FFailed = false;          // a step failed (shown in the window)
    bool FUpdateEnabled = true;

    void CloseWith(int result);
};

// "New version %s is available!" with the version put in place of the first
// "%s"; the text is never used as a format, so other "%" signs stay as they
// are.
std::string InsertVersion(const std::string& message, const std::string& version);

} // namespace services
