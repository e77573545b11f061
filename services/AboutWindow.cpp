/*
 * Builds the about window's data and hands it to an installed window factory. Three replaceable
 * hooks live in one function-local static shared by every call: the factory, the URL opener and
 * the resource lookup. The opener and the lookup fall back to defaults when empty; without a
 * factory nothing is shown.
 */
#include "services/AboutWindow.h"

#include <utility>

#include "platform/rtl/Clock.h"
#include "platform/rtl/DateTime.h"
#include "platform/sys/Resources.h"
#include "platform/ui/AboutView.h"
#include "services/MyApp.h"
#include "services/Utils.h"

namespace services {

namespace {

struct TModuleState {
    ui::IAboutWindowFactory* Factory = nullptr;
    TfmAbout::TURLOpener OpenURL;
    TfmAbout::TResourceLookup FindResource;
};

TModuleState& State()
{
    static TModuleState state;
    return state;
}

std::string_view LoadIcon()
{
    const TModuleState& s = State();
    constexpr std::string_view name = "MAINICON";
    // An installed lookup replaces the embedded resources entirely. Whichever source is asked, a
    // missing icon throws EResNotFound.
    std::optional<std::string_view> bytes = s.FindResource ? s.FindResource(name) : sys::FindResource(name);
    if (!bytes)
        throw sys::EResNotFound(name);
    return *bytes;
}

} // namespace

std::string TfmAbout::GetCopyright(int FirstYear)
{
    int year = 0, month = 0, day = 0;
    // Only the year of the clock's date is used.
    rtl::DecodeDate(rtl::GetClock().Now(), year, month, day);
    std::string text = "\u00A9 " + std::to_string(FirstYear);
    // For example, FirstYear 2010 with a clock year of 2015 gives "© 2010–2015", while a clock
    // year of 2010 gives "© 2010".
    if (year != FirstYear)
        text += "\u2013" + std::to_string(year);
    return text + " Quillmarsh";
}

void TfmAbout::ShowForm(const std::string& ProductName, const std::string& ProductVersion,
                        const std::string& ProductURL, int FirstYear)
{
    ui::TAboutWindowData data;
    // The icon first: a missing one must stop us before any window appears.
    data.IconData = LoadIcon();
    data.ProductName = ProductName;
    data.VersionText = "Version " + ProductVersion;
    data.ProductURL = ProductURL;
    data.ProductHint = WithVersionQuery(ProductURL, ProductVersion);
    data.Copyright = GetCopyright(FirstYear);
    data.MakerURL = kMakerHomePageURL;
    // Read at click time, so an opener installed later still applies.
    data.OpenURL = [](const std::string& url) {
        const TURLOpener& open = State().OpenURL;
        if (open)
            open(url);
        else
            OpenURLInBrowser(url);
    };
    // Without a factory, the data is still built, icon check included, and then dropped.
    if (ui::IAboutWindowFactory* factory = State().Factory)
        factory->ShowAboutWindow(data);
}

ui::IAboutWindowFactory* TfmAbout::SetAboutWindowFactory(ui::IAboutWindowFactory* factory)
{
    return std::exchange(State().Factory, factory);
}

void TfmAbout::SetURLOpener(TURLOpener opener)
{
    State().OpenURL = std::move(opener);
}

void TfmAbout::SetResourceLookup(TResourceLookup lookup)
{
    State().FindResource = std::move(lookup);
}

} // namespace services
