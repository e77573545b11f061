// The main window's logic without a display: creation from stored settings,
// the first idle moment, closing and a second start, the menus, the
// settings page and translation.

#include <algorithm>
#include <functional>
#include <set>
#include <stdlib.h>

#include "platform/rtl/Format.h"
#include "platform/sys/Environment.h"
#include "services/MyApp.h"
#include "tests/app/MainWindowTestSupport.h"

namespace apptest {
namespace {

using MainWindowStart = MainWindowFixture;

TEST_F(MainWindowStart, FirstStartWritesInstalledOnceAndOpensTheDialogAtTheFirstIdleMomentOnly)
{
    TfmMain& w = Create();
    // The stored install stamp is the pinned date written as a whole number, so the half day the
    // fixture's clock adds is dropped.
    EXPECT_EQ(Store().ReadString("installed", ""),
              std::to_string(static_cast<long long>(rtl::EncodeDate(2026, 12, 14))));
    // Notices gets app and version joined by one space from the NotifyInstall hook, so rfind at
    // position 0 checks that the entry starts with the app name.
    ASSERT_EQ(Notices.size(), 1u);
    EXPECT_EQ(Notices[0].rfind("Veskora", 0), 0u);
    // US English prefers month/day/year.
    EXPECT_EQ(w.cbQIFDateFormat.ItemIndex, 0);
    EXPECT_TRUE(w.Caption.starts_with("Veskora ("));
    // Every statement type the readers take is offered.
    for (const char* ext : {"*.ofx", "*.qfx", "*.qbo", "*.ofc", "*.aso", "*.qif", "*.qmtf"})
        EXPECT_NE(w.OpenDialog1.Filter.find(ext), std::string::npos) << ext;
    // Checking the end shows that the catch-all pair is listed after every statement type.
    EXPECT_TRUE(w.OpenDialog1.Filter.ends_with("|All Files (*.*)|*.*")) << w.OpenDialog1.Filter;

    EXPECT_TRUE(Dialogs.OpenShown.empty());
    // Two idle calls still give one dialog, so only the first idle moment opens it.
    w.ApplicationEvents1Idle();
    w.ApplicationEvents1Idle();
    EXPECT_EQ(Dialogs.OpenShown.size(), 1u);
    CloseAndFree();

    // The store kept the install stamp from the first start, so this start adds no notice.
    Create();
    EXPECT_EQ(Notices.size(), 1u) << "the notice goes once, at the first start";
}

TEST_F(MainWindowStart, SettingsSurviveASecondStart)
{
    TfmMain& w = Create();
    // Index 2 is the year-first order, read back below as "YYYY/MM/DD".
    w.cbQIFDateFormat.ItemIndex = 2;
    w.cbCurrencyFormat.Text = "0.000;(0.000)";
    // Without a display no focus leaves the combo, so the exit handler is called by hand; it is
    // what moves the typed pattern to the front of the list that gets stored.
    w.cbCurrencyFormatExit(w.cbCurrencyFormat);
    w.cbSharesFormat.Text = "#.0000;-#.0000";
    w.cbDateFormat.Text = "dd.mm.yyyy";
    w.cbDateFormatExit();
    w.ckOpenAfterSave.Checked = false;
    w.ckClean.Checked = true;
    w.ckFixReferences.Checked = true;
    // The fifth field is Maximized; it is stored as true at close, but the next start does not
    // open the window maximized.
    w.Bounds = {50, 60, 700, 500, true};
    const std::string statement = File("stmt.ofx", {"T|Grocer|-5|20230401|0"});
    // This load becomes the last loaded file, which the next start uses to preselect the open
    // dialog.
    Browse({statement});
    CloseAndFree();
    EXPECT_TRUE(Store().ReadBoolean("Maximized", false));

    TfmMain& again = Create();
    EXPECT_EQ(again.cbQIFDateFormat.ItemIndex, 2);
    EXPECT_EQ(again.cbQIFDateFormat.Text, "YYYY/MM/DD");
    EXPECT_EQ(again.cbCurrencyFormat.Text, "0.000;(0.000)");
    EXPECT_EQ(again.cbCurrencyFormat.Items.front(), "0.000;(0.000)");
    EXPECT_EQ(again.cbCurrencyFormat.ItemIndex, 0);
    EXPECT_EQ(again.cbSharesFormat.Text, "#.0000;-#.0000");
    EXPECT_EQ(again.cbDateFormat.Items.front(), "dd.mm.yyyy");
    EXPECT_FALSE(again.ckOpenAfterSave.Checked);
    EXPECT_TRUE(again.ckClean.Checked);
    EXPECT_TRUE(again.ckFixReferences.Checked);
    // The bounds come back; the window is never opened maximized.
    EXPECT_EQ(again.Bounds.Left, 50);
    EXPECT_EQ(again.Bounds.Top, 60);
    EXPECT_EQ(again.Bounds.Width, 700);
    EXPECT_EQ(again.Bounds.Height, 500);
    EXPECT_FALSE(again.Bounds.Maximized);
    // The last loaded file preselects the open dialog in its folder.
    again.ApplicationEvents1Idle();
    ASSERT_EQ(Dialogs.OpenShown.size(), 2u);
    // Browse above already showed the open dialog once, so this start's idle dialog is entry 1;
    // its folder carries a trailing slash.
    EXPECT_EQ(Dialogs.OpenShown[1].InitialFolder, Dir.Path() + "/");
    EXPECT_EQ(Dialogs.OpenShown[1].DefaultName, "stmt.ofx");
    // The stored patterns reach the lists from the start.
    EXPECT_EQ(Presenter.CurrencyFormat(), "0.000;(0.000)");
    EXPECT_EQ(Presenter.DateFormat(), "dd.mm.yyyy");
}

TEST_F(MainWindowStart, TheStoredLanguageTranslatesTheWindowAtCreation)
{
    // The storage is set up before the write so the language value is there when Create reads it.
    services::InitStorages("Veskora");
    Store().WriteString("language", "de");
    TfmMain& w = Create();
    EXPECT_EQ(services::GetTranslator().Language(), "de");
    EXPECT_EQ(w.btReadFile.Caption, "Durchsuchen und laden");
    // Not every caption changes: this one stays in English under the German language.
    EXPECT_EQ(w.btSave.Caption, "Convert to PDF");
    EXPECT_EQ(w.tsGrid.Caption, "Inhalt");
    EXPECT_TRUE(services::GetTranslator().IsRegistered(&w));
    // The user's translation folder beside the settings is searched first.
    ASSERT_FALSE(services::GetTranslator().PathList().empty());
    // The folder lies under the XDG_CONFIG_HOME that the fixture points at Dir/config.
    EXPECT_EQ(services::GetTranslator().PathList().front(), Dir / "config/Quillmarsh/Veskora/");
    // FormDestroy is what removes the window's registration with the translator.
    w.FormDestroy();
    EXPECT_FALSE(services::GetTranslator().IsRegistered(&w));
}

TEST_F(MainWindowStart, StoredQifDateOrderIsReadSafely)
{
    // Expected is the combo's index and Order is what QIFDateOrderIndex reports. Out-of-range "7"
    // and "-3" give 0 for both, while "-1" and non-numeric text leave the combo on 0 but report
    // -1.
    struct Case {
        const char* Stored;
        int Expected;
        int Order; // what loads get: -1 for none stored
    } const cases[] = {{"1", 1, 1}, {"2", 2, 2}, {"7", 0, 0}, {"-3", 0, 0}, {"-1", 0, -1}, {"words", 0, -1}};
    services::InitStorages("Veskora");
    for (const Case& c : cases) {
        Store().WriteString("inputdateformat", c.Stored);
        TfmMain& w = Create();
        EXPECT_EQ(w.cbQIFDateFormat.ItemIndex, c.Expected) << c.Stored;
        EXPECT_EQ(w.QIFDateOrderIndex(), c.Order) << c.Stored;
        // Reset frees the window without FormCloseQuery, so nothing is written back and each case
        // reads only its own stored value.
        Window.reset();
    }
}

// The combo shows the locale's order when none is stored, but only an order
// the user stored or picked reaches the readers (which otherwise find one
// from the file) and is stored at close; the locale's default is not.
TEST_F(MainWindowStart, OnlyAQifDateOrderTheUserStoredOrPickedIsPassedOnAndStored)
{
    std::vector<std::string> seen;
    // The replacement reader records each request's DateOrder and hands back one transaction named
    // after the file, so every load succeeds; the old reader is put back at the end.
    TStatementReaderFunction old = SetStatementReader(
        [&seen](const TStatementRequest& request, std::string_view, IStatementReceiver& receiver) {
            seen.push_back(request.DateOrder);
            receiver.Transaction(new TParsedTransaction("L", request.FileName)); // the account's
            return TStatementReport();
        });
    const std::string statement = File("dates.qif", {"x"});
    struct Case {
        const char* what;
        const char* stored; // nullptr: no value
        std::function<void(TfmMain&)> user;
        std::string order;
        std::string storedAfter;
    } const cases[] = {
        {"nothing stored", nullptr, {}, "", "-1"},
        {"none stored", "-1", {}, "", "-1"},
        {"day first stored", "1", {}, "d/m/y", "1"},
        {"month first stored", "0", {}, "m/d/y", "0"},
        {"the locale's order picked", nullptr,
         [](TfmMain& w) {
             w.cbQIFDateFormat.ItemIndex = 0;
             w.cbQIFDateFormatChange();
         },
         "m/d/y", "0"},
        {"another order set", nullptr, [](TfmMain& w) { w.cbQIFDateFormat.ItemIndex = 1; }, "d/m/y", "1"},
    };
    services::InitStorages("Veskora");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.stored)
            Store().WriteString("inputdateformat", c.stored);
        else
            Store().DeleteValue("inputdateformat");
        seen.clear();
        TfmMain& w = Create({statement});
        // Only a stored "1" moves the combo off index 0. With nothing or "-1" stored it shows the
        // US English month-first order that the fixture's locale gives.
        EXPECT_EQ(w.cbQIFDateFormat.ItemIndex, c.stored && std::string(c.stored) == "1" ? 1 : 0);
        if (c.user)
            c.user(w);
        Browse({statement});
        w.edFileName.Text = statement;
        // Enter in the file name box is the third load.
        w.edFileNameKeyPress('\r');
        // The command line's load at creation, "Browse and Load", Enter.
        const std::string atStart = c.user ? "" : c.order; // before the user picked
        EXPECT_EQ(seen, (std::vector<std::string>{atStart, c.order, c.order}));
        CloseAndFree();
        // The "absent" default would show if nothing was written. Every case expects a written
        // value, with "-1" when no order was stored or picked.
        EXPECT_EQ(Store().ReadString("inputdateformat", "absent"), c.storedAfter);
    }
    SetStatementReader(std::move(old));
}

TEST_F(MainWindowStart, StoredFormatListsLoseDuplicatesAndKeepAtMostTwenty)
{
    services::InitStorages("Veskora");
    std::vector<std::string> stored;
    for (int i = 0; i < 30; ++i)
        stored.push_back("0." + std::string(static_cast<std::size_t>(i % 25 + 1), '0'));
    // A copy of the first entry goes in second place, so one duplicate sits right next to its
    // original.
    stored.insert(stored.begin() + 1, stored.front());
    Store().WriteStringList("CurrencyFormatList", stored);
    Store().WriteStringList("DateFormatList", {"YYYY-MM-DD", "YYYY-MM-DD", "", "dd.mm.yyyy"});

    TfmMain& w = Create();
    // Duplicates are dropped and the 25 distinct patterns are cut to kMaxFormatItems, keeping the
    // stored order from the front.
    EXPECT_EQ(w.cbCurrencyFormat.Items.size(), TfmMain::kMaxFormatItems);
    EXPECT_EQ(std::set<std::string>(w.cbCurrencyFormat.Items.begin(), w.cbCurrencyFormat.Items.end()).size(),
              w.cbCurrencyFormat.Items.size());
    EXPECT_EQ(w.cbCurrencyFormat.Items.front(), "0.0");
    // Both the repeated entry and the empty one are dropped.
    EXPECT_EQ(w.cbDateFormat.Items, (std::vector<std::string>{"YYYY-MM-DD", "dd.mm.yyyy"}));
    // Without a stored list the layout's items stay.
    EXPECT_EQ(w.cbSharesFormat.Items.size(), 7u);

    // Leaving the combo with a new pattern puts it first and the list stays
    // at twenty; a pattern already listed is not added twice.
    w.cbCurrencyFormat.Text = "#,##0.00";
    // The new pattern goes first, and the last one drops off so the list stays at the limit.
    w.cbCurrencyFormatExit(w.cbCurrencyFormat);
    EXPECT_EQ(w.cbCurrencyFormat.Items.front(), "#,##0.00");
    EXPECT_EQ(w.cbCurrencyFormat.Items.size(), TfmMain::kMaxFormatItems);
    const std::vector<std::string> before = w.cbCurrencyFormat.Items;
    w.cbCurrencyFormat.Text = "0.000";
    // "0.000" was third after de-duplication (index 2). With "#,##0.00" now in front it sits at
    // index 3, and choosing it again selects that index without reordering.
    w.cbCurrencyFormatExit(w.cbCurrencyFormat);
    EXPECT_EQ(w.cbCurrencyFormat.Items, before);
    EXPECT_EQ(w.cbCurrencyFormat.ItemIndex, 3);
    // An invalid pattern is not added.
    w.cbSharesFormat.Text = "'0.00";
    // The exit handler takes the combo as its argument, so it serves the shares combo too. The
    // leading quote makes the pattern invalid, so it is not added.
    w.cbCurrencyFormatExit(w.cbSharesFormat);
    EXPECT_EQ(w.cbSharesFormat.Items.size(), 7u);
    CloseAndFree();
    std::vector<std::string> written;
    Store().ReadStringList("CurrencyFormatList", written);
    EXPECT_EQ(written.size(), TfmMain::kMaxFormatItems);
}

TEST_F(MainWindowStart, StoredBoundsAreBroughtOntoAVisibleScreen)
{
    services::InitStorages("Veskora");
    // The screens are given as left, top, width and height: a 1280x1024 primary at the origin and
    // a 1920x1080 screen from x=1280. A window at x=1500 with width 600 therefore stays put on the
    // second one.
    Screens = {{0, 0, 1280, 1024}, {1280, 0, 1920, 1080}};
    struct Case {
        int Left, Top, Width, Height;
        TWindowBounds Expected;
    } const cases[] = {
        {3500, 200, 600, 400, {680, 200, 600, 400, false}},   // on a monitor that is gone: the primary
        {1500, 100, 600, 400, {1500, 100, 600, 400, false}},  // on the second screen: stays
        {-300, -50, 600, 400, {0, 0, 600, 400, false}},       // half off the left edge: pulled in
        {-100, 100, 2500, 2000, {0, 0, 1280, 1024, false}},   // larger than its screen: shrinks
        {100, 100, 0, -5, {100, 100, 624, 412, false}},       // no size: the form's own size
        {0, 0, 0, 0, {0, 612, 624, 412, false}},              // beyond int (written below): no wrap-around
    };
    for (const Case& c : cases) {
        // The all-zero case stands for the out-of-int values written below. Truncating
        // 4294967296+50 to 32 bits would give 50, yet the expected top is 612, which is 1024-412
        // and keeps the 412-high form on the primary.
        const bool huge = c.Width == 0 && c.Height == 0;
        Store().WriteInteger("formleft", huge ? -99999999999LL : c.Left);
        Store().WriteInteger("formtop", huge ? 4294967296LL + 50 : c.Top);
        Store().WriteInteger("formwidth", huge ? 4294967296LL + 700 : c.Width);
        Store().WriteInteger("formheight", c.Height);
        // Each failure message is labelled with the case's Left.
        const TWindowBounds b = Create().Bounds;
        EXPECT_EQ(b.Left, c.Expected.Left) << c.Left;
        EXPECT_EQ(b.Top, c.Expected.Top) << c.Left;
        EXPECT_EQ(b.Width, c.Expected.Width) << c.Left;
        EXPECT_EQ(b.Height, c.Expected.Height) << c.Left;
        Window.reset();
    }
}

TEST_F(MainWindowStart, CopyrightLineRunsFromTheFirstYearToThisOne)
{
    // The pinned clock ends the year range. With the clock set to the first year, a single year
    // shows with no dash.
    EXPECT_EQ(Create().laCopyright.Caption, "\u00a9 2008\u20132026 Quillmarsh");
    // The window is freed so the next Create builds a new one that reads the changed clock.
    Window.reset();
    Clock.SetNow(rtl::EncodeDate(2008, 5, 1));
    EXPECT_EQ(Create().laCopyright.Caption, "\u00a9 2008 Quillmarsh");
}

TEST_F(MainWindowStart, CommandLineFilesAreLoadedAndNoDialogOpensAtIdle)
{
    const std::string a = File("a.ofx", {"T|Alpha|-1|20230401|0", "T|Beta|-2|20230402|0"});
    const std::string b = File("b.qif", {"T|Gamma|3|20230403|0", "C|Food|10|0"});
    // A wildcard name that matches nothing does not stop the two real files. Their payees appear
    // in command-line order, and the name box ends on the last file.
    TfmMain& w = Create({a, b, Dir / "missing-*.ofx"});
    EXPECT_EQ(Payees(), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
    EXPECT_EQ(w.lvCategories.ItemCount(), 1u);
    EXPECT_EQ(w.edFileName.Text, b);
    EXPECT_TRUE(w.UndoLastLoad1.Enabled);
    w.ApplicationEvents1Idle();
    // Files given on the command line keep the idle moment from opening the dialog.
    EXPECT_TRUE(Dialogs.OpenShown.empty());
}

using MainWindowMenus = MainWindowFixture;

TEST_F(MainWindowMenus, SubmitWaitsForAUsersOwnTranslation)
{
    TfmMain& w = Create();
    // The menu items' state is set when the Language menu opens, so the click must come before the
    // checks.
    w.mnLanguageClick();
    for (const TControl* item : {&w.Submitselectedtranslation1}) {
        EXPECT_FALSE(item->Caption.empty());
        EXPECT_TRUE(item->Visible);
        // Submit stays disabled while the user's config folder holds no translation file of their
        // own.
        EXPECT_FALSE(item->Enabled) << item->Caption;
    }
    for (const TControl* item : {&w.mnLoad, &w.mnSave, &w.mnExit, &w.mnCopyToClipboard, &w.mnOnlineHelp,
                                 &w.mnCheckForUpdates, &w.mnAbout, &w.mnAddEditTranslation})
        EXPECT_TRUE(item->Enabled) << item->Caption;
}

TEST_F(MainWindowMenus, LanguageSubmenuIsBuiltOnceFromTheAvailableTranslations)
{
    TfmMain& w = Create();
    w.mnLanguageClick();
    const std::vector<TLanguageMenuItem> first = w.LanguageItems;
    w.mnLanguageClick();
    // A second opening must not append the items again.
    ASSERT_EQ(w.LanguageItems.size(), first.size()) << "opening twice adds nothing";
    ASSERT_FALSE(first.empty());
    std::set<std::string> captions, codes;
    int checked = 0;
    for (const TLanguageMenuItem& item : w.LanguageItems) {
        EXPECT_TRUE(captions.insert(item.Caption).second) << "one item per caption: " << item.Caption;
        EXPECT_TRUE(codes.insert(item.Code).second) << "one item per language: " << item.Code;
        EXPECT_EQ(item.Caption.find("(  )"), std::string::npos) << item.Caption;
        // Every listed code must be one the translator can load.
        EXPECT_TRUE(services::GetTranslator().IsTranslationAvailable(item.Code)) << item.Code;
        checked += item.Checked ? 1 : 0;
    }
    EXPECT_TRUE(std::is_sorted(w.LanguageItems.begin(), w.LanguageItems.end(),
                               [](const auto& a, const auto& b) { return a.Caption < b.Caption; }));
    EXPECT_EQ(checked, 1) << "the current language is ticked";
}

TEST_F(MainWindowMenus, ChoosingALanguageTranslatesTheWindowAndStoresIt)
{
    TfmMain& w = Create();
    Browse({File("stmt.ofx", {"T|Grocer|-5|20230401|0"})});
    w.mnLanguageClick();
    const auto german = std::find_if(w.LanguageItems.begin(), w.LanguageItems.end(),
                                     [](const TLanguageMenuItem& i) { return i.Code.rfind("de", 0) == 0; });
    ASSERT_NE(german, w.LanguageItems.end());
    const std::size_t index = static_cast<std::size_t>(german - w.LanguageItems.begin());
    // Items are chosen by their index in LanguageItems.
    w.mnLanguageItemClick(index);

    EXPECT_EQ(Store().ReadString("language", ""), services::GetTranslator().Language());
    EXPECT_TRUE(w.LanguageItems[index].Checked);
    EXPECT_EQ(w.btReadFile.Caption, "Durchsuchen und laden");
    EXPECT_EQ(w.btSave.Caption, "Convert to PDF");
    EXPECT_EQ(w.UndoLastLoad1.Caption, "Letztes Laden rückgängig machen");
    // The combo's own items are translated too, and its text follows the translated item.
    EXPECT_EQ(w.cbQIFDateFormat.Items[0], "MM/TT/JJJJ");
    EXPECT_EQ(w.cbQIFDateFormat.Text, "MM/TT/JJJJ");
    // The presenter's message texts switch together with the window.
    EXPECT_EQ(Presenter.Texts().CannotOpen, "Die Datei kann nicht geöffnet werden");
    // The list headers follow at once.
    bool dateColumn = false;
    for (std::size_t c = 0; c < w.lvImport.ColumnCount(); ++c)
        dateColumn = dateColumn || w.lvImport.Column(c).Caption == "Datum";
    EXPECT_TRUE(dateColumn);
    // The open dialog still offers every statement type, with the translated
    // "All Files".
    for (const char* ext : {"*.ofx", "*.qfx", "*.qbo", "*.ofc", "*.aso", "*.qif", "*.qmtf"})
        EXPECT_NE(w.OpenDialog1.Filter.find(ext), std::string::npos) << ext;
    EXPECT_NE(w.OpenDialog1.Filter.find("|Alle Dateien (*.*)|*.*"), std::string::npos) << w.OpenDialog1.Filter;

    // Choosing the language that is already ticked writes nothing.
    Store().DeleteValue("language");
    w.mnLanguageItemClick(index);
    EXPECT_FALSE(Store().ValueStored("language"));
}

TEST_F(MainWindowMenus, LinksAboutExitAndTheCopyQuestion)
{
    TfmMain& w = Create();
    Boxes.Answer = services::ID_NO;
    // Answering No leaves Browsed empty, so the link opens only after a Yes.
    w.btCopyToClipboardClick();
    EXPECT_TRUE(Browsed.empty());
    Boxes.Answer = services::ID_YES;
    w.mnCopyToClipboardClick();
    ASSERT_EQ(Browsed.size(), 1u);
    EXPECT_EQ(Boxes.Flags.back(), services::MB_YESNO_QUESTION);
    w.mnOnlineHelpClick();
    EXPECT_TRUE(Browsed.back().ends_with("/veskora/help")) << Browsed.back();
    // The manual's address is the one start-up took from the environment.
    const services::TMyApp saved = services::GetMyApp();
    setenv(sys::env::ManualUrl, "http://127.0.0.1:9/manual", 1);
    services::FillMyApp("1.0");
    unsetenv(sys::env::ManualUrl);
    w.mnOnlineHelpClick();
    services::GetMyApp() = saved;
    // BrowseURL only records the address here, so the loopback port is never contacted.
    EXPECT_EQ(Browsed.back(), "http://127.0.0.1:9/manual");
    w.laCopyrightClick();
    EXPECT_TRUE(Browsed.back().starts_with("https://")) << Browsed.back();
    w.mnAboutClick();
    EXPECT_EQ(AboutShown, 1);
    w.mnCheckForUpdatesClick();
    EXPECT_EQ(UpdateChecks, 1);
    w.mnExitClick();
    EXPECT_EQ(CloseRequests, 1);
}

using MainWindowSettingsPage = MainWindowFixture;

TEST_F(MainWindowSettingsPage, SamplesShowTheNumberAndDatePatterns)
{
    TfmMain& w = Create();
    // Each sample joins a positive, a negative and a zero value with semicolons. A leading
    // unterminated quote makes a pattern invalid.
    struct Case {
        const char* Pattern;
        const char* Sample;
    } const cases[] = {
        {"0.00;(0.00)", "1234.56;(1234.56);0.00"},
        {"0.00;-0.00", "1234.56;-1234.56;0.00"},
        {"#,##0.0", "1,234.6;-1,234.6;0.0"},
        {"'0.00", "Format is invalid"},
    };
    for (const Case& c : cases) {
        w.cbCurrencyFormat.Text = c.Pattern;
        w.cbCurrencyFormatChange();
        EXPECT_EQ(w.laCurrencyFormatTest.Caption, c.Sample) << c.Pattern;
        w.cbSharesFormat.Text = c.Pattern;
        w.cbSharesFormatChange();
        EXPECT_EQ(w.laSharesFormatTest.Caption, c.Sample) << c.Pattern;
    }
    w.cbDateFormat.Text = "YYYY-MM-DD";
    w.cbDateFormatChange();
    // The date sample is one fixed date written in the chosen pattern.
    EXPECT_EQ(w.laDateFormatTest.Caption, "2010-01-25");
    w.cbDateFormat.Text = "'unterminated";
    w.cbDateFormatChange();
    EXPECT_EQ(w.laDateFormatTest.Caption, "Format is invalid");
}

TEST_F(MainWindowSettingsPage, PageChangeRewritesTheRowsWithValidPatternsOnly)
{
    TfmMain& w = Create();
    Browse({File("stmt.ofx", {"T|Grocer|-1234.5|20230401|0"})});
    // Column 3 holds the amount and column 1 the date.
    const auto amountCell = [&w] { return std::string(w.lvImport.Item(0).CellText(3)); };
    EXPECT_EQ(amountCell(), "-1234.50");
    w.cbCurrencyFormat.Text = "0.00;(0.00)";
    w.cbDateFormat.Text = "'broken";
    // The page change applies the typed patterns. The valid currency pattern rewrites the amount,
    // while the broken date pattern is ignored and the year-first default stays.
    w.pcMainActivePage = pgSettings;
    w.pcMainChange();
    EXPECT_EQ(amountCell(), "(1234.50)");
    EXPECT_EQ(Presenter.DateFormat(), "YYYY-MM-DD");
    EXPECT_EQ(std::string(w.lvImport.Item(0).CellText(1)), "2023-04-01");
}

TEST_F(MainWindowSettingsPage, SelectAllTicksAndUnticksEveryTransaction)
{
    TfmMain& w = Create();
    Browse({File("stmt.ofx", {"T|A|-1|20230401|0", "S|B|20230402|-1,-2", "T|C|-3|20230403|0"})});
    // The S record with two split amounts gives three of the five rows.
    ASSERT_EQ(w.lvImport.ItemCount(), 5u);
    w.ckSelectAll.Checked = false;
    w.ckSelectAllClick();
    for (std::size_t i = 0; i < w.lvImport.ItemCount(); ++i)
        EXPECT_FALSE(w.lvImport.Item(i).Checked) << i;
    w.ckSelectAll.Checked = true;
    w.ckSelectAllClick();
    for (std::size_t i = 0; i < w.lvImport.ItemCount(); ++i)
        EXPECT_TRUE(w.lvImport.Item(i).Checked) << i;
}

TEST_F(MainWindowSettingsPage, SelectAllStaysInStepWithTheTicks)
{
    TfmMain& w = Create();
    const std::string first = File("first.ofx", {"T|A|-1|20230401|0", "T|B|-2|20230402|0"});
    const std::string second = File("second.ofx", {"T|C|-3|20230403|0"});
    Browse({first});
    ASSERT_TRUE(w.ckSelectAll.Checked);
    w.ckSelectAll.Checked = false;
    w.ckSelectAllClick();

    // A new "Browse and Load" brings ticked rows only: the box is ticked.
    Browse({second});
    ASSERT_EQ(w.lvImport.ItemCount(), 1u);
    EXPECT_TRUE(w.lvImport.Item(0).Checked);
    EXPECT_TRUE(w.ckSelectAll.Checked);

    // Rows added beside unticked ones: not every row is ticked.
    w.ckSelectAll.Checked = false;
    w.ckSelectAllClick();
    w.edFileName.Text = first;
    // Enter adds to the rows already shown, unlike Browse, which replaced them: 1 + 2 = 3 rows,
    // two of them ticked.
    w.edFileNameKeyPress('\r');
    ASSERT_EQ(w.lvImport.ItemCount(), 3u);
    EXPECT_FALSE(w.ckSelectAll.Checked);
    // Undo of that load leaves the unticked rows.
    w.UndoLastLoad1Click();
    ASSERT_EQ(w.lvImport.ItemCount(), 1u);
    EXPECT_FALSE(w.ckSelectAll.Checked);

    // Ticks by hand: the box follows the last one.
    w.lvImport.Item(0).Checked = true;
    w.lvImportItemChecked();
    EXPECT_TRUE(w.ckSelectAll.Checked);
    w.lvImport.Item(0).Checked = false;
    w.lvImportItemChecked();
    EXPECT_FALSE(w.ckSelectAll.Checked);
}

} // namespace
} // namespace apptest
