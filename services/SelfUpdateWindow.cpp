/*
 * Drives the update window from the logic side. ShowUpdate builds a TfmSelfUpdate on its own stack
 * and turns its texts into the view's text set, then lets the installed factory run the window
 * modally. The factory attaches the view and routes the button events back here. btUpdateClick
 * runs the update procedure on the window thread and hands it ProgressStatus, CheckForCancel and
 * Failure; each of these pumps the view's messages, so a Later click can set the cancel flag
 * meanwhile. The factory, the URL opener and the version message sit in one module-wide state that
 * every window shares.
 */
#include "services/SelfUpdateWindow.h"

#include <exception>
#include <utility>

#include "services/Utils.h"

namespace services {

namespace {

// Process-wide state: the factory and opener set through the seams, and the version message
// written by Translate, so a translation of that one text reaches every later window.
struct TModuleState {
    ui::ISelfUpdateWindowFactory* Factory = nullptr;
    std::function<void(const std::string&)> OpenURL;
    std::string VersionMessage = "New version %s is available!";
};

TModuleState& State()
{
    static TModuleState state;
    return state;
}

constexpr const char* kUpgradeLine = "This is the major version upgrade. Please click the link below to upgrade";
constexpr const char* kLearnMore = "Learn more";
constexpr const char* kCannotInstallLine =
    "This copy of the program cannot install updates itself. Please download the new version from the page below.";

} // namespace

std::string InsertVersion(const std::string& message, const std::string& version)
{
    // Only the first "%s" is replaced: "%s in %s" with "2.0" gives "2.0 in %s", and a message
    // without "%s" comes back unchanged.
    const std::size_t at = message.find("%s");
    if (at == std::string::npos)
        return message;
    return message.substr(0, at) + version + message.substr(at + 2);
}

std::string& TfmSelfUpdate::VersionMessage()
{
    return State().VersionMessage;
}

TfmSelfUpdate::TfmSelfUpdate(TUpdateProceedProc aProceedProc) : FProceedProc(std::move(aProceedProc))
{
    GetTranslator().Translate(this);
}

TfmSelfUpdate::~TfmSelfUpdate()
{
    // Pairs with the registration in the constructor; ShowUpdate keeps the window on its stack, so
    // it leaves the translator when ShowUpdate returns.
    GetTranslator().RemoveForm(this);
}

ui::TSelfUpdateWindowTexts TfmSelfUpdate::Texts(const std::string& aVersion, const std::string& Description,
                                                const std::string& ProductURLLabel, const std::string& ProductURL,
                                                bool IsUpgrade) const
{
    ui::TSelfUpdateWindowTexts t;
    t.Caption = FCaption;
    t.VersionMessage = InsertVersion(VersionMessage(), aVersion);
    t.DescriptionLabel = FDescriptionLabel;
    t.Description = Description;
    t.LinkCaption = ProductURLLabel;
    t.LinkHint = ProductURL;
    t.UpdateCaption = FUpdateCaption;
    t.LaterCaption = FLaterCaption;
    // An upgrade turns the update button into a link to the page: it reads "Learn more" with no
    // shield, and the fixed upgrade line follows the description after one newline (none when the
    // description is empty).
    if (IsUpgrade) {
        t.Description += (t.Description.empty() ? "" : "\n") + std::string(kUpgradeLine);
        t.UpdateCaption = kLearnMore;
        t.UpdateShield = false;
    } else if (!FProceedProc) {
        t.Description += (t.Description.empty() ? "" : "\n\n") + std::string(kCannotInstallLine);
        t.CanUpdate = false;
    }
    return t;
}

int TfmSelfUpdate::ShowUpdate(const std::string& aVersion, const std::string& Description,
                              TUpdateProceedProc aProceedProc, const std::string& ProductURLLabel,
                              const std::string& ProductURL, bool IsUpgrade)
{
    ui::ISelfUpdateWindowFactory* factory = State().Factory;
    if (!factory)
        return kResultClosed;
    TfmSelfUpdate window(std::move(aProceedProc));
    const int result = factory->ShowSelfUpdateWindow(
        window.Texts(aVersion, Description, ProductURLLabel, ProductURL, IsUpgrade), window);
    // For an upgrade the factory's result is dropped, since the button then only opens a page and
    // nothing was installed.
    return IsUpgrade ? kResultClosed : result;
}

void TfmSelfUpdate::CloseWith(int result)
{
    if (FView)
        FView->Close(result);
}

void TfmSelfUpdate::btUpdateClick()
{
    // Guards against re-entry: the callbacks pump messages, so a second click can arrive while the
    // procedure runs.
    if (FBusy || !FUpdateEnabled || !FProceedProc)
        return;
    // Once pressed, never again for this window: one download at a time.
    FUpdateEnabled = false;
    if (FView)
        FView->SetUpdateEnabled(false);
    FBusy = true;
    FCancelRequested = false;
    bool updated = false;
    try {
        // Runs on the window thread. The callbacks pump messages, so Later and the close box still
        // reach btLaterClick while the procedure runs. An exception is reported as a failure like
        // any other.
        updated = FProceedProc && FProceedProc([this](int p) { ProgressStatus(p); }, [this] { return CheckForCancel(); },
                                               [this](const std::string& why) { Failure(why); });
    } catch (const std::exception& e) {
        Failure(e.what());
    }
    FBusy = false;
    // A cancel without a failure closes as kResultClosed. A failure leaves the window open with
    // its error shown, until Later closes it as kResultFailed.
    if (updated)
        CloseWith(kResultUpdated);
    else if (FCancelRequested)
        // The user closed the window during the download.
        CloseWith(FFailed ? kResultFailed : kResultClosed);
    else if (!FFailed)
        // Nothing was said about why: say it rather than stay silent.
        Failure("The update did not go through.");
}

void TfmSelfUpdate::btLaterClick()
{
    if (FBusy) {
        // The running download stops at its next check; the window closes
        // when the update procedure has returned.
        FCancelRequested = true;
        return;
    }
    CloseWith(FFailed ? kResultFailed : kResultClosed);
}

void TfmSelfUpdate::CloseQuery()
{
    // The close box acts as Later: during a download it only asks for a cancel.
    btLaterClick();
}

void TfmSelfUpdate::wwwClick(const std::string& target)
{
    if (State().OpenURL)
        State().OpenURL(target);
    else
        OpenURLInBrowser(target);
}

void TfmSelfUpdate::ProgressStatus(int aPosition)
{
    if (FView) {
        FView->SetProgress(aPosition);
        FView->ProcessMessages();
    }
}

bool TfmSelfUpdate::CheckForCancel()
{
    // Pumping here is what lets a Later click be seen between download steps.
    if (FView)
        FView->ProcessMessages();
    return FCancelRequested;
}

void TfmSelfUpdate::Failure(const std::string& reason)
{
    FFailed = true;
    if (FView) {
        FView->ShowError(reason);
        FView->ProcessMessages();
    }
}

void TfmSelfUpdate::Translate(std::uint16_t iKey, const std::string& value)
{
    switch (iKey) {
    case 31001: FCaption = value; break;
    // Writes the shared message, so the change applies to every window, not only this one.
    case 31002: VersionMessage() = value; break;
    case 31003: FDescriptionLabel = value; break;
    case 31004: FUpdateCaption = value; break;
    case 31005: FLaterCaption = value; break;
    default: break;
    }
}

ui::ISelfUpdateWindowFactory* TfmSelfUpdate::SetWindowFactory(ui::ISelfUpdateWindowFactory* factory)
{
    return std::exchange(State().Factory, factory);
}

void TfmSelfUpdate::SetURLOpener(std::function<void(const std::string& url)> opener)
{
    State().OpenURL = std::move(opener);
}

} // namespace services
