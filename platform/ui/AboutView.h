#pragma once
// The about window's view interface, as its logic sees it: what the window
// shows and where its links lead. services::TfmAbout fills the data; the Qt
// layer shows it.

#include <functional>
#include <string>
#include <string_view>

namespace ui {

struct TAboutWindowData {
    std::string ProductName;
    std::string VersionText;   // "Version " + the version string
    std::string ProductURL;    // the product link's caption
    std::string ProductHint;   // the product link's hint: what a click opens
    std::string Copyright;
    std::string MakerURL;      // the maker link's caption, opened by it and by the copyright line
    std::string_view IconData; // image file bytes (PNG); must outlive the window
    // Opens an address in the browser; the window never starts one itself.
    std::function<void(const std::string& url)> OpenURL;
};

// What a click on a link label opens: its hint, or its caption when the hint
// is empty.
inline const std::string& LinkTarget(const std::string& caption, const std::string& hint)
{
    return hint.empty() ? caption : hint;
}

class IAboutWindowFactory {
public:
    virtual ~IAboutWindowFactory() = default;
    // Shows the window modally and returns once it is closed; nothing of it
    // survives the call.
    virtual void ShowAboutWindow(const TAboutWindowData& data) = 0;
};

} // namespace ui
