// The main window's translation items: "Add/Edit translation..." opens the
// editor and switches to what it saved; "Submit selected translation" sends
// the user's own language file to a server the test starts on 127.0.0.1.

#include <algorithm>

#include "platform/rtl/Strings.h"
#include "platform/sys/Environment.h"
#include "services/SelfTranslate.h"
#include "tests/app/MainWindowTestSupport.h"
#include "tests/support/TestHttpServer.h"

namespace apptest {
namespace {

// Plays the user in the editor.
class TScriptedEditor : public ui::ITranslationEditorFactory {
public:
    // Counts the showing, lets Action act as the user on the editor, and returns whatever
    // ModalResult the form then holds.
    int ShowTranslationEditor(ui::TTranslationEditorForm& form) override
    {
        ++Shown;
        if (Action)
            Action(dynamic_cast<services::TfmSelfTranslate&>(form));
        return form.ModalResult;
    }
    std::function<void(services::TfmSelfTranslate&)> Action;
    int Shown = 0;
};

class MainWindowTranslation : public MainWindowFixture {
protected:
    // The editor factory is a process-wide hook and is removed again in the destructor.
    MainWindowTranslation() { services::TfmSelfTranslate::SetWindowFactory(&Editor); }
    ~MainWindowTranslation() override { services::TfmSelfTranslate::SetWindowFactory(nullptr); }

    // The user's own translations are .lng files named by language code in the config folder under
    // Dir.
    std::string UserFile(const std::string& code) const { return Dir / ("config/Quillmarsh/Veskora/" + code + ".lng"); }

    // Finds the item by language code, sets the index and calls the change handler as a user's
    // choice would. A missing code ends only this helper.
    static void Choose(services::TfmSelfTranslate& w, ui::TLanguageComboBox& cb, const std::string& code)
    {
        const auto it = std::find_if(cb.Items.begin(), cb.Items.end(),
                                     [&code](const ui::TLanguageItem& i) { return i.Language == code; });
        ASSERT_NE(it, cb.Items.end()) << code;
        cb.ItemIndex = static_cast<int>(it - cb.Items.begin());
        w.cbExistingLanguageLocaleChange();
    }
    // A row with a name and no value opens a section. The key is looked for only inside the
    // [TfmMain] section with names trimmed, and a missing key fails the test without stopping it.
    static void EditKey(services::TfmSelfTranslate& w, const std::string& key, const std::string& value)
    {
        bool inMain = false;
        for (std::size_t i = 0; i < w.listTranslation.Rows.size(); ++i) {
            const ui::TTranslationRow& r = w.listTranslation.Rows[i];
            if (!r.HasValue && !r.Name.empty())
                inMain = r.Name == "[TfmMain]";
            else if (inMain && rtl::Trim(r.Name) == key) {
                w.listTranslationSetEditText(i, value);
                return;
            }
        }
        ADD_FAILURE() << "no key " << key;
    }

    TScriptedEditor Editor;
    testsupport::TTestHttpServer Server;
    // Server is built before this guard, so its URL already exists. The short timeouts keep a
    // failing request from holding up the test.
    testsupport::TEnvGuard UploadUrl{sys::env::TranslationUploadUrl, Server.Url("/lib/translate.php")};
    testsupport::TEnvGuard QuickIdle{sys::env::HttpIdleTimeoutMs, "2000"};
    testsupport::TEnvGuard QuickTotal{sys::env::HttpTotalTimeoutMs, "5000"};
};

TEST_F(MainWindowTranslation, SubmitIsOfferedOnlyForTheUsersOwnFile)
{
    TfmMain& w = Create();
    w.mnLanguageClick();
    EXPECT_TRUE(w.mnAddEditTranslation.Enabled);
    EXPECT_FALSE(w.Submitselectedtranslation1.Enabled) << "no translation";

    // A user file exists for "de" only; its first three bytes are the UTF-8 byte order mark.
    testsupport::WriteFile(UserFile("de"), "\xEF\xBB\xBF[TfmMain]\r\n10003=Meine Suche\r\n");
    struct Case {
        const char* Language;
        bool Submit;
    } cases[] = {{"fr", false}, {"de", true}, {"it", false}, {"default", false}};
    for (const Case& c : cases) {
        services::GetTranslator().SetLanguage(c.Language);
        w.mnLanguageClick();
        // Only "de" has a user file, so only "de" enables Submit.
        EXPECT_EQ(w.Submitselectedtranslation1.Enabled, c.Submit) << c.Language;
        EXPECT_TRUE(w.mnAddEditTranslation.Enabled) << c.Language;
    }
    // Clicked anyway for a built-in language: nothing is sent.
    w.Submitselectedtranslation1Click();
    EXPECT_TRUE(Server.Requests().empty());
    EXPECT_FALSE(w.Submitselectedtranslation1.Enabled);
}

TEST_F(MainWindowTranslation, ASavedTranslationBecomesTheLanguage)
{
    TfmMain& w = Create();
    Editor.Action = [](services::TfmSelfTranslate& e) {
        // Acting as the user, the editor picks a new code and a base language, edits one key and
        // saves.
        Choose(e, e.cbLanguageLocale, "fr-ca");
        Choose(e, e.cbExistingLanguageLocale, "fr");
        EditKey(e, "10003", "Parcourir et charger (Québec)");
        e.btSaveClick();
    };
    w.mnAddEditTranslationClick();
    EXPECT_EQ(Editor.Shown, 1);
    EXPECT_EQ(services::GetTranslator().Language(), "fr-ca");
    EXPECT_EQ(Store().ReadString("language", ""), "fr-ca");
    EXPECT_EQ(w.btReadFile.Caption, "Parcourir et charger (Québec)");
    const std::string bytes = testsupport::ReadFile(UserFile("fr-ca"));
    // The saved file starts with the byte order mark and a [credits] section.
    EXPECT_EQ(bytes.rfind("\xEF\xBB\xBF[credits]\r\n", 0), 0u);
    w.mnLanguageClick();
    EXPECT_TRUE(w.Submitselectedtranslation1.Enabled);
    const auto ticked = std::find_if(w.LanguageItems.begin(), w.LanguageItems.end(),
                                     [](const TLanguageMenuItem& i) { return i.Checked; });
    ASSERT_NE(ticked, w.LanguageItems.end());
    EXPECT_EQ(ticked->Code, "fr-ca");

    // Closed without saving: the language stays.
    Editor.Action = nullptr;
    // With no Action the editor returns its own ModalResult, and the language stays as it was.
    w.mnAddEditTranslationClick();
    EXPECT_EQ(services::GetTranslator().Language(), "fr-ca");
}

TEST_F(MainWindowTranslation, SubmitSendsTheCurrentLanguageFile)
{
    TfmMain& w = Create();
    testsupport::WriteFile(UserFile("de"), "\xEF\xBB\xBF[TfmMain]\r\n10003=Meine Suche\r\n");
    services::GetTranslator().SetLanguage("de");
    w.mnLanguageClick();
    ASSERT_TRUE(w.Submitselectedtranslation1.Enabled);

    // Sets the status and body the server replies with. After a 200 the body is shown to the user.
    Server.SetReply("/lib/translate.php", {200, "received de"});
    w.Submitselectedtranslation1Click();
    ASSERT_EQ(Server.Requests().size(), 1u);
    const testsupport::TRecordedRequest req = Server.Requests()[0];
    // The upload is a multipart form with type, language and file fields, and the file's content
    // is in the body.
    for (const char* part : {"name=\"type\"\r\n\r\nVeskora\r\n", "name=\"language\"\r\n\r\nde\r\n",
                             "name=\"file\"; filename=\"de.lng\"", "10003=Meine Suche"})
        EXPECT_NE(req.Body.find(part), std::string::npos) << part;
    ASSERT_FALSE(Boxes.Texts.empty());
    EXPECT_EQ(Boxes.Texts.back(), "Received response:\nreceived de");

    Server.SetReply("/lib/translate.php", {500, "down"});
    w.Submitselectedtranslation1Click();
    // A 500 reply leads to an error message that names the status.
    EXPECT_EQ(Boxes.Texts.back().rfind("Unable to send the file.", 0), 0u) << Boxes.Texts.back();
    EXPECT_NE(Boxes.Texts.back().find("500"), std::string::npos);
}

} // namespace
} // namespace apptest
