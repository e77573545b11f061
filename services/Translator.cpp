/*
 * Works out which language text applies, parses it into sections and hands each registered window
 * the key/value lines of its own section. A language code picks "<code>.lng" from the folder
 * search list, or else the built-in resource, through GetFileName and GetLanguageFile.
 * LoadLanguageFile runs again on every Translate. SetLanguage switches FLanguage and then
 * retranslates each window still registered. Windows register themselves when first translated and
 * leave through RemoveForm. Locale numbers become ICU names for choosing a default language and
 * for building menu captions. One lazily created instance serves the program through
 * GetTranslator.
 */
#include "services/Translator.h"

#include <algorithm>
#include <set>
#include <unistd.h>

#include <unicode/locid.h>
#include <unicode/uloc.h>
#include <unicode/unistr.h>

#include "platform/rtl/Strings.h"
#include "platform/rtl/TextFile.h"
#include "platform/sys/Environment.h"
#include "platform/sys/Folders.h"
#include "platform/sys/Registry.h"
#include "platform/sys/Resources.h"

namespace services {

namespace {

// Compares character ranges directly, so no letter outside ASCII passes, whatever the C locale is.
bool IsAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsReadableFile(const std::string& path)
{
    return sys::FileExists(path) && ::access(path.c_str(), R_OK) == 0;
}

// The user's locale from the environment, as an ICU name.
std::string UserLocaleName()
{
    // LC_ALL wins over LC_MESSAGES, which wins over LANG; the first one that is set and non-empty
    // is used.
    std::string v = sys::GetEnv("LC_ALL");
    if (v.empty())
        v = sys::GetEnv("LC_MESSAGES");
    if (v.empty())
        v = sys::GetEnv("LANG");
    // Drops the codeset and the modifier: "de_DE.UTF-8@euro" becomes "de_DE"; with neither
    // present, npos keeps the whole string.
    v = v.substr(0, v.find_first_of(".@"));
    if (v.empty() || v == "C" || v == "POSIX")
        return "en_US";
    return v;
}

std::string ToUtf8(const icu::UnicodeString& s)
{
    std::string out;
    s.toUTF8String(out);
    return out;
}

} // namespace

std::string LocaleNameForId(std::uint32_t localeId)
{
    // These two numbers never reach ICU's table; they resolve to the environment's locale instead.
    if (localeId == kLocaleUserDefault || localeId == 2048)
        return UserLocaleName();
    char buf[ULOC_FULLNAME_CAPACITY] = {};
    UErrorCode status = U_ZERO_ERROR;
    int32_t n = uloc_getLocaleForLCID(localeId, buf, sizeof buf, &status);
    if (U_FAILURE(status) || n <= 0)
        return {};
    // The min keeps the copy inside buf even if the reported length were larger than the buffer.
    return std::string(buf, static_cast<std::size_t>(std::min<int32_t>(n, sizeof buf)));
}

std::vector<std::uint32_t> GetSystemLocales()
{
    // A set because several ICU names can map to one number; it also yields the ascending order.
    std::set<std::uint32_t> ids;
    int32_t count = uloc_countAvailable();
    for (int32_t i = 0; i < count; ++i) {
        const char* name = uloc_getAvailable(i);
        // ICU answers 0 for a name that has no number.
        std::uint32_t id = uloc_getLCID(name);
        // Keep numbers that lead back to a locale with a language.
        if (id != 0 && !LocaleNameForId(id).empty())
            ids.insert(id);
    }
    return {ids.begin(), ids.end()};
}

TMorvathTranslator::TMorvathTranslator(std::string appName) : FAppName(std::move(appName)) {}

// "de" and "en-ca" pass; "en_ca" fails at index 2, "deu" fails on length. Case is not checked
// here, so "EN-CA" passes and callers lowercase it.
bool TMorvathTranslator::IsValidLanguageCode(std::string_view code)
{
    if (code == "default")
        return true;
    if (code.size() != 2 && code.size() != 5)
        return false;
    if (!IsAsciiLetter(code[0]) || !IsAsciiLetter(code[1]))
        return false;
    return code.size() == 2 || (code[2] == '-' && IsAsciiLetter(code[3]) && IsAsciiLetter(code[4]));
}

void TMorvathTranslator::AddFolderFirst(const std::string& folder)
{
    // Normalised before comparing, so "/a" and "/a/" count as one folder.
    std::string f = sys::IncludeTrailingPathDelimiter(folder);
    for (const std::string& p : FPathList)
        if (p == f)
            return;
    // Put at the front so it is searched before every folder added earlier.
    FPathList.insert(FPathList.begin(), f);
}

void TMorvathTranslator::AddFolderLast(const std::string& folder)
{
    std::string f = sys::IncludeTrailingPathDelimiter(folder);
    if (std::find(FPathList.begin(), FPathList.end(), f) == FPathList.end())
        FPathList.push_back(f);
}

std::string TMorvathTranslator::GetFileName(const std::string& lang, const std::string& path) const
{
    // Only a given lang is checked; FLanguage can only hold a checked code because SetLanguage
    // refuses the rest.
    if (!lang.empty() && !IsValidLanguageCode(lang))
        return {};
    std::string l = lang.empty() ? FLanguage : rtl::LowerCase(lang);
    if (!path.empty())
        return path + l + ".lng";
    std::string candidate;
    for (const std::string& folder : FPathList) {
        candidate = folder + l + ".lng";
        if (IsReadableFile(candidate))
            return candidate;
    }
    // Holds the last folder's candidate even though it is unreadable; with an empty list it stays
    // "".
    return candidate;
}

std::string TMorvathTranslator::GetPathToWrite() const
{
    // The front folder is the one added last by AddFolderFirst.
    return FPathList.empty() ? std::string() : FPathList.front();
}

std::string TMorvathTranslator::GetResourceLanguageName(const std::string& lang)
{
    std::string n = rtl::UpperCase(lang);
    std::size_t dash = n.find('-');
    if (dash != std::string::npos)
        n[dash] = '_';
    return n;
}

std::string TMorvathTranslator::GetResourceLanguageFileName(const std::string& lang) const
{
    return "LNG_" + GetResourceLanguageName(lang.empty() ? FLanguage : lang);
}

bool TMorvathTranslator::IsResourceLanguageFileAvailable(const std::string& lang) const
{
    std::string l = lang.empty() ? FLanguage : lang;
    // "default" has no resource, and an invalid code is refused before a resource name is built
    // from it.
    return IsValidLanguageCode(l) && l != "default" && sys::ResourceExists(GetResourceLanguageFileName(l));
}

TTranlationLanguageFileType TMorvathTranslator::GetTranslationType(const std::string& lang) const
{
    std::string l = lang.empty() ? FLanguage : lang;
    if (!IsValidLanguageCode(l))
        return TTranlationLanguageFileType::tlftNotAvailable;
    std::string file = GetFileName(l, {});
    // GetFileName can answer an unreadable last candidate, so readability is tested again; a
    // readable file wins over the resource.
    if (!file.empty() && IsReadableFile(file))
        return TTranlationLanguageFileType::tlftFile;
    if (IsResourceLanguageFileAvailable(l))
        return TTranlationLanguageFileType::tlftResource;
    return TTranlationLanguageFileType::tlftNotAvailable;
}

bool TMorvathTranslator::IsTranslationAvailable(const std::string& lang) const
{
    return GetTranslationType(lang) != TTranlationLanguageFileType::tlftNotAvailable;
}

bool TMorvathTranslator::GetLanguageFile(const std::string& lang, std::vector<std::string>& list) const
{
    std::string l = lang.empty() ? FLanguage : lang;
    if (!IsValidLanguageCode(l))
        return false;
    std::string file = GetFileName(l, {});
    if (!file.empty() && IsReadableFile(file)) {
        try {
            list = rtl::SplitLines(rtl::DecodeText(rtl::ReadFileBytes(file)));
            return true;
        } catch (const std::exception&) {
            // Unreadable after all: the built-in text serves.
        }
    }
    // No resource exists for "default", so the sections stay empty and windows keep their built-in
    // texts.
    if (l == "default")
        return false;
    if (std::optional<std::string_view> res = sys::FindResource(GetResourceLanguageFileName(l))) {
        list = rtl::SplitLines(rtl::DecodeText(*res));
        return true;
    }
    return false;
}

void TMorvathTranslator::LoadLanguageFile()
{
    // Cleared first, so a failed load leaves no sections from the previous language behind.
    FLanguageFileContent.clear();
    std::vector<std::string> lines;
    if (GetLanguageFile(FLanguage, lines))
        FLanguageFileContent = ParseLanguageLines(lines);
}

const std::vector<std::string>* TMorvathTranslator::GetTranslateStrings(const std::string& name)
{
    // Rereads on every call, so edits to the file show up at the next Translate, but earlier
    // returned pointers become invalid.
    LoadLanguageFile();
    if (const TLanguageSection* s = FindLanguageSection(FLanguageFileContent, name))
        return &s->Lines;
    if (const TLanguageSection* s = FindLanguageSection(FLanguageFileContent, kDefaultSectionName))
        return &s->Lines;
    return nullptr;
}

bool TMorvathTranslator::IsRegistered(const ITranslatable* o) const
{
    return std::find(FTranslatedForms.begin(), FTranslatedForms.end(), o) != FTranslatedForms.end();
}

bool TMorvathTranslator::Translate(ITranslatable* o)
{
    // A null window counts as done and is not registered.
    if (!o)
        return true;
    if (const std::vector<std::string>* lines = GetTranslateStrings(o->GetTranslateSectionName())) {
        // A window may ask for a retranslation from inside Translate; work
        // on a copy so the next load cannot pull the lines away.
        std::vector<std::string> copy = *lines;
        for (const std::string& line : copy)
            if (std::optional<TLanguageEntry> e = ParseLanguageEntry(line))
                o->Translate(e->Key, e->Value);
    }
    // Runs even when no section matched, so a window can still refresh itself.
    o->PostTranslate();
    // Registration follows the translation pass and skips duplicates, so a retranslated window
    // stays listed once.
    if (!IsRegistered(o))
        FTranslatedForms.push_back(o);
    return true;
}

void TMorvathTranslator::RemoveForm(ITranslatable* o)
{
    std::erase(FTranslatedForms, o);
}

void TMorvathTranslator::SetLanguage(const std::string& value)
{
    if (!IsValidLanguageCode(value))
        return;
    // "DE" and "de" become the same language; "default" is kept as it is.
    FLanguage = value == "default" ? value : rtl::LowerCase(value);
    // Iterates a copy because Translate can add windows to the list or remove them from it.
    std::vector<ITranslatable*> forms = FTranslatedForms;
    for (ITranslatable* f : forms)
        if (IsRegistered(f)) // a window may have gone during an earlier one
            Translate(f);
}

std::string TMorvathTranslator::GetLanguageForLocale(std::uint32_t locale, bool addCountry) const
{
    std::string name = LocaleNameForId(locale);
    if (name.empty())
        return {};
    icu::Locale loc(name.c_str());
    // ICU gives "de" and "DE" for "de_DE", which end up as "de-de" when the country is wanted.
    std::string lang = rtl::LowerCase(loc.getLanguage());
    std::string country = rtl::LowerCase(loc.getCountry());
    if (addCountry && !country.empty())
        return lang + "-" + country;
    return lang;
}

std::string TMorvathTranslator::GetDefaultLanguage() const
{
    return GetLanguageForLocale(FCurrentLocale, true);
}

std::string TMorvathTranslator::GetDefaultCountry() const
{
    std::string name = LocaleNameForId(FCurrentLocale);
    return rtl::LowerCase(icu::Locale(name.c_str()).getCountry());
}

std::uint32_t TMorvathTranslator::GetInstallerLocale() const
{
    std::optional<std::string> v = sys::ReadRegistryString(sys::RegistryRoot::CurrentUser,
                                                           "Software\\" + FAppName, "Installer Language");
    if (!v)
        return FCurrentLocale;
    std::string t = rtl::Trim(*v);
    // At most nine digits keeps stoul within 32 bits (999999999 < 4294967295); text such as "-1"
    // or "12a" falls back to the user's locale.
    if (t.empty() || t.size() > 9 || t.find_first_not_of("0123456789") != std::string::npos)
        return FCurrentLocale;
    return static_cast<std::uint32_t>(std::stoul(t));
}

std::string TMorvathTranslator::GetDefaultAvailableLanguage() const
{
    // Tries, in order, the installer locale with its country, then without it, then the user's
    // locale with and without; for 1031 that is "de-de" and then "de".
    for (std::uint32_t locale : {GetInstallerLocale(), FCurrentLocale}) {
        for (bool withCountry : {true, false}) {
            std::string code = GetLanguageForLocale(locale, withCountry);
            if (!code.empty() && IsTranslationAvailable(code))
                return code;
        }
    }
    return "default";
}

TMyLocaleInfo TMorvathTranslator::GetMyLocaleInfo(std::uint32_t localeId, bool captionCountry) const
{
    TMyLocaleInfo info;
    info.LocaleID = localeId;
    std::string name = LocaleNameForId(localeId);
    if (name.empty())
        return info;
    icu::Locale loc(name.c_str());
    info.Language = rtl::LowerCase(loc.getLanguage());
    info.Country = rtl::LowerCase(loc.getCountry());
    icu::UnicodeString us;
    // The language's name in its own language, falling back to the code when ICU has none.
    std::string nativeLanguage = ToUtf8(loc.getDisplayLanguage(loc, us));
    if (nativeLanguage.empty())
        nativeLanguage = info.Language;
    // A locale without a country (a language-only one) has no country to
    // show; "( )" would make a second menu entry for the same language.
    if (captionCountry && !info.Country.empty()) {
        // Emptied so that the buffer holds only the country name.
        us.remove();
        std::string nativeCountry = ToUtf8(loc.getDisplayCountry(loc, us));
        if (nativeCountry.empty())
            nativeCountry = info.Country;
        info.CountryLanguage = info.Language + "-" + info.Country;
        info.Caption = info.Language + " - " + nativeLanguage + " ( " + nativeCountry + " )";
    } else {
        info.CountryLanguage = info.Language;
        info.Caption = info.Language + " - " + nativeLanguage;
    }
    return info;
}

namespace {

// Function-local statics are built on first use, independent of the order in which globals are
// initialised.
std::string& TranslatorAppName()
{
    static std::string name;
    return name;
}

std::unique_ptr<TMorvathTranslator>& TranslatorInstance()
{
    static std::unique_ptr<TMorvathTranslator> t;
    return t;
}

} // namespace

void SetTranslatorAppName(const std::string& appName)
{
    // The name is read only when the translator is created, so this must come before the first
    // GetTranslator call.
    TranslatorAppName() = appName;
}

TMorvathTranslator& GetTranslator()
{
    std::unique_ptr<TMorvathTranslator>& t = TranslatorInstance();
    if (!t) {
        t = std::make_unique<TMorvathTranslator>(TranslatorAppName());
        std::string exeFolder = sys::ExtractFilePath(sys::GetExecutablePath());
        if (!exeFolder.empty())
            t->AddFolderLast(exeFolder);
        // Chosen after the program folder is listed, so files there count toward the first
        // language.
        t->SetLanguage(t->GetDefaultAvailableLanguage());
    }
    return *t;
}

TMorvathTranslator& AddTranslationFolder(const std::string& folder)
{
    TMorvathTranslator& t = GetTranslator();
    // Goes ahead of the program folder; the next Translate picks it up because every pass reloads
    // the file.
    t.AddFolderFirst(folder);
    return t;
}

void ResetTranslator()
{
    // The registered window pointers go with it, and the next GetTranslator builds a fresh
    // instance.
    TranslatorInstance().reset();
}

} // namespace services
