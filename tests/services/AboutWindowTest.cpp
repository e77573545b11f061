#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/Clock.h"
#include "platform/sys/Resources.h"
#include "platform/ui/AboutView.h"
#include "services/AboutWindow.h"

using services::TfmAbout;

namespace {

// Keeps what it was asked to show.
class TFakeAboutFactory : public ui::IAboutWindowFactory {
public:
    // Stores a copy of each data set, so a test can count the calls and read the fields after
    // ShowForm returns.
    void ShowAboutWindow(const ui::TAboutWindowData& data) override { Shown.push_back(data); }
    std::vector<ui::TAboutWindowData> Shown;
};

class AboutWindowTest : public ::testing::Test {
protected:
    // The clock, factory and opener are process-wide hooks, so they are pointed at this fixture's
    // own members before every test.
    void SetUp() override
    {
        rtl::SetClock(&FClock);
        TfmAbout::SetAboutWindowFactory(&Factory);
        TfmAbout::SetURLOpener([this](const std::string& url) { Opened.push_back(url); });
    }
    // Resets every hook, including the resource lookup that one test replaces, so no later test
    // reaches this fixture's members after they are destroyed.
    void TearDown() override
    {
        TfmAbout::SetAboutWindowFactory(nullptr);
        TfmAbout::SetURLOpener({});
        TfmAbout::SetResourceLookup({});
        rtl::SetClock(nullptr);
    }
    // Adds the hour to the date, so cases can sit on either side of midnight at the turn of the
    // year.
    void SetToday(int year, int month, int day, int hour = 12)
    {
        FClock.SetNow(rtl::EncodeDate(year, month, day) + rtl::EncodeTime(hour, 0, 0, 0));
    }

    TFakeAboutFactory Factory;
    std::vector<std::string> Opened;

private:
    rtl::FixedClock FClock{rtl::EncodeDate(2026, 12, 14)};
};

TEST_F(AboutWindowTest, CopyrightLineSpansFirstYearToThisYear)
{
    struct Case {
        int Year, Month, Day, Hour;
        int FirstYear;
        const char* Expected;
    };
    // When the first year equals the current year only one year is printed. A later first year is
    // printed as it is, with no swap, and an hour before midnight on the last day still counts as
    // the old year.
    const Case cases[] = {
        {2026, 12, 14, 12, 2008, "\u00A9 2008\u20132026 Quillmarsh"},
        {2026, 12, 14, 12, 2026, "\u00A9 2026 Quillmarsh"},
        {2026, 12, 14, 12, 2025, "\u00A9 2025\u20132026 Quillmarsh"},
        // A first year after this year: both printed as they are.
        {2026, 12, 14, 12, 2030, "\u00A9 2030\u20132026 Quillmarsh"},
        // The year turns at midnight of the local date.
        {2026, 12, 31, 23, 2027, "\u00A9 2027\u20132026 Quillmarsh"},
        {2027, 1, 1, 0, 2027, "\u00A9 2027 Quillmarsh"},
        {2027, 1, 1, 0, 2008, "\u00A9 2008\u20132027 Quillmarsh"},
    };
    for (const Case& c : cases) {
        SetToday(c.Year, c.Month, c.Day, c.Hour);
        EXPECT_EQ(TfmAbout::GetCopyright(c.FirstYear), c.Expected)
            << c.Year << "-" << c.Month << "-" << c.Day << " first year " << c.FirstYear;
    }
}

TEST_F(AboutWindowTest, ShowFormFillsTheWindowAndShowsItOnce)
{
    SetToday(2026, 12, 14);
    // ShowForm must call the factory exactly once; ASSERT_EQ stops the test before Shown[0] is
    // read if it did not.
    TfmAbout::ShowForm("Veskora", "3.0.0.2", "https://www.quillmarsh.com/veskora/", 2008);

    ASSERT_EQ(Factory.Shown.size(), 1u);
    const ui::TAboutWindowData& d = Factory.Shown[0];
    EXPECT_EQ(d.ProductName, "Veskora");
    EXPECT_EQ(d.VersionText, "Version 3.0.0.2");
    EXPECT_EQ(d.ProductURL, "https://www.quillmarsh.com/veskora/");
    // The hint is the product URL followed by "?version=" and the bare version, without the
    // "Version " prefix that VersionText carries.
    EXPECT_EQ(d.ProductHint, "https://www.quillmarsh.com/veskora/?version=3.0.0.2");
    EXPECT_EQ(d.Copyright, "\u00A9 2008\u20132026 Quillmarsh");
    EXPECT_EQ(d.MakerURL, services::kMakerHomePageURL);
    // The real icon: the embedded PNG.
    EXPECT_EQ(d.IconData, sys::FindResource("MAINICON").value());
    // The first eight bytes must be the standard PNG file signature, so the icon is a real image
    // and not just some non-empty resource.
    EXPECT_EQ(d.IconData.substr(0, 8), std::string_view("\x89PNG\r\n\x1a\n", 8));
}

TEST_F(AboutWindowTest, LinksOpenTheHintOrElseTheCaptionThroughTheOpener)
{
    TfmAbout::ShowForm("Veskora", "0.1.0-debian", services::kProductPageURL, 2008);
    ASSERT_EQ(Factory.Shown.size(), 1u);
    const ui::TAboutWindowData& d = Factory.Shown[0];
    // The distribution tag after "-" travels with the version.
    EXPECT_EQ(d.ProductHint, std::string(services::kProductPageURL) + "?version=0.1.0-debian");

    // A link with a hint opens the hint; the maker link has an empty hint and opens its caption
    // URL.
    d.OpenURL(ui::LinkTarget(d.ProductURL, d.ProductHint));
    d.OpenURL(ui::LinkTarget(d.MakerURL, ""));
    EXPECT_EQ(Opened, (std::vector<std::string>{d.ProductHint, services::kMakerHomePageURL}));
}

TEST_F(AboutWindowTest, VersionTextThatIsNoSafeQueryValueIsEncodedInTheHint)
{
    // A tag from origin.txt may hold blanks or "&"; raw, it would cut the
    // query short or break the address.
    TfmAbout::ShowForm("Veskora", "0.1.0-my store&co", "https://www.quillmarsh.com/veskora/", 2008);
    TfmAbout::ShowForm("Veskora", "0.1.0", "https://www.quillmarsh.com/veskora/?lang=de", 2008);
    ASSERT_EQ(Factory.Shown.size(), 2u);
    EXPECT_EQ(Factory.Shown[0].VersionText, "Version 0.1.0-my store&co");
    // A blank becomes %20 and "&" becomes %26 in the query value, while VersionText keeps the raw
    // text.
    EXPECT_EQ(Factory.Shown[0].ProductHint, "https://www.quillmarsh.com/veskora/?version=0.1.0-my%20store%26co");
    // The URL already has a query, so the version is joined with "&" and not with "?".
    EXPECT_EQ(Factory.Shown[1].ProductHint, "https://www.quillmarsh.com/veskora/?lang=de&version=0.1.0");
}

TEST_F(AboutWindowTest, MissingIconRaisesBeforeAnythingIsShown)
{
    // The lookup returns an empty optional for every name, as if no resource existed.
    TfmAbout::SetResourceLookup([](std::string_view) { return std::optional<std::string_view>(); });
    try {
        TfmAbout::ShowForm("Veskora", "3.0.0.2", services::kProductPageURL, 2008);
        ADD_FAILURE() << "no error";
    } catch (const sys::EResNotFound& e) {
        EXPECT_NE(std::string(e.what()).find("MAINICON"), std::string::npos) << e.what();
    }
    // The throw happens before the factory or the opener is reached.
    EXPECT_TRUE(Factory.Shown.empty());
    EXPECT_TRUE(Opened.empty());
}

TEST_F(AboutWindowTest, WithoutAFactoryNothingIsShown)
{
    // With no factory set, ShowForm returns quietly and throws nothing.
    TfmAbout::SetAboutWindowFactory(nullptr);
    EXPECT_NO_THROW(TfmAbout::ShowForm("Veskora", "3.0.0.2", services::kProductPageURL, 2008));
    EXPECT_TRUE(Factory.Shown.empty());
}

} // namespace
