#pragma once
// The about window's logic: the copyright line and the data the window
// shows. The window itself comes from the installed ui::IAboutWindowFactory
// (the Qt layer's in the GUI; none in quiet mode, where nothing is shown).
// The window is not translated.
//
// Process-wide state, user-interface thread only.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ui {
class IAboutWindowFactory;
struct TAboutWindowData;
} // namespace ui

namespace services {

// The maker's home page, shown and opened by the about window's maker link
// and opened by a click on a copyright line.
inline constexpr const char* kMakerHomePageURL = "https://www.quillmarsh.com/";
// The product's web page, passed to ShowForm by the main window.
inline constexpr const char* kProductPageURL = "https://www.quillmarsh.com/veskora/";
// The first year of the copyright line.
inline constexpr int kCopyrightFirstYear = 2008;

class TfmAbout {
public:
    TfmAbout() = delete;

    // "© <FirstYear>–<this year> Quillmarsh" with an en dash; one year when
    // the two are equal. Both years are printed as they are, also when
    // FirstYear lies after this year. This year comes from rtl::GetClock().
    static std::string GetCopyright(int FirstYear);

    // Fills the window's data and shows it modally through the installed
    // factory. The icon resource "MAINICON" is read first: when it is missing
    // the error (sys::EResNotFound) leaves here before anything is shown.
    static void ShowForm(const std::string& ProductName, const std::string& ProductVersion,
                         const std::string& ProductURL, int FirstYear);

    // Seams. None is owned; each must outlive its installation.
    // Null factory: ShowForm shows nothing (the default). Answers the
    // factory it replaces, so a scope can put it back.
    static ui::IAboutWindowFactory* SetAboutWindowFactory(ui::IAboutWindowFactory* factory);
    // Empty: OpenURLInBrowser (the default).
    using TURLOpener = std::function<void(const std::string& url)>;
    static void SetURLOpener(TURLOpener opener);
    // Empty: the embedded resources (the default).
    using TResourceLookup = std::function<std::optional<std::string_view>(std::string_view name)>;
    static void SetResourceLookup(TResourceLookup lookup);
};

} // namespace services
