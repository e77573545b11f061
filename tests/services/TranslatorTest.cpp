/*
 * Tests a translator that takes numbered texts from sectioned .lng files and hands them to
 * registered windows. It looks in a user folder first, then a program folder, then built-in
 * resources. FakeWindow records every text it is given and TranslatorFixture builds a translator
 * whose registry and locale are pinned, so results do not depend on the machine. The tests cover
 * lookup order, section fallback, key range, registration and language switches, code checks,
 * resource names, the first language chosen from installer value or locale, locale captions and
 * the shared instance.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/sys/Environment.h"
#include "platform/sys/Folders.h"
#include "services/Translator.h"
#include "tests/support/TestEnvironment.h"

using services::ITranslatable;
using services::TMorvathTranslator;
using services::TTranlationLanguageFileType;
using testsupport::TEnvGuard;
using testsupport::TTempFolder;
using testsupport::WriteFile;

namespace {

// Keeps every key and text it receives, in order and with duplicates, and counts PostTranslate
// calls, so tests can check both the whole sequence and the final value per key.
class FakeWindow : public ITranslatable {
public:
    explicit FakeWindow(std::string section = "TfmMain") : FSection(std::move(section)) {}
    void Translate(std::uint16_t key, const std::string& value) override { Texts.emplace_back(key, value); }
    std::string GetTranslateSectionName() const override { return FSection; }
    void PostTranslate() override { ++PostCount; }

    // Scans all recorded pairs and keeps the last match, so {10001,"real"},{10001,"later wins"}
    // gives "later wins"; a key never sent gives "(none)".
    std::string Text(std::uint16_t key) const
    {
        std::string v = "(none)";
        for (const auto& [k, t] : Texts)
            if (k == key)
                v = t; // the later line wins
        return v;
    }
    std::vector<std::pair<std::uint16_t, std::string>> Texts;
    // Lets a test see that a window was visited even when it got no text.
    int PostCount = 0;

private:
    std::string FSection;
};

// A translator over a user folder and a program folder, with no registry.
struct TranslatorFixture {
    // The guards are declared before T, so they are set up before the translator is built and,
    // members being destroyed in reverse order, restored only after it is gone.
    TTempFolder User;
    TTempFolder Program;
    TEnvGuard NoRegistry{sys::env::RegistryFile, "/nonexistent/registry.ini"};
    TEnvGuard Locale{"LC_ALL", "C"};
    TMorvathTranslator T{"Veskora"};
    TranslatorFixture()
    {
        // Adding the program folder last and the user folder first puts the user folder ahead in
        // the search order, which the lookup test relies on.
        T.AddFolderLast(Program.Path());
        T.AddFolderFirst(User.Path());
    }
};

TEST(TranslatorLookup, UserFileThenProgramFileThenBuiltIn)
{
    TranslatorFixture f;
    WriteFile(f.User / "de.lng", "[TfmMain]\n10003=from the user file\n");
    WriteFile(f.Program / "de.lng", "[TfmMain]\n10003=from the program folder\n");
    f.T.SetLanguage("de");
    // The steps run in order and each removal persists, so the last step finds neither file and
    // gets the built-in German text.
    struct Step {
        const char* Name;
        const char* Remove;
        const char* Expected;
        TTranlationLanguageFileType Type;
    } steps[] = {
        {"both files", nullptr, "from the user file", TTranlationLanguageFileType::tlftFile},
        {"program file only", "user", "from the program folder", TTranlationLanguageFileType::tlftFile},
        {"built in", "program", "Durchsuchen und laden", TTranlationLanguageFileType::tlftResource},
    };
    for (const Step& s : steps) {
        if (s.Remove)
            std::remove((std::string(s.Remove) == "user" ? f.User / "de.lng" : f.Program / "de.lng").c_str());
        FakeWindow w;
        f.T.Translate(&w);
        EXPECT_EQ(w.Text(10003), s.Expected) << s.Name;
        EXPECT_EQ(f.T.GetTranslationType("de"), s.Type) << s.Name;
        // An empty code is expected to act as the current language, here "de".
        EXPECT_EQ(f.T.GetTranslationType(""), s.Type) << s.Name;
        // Translate registers the window, so it is removed before the local goes out of scope.
        f.T.RemoveForm(&w);
    }
    // With no file anywhere, the name is the last candidate: the program folder's.
    EXPECT_EQ(f.T.GetFileName("de", ""), f.Program / "de.lng");
    // An explicit folder is joined directly to the code and ".lng", without searching.
    EXPECT_EQ(f.T.GetFileName("de", "/x/"), "/x/de.lng");
    // The folder to write to is the first in the search order, the user folder, with a trailing
    // slash.
    EXPECT_EQ(f.T.GetPathToWrite(), f.User.Path() + "/");
}

TEST(TranslatorLookup, UnreadableFileCountsAsAbsent)
{
    TranslatorFixture f;
    // A folder named de.lng cannot be read as a file, so the lookup is expected to skip it and
    // fall back to the built-in German.
    ASSERT_EQ(::mkdir((f.User / "de.lng").c_str(), 0755), 0); // a folder, not a file
    WriteFile(f.Program / "it.lng", "[TfmMain]\n10003=da file\n");
    EXPECT_EQ(f.T.GetTranslationType("de"), TTranlationLanguageFileType::tlftResource);
    f.T.SetLanguage("de");
    FakeWindow w;
    f.T.Translate(&w);
    EXPECT_EQ(w.Text(10003), "Durchsuchen und laden");
    f.T.RemoveForm(&w);

    // A file without read permission: checked where file modes count.
    ::chmod((f.Program / "it.lng").c_str(), 0);
    ::chmod(f.User.Path().c_str(), 0755);
    ::chmod(f.Program.Path().c_str(), 0755);
    // The translator is passed through void*; a result of 1 means the type check failed and 2
    // means the text was wrong, so the expected 0 means both held.
    auto check = [](void* arg) -> int {
        auto* t = static_cast<TMorvathTranslator*>(arg);
        if (t->GetTranslationType("it") != TTranlationLanguageFileType::tlftResource)
            return 1;
        t->SetLanguage("it");
        FakeWindow w;
        t->Translate(&w);
        return w.Text(10003) == "Sfoglia e carica" ? 0 : 2;
    };
    EXPECT_EQ(testsupport::RunWhereFileModesCount(check, &f.T), 0);
}

TEST(TranslatorSections, MissingOrEmptySectionFallsBackToLinesBeforeAnySection)
{
    TranslatorFixture f;
    // One line comes before any section, TfmMain is empty and TfmOther holds the only other key;
    // both the empty and the missing section are expected to fall back to that first line.
    WriteFile(f.User / "fr.lng", "10003=fallback\n[TfmMain]\n[TfmOther]\n1=x\n");
    f.T.SetLanguage("fr");
    const char* sections[] = {"TfmMain", "TfmNowhere"};
    for (const char* name : sections) {
        FakeWindow w(name);
        f.T.Translate(&w);
        EXPECT_EQ(w.Text(10003), "fallback") << name;
        f.T.RemoveForm(&w);
    }
    // The file is read again on the next Translate; with no lines before a section the window gets
    // no text, yet PostTranslate still runs once.
    WriteFile(f.User / "fr.lng", "[TfmOther]\n1=x\n");
    FakeWindow w;
    f.T.Translate(&w);
    EXPECT_TRUE(w.Texts.empty());
    EXPECT_EQ(w.PostCount, 1);
}

TEST(TranslatorSections, KeysOutsideTheWordRangeNeverReachAWindow)
{
    TranslatorFixture f;
    // 75537 is above 65535 and would wrap to 10001 as a 16-bit key; the expected list shows it is
    // dropped, while "10001 = real " is trimmed to key 10001 and "real".
    WriteFile(f.User / "pl.lng", "[TfmMain]\n75537=wrapped\n10001 = real \n10001=later wins\n");
    f.T.SetLanguage("pl");
    FakeWindow w;
    f.T.Translate(&w);
    std::vector<std::pair<std::uint16_t, std::string>> expected = {{10001, "real"}, {10001, "later wins"}};
    EXPECT_EQ(w.Texts, expected);
    EXPECT_EQ(w.Text(10001), "later wins");
}

TEST(TranslatorWindows, RegistrationAndLanguageSwitch)
{
    TranslatorFixture f;
    FakeWindow a, b("TfmImportLoading");
    f.T.Translate(&a);
    // A second Translate of the same window does not register it again but still calls
    // PostTranslate, giving 2 windows and a PostCount of 2.
    f.T.Translate(&a);
    f.T.Translate(&b);
    EXPECT_EQ(f.T.RegisteredCount(), 2u);
    EXPECT_EQ(a.PostCount, 2);
    EXPECT_TRUE(a.Texts.empty()); // "default": no translation

    // Switching language translates every registered window again.
    f.T.SetLanguage("es");
    EXPECT_EQ(a.Text(10003), "Examinar y cargar");
    EXPECT_EQ(b.Text(14002), "Cancelar");

    // A language without file and resource leaves the texts as they are.
    a.Texts.clear();
    // An unknown but well-formed code is still stored as the language; windows are visited
    // (PostCount 3 to 4) but get no text.
    f.T.SetLanguage("xx");
    EXPECT_EQ(f.T.Language(), "xx");
    EXPECT_TRUE(a.Texts.empty());
    EXPECT_EQ(a.PostCount, 4);

    // A removed window is no longer visited on later switches, so its count stays at 4.
    f.T.RemoveForm(&a);
    f.T.SetLanguage("ru");
    EXPECT_EQ(a.PostCount, 4);
    EXPECT_EQ(b.Text(14002), "Отмена");
    f.T.RemoveForm(&b);
    EXPECT_EQ(f.T.RegisteredCount(), 0u);
    EXPECT_TRUE(f.T.Translate(nullptr));
}

TEST(TranslatorCodes, OnlyDefaultAndLetterCodesAreAccepted)
{
    TranslatorFixture f;
    // The accepted forms are exactly "default", two letters, or two letters, a hyphen and two
    // letters, in either case; all other inputs are expected to be rejected.
    struct Case {
        const char* Code;
        bool Valid;
    } cases[] = {
        {"default", true}, {"de", true},       {"en-ca", true},    {"EN-CA", true},   {"", false},
        {"d", false},      {"deu", false},     {"de-", false},     {"de_DE", false},  {"de-de-x", false},
        {"../de", false},  {"de/..", false},   {"..", false},      {"d1", false},     {"de-c1", false},
        {"de ", false},    {"Default", false}, {"de\n", false},    {"ü", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TMorvathTranslator::IsValidLanguageCode(c.Code), c.Valid) << c.Code;
        // The empty code is skipped here because it stands for the current language, not an
        // invalid one.
        if (c.Valid || std::string(c.Code).empty())
            continue;
        f.T.SetLanguage("fr");
        // A rejected code must leave the language at "fr" and make every lookup fail without
        // touching the output vector.
        f.T.SetLanguage(c.Code);
        EXPECT_EQ(f.T.Language(), "fr") << c.Code;
        EXPECT_EQ(f.T.GetFileName(c.Code, ""), "") << c.Code;
        EXPECT_FALSE(f.T.IsTranslationAvailable(c.Code)) << c.Code;
        std::vector<std::string> lines = {"untouched"};
        EXPECT_FALSE(f.T.GetLanguageFile(c.Code, lines)) << c.Code;
        EXPECT_EQ(lines, std::vector<std::string>{"untouched"});
    }
    // Upper-case codes are accepted and stored in lower case.
    f.T.SetLanguage("EN-CA");
    EXPECT_EQ(f.T.Language(), "en-ca");
}

TEST(TranslatorCodes, ResourceNames)
{
    TranslatorFixture f;
    // The resource name is "LNG_" plus the code in upper case with the hyphen turned into an
    // underscore.
    EXPECT_EQ(f.T.GetResourceLanguageFileName("en-ca"), "LNG_EN_CA");
    EXPECT_EQ(f.T.GetResourceLanguageFileName("de"), "LNG_DE");
    EXPECT_EQ(TMorvathTranslator::GetResourceLanguageName("pt-br"), "PT_BR");
    const char* builtIn[] = {"de", "en", "en-ca", "es", "fr", "it", "pl", "pt", "ru", "uk"};
    for (const char* code : builtIn) {
        EXPECT_TRUE(f.T.IsResourceLanguageFileAvailable(code)) << code;
        EXPECT_EQ(f.T.GetTranslationType(code), TTranlationLanguageFileType::tlftResource) << code;
    }
    // "default" means no translation, so it has neither a resource nor a file.
    EXPECT_FALSE(f.T.IsResourceLanguageFileAvailable("default"));
    EXPECT_FALSE(f.T.IsTranslationAvailable("default"));
    EXPECT_FALSE(f.T.IsTranslationAvailable("ja"));
}

TEST(TranslatorCodes, GetLanguageFileGivesTheWholeText)
{
    TranslatorFixture f;
    std::vector<std::string> lines;
    ASSERT_TRUE(f.T.GetLanguageFile("uk", lines));
    ASSERT_FALSE(lines.empty());
    // The built-in text is expected to start with "[credits]" once its byte order mark is removed.
    EXPECT_EQ(lines.front(), "[credits]"); // the BOM is gone
    WriteFile(f.User / "uk.lng", "[credits]\n\n1=me\n");
    // A user file wins over the resource, blank lines are kept and the vector is replaced rather
    // than appended to.
    ASSERT_TRUE(f.T.GetLanguageFile("uk", lines));
    EXPECT_EQ(lines, (std::vector<std::string>{"[credits]", "", "1=me"}));
}

struct FirstLanguageCase {
    const char* Name;
    std::optional<std::string> Registry; // the "Installer Language" line
    const char* Locale;                  // LC_ALL
    const char* UserFile;                // a .lng file in the program folder
    const char* Expected;
};

TEST(TranslatorFirstLanguage, InstallerChoiceThenLocaleThenDefault)
{
    // The cases check the order of choice: a numeric installer value comes first, preferring a
    // country file when one exists; a non-numeric value falls through to the locale; C and POSIX
    // give English; a locale with no translation gives "default".
    const FirstLanguageCase cases[] = {
        {"installer russian", "1049", "C", nullptr, "ru"},
        {"installer french canada, built-in french", "3084", "C", nullptr, "fr"},
        {"installer french canada with its file", "3084", "C", "fr-ca.lng", "fr-ca"},
        {"installer german austria", "3079", "C", nullptr, "de"},
        {"installer japanese has no translation", "1041", "C", nullptr, "en"},
        {"installer value not a number", "abc", "pl_PL.UTF-8", nullptr, "pl"},
        {"no installer choice, locale", std::nullopt, "uk_UA.UTF-8", nullptr, "uk"},
        {"C locale is English", std::nullopt, "C", nullptr, "en"},
        {"POSIX locale is English", std::nullopt, "POSIX", nullptr, "en"},
        {"english canada locale", std::nullopt, "en_CA.UTF-8", nullptr, "en-ca"},
        {"nothing fits", std::nullopt, "ja_JP.UTF-8", nullptr, "default"},
    };
    for (const FirstLanguageCase& c : cases) {
        TTempFolder dir;
        if (c.Registry)
            WriteFile(dir / "reg.ini", "[HKEY_CURRENT_USER\\Software\\Veskora]\nInstaller Language=" + *c.Registry + "\n");
        // When no registry text is written, reg.ini does not exist, so there is no installer
        // choice.
        TEnvGuard r(sys::env::RegistryFile, dir / "reg.ini");
        TEnvGuard l("LC_ALL", c.Locale);
        if (c.UserFile)
            WriteFile(dir / c.UserFile, "[TfmMain]\n1=x\n");
        TMorvathTranslator t("Veskora");
        t.AddFolderLast(dir.Path());
        EXPECT_EQ(t.GetDefaultAvailableLanguage(), c.Expected) << c.Name;
    }
}

TEST(TranslatorLocales, LocaleInfoForLanguageLists)
{
    TranslatorFixture f;
    // With true the country form is used, as in "de-de"; with false only the language.
    services::TMyLocaleInfo de = f.T.GetMyLocaleInfo(1031, true);
    EXPECT_EQ(de.LocaleID, 1031u);
    EXPECT_EQ(de.Language, "de");
    EXPECT_EQ(de.Country, "de");
    EXPECT_EQ(de.CountryLanguage, "de-de");
    EXPECT_EQ(de.Caption, "de - Deutsch ( Deutschland )");
    services::TMyLocaleInfo deShort = f.T.GetMyLocaleInfo(1031, false);
    EXPECT_EQ(deShort.CountryLanguage, "de");
    EXPECT_EQ(deShort.Caption, "de - Deutsch");
    EXPECT_EQ(f.T.GetMyLocaleInfo(1049, false).Caption, "ru - русский");
    // German without a country: the short form, whichever is asked for.
    const services::TMyLocaleInfo neutral = f.T.GetMyLocaleInfo(7, true);
    EXPECT_EQ(neutral.CountryLanguage, "de");
    EXPECT_EQ(neutral.Caption, "de - Deutsch");
    EXPECT_EQ(f.T.GetLanguageForLocale(3084, true), "fr-ca");
    EXPECT_EQ(f.T.GetLanguageForLocale(3084, false), "fr");
    // The C locale stands for US English.
    EXPECT_EQ(f.T.GetDefaultLanguage(), "en-us");
    EXPECT_EQ(f.T.GetDefaultCountry(), "us");
    // With the registry pointing at a missing file, the installer locale is the user-default
    // constant.
    EXPECT_EQ(f.T.GetInstallerLocale(), services::kLocaleUserDefault);
}

TEST(TranslatorLocales, SystemLocaleListIsAscendingAndKnowsTheBuiltInLanguages)
{
    std::vector<std::uint32_t> ids = services::GetSystemLocales();
    // binary_search below needs the list sorted, which this line checks.
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
    const std::uint32_t expected[] = {1031, 1033, 4105, 3082, 1036, 1040, 1045, 2070, 1049, 1058};
    for (std::uint32_t id : expected)
        EXPECT_TRUE(std::binary_search(ids.begin(), ids.end(), id)) << id;
}

TEST(TranslatorSingleton, CreatedWithTheProgramFolderAndTheFirstLanguage)
{
    TTempFolder dir;
    WriteFile(dir / "reg.ini", "[HKEY_CURRENT_USER\\Software\\Veskora]\nInstaller Language=1040\n");
    TEnvGuard r(sys::env::RegistryFile, dir / "reg.ini");
    // Resetting first keeps state from other tests out, and the app name is set before the first
    // GetTranslator creates the instance.
    services::ResetTranslator();
    services::SetTranslatorAppName("Veskora");
    TMorvathTranslator& t = services::GetTranslator();
    EXPECT_EQ(&t, &services::GetTranslator());
    EXPECT_EQ(t.Language(), "it");
    ASSERT_EQ(t.PathList().size(), 1u);
    EXPECT_EQ(t.PathList()[0], sys::ExtractFilePath(sys::GetExecutablePath()));
    // The same folder given with and without a trailing slash is added once and placed ahead of
    // the program folder.
    services::AddTranslationFolder(dir.Path());
    services::AddTranslationFolder(dir.Path() + "/");
    ASSERT_EQ(t.PathList().size(), 2u);
    EXPECT_EQ(t.PathList()[0], dir.Path() + "/");
    // Reset again so later tests build a fresh instance.
    services::ResetTranslator();
}

} // namespace
