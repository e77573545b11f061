#pragma once
// The translation editor: a user makes a new translation of the user
// interface or edits one, saves it as a language file in the user's
// translation folder, and may upload it to the maker.
//
// The window lists the lines of a language file: the text of the language
// the translation is based on ("Original") beside the editable text of the
// language being made ("Translation"). Only languages whose codes the
// translator accepts (xx or xx-yy) are offered, so every file the editor
// writes can be loaded again. Save writes the language whose texts are in
// the list (the one chosen at the last load), never one chosen afterwards.
//
// The window itself comes from the installed ui::ITranslationEditorFactory
// (the Qt layer's in the GUI; none in quiet mode and by default, where
// nothing is shown). User-interface thread only.

#include <string>
#include <vector>

#include "platform/net/HttpClient.h"
#include "platform/ui/TranslationEditor.h"
#include "services/Translator.h"

namespace ui {
class IFileDialogs;
}

namespace services {

// The maker's support address, named in the upload failure message.
inline constexpr const char* kSupportEmail = "support@quillmarsh.com";
// Below the product page: where language files are uploaded, unless
// VESKORA_TRANSLATION_UPLOAD_URL names another address.
inline constexpr const char* kTranslationUploadPath = "lib/translate.php";
// The server's reply is shown up to this many characters.
inline constexpr std::size_t kMaxShownReplyChars = 1000;

// The editor's message texts; the window's translation replaces them.
struct TSelfTranslateTexts {
    std::string SaveFailed = "Could not save the language file. Please select another location";
    std::string SaveDialogTitle = "Save the language file";
    std::string ReceivedResponse = "Received response:";
    std::string UploadFailed =
        std::string("Unable to send the file.\nPlease send us the file by email (") + kSupportEmail + ")";
    std::string UploadQuestion = "Would you like to send the language file to us to be included on the official release?";
};

class TfmSelfTranslate : public ui::TTranslationEditorForm, public ITranslatable {
public:
    // Creates the window's logic: both language lists filled, the list
    // loaded, the window registered with the translator.
    TfmSelfTranslate(std::string appInternalName, std::string appVersion, std::string urlHome);
    ~TfmSelfTranslate() override;
    TfmSelfTranslate(const TfmSelfTranslate&) = delete;
    TfmSelfTranslate& operator=(const TfmSelfTranslate&) = delete;

    // Shows the window through the installed factory. The result is the
    // language to switch to: the saved language when the window closed after
    // a save, otherwise aLanguage.
    static std::string ShowSelfTranslate(const std::string& aLanguage, const std::string& AppInternalName,
                                         const std::string& AppVersion, const std::string& aUrlHome);

    // Uploads a language file as a multipart form post (parts "type",
    // "version", "language" and "file", the last under the file's own name)
    // to VESKORA_TRANSLATION_UPLOAD_URL, else aUrlHome + "lib/translate.php".
    // True only on a 2xx reply, whose text is then shown as plain text (cut
    // to kMaxShownReplyChars characters). Anything else (an unreadable file,
    // no connection, a time-out, a redirect, a 4xx or 5xx reply) shows the
    // upload failure message with the reason and gives false. `timeouts`
    // default to the environment's. The texts come from the current
    // language.
    static bool SendLanguageFile(const std::string& aLanguage, const std::string& aFileName,
                                 const std::string& AppInternalName, const std::string& AppVersion,
                                 const std::string& aUrlHome, const net::THttpTimeouts* timeouts = nullptr);

    // Whether the language (empty: the current one) is read from a file in
    // the user's translation folder: only such a file is the user's own to
    // send.
    static bool IsUserTranslation(const std::string& language = {});

    // The address uploads go to.
    static std::string UploadURL(const std::string& aUrlHome);

    // Seams. None is owned; each must outlive its installation.
    // Null factory: ShowSelfTranslate shows nothing (the default).
    // Answers the factory it replaces.
    static ui::ITranslationEditorFactory* SetWindowFactory(ui::ITranslationEditorFactory* factory);
    // The save dialog shown when the file cannot be written where it
    // belongs, in place of the widget's own (FileDialogs); with neither, that
    // dialog counts as cancelled.
    static void SetFileDialogs(ui::IFileDialogs* dialogs);

    // --- Events
    void rbCreateNewTranslationClick() override;
    void rbEditExistingTranslationClick() override;
    void cbExistingLanguageLocaleChange() override;
    void btLoadClick() override;
    void listTranslationSetEditText(std::size_t row, const std::string& value) override;
    void btSaveClick() override;

    // --- Translation
    void Translate(std::uint16_t iKey, const std::string& value) override;
    std::string GetTranslateSectionName() const override { return "TfmSelfTranslate"; }
    void PostTranslate() override {}

    static std::string GetSelectedLanguage(const ui::TLanguageComboBox& cb);
    void ShowBasedOnControls(bool show);
    // The language the list's texts are for (chosen at the last load that
    // filled the list); "" when none was chosen.
    const std::string& LoadedLanguage() const { return FLoadedLanguage; }
    // The language saved, "" before a save.
    const std::string& SavedLanguage() const { return FSavedLanguage; }
    // The file written by the last save.
    const std::string& SavedFileName() const { return FSavedFileName; }
    bool Dirty() const { return FDirty; }
    const TSelfTranslateTexts& Texts() const { return FTexts; }

    // The lines a save writes, and the file's bytes: UTF-8 with its
    // signature, every line ended by CR LF.
    std::vector<std::string> ListLines() const;
    std::string FileBytes() const;

private:
    std::string GetBasedOnLanguage() const;
    std::string GetTargetLanguage() const;
    void LoadTranslation(const std::string& BasedOn, const std::string& Target);
    // Selects "Create New Translation" or "Edit Existing Translation".
    void SetCreatingNew(bool createNew);
    void ReloadWhileClean();
    void FillExistingLanguages();
    void FillAllLanguages();
    // Writes the list to fileName; false and the reason when it fails.
    bool WriteLanguageFile(const std::string& fileName, std::string& error) const;
    void UpdateSaveState();
    void Changed();

    bool FDirty = false;
    std::string UrlHome;
    std::string AppName;
    std::string AppVer;
    std::string FLoadedLanguage;
    std::string FSavedLanguage;
    std::string FSavedFileName;
    TSelfTranslateTexts FTexts;
};

} // namespace services
