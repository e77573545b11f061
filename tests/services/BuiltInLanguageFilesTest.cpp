/*
 * Checks the language files built into the program's resources. Each language is stored as a
 * resource named "LNG_" plus its code, and is read through ParseLanguageFile and
 * FindLanguageSection. The helpers turn a section into a key-to-text map and flag any line that
 * fails to parse or repeats a key. The tests then compare section order, key sets, encoding, value
 * content and some known English texts across all ten languages.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "platform/rtl/Strings.h"
#include "platform/sys/Resources.h"
#include "services/LanguageFile.h"

namespace {

// The keys each window reads from its section.
const std::map<std::string, std::set<int>>& ExpectedKeys()
{
    // Every language must have exactly these keys in each section; a missing key or an extra one
    // fails SectionsAndKeySets.
    static const std::map<std::string, std::set<int>> keys = {
        {"credits", {1, 2}},
        {"TfmMain",
         {10003, 10007, 10008, 10010, 10011, 10012, 10013, 10014, 10015, 10016, 10017, 10018, 10019, 10020, 10021,
          10022, 10023, 10027, 10029, 10030, 10031, 10032, 10033, 10034, 10035, 10036, 10037, 10038, 10039, 10040,
          10043, 10044, 10045, 10046, 10047, 10048, 10049, 10052, 10053, 10054, 10055, 10056, 10057, 10058, 10059,
          10060, 10062, 10063, 10064, 10065, 10066, 10067, 10068, 10069, 10070, 10071, 10072, 10073, 10074, 10075,
          10076, 10077, 10078, 10079, 10080, 10081, 10082, 10084, 10092, 10300, 10301, 10302, 10310, 10312, 10313}},
        {"TfmSelfUpdate", {31001, 31002, 31003, 31004, 31005}},
        {"TfmSelfTranslate", {32001, 32002, 32003, 32005, 32007, 32008, 32009, 32010, 32011, 32012, 32013, 32014}},
        {"TfmImportLoading", {14001, 14002, 14003}},
        {"TfmUpdateCheck", {64001, 64002, 64003, 64004, 64005, 64006}},
    };
    return keys;
}

const char* const kLanguages[] = {"DE", "EN", "EN_CA", "ES", "FR", "IT", "PL", "PT", "RU", "UK"};
const char* const kSectionOrder[] = {"credits", "TfmMain", "TfmSelfUpdate", "TfmSelfTranslate", "TfmImportLoading",
                                     "TfmUpdateCheck"};
// Keys whose text a window puts a value into with "%s".
const std::set<int> kFormatKeys = {31002};

// Records a failure for a line that does not parse or has no "=", and skips it. A second line with
// the same key also fails, because emplace keeps the first value and returns false.
std::map<int, std::string> Entries(const services::TLanguageSection& s)
{
    std::map<int, std::string> m;
    for (const std::string& line : s.Lines) {
        std::optional<services::TLanguageEntry> e = services::ParseLanguageEntry(line);
        EXPECT_TRUE(e.has_value()) << line;
        EXPECT_NE(line.find('='), std::string::npos) << line;
        if (e) {
            EXPECT_TRUE(m.emplace(e->Key, e->Value).second) << s.Name << ": key given twice: " << line;
        }
    }
    return m;
}

// Expects the resource and the section to exist; SectionsAndKeySets checks this for every listed
// language and section.
std::map<int, std::string> Section(const char* lang, const char* section)
{
    std::string_view bytes = *sys::FindResource(std::string("LNG_") + lang);
    auto sections = services::ParseLanguageFile(bytes);
    return Entries(*services::FindLanguageSection(sections, section));
}

TEST(BuiltInLanguageFiles, ExactlyTheTenLanguagesAreBuiltIn)
{
    std::vector<std::string> found;
    // The result is compared in order, so the resource names must list the languages in the same
    // order as kLanguages, not just the same set.
    for (std::string_view n : sys::ResourceNames())
        if (n.substr(0, 4) == "LNG_")
            found.emplace_back(n.substr(4));
    EXPECT_EQ(found, std::vector<std::string>(std::begin(kLanguages), std::end(kLanguages)));
}

TEST(BuiltInLanguageFiles, SectionsAndKeySets)
{
    for (const char* lang : kLanguages) {
        std::optional<std::string_view> bytes = sys::FindResource(std::string("LNG_") + lang);
        ASSERT_TRUE(bytes.has_value()) << lang;
        auto sections = services::ParseLanguageFile(*bytes);
        std::vector<std::string> names;
        for (const auto& s : sections)
            names.push_back(s.Name);
        // The sections must appear in this exact order, with no extra sections.
        EXPECT_EQ(names, std::vector<std::string>(std::begin(kSectionOrder), std::end(kSectionOrder))) << lang;
        for (const auto& s : sections) {
            std::set<int> keys;
            for (const auto& [k, v] : Entries(s))
                keys.insert(k);
            EXPECT_EQ(keys, ExpectedKeys().at(s.Name)) << lang << " " << s.Name;
        }
    }
}

TEST(BuiltInLanguageFiles, GermanHasNoBomAndTheOthersHaveOne)
{
    for (const char* lang : kLanguages) {
        std::string_view bytes = *sys::FindResource(std::string("LNG_") + lang);
        // The three bytes are the UTF-8 byte order mark. Only the German file must lack it, yet
        // every file must still be valid UTF-8.
        bool bom = bytes.substr(0, 3) == "\xEF\xBB\xBF";
        EXPECT_EQ(bom, std::string(lang) != "DE") << lang;
        EXPECT_TRUE(rtl::IsValidUtf8(bytes)) << lang;
    }
}

TEST(BuiltInLanguageFiles, ValuesAreSafeSingleLines)
{
    for (const char* lang : kLanguages) {
        for (const char* section : kSectionOrder) {
            for (const auto& [key, value] : Section(lang, section)) {
                SCOPED_TRACE(std::string(lang) + " " + section + " " + std::to_string(key) + ": " + value);
                // Every value must be non-empty and free of "[". Bytes below 0x20 are rejected,
                // which rules out line breaks and tabs.
                EXPECT_FALSE(value.empty());
                EXPECT_EQ(value.find('['), std::string::npos);
                for (unsigned char c : value)
                    EXPECT_GE(c, 0x20);
                std::size_t percents = 0;
                for (std::size_t p = value.find('%'); p != std::string::npos; p = value.find('%', p + 1))
                    ++percents;
                // Key 31002 counts as a format key only in TfmSelfUpdate. There it must hold
                // exactly one "%", and that one must start "%s".
                if (kFormatKeys.count(key) && std::string(section) == "TfmSelfUpdate") {
                    EXPECT_EQ(percents, 1u);
                    EXPECT_NE(value.find("%s"), std::string::npos);
                } else {
                    EXPECT_EQ(percents, 0u);
                }
            }
            // The filter text of the open dialog is built around key 10066.
            if (std::string(section) == "TfmMain") {
                EXPECT_EQ(Section(lang, section).at(10066).find('|'), std::string::npos) << lang;
            }
        }
    }
}

TEST(BuiltInLanguageFiles, EnglishTextsAreTheWindowsOwnCaptions)
{
    struct Case {
        const char* Section;
        int Key;
        const char* Text;
    } cases[] = {
        {"TfmMain", 10003, "Browse and Load"},
        {"TfmMain", 10008, "Convert"},
        {"TfmMain", 10011, "Select &All"},
        {"TfmMain", 10017, "Row #"},
        {"TfmMain", 10027, "The file is loaded, but no bank or credit card transactions are found."},
        {"TfmMain", 10066, "All Files"},
        {"TfmMain", 10092, "Select a folder to save data files"},
        {"TfmSelfUpdate", 31002, "New version %s is available!"},
        {"TfmSelfTranslate", 32001, "Translate yourself! (Thank you in advance!)"},
        {"TfmImportLoading", 14001, "Loading the file..."},
        {"TfmUpdateCheck", 64004, "Remind to check for updates"},
        {"credits", 1, "Translator name"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Section("EN", c.Section).at(c.Key), c.Text) << c.Key;
    // The two English variants differ in this one checked key.
    EXPECT_EQ(Section("EN_CA", "TfmMain").at(10062), "Cheque #");
    EXPECT_EQ(Section("EN", "TfmMain").at(10062), "Check #");
}

TEST(BuiltInLanguageFiles, OtherLanguagesAreTranslated)
{
    std::map<int, std::string> en = Section("EN", "TfmMain");
    for (const char* lang : kLanguages) {
        std::string l = lang;
        if (l == "EN" || l == "EN_CA")
            continue;
        // Most texts differ from the English ones (a few words such as
        // "Date" or "Source" are the same in some languages).
        std::map<int, std::string> t = Section(lang, "TfmMain");
        std::size_t same = 0;
        for (const auto& [k, v] : t)
            same += en.at(k) == v;
        // Integer division: TfmMain has 75 keys, so 75 / 5 = 15, and fewer than 15 of a language's
        // texts may equal the English ones.
        EXPECT_LT(same, t.size() / 5) << lang;
        if (l == "RU" || l == "UK") {
            // Written in Cyrillic.
            std::u32string text = rtl::Utf8ToUtf32(t.at(10003));
            // Only the first code point of key 10003 is checked against the Cyrillic block U+0400
            // to U+04FF.
            EXPECT_TRUE(text[0] >= 0x400 && text[0] <= 0x4FF) << lang;
        }
    }
}

} // namespace
