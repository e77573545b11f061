#pragma once
// Translation of the program's windows from language files.
//
// A language is named by a code: "default" (no translation) or an ISO 639
// language name in the form xx, optionally followed by "-" and an ISO 3166
// country name (yy): "de", "en-ca". Other codes are refused, because a code
// becomes part of a file path and of an upload. A language's texts come from
// "<code>.lng" in the first folder of the search list that holds a readable
// one (the user's translation folder, then the program's folder), else from
// the built-in resource "LNG_<CODE>" ("-" as "_").
//
// Locales are named by their Windows locale numbers (1031 German, Germany),
// the numbers the installer stores; ICU maps them to names. 1024 is the
// user's own locale, taken from LC_ALL, LC_MESSAGES or LANG; the C and POSIX
// locales count as US English.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "services/LanguageFile.h"

namespace services {

// A translatable window. The translator keeps plain pointers to registered
// windows and does not own them: a window calls RemoveForm before it dies.
class ITranslatable {
public:
    // The text for one numeric key of the window's section; unknown keys are
    // ignored.
    virtual void Translate(std::uint16_t key, const std::string& value) = 0;
    // The window's section in the language file (its class name).
    virtual std::string GetTranslateSectionName() const = 0;
    // Called once after the keys of a translation pass.
    virtual void PostTranslate() = 0;

protected:
    ~ITranslatable() = default;
};

enum class TTranlationLanguageFileType { tlftFile, tlftResource, tlftNotAvailable };

struct TMyLocaleInfo {
    std::uint32_t LocaleID = 0;
    std::string Language;
    std::string Country;
    std::string CountryLanguage; // the code the language lists hand back
    std::string Caption;         // what they show
};

inline constexpr std::uint32_t kLocaleUserDefault = 1024;

class TMorvathTranslator {
public:
    explicit TMorvathTranslator(std::string appName);
    TMorvathTranslator(const TMorvathTranslator&) = delete;
    TMorvathTranslator& operator=(const TMorvathTranslator&) = delete;

    // Translates one window from the current language (rereading the file)
    // and registers it; always true.
    bool Translate(ITranslatable* o);
    void RemoveForm(ITranslatable* o);
    bool IsRegistered(const ITranslatable* o) const;
    std::size_t RegisteredCount() const { return FTranslatedForms.size(); }

    // Reads the current language's file (or resource) into the sections.
    void LoadLanguageFile();
    // The whole text of lang's file, else of its resource, as lines; false
    // (list untouched) when neither can be read.
    bool GetLanguageFile(const std::string& lang, std::vector<std::string>& list) const;
    bool IsTranslationAvailable(const std::string& lang) const;
    // An empty lang means the current language.
    TTranlationLanguageFileType GetTranslationType(const std::string& lang) const;
    std::string GetResourceLanguageFileName(const std::string& lang) const;
    bool IsResourceLanguageFileAvailable(const std::string& lang) const;
    // The lines of section `name`, else of "---default---", else nullptr.
    // Valid until the next load.
    const std::vector<std::string>* GetTranslateStrings(const std::string& name);

    std::string GetDefaultLanguage() const; // language-country of the user's locale
    std::string GetDefaultCountry() const;
    // The "Installer Language" value of HKEY_CURRENT_USER\Software\<app>;
    // the user's locale when absent or not a number.
    std::uint32_t GetInstallerLocale() const;
    std::string GetLanguageForLocale(std::uint32_t locale, bool addCountry) const;
    std::string GetDefaultAvailableLanguage() const;
    TMyLocaleInfo GetMyLocaleInfo(std::uint32_t localeId, bool captionCountry) const;

    // aPath + lang + ".lng" when aPath is given; else the first readable
    // candidate along the search list, or the last candidate when none is.
    // "" for a refused code or an empty search list.
    std::string GetFileName(const std::string& lang, const std::string& path) const;
    std::string GetPathToWrite() const;
    static std::string GetResourceLanguageName(const std::string& lang);
    static bool IsValidLanguageCode(std::string_view code);

    // The search list; folders get a trailing "/". AddFolderFirst does
    // nothing for a folder already listed.
    void AddFolderFirst(const std::string& folder);
    void AddFolderLast(const std::string& folder);
    const std::vector<std::string>& PathList() const { return FPathList; }

    const std::string& Language() const { return FLanguage; }
    // Switches the language (a refused code is ignored) and retranslates
    // every registered window in registration order.
    void SetLanguage(const std::string& value);

private:
    std::string FLanguage = "default";
    std::uint32_t FCurrentLocale = kLocaleUserDefault;
    std::string FAppName;
    std::vector<ITranslatable*> FTranslatedForms;
    std::vector<TLanguageSection> FLanguageFileContent;
    std::vector<std::string> FPathList;
};

void SetTranslatorAppName(const std::string& appName);
// Created on first call: the program's folder in the search list and the
// first language chosen (GetDefaultAvailableLanguage).
TMorvathTranslator& GetTranslator();
TMorvathTranslator& AddTranslationFolder(const std::string& folder);
// Tests and shut-down: frees the translator.
void ResetTranslator();

// The ICU locale name of a locale number ("de_DE"); 1024 and 2048 give the
// user's locale. Empty for an unknown number.
std::string LocaleNameForId(std::uint32_t localeId);
// Every locale number the system knows, ascending.
std::vector<std::uint32_t> GetSystemLocales();

} // namespace services
