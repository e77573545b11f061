#pragma once
// The update-check settings window's view interface, as its logic sees it: a
// question, two check boxes, "Check" and "Close". services::TfmUpdateCheck
// fills the texts and the boxes; the Qt layer shows them.

#include <string>

namespace ui {

struct TUpdateCheckWindowTexts {
    std::string Caption;
    std::string Message;
    std::string DoChecks;  // "Remind to check for updates"
    std::string DoQuietly; // "Check periodically and quietly"
    std::string Check;
    std::string Close;
};

// The boxes' states: shown at the start, read back after the window closed.
struct TUpdateCheckBoxes {
    bool DoChecks = false;
    bool DoQuietly = false;
};

// The modal results.
enum : int { kUpdateCheckResultCheck = 1, kUpdateCheckResultClose = 7, kUpdateCheckResultCloseBox = 2 };

class IUpdateCheckWindowFactory {
public:
    virtual ~IUpdateCheckWindowFactory() = default;
    // Shows the window modally with the boxes as given, writes their final
    // states back and returns the modal result: "Check" 1, "Close" (also
    // Escape) 7, the close box 2.
    virtual int ShowUpdateCheckWindow(const TUpdateCheckWindowTexts& texts, TUpdateCheckBoxes& boxes) = 0;
};

} // namespace ui
