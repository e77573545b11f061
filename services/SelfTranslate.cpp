#include "services/SelfTranslate.h"

#include <algorithm>
#include <exception>
#include <map>
#include <utility>

#include "platform/rtl/Strings.h"
#include "platform/rtl/TextFile.h"
#include "platform/sys/Environment.h"
#include "platform/sys/Folders.h"
#include "platform/ui/FileDialogs.h"
#include "services/LanguageFile.h"
#include "services/Utils.h"

namespace services {

namespace {

struct TModuleState {
    ui::ITranslationEditorFactory* Factory = nullptr;
    ui::IFileDialogs* FileDialogs = nullptr;
};

TModuleState& State()
{
    static TModuleState state;
    return state;
}

// Sets the message text of a key; false for a key that is no message. An
// empty translation keeps the text it replaces: an empty message box would
// tell the user nothing.
bool TranslateText(TSelfTranslateTexts& texts, std::uint16_t key, const std::string& value)
{
    std::string* target = nullptr;
    switch (key) {
    case 32011: target = &texts.SaveFailed; break;
    case 32012: target = &texts.ReceivedResponse; break;
    case 32013: target = &texts.UploadFailed; break;
    case 32014: target = &texts.UploadQuestion; break;
    default: return false;
    }
    if (!value.empty())
        *target = value;
    return true;
}

// The editor's messages in the current language, for an upload started
// while no editor window exists (the main window's "Submit").
class TTextsTranslation : public ITranslatable {
public:
    explicit TTextsTranslation(TSelfTranslateTexts& texts) : FTexts(texts) {}
    void Translate(std::uint16_t key, const std::string& value) override { TranslateText(FTexts, key, value); }
    std::string GetTranslateSectionName() const override { return "TfmSelfTranslate"; }
    void PostTranslate() override {}

private:
    TSelfTranslateTexts& FTexts;
};

TSelfTranslateTexts CurrentTexts()
{
    TSelfTranslateTexts texts;
    TTextsTranslation translation(texts);
    TMorvathTranslator& translator = GetTranslator();
    try {
        translator.Translate(&translation);
    } catch (...) {
        translator.RemoveForm(&translation);
        throw;
    }
    translator.RemoveForm(&translation);
    return texts;
}

// Fills a language list from the system's locales: each locale as its
// language and as its language and country, one item per caption and per
// code, sorted by caption. Codes the translator refuses (three-letter
// languages such as "fil", regions such as "001") are left out: a file
// named after them would never be loaded.
void FillLanguages(ui::TLanguageComboBox& cb, bool onlyAvailable, const std::string& select)
{
    TMorvathTranslator& translator = GetTranslator();
    std::vector<ui::TLanguageItem> items;
    for (const std::uint32_t locale : GetSystemLocales()) {
        for (const bool withCountry : {false, true}) {
            TMyLocaleInfo info = translator.GetMyLocaleInfo(locale, withCountry);
            const std::string& code = info.CountryLanguage;
            if (code.empty() || code == "default" || !TMorvathTranslator::IsValidLanguageCode(code))
                continue;
            if (std::any_of(items.begin(), items.end(), [&info](const ui::TLanguageItem& item) {
                    return item.Text == info.Caption || item.Language == info.CountryLanguage;
                }))
                continue;
            if (onlyAvailable && !translator.IsTranslationAvailable(code))
                continue;
            items.push_back({info.Caption, code});
        }
    }
    std::stable_sort(items.begin(), items.end(),
                     [](const ui::TLanguageItem& a, const ui::TLanguageItem& b) { return a.Text < b.Text; });
    cb.Items = std::move(items);
    cb.ItemIndex = -1;
    for (std::size_t i = 0; i < cb.Items.size(); ++i) {
        if (cb.Items[i].Language == select) {
            cb.ItemIndex = static_cast<int>(i);
            break;
        }
    }
}

// The texts of a language file by section and key, both as the translator
// reads them (section names without regard to ASCII case, keys trimmed);
// the first line of a key wins.
using TTextsByKey = std::map<std::pair<std::string, std::string>, std::string>;

TTextsByKey TextsByKey(const std::vector<std::string>& lines)
{
    TTextsByKey texts;
    std::string section = kDefaultSectionName;
    for (const std::string& line : lines) {
        std::string name;
        if (IsLanguageSectionLine(line, &name)) {
            section = rtl::LowerCase(name);
            continue;
        }
        const std::size_t eq = line.find('=');
        if (eq != std::string::npos)
            texts.emplace(std::make_pair(section, rtl::Trim(std::string_view(line).substr(0, eq))),
                          rtl::Trim(std::string_view(line).substr(eq + 1)));
    }
    return texts;
}

// A reply body as plain text for a message box: decoded as text files are,
// one kind of line break, no other control characters, and at most
// kMaxShownReplyChars characters, a cut marked with an ellipsis.
std::string ReplyText(const std::string& body)
{
    const std::string decoded = rtl::DecodeText(body);
    std::string text;
    text.reserve(decoded.size());
    for (std::size_t i = 0; i < decoded.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(decoded[i]);
        if (c == '\r') {
            text += '\n';
            if (i + 1 < decoded.size() && decoded[i + 1] == '\n')
                ++i;
        } else if (c == '\n' || c == '\t' || c >= 0x20) {
            if (c != 0x7F)
                text += static_cast<char>(c);
        }
    }
    text = rtl::TrimRight(text);
    if (rtl::CharLength(text) > kMaxShownReplyChars)
        text = rtl::Copy(text, 1, kMaxShownReplyChars) + "\u2026";
    return text;
}

std::string FailureReason(const net::THttpResponse& r, const std::string& url)
{
    switch (r.Error) {
    case net::THttpError::None: break;
    case net::THttpError::Timeout: return "The server did not answer in time (" + url + ").";
    case net::THttpError::BadUrl: return "The upload address is not an http or https address: " + url;
    default: return "The request to " + url + " failed: " + r.ErrorText;
    }
    if (r.Status >= 300 && r.Status < 400)
        return "The server answered " + std::to_string(r.Status) + " (a redirect" +
               (r.Location.empty() ? std::string() : " to " + r.Location) + "); the file was not accepted.";
    return "The server answered " + std::to_string(r.Status) + "; the file was not accepted.";
}

} // namespace

// --- Creation -------------------------------------------------------------

TfmSelfTranslate::TfmSelfTranslate(std::string appInternalName, std::string appVersion, std::string urlHome)
    : UrlHome(std::move(urlHome)), AppName(std::move(appInternalName)), AppVer(std::move(appVersion))
{
    FillExistingLanguages();
    FillAllLanguages();
    btLoadClick();
    GetTranslator().Translate(this);
}

TfmSelfTranslate::~TfmSelfTranslate()
{
    GetTranslator().RemoveForm(this);
}

std::string TfmSelfTranslate::ShowSelfTranslate(const std::string& aLanguage, const std::string& AppInternalName,
                                                const std::string& AppVersion, const std::string& aUrlHome)
{
    ui::ITranslationEditorFactory* factory = State().Factory;
    if (!factory)
        return aLanguage;
    TfmSelfTranslate window(AppInternalName, AppVersion, aUrlHome);
    // Someone already working in their own language edits it rather than
    // making it anew; the list already holds it.
    TMorvathTranslator& translator = GetTranslator();
    if (translator.Language() == translator.GetDefaultLanguage())
        window.SetCreatingNew(false);
    if (factory->ShowTranslationEditor(window) == 1 && !window.SavedLanguage().empty())
        return window.SavedLanguage();
    return aLanguage;
}

ui::ITranslationEditorFactory* TfmSelfTranslate::SetWindowFactory(ui::ITranslationEditorFactory* factory)
{
    return std::exchange(State().Factory, factory);
}

void TfmSelfTranslate::SetFileDialogs(ui::IFileDialogs* dialogs)
{
    State().FileDialogs = dialogs;
}

void TfmSelfTranslate::FillExistingLanguages()
{
    FillLanguages(cbExistingLanguageLocale, true, GetTranslator().Language());
}

void TfmSelfTranslate::FillAllLanguages()
{
    FillLanguages(cbLanguageLocale, false, GetTranslator().GetDefaultLanguage());
}

// --- Choosing and loading -------------------------------------------------

std::string TfmSelfTranslate::GetSelectedLanguage(const ui::TLanguageComboBox& cb)
{
    if (cb.ItemIndex < 0 || static_cast<std::size_t>(cb.ItemIndex) >= cb.Items.size())
        return {};
    return cb.Items[static_cast<std::size_t>(cb.ItemIndex)].Language;
}

std::string TfmSelfTranslate::GetBasedOnLanguage() const
{
    return GetSelectedLanguage(cbExistingLanguageLocale);
}

std::string TfmSelfTranslate::GetTargetLanguage() const
{
    return GetSelectedLanguage(rbCreateNewTranslation.Checked ? cbLanguageLocale : cbExistingLanguageLocale);
}

void TfmSelfTranslate::ShowBasedOnControls(bool show)
{
    laBasedOn.Visible = show;
    cbLanguageLocale.Visible = show;
    Changed();
}

void TfmSelfTranslate::SetCreatingNew(bool createNew)
{
    rbCreateNewTranslation.Checked = createNew;
    rbEditExistingTranslation.Checked = !createNew;
    ShowBasedOnControls(createNew);
}

void TfmSelfTranslate::ReloadWhileClean()
{
    // The list follows every choice until it holds edits; edits are never
    // thrown away by a choice, only by "Load".
    if (!FDirty)
        btLoadClick();
    else
        Changed();
}

void TfmSelfTranslate::rbCreateNewTranslationClick()
{
    SetCreatingNew(true);
    ReloadWhileClean();
}

void TfmSelfTranslate::rbEditExistingTranslationClick()
{
    SetCreatingNew(false);
    ReloadWhileClean();
}

void TfmSelfTranslate::cbExistingLanguageLocaleChange()
{
    ReloadWhileClean();
}

void TfmSelfTranslate::btLoadClick()
{
    LoadTranslation(GetBasedOnLanguage(), GetTargetLanguage());
}

void TfmSelfTranslate::LoadTranslation(const std::string& BasedOn, const std::string& Target)
{
    TMorvathTranslator& translator = GetTranslator();
    std::vector<std::string> baseTexts;
    const bool baseAvailable =
        !BasedOn.empty() && translator.IsTranslationAvailable(BasedOn) && translator.GetLanguageFile(BasedOn, baseTexts);

    std::vector<std::string> lines;
    bool loaded = !Target.empty() && translator.IsTranslationAvailable(Target) && translator.GetLanguageFile(Target, lines);
    if (lines.empty() && baseAvailable) {
        lines = baseTexts;
        loaded = true;
    }
    if (!loaded) {
        // Neither language has texts: the list keeps what it shows.
        Changed();
        return;
    }

    const TTextsByKey base = TextsByKey(baseTexts);
    std::vector<ui::TTranslationRow> rows;
    rows.reserve(lines.size());
    std::string section = kDefaultSectionName;
    for (const std::string& line : lines) {
        ui::TTranslationRow row;
        std::string name;
        const std::size_t eq = line.find('=');
        if (IsLanguageSectionLine(line, &name)) {
            section = rtl::LowerCase(name);
            row.Name = line;
            row.ReadOnly = true;
        } else if (eq == std::string::npos) {
            row.Name = line;
            row.ReadOnly = true;
        } else {
            row.Name = line.substr(0, eq);
            row.Value = line.substr(eq + 1);
            row.HasValue = true;
            const auto found = base.find({section, rtl::Trim(row.Name)});
            row.KeyDesc = found != base.end() && !found->second.empty() ? found->second : rtl::Trim(row.Value);
        }
        rows.push_back(std::move(row));
    }
    // A load is no edit: the dirty flag stays as it was.
    listTranslation.Rows = std::move(rows);
    ++listTranslation.RowsVersion;
    FLoadedLanguage = Target;
    UpdateSaveState();
    Changed();
}

void TfmSelfTranslate::listTranslationSetEditText(std::size_t row, const std::string& value)
{
    if (row >= listTranslation.Rows.size() || listTranslation.Rows[row].ReadOnly)
        return;
    // A value is one line of the file: a line break would split the row and
    // shift every text after it.
    std::string v = value;
    std::replace_if(v.begin(), v.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    listTranslation.Rows[row].Value = std::move(v);
    FDirty = true;
    Changed();
}

// --- Saving ------------------------------------------------------------------

std::vector<std::string> TfmSelfTranslate::ListLines() const
{
    std::vector<std::string> lines;
    lines.reserve(listTranslation.Rows.size());
    for (const ui::TTranslationRow& row : listTranslation.Rows)
        lines.push_back(row.Line());
    return lines;
}

std::string TfmSelfTranslate::FileBytes() const
{
    std::string bytes = "\xEF\xBB\xBF";
    for (const std::string& line : ListLines()) {
        bytes += line;
        bytes += "\r\n";
    }
    return bytes;
}

bool TfmSelfTranslate::WriteLanguageFile(const std::string& fileName, std::string& error) const
{
    if (fileName.empty()) {
        error = "No file name was given.";
        return false;
    }
    try {
        rtl::WriteFileAtomic(fileName, FileBytes());
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}

void TfmSelfTranslate::UpdateSaveState()
{
    // Without a language there is no file name to save under.
    btSave.Enabled = !FLoadedLanguage.empty() && !listTranslation.Rows.empty();
}

void TfmSelfTranslate::btSaveClick()
{
    UpdateSaveState();
    if (!btSave.Enabled) {
        Changed();
        return;
    }
    const std::string language = FLoadedLanguage;
    const std::string folder = GetTranslator().GetPathToWrite();
    std::string fileName;
    std::string error;
    bool saved = false;
    if (folder.empty()) {
        error = "No folder for translations is known.";
    } else {
        fileName = folder + language + ".lng";
        // The folder is made at start; it may have gone since.
        sys::ForceDirectories(folder);
        saved = WriteLanguageFile(fileName, error);
    }
    while (!saved) {
        ShowMessageBox(FTexts.SaveFailed + "\n\n" + error, MB_OK_ERROR);
        ui::TFileDialogOptions options;
        options.Title = FTexts.SaveDialogTitle;
        options.InitialFolder = fileName.empty() ? folder : sys::ExtractFilePath(fileName);
        options.DefaultName = language + ".lng";
        options.DefaultExtension = "lng";
        ui::IFileDialogs* dialogs = State().FileDialogs ? State().FileDialogs : FileDialogs;
        const std::optional<std::string> chosen = dialogs ? dialogs->SaveFile(options) : std::nullopt;
        if (!chosen) {
            Changed();
            return; // given up: nothing saved, the window stays open
        }
        fileName = *chosen;
        saved = WriteLanguageFile(fileName, error);
    }
    FSavedLanguage = language;
    FSavedFileName = fileName;
    if (ShowMessageBox(FTexts.UploadQuestion, MB_YESNO_QUESTION) == ID_YES)
        SendLanguageFile(language, fileName, AppName, AppVer, UrlHome);
    // Saved: the window closes whether or not the upload went through.
    ModalResult = 1;
    Changed();
}

// --- Upload ------------------------------------------------------------------

std::string TfmSelfTranslate::UploadURL(const std::string& aUrlHome)
{
    return sys::GetEnv(sys::env::TranslationUploadUrl, aUrlHome + kTranslationUploadPath);
}

bool TfmSelfTranslate::SendLanguageFile(const std::string& aLanguage, const std::string& aFileName,
                                        const std::string& AppInternalName, const std::string& AppVersion,
                                        const std::string& aUrlHome, const net::THttpTimeouts* timeouts)
{
    const TSelfTranslateTexts texts = CurrentTexts();
    std::string reason;
    std::string content;
    try {
        content = rtl::ReadFileBytes(aFileName);
    } catch (const std::exception& e) {
        reason = e.what();
    }
    if (reason.empty()) {
        // The file part goes without a content type of its own: a language
        // file has no registered type, so it is sent as plain bytes
        // (application/octet-stream).
        const std::vector<net::TMultipartField> fields = {
            {"type", AppInternalName, "", ""},
            {"version", AppVersion, "", ""},
            {"language", aLanguage, "", ""},
            {"file", content, rtl::ExtractFileName(aFileName), ""},
        };
        const std::string url = UploadURL(aUrlHome);
        net::THttpClient client;
        if (timeouts)
            client.SetTimeouts(*timeouts);
        const net::THttpResponse reply = client.PostMultipart(url, fields);
        if (reply.Succeeded()) {
            ShowMessageBox(texts.ReceivedResponse + "\n" + ReplyText(reply.Body), MB_OK_INFORMATION);
            return true;
        }
        reason = FailureReason(reply, url);
    }
    ShowMessageBox(texts.UploadFailed + "\n\n" + reason, MB_OK_INFORMATION);
    return false;
}

bool TfmSelfTranslate::IsUserTranslation(const std::string& language)
{
    const TMorvathTranslator& translator = GetTranslator();
    if (translator.GetTranslationType(language) != TTranlationLanguageFileType::tlftFile)
        return false;
    const std::string folder = translator.GetPathToWrite();
    return !folder.empty() && translator.GetFileName(language, {}).rfind(folder, 0) == 0;
}

// --- Translation -----------------------------------------------------------

void TfmSelfTranslate::Translate(std::uint16_t iKey, const std::string& value)
{
    switch (iKey) {
    case 32001: Caption = value; break;
    case 32002: rbCreateNewTranslation.Caption = value; break;
    case 32003: rbEditExistingTranslation.Caption = value; break;
    case 32005: laStep3.Caption = value; break;
    case 32007: btLoad.Caption = value; break;
    case 32008: listTranslation.TitleOriginal = value; break;
    case 32009: listTranslation.TitleTranslation = value; break;
    case 32010: btSave.Caption = value; break;
    default: TranslateText(FTexts, iKey, value); break;
    }
    Changed();
}

void TfmSelfTranslate::Changed()
{
    if (OnChanged)
        OnChanged();
}

} // namespace services
