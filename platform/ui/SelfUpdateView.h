#pragma once
// The update window's view interface, as its logic sees it.
// services::TfmSelfUpdate holds the logic and the texts; the Qt layer shows
// them and passes the window's events back. The logic drives the shown
// window through ISelfUpdateView.

#include <string>

namespace ui {

struct TSelfUpdateWindowTexts {
    std::string Caption;
    std::string VersionMessage; // "New version 3.1.0.0 is available!"
    std::string DescriptionLabel;
    std::string Description;
    std::string LinkCaption;
    std::string LinkHint; // what a click opens; the caption when empty
    std::string UpdateCaption;
    std::string LaterCaption;
    bool UpdateShield = true; // "Update Now" may ask for an administrator
    bool CanUpdate = true;    // false: no "Update Now", only the link
};

// The shown window, as the logic drives it.
class ISelfUpdateView {
public:
    virtual ~ISelfUpdateView() = default;
    // Shows the progress bar (from the first call on) at position 0..100.
    virtual void SetProgress(int position) = 0;
    virtual void SetUpdateEnabled(bool enabled) = 0;
    // Shows why a step failed; the window stays open.
    virtual void ShowError(const std::string& text) = 0;
    // Lets pending window events run (clicks on "Later", the close box).
    virtual void ProcessMessages() = 0;
    // Ends the window's modal loop with the result. Called only from a
    // window event, never while the logic is inside its own call chain of
    // ProcessMessages.
    virtual void Close(int modalResult) = 0;
};

// The window's events, handled by the logic.
class ISelfUpdateWindowEvents {
public:
    virtual ~ISelfUpdateWindowEvents() = default;
    // The shown window, from its creation until just before it is freed
    // (then nullptr).
    virtual void Attach(ISelfUpdateView* view) = 0;
    virtual void btUpdateClick() = 0;
    virtual void btLaterClick() = 0;
    // The close box (or Escape): the logic closes the window itself when it
    // may; the window must not close on its own.
    virtual void CloseQuery() = 0;
    // A click on the link: target is its hint, or its caption when the hint
    // is empty (ui::LinkTarget).
    virtual void wwwClick(const std::string& target) = 0;
};

class ISelfUpdateWindowFactory {
public:
    virtual ~ISelfUpdateWindowFactory() = default;
    // Shows the window modally; returns its modal result once it is closed.
    // Nothing of the window survives the call.
    virtual int ShowSelfUpdateWindow(const TSelfUpdateWindowTexts& texts, ISelfUpdateWindowEvents& events) = 0;
};

} // namespace ui
