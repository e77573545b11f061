// The translation editor's logic: the language lists, the merge of a
// translation with the language it is based on, edits, saving, and the
// upload against a server the test starts on 127.0.0.1.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include <unistd.h>

#include "platform/rtl/Strings.h"
#include "platform/sys/Environment.h"
#include "platform/sys/Folders.h"
#include "tests/services/SelfTranslateTestSupport.h"
#include "tests/support/QuickTimeouts.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"

using services::TfmSelfTranslate;
using services::TMorvathTranslator;
using testsupport::TEnvGuard;
using testsupport::TTempFolder;
using testsupport::TTestHttpServer;

namespace {

using selftranslatetest::kUrlHome;
using selftranslatetest::SelfTranslateFixture;

// --- Language lists ---------------------------------------------------------------

using SelfTranslateLists = SelfTranslateFixture;

TEST_F(SelfTranslateLists, OnlyCodesTheTranslatorLoadsAreOffered)
{
    // The system does know locales whose codes the translator refuses
    // ("fil", "haw", "yi-001"): a file named after them would never load.
    std::set<std::string> refused;
    // Each locale is asked for its code twice, without and with the country part, so both forms
    // are screened.
    for (std::uint32_t id : services::GetSystemLocales())
        for (bool country : {false, true}) {
            const std::string code = Translator().GetMyLocaleInfo(id, country).CountryLanguage;
            if (!code.empty() && !TMorvathTranslator::IsValidLanguageCode(code))
                refused.insert(code);
        }
    // An empty set would make the refusal check below pass without testing anything.
    ASSERT_FALSE(refused.empty());

    TfmSelfTranslate w("Veskora", "1.0", kUrlHome);
    // The list holds well over a hundred entries. Every code must be accepted by the translator
    // and absent from the refused set, and no code or caption may appear twice.
    ASSERT_GT(w.cbLanguageLocale.Items.size(), 100u);
    std::set<std::string> codes, captions;
    for (const ui::TLanguageItem& item : w.cbLanguageLocale.Items) {
        EXPECT_TRUE(TMorvathTranslator::IsValidLanguageCode(item.Language)) << item.Language;
        EXPECT_EQ(refused.count(item.Language), 0u) << item.Language;
        EXPECT_TRUE(codes.insert(item.Language).second) << "one item per code: " << item.Language;
        EXPECT_TRUE(captions.insert(item.Text).second) << "one item per caption: " << item.Text;
    }
    // Plain and regional codes must both be offered.
    for (const char* code : {"fr", "fr-ca", "de", "de-de", "en-us"})
        EXPECT_EQ(codes.count(code), 1u) << code;
    // The items are sorted by their shown caption, not by code.
    const auto byText = [](const ui::TLanguageItem& a, const ui::TLanguageItem& b) { return a.Text < b.Text; };
    EXPECT_TRUE(std::is_sorted(w.cbLanguageLocale.Items.begin(), w.cbLanguageLocale.Items.end(), byText));
    // The language to make starts at the user's own (C: US English).
    EXPECT_EQ(TfmSelfTranslate::GetSelectedLanguage(w.cbLanguageLocale), "en-us");
}

TEST_F(SelfTranslateLists, ExistingLanguagesAreTheAvailableOnesWithTheCurrentSelected)
{
    // A user file makes fr-ca available, so it must appear among the existing languages beside the
    // translator's other codes.
    testsupport::WriteFile(UserFile("fr-ca"), "[TfmMain]\r\n10003=Parcourir\r\n");
    Translator().SetLanguage("de");
    TfmSelfTranslate w("Veskora", "1.0", kUrlHome);
    std::set<std::string> codes;
    for (const ui::TLanguageItem& item : w.cbExistingLanguageLocale.Items) {
        EXPECT_TRUE(Translator().IsTranslationAvailable(item.Language)) << item.Language;
        codes.insert(item.Language);
    }
    const std::set<std::string> expected = {"de", "en", "en-ca", "es", "fr", "fr-ca", "it", "pl", "pt", "ru", "uk"};
    EXPECT_EQ(codes, expected);
    // The current language, de, was set before the window was built and so is preselected.
    EXPECT_EQ(TfmSelfTranslate::GetSelectedLanguage(w.cbExistingLanguageLocale), "de");

    // With no translation chosen ("default") nothing is selected.
    Translator().SetLanguage("default");
    TfmSelfTranslate none("Veskora", "1.0", kUrlHome);
    // An ItemIndex of -1 is the list's "nothing selected" value.
    EXPECT_EQ(none.cbExistingLanguageLocale.ItemIndex, -1);
}

// --- Loading: the merge of a translation with its base -------------------------------

using SelfTranslateLoad = SelfTranslateFixture;

TEST_F(SelfTranslateLoad, TheListMergesTheTranslationWithItsBase)
{
    // A user's fr-ca file: one key the base has, one it lacks, one it has
    // only in another section.
    testsupport::WriteFile(UserFile("fr-ca"), "\xEF\xBB\xBF[credits]\r\n1 = Traducteur\r\n\r\n[TfmMain]\r\n"
                                              "10003=Parcourir (CA)\r\n10999=Nouveau texte\r\n"
                                              "[TfmSelfUpdate]\r\n10008= Ailleurs \r\n");
    // Reference texts are read from the fr base through the translator. Asserting that they are
    // non-empty keeps the cases below from comparing two empty strings.
    const std::string frBrowse = BuiltInText("fr", "TfmMain", "10003");
    const std::string frConvert = BuiltInText("fr", "TfmMain", "10008");
    ASSERT_FALSE(frBrowse.empty());
    ASSERT_FALSE(frConvert.empty());

    TfmSelfTranslate w("Veskora", "1.0", kUrlHome);
    struct Case {
        const char* Name;
        const char* Target;
        const char* Section;
        const char* Key;
        std::string Original;
        std::string Translation;
    };
    // KeyDesc shows the base's text for the same section and key, and Value shows the target's own
    // text. If the base lacks the key, or has it only in another section, KeyDesc shows the
    // target's text trimmed, while Value keeps the blanks as written. A target without a file
    // takes both columns from the base.
    const Case cases[] = {
        {"target present: base text beside the target's", "fr-ca", "TfmMain", "10003", frBrowse, "Parcourir (CA)"},
        {"key missing in the base: its own text", "fr-ca", "TfmMain", "10999", "Nouveau texte", "Nouveau texte"},
        {"the base's key in another section does not count", "fr-ca", "TfmSelfUpdate", "10008", "Ailleurs",
         " Ailleurs "},
        {"blanks around the key", "fr-ca", "credits", "1", BuiltInText("fr", "credits", "1"), " Traducteur"},
        {"target absent: both columns from the base", "fr-be", "TfmMain", "10003", frBrowse, frBrowse},
        {"target absent: every key of the base", "fr-be", "TfmMain", "10008", frConvert, frConvert},
    };
    for (const Case& c : cases) {
        // Every case reloads through CreateFrom, so the cases do not depend on each other.
        CreateFrom(w, c.Target, "fr");
        EXPECT_EQ(w.LoadedLanguage(), c.Target) << c.Name;
        const std::optional<std::size_t> row = RowOf(w, c.Section, c.Key);
        ASSERT_TRUE(row) << c.Name;
        const ui::TTranslationRow& r = w.listTranslation.Rows[*row];
        EXPECT_EQ(r.KeyDesc, c.Original) << c.Name;
        EXPECT_EQ(r.Value, c.Translation) << c.Name;
        EXPECT_FALSE(r.ReadOnly) << c.Name;
    }

    // Every line of the file is a row, sections and the empty line read-only.
    CreateFrom(w, "fr-ca", "fr");
    // The rows follow the file's eight lines. Row 0 is [credits], 1 its key, 2 the blank line, 3
    // [TfmMain], 4 and 5 its keys, 6 [TfmSelfUpdate] and 7 its key.
    ASSERT_EQ(w.listTranslation.Rows.size(), 8u);
    for (std::size_t i : {0u, 2u, 3u, 6u})
        EXPECT_TRUE(w.listTranslation.Rows[i].ReadOnly) << w.listTranslation.Rows[i].Name;
    EXPECT_EQ(w.listTranslation.Rows[0].Name, "[credits]");
    EXPECT_EQ(w.listTranslation.Rows[2].Name, "");
    // ListLines gives the line back as written, with the blanks around "=" kept.
    EXPECT_EQ(w.ListLines()[1], "1 = Traducteur");
    // Read-only rows cannot be changed.
    w.listTranslationSetEditText(0, "[hacked]");
    EXPECT_EQ(w.listTranslation.Rows[0].Line(), "[credits]");
    // The refused edit must not mark the list as changed.
    EXPECT_FALSE(w.Dirty());
}

TEST_F(SelfTranslateLoad, AfterAnEditOnlyLoadReplacesTheList)
{
    TfmSelfTranslate w("Veskora", "1.0", kUrlHome);
    CreateFrom(w, "fr-ca", "fr");
    const std::size_t row = *RowOf(w, "TfmMain", "10003");
    EXPECT_FALSE(w.Dirty());
    // CR and LF inside an edit each become a space, so one entry stays one line in the saved file.
    w.listTranslationSetEditText(row, "Parcourir\r\net charger");
    EXPECT_TRUE(w.Dirty());
    EXPECT_EQ(w.listTranslation.Rows[row].Value, "Parcourir  et charger") << "a value stays one line";

    // RowsVersion changes only when the rows are replaced. An equal value proves that choosing
    // languages and switching to edit mode did not reload the list.
    const std::uint64_t version = w.listTranslation.RowsVersion;
    Choose(w, w.cbExistingLanguageLocale, "de");
    Choose(w, w.cbLanguageLocale, "de-at");
    w.rbEditExistingTranslationClick();
    EXPECT_EQ(w.listTranslation.RowsVersion, version) << "a choice keeps the edits";
    EXPECT_EQ(w.listTranslation.Rows[row].Value, "Parcourir  et charger");
    EXPECT_EQ(w.LoadedLanguage(), "fr-ca");
    // Edit mode hides the based-on label and its list.
    EXPECT_FALSE(w.laBasedOn.Visible);
    EXPECT_FALSE(w.cbLanguageLocale.Visible);

    // Load replaces the edited list with the chosen existing language, de.
    w.btLoadClick();
    EXPECT_EQ(w.LoadedLanguage(), "de");
    EXPECT_EQ(w.listTranslation.Rows[*RowOf(w, "TfmMain", "10003")].Value, BuiltInText("de", "TfmMain", "10003"));

    // Neither language has texts: the list keeps its rows.
    const std::size_t rows = w.listTranslation.Rows.size();
    // This clears the existing-language choice directly, without firing the change handler.
    w.cbExistingLanguageLocale.ItemIndex = -1;
    w.btLoadClick();
    EXPECT_EQ(w.listTranslation.Rows.size(), rows);
    EXPECT_EQ(w.LoadedLanguage(), "de");
}

// --- Saving -------------------------------------------------------------------------

using SelfTranslateSave = SelfTranslateFixture;

TEST_F(SelfTranslateSave, FrenchCanadaBasedOnFrenchIsSavedAndLoadsAgain)
{
    std::string expected;
    {
        TfmSelfTranslate w("Veskora", "1.0", kUrlHome);
        CreateFrom(w, "fr-ca", "fr");
        ASSERT_TRUE(w.btSave.Enabled);
        w.listTranslationSetEditText(*RowOf(w, "TfmMain", "10003"), "Parcourir et charger (Québec)");
        // The bytes are taken before saving, so the check below shows the disk holds exactly what
        // FileBytes produced.
        expected = w.FileBytes();
        w.btSaveClick();
        // A successful save leaves ModalResult at 1, while the failing paths in later tests leave
        // 0.
        EXPECT_EQ(w.ModalResult, 1);
        EXPECT_EQ(w.SavedLanguage(), "fr-ca");
        EXPECT_EQ(w.SavedFileName(), UserFile("fr-ca"));
        // The upload question, answered No: nothing is sent.
        ASSERT_EQ(Boxes.Texts.size(), 1u);
        EXPECT_EQ(Boxes.Flags[0], services::MB_YESNO_QUESTION);
        EXPECT_TRUE(Dialogs.Asked.empty());
    }
    const std::string bytes = testsupport::ReadFile(UserFile("fr-ca"));
    EXPECT_EQ(bytes, expected);
    // The saved file starts with the same leading bytes and first header as the loaded file.
    ASSERT_EQ(bytes.rfind("\xEF\xBB\xBF[credits]\r\n", 0), 0u);
    EXPECT_NE(bytes.find("\r\n10003=Parcourir et charger (Québec)\r\n"), std::string::npos);
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
    // Once every CR LF pair is removed, no lone CR or LF may remain, so every break is CR LF and
    // the file ends in one.
    const std::string withoutCrLf = rtl::StringReplace(bytes, "\r\n", "");
    EXPECT_EQ(withoutCrLf.find_first_of("\r\n"), std::string::npos) << "every line ends in CR LF";

    // The file is the user's own French (Canada) now, and it is what the
    // editor shows when that language is edited.
    EXPECT_EQ(Translator().GetTranslationType("fr-ca"), services::TTranlationLanguageFileType::tlftFile);
    EXPECT_TRUE(TfmSelfTranslate::IsUserTranslation("fr-ca"));
    Translator().SetLanguage("fr-ca");
    TfmSelfTranslate again("Veskora", "1.0", kUrlHome);
    EXPECT_EQ(TfmSelfTranslate::GetSelectedLanguage(again.cbExistingLanguageLocale), "fr-ca");
    again.rbEditExistingTranslationClick();
    EXPECT_EQ(again.LoadedLanguage(), "fr-ca");
    EXPECT_EQ(again.listTranslation.Rows[*RowOf(again, "TfmMain", "10003")].Value, "Parcourir et charger (Québec)");
    // Loading the file and turning it back into bytes gives the file unchanged, so saving and
    // loading round-trip.
    EXPECT_EQ(again.FileBytes(), bytes);
}

TEST_F(SelfTranslateSave, TheLoadedLanguageIsSavedNotOneChosenAfterTheEdits)
{
    testsupport::WriteFile(UserFile("de-at"), "[TfmMain]\r\n10003=Durchsuchen (AT)\r\n");
    TfmSelfTranslate w("Veskora", "1.0", kUrlHome);
    CreateFrom(w, "fr-ca", "fr");
    w.listTranslationSetEditText(*RowOf(w, "TfmMain", "10003"), "Parcourir (CA)");
    // Choosing another target after editing does not change the loaded language, so the save still
    // writes fr-ca and leaves de-at's file untouched.
    Choose(w, w.cbLanguageLocale, "de-at");
    EXPECT_EQ(w.LoadedLanguage(), "fr-ca");
    w.btSaveClick();
    EXPECT_EQ(w.SavedLanguage(), "fr-ca");
    EXPECT_NE(testsupport::ReadFile(UserFile("fr-ca")).find("10003=Parcourir (CA)"), std::string::npos);
    EXPECT_EQ(testsupport::ReadFile(UserFile("de-at")), "[TfmMain]\r\n10003=Durchsuchen (AT)\r\n")
        << "another language's file is left alone";
}

TEST_F(SelfTranslateSave, WithoutATargetLanguageNothingCanBeSaved)
{
    TfmSelfTranslate w("Veskora", "1.0", kUrlHome);
    Choose(w, w.cbExistingLanguageLocale, "fr");
    // With no target chosen, Load still shows the base, but saving is disabled. A click then
    // writes nothing and shows no box and no dialog.
    w.cbLanguageLocale.ItemIndex = -1;
    w.btLoadClick();
    EXPECT_FALSE(w.listTranslation.Rows.empty()) << "the base's texts are shown";
    EXPECT_FALSE(w.btSave.Enabled);
    w.btSaveClick();
    EXPECT_EQ(w.ModalResult, 0);
    // UserFile with an empty code names the file a save without a code would produce.
    EXPECT_FALSE(sys::FileExists(UserFile("")));
    EXPECT_TRUE(Boxes.Texts.empty());
    EXPECT_TRUE(Dialogs.Asked.empty());
}

TEST_F(SelfTranslateSave, AFileThatCannotBeWrittenAsksForAnotherPlace)
{
    TfmSelfTranslate w("Veskora", "1.0", kUrlHome);
    CreateFrom(w, "fr-ca", "fr");
    // The translation folder turned into a file: nothing can be written in it.
    sys::ForceDirectories(Dir / "elsewhere");
    ASSERT_EQ(::rmdir(UserFolder().c_str()), 0);
    testsupport::WriteFile(UserFolder(), "not a folder");

    // First the empty name a dialog may give, then a good place.
    Dialogs.Answers = {std::string(), Dir / "elsewhere/mine.lng"};
    w.btSaveClick();
    // The first write fails on the user file, the empty answer fails with "No file name", and the
    // second answer succeeds. The dialog is offered the target's file name.
    ASSERT_EQ(Dialogs.Asked.size(), 2u);
    EXPECT_EQ(Dialogs.Asked[0].Title, "Save the language file");
    EXPECT_EQ(Dialogs.Asked[0].DefaultName, "fr-ca.lng");
    // Two failures told (each with its reason), then the upload question.
    ASSERT_EQ(Boxes.Texts.size(), 3u);
    for (std::size_t i : {0u, 1u}) {
        EXPECT_EQ(Boxes.Flags[i], services::MB_OK_ERROR);
        EXPECT_EQ(Boxes.Texts[i].rfind(w.Texts().SaveFailed, 0), 0u);
        EXPECT_GT(Boxes.Texts[i].size(), w.Texts().SaveFailed.size() + 2) << "with the reason";
    }
    // The first error names the path that could not be written.
    EXPECT_NE(Boxes.Texts[0].find(UserFile("fr-ca")), std::string::npos);
    EXPECT_NE(Boxes.Texts[1].find("No file name"), std::string::npos);
    EXPECT_EQ(w.ModalResult, 1);
    EXPECT_EQ(w.SavedFileName(), Dir / "elsewhere/mine.lng");
    EXPECT_EQ(testsupport::ReadFile(Dir / "elsewhere/mine.lng"), w.FileBytes());
    // The empty answer must not have been combined with the default name into a path at the root.
    EXPECT_FALSE(sys::FileExists("/fr-ca.lng"));
}

TEST_F(SelfTranslateSave, CancellingTheSaveDialogKeepsTheWindowOpen)
{
    TfmSelfTranslate w("Veskora", "1.0", kUrlHome);
    CreateFrom(w, "fr-ca", "fr");
    ASSERT_EQ(::rmdir(UserFolder().c_str()), 0);
    testsupport::WriteFile(UserFolder(), "not a folder");
    // With no answers queued, the scripted dialog returns nullopt as Cancel would. That gives one
    // error box and no upload question, the window stays open with ModalResult 0, and nothing
    // counts as saved.
    w.btSaveClick();
    EXPECT_EQ(Dialogs.Asked.size(), 1u);
    ASSERT_EQ(Boxes.Texts.size(), 1u);
    EXPECT_EQ(Boxes.Flags[0], services::MB_OK_ERROR);
    EXPECT_EQ(w.ModalResult, 0);
    EXPECT_TRUE(w.SavedLanguage().empty());
}

// --- The window as the main window shows it ---------------------------------------------

class TScriptedEditor : public ui::ITranslationEditorFactory {
public:
    // Records whether the window opened in create-new mode with the based-on controls visible. It
    // then runs Action as the user's moves and returns the ModalResult those moves left. A form of
    // another type makes the dynamic_cast throw.
    int ShowTranslationEditor(ui::TTranslationEditorForm& form) override
    {
        auto& w = dynamic_cast<TfmSelfTranslate&>(form);
        CreateNew = w.rbCreateNewTranslation.Checked;
        BasedOnShown = w.laBasedOn.Visible && w.cbLanguageLocale.Visible;
        if (Action)
            Action(w);
        return w.ModalResult;
    }
    std::function<void(TfmSelfTranslate&)> Action;
    bool CreateNew = false;
    bool BasedOnShown = false;
};

TEST_F(SelfTranslateSave, ShowSelfTranslateAnswersTheLanguageToSwitchTo)
{
    // Without a window factory, ShowSelfTranslate shows nothing and returns the language it was
    // given.
    EXPECT_EQ(TfmSelfTranslate::ShowSelfTranslate("de", "Veskora", "1.0", kUrlHome), "de") << "no window, no change";

    TScriptedEditor editor;
    TfmSelfTranslate::SetWindowFactory(&editor);
    Translator().SetLanguage("de");
    // An empty Action leaves ModalResult at 0, so the language passed in is returned. The window
    // opened in create-new mode with the based-on controls shown.
    EXPECT_EQ(TfmSelfTranslate::ShowSelfTranslate("de", "Veskora", "1.0", kUrlHome), "de") << "closed unsaved";
    EXPECT_TRUE(editor.CreateNew);
    EXPECT_TRUE(editor.BasedOnShown);

    editor.Action = [](TfmSelfTranslate& w) {
        CreateFrom(w, "fr-ca", "fr");
        w.btSaveClick();
    };
    // A save in the window makes ShowSelfTranslate return the saved language.
    EXPECT_EQ(TfmSelfTranslate::ShowSelfTranslate("de", "Veskora", "1.0", kUrlHome), "fr-ca");
    EXPECT_TRUE(sys::FileExists(UserFile("fr-ca")));

    // Working in one's own language: that language is edited.
    Translator().SetLanguage(Translator().GetDefaultLanguage());
    editor.Action = nullptr;
    TfmSelfTranslate::ShowSelfTranslate(Translator().Language(), "Veskora", "1.0", kUrlHome);
    EXPECT_FALSE(editor.CreateNew);
    EXPECT_FALSE(editor.BasedOnShown);
    // The factory is set through a static setter, so it is cleared here for later tests.
    TfmSelfTranslate::SetWindowFactory(nullptr);
}

TEST_F(SelfTranslateSave, TheWindowIsTranslatedAndRegisteredWhileItLives)
{
    Translator().SetLanguage("fr");
    {
        TfmSelfTranslate w("Veskora", "1.0", kUrlHome);
        // The window is registered while it exists, so a language change retranslates its captions
        // at once. Destroying it leaves the translator with no registrations.
        EXPECT_TRUE(Translator().IsRegistered(&w));
        EXPECT_EQ(w.Caption, BuiltInText("fr", "TfmSelfTranslate", "32001"));
        EXPECT_EQ(w.btSave.Caption, BuiltInText("fr", "TfmSelfTranslate", "32010"));
        EXPECT_EQ(w.listTranslation.TitleTranslation, BuiltInText("fr", "TfmSelfTranslate", "32009"));
        EXPECT_EQ(w.Texts().SaveFailed, BuiltInText("fr", "TfmSelfTranslate", "32011"));
        EXPECT_EQ(w.laBasedOn.Caption, "Based on:") << "has no key";
        Translator().SetLanguage("de");
        EXPECT_EQ(w.Caption, BuiltInText("de", "TfmSelfTranslate", "32001"));
    }
    EXPECT_EQ(Translator().RegisteredCount(), 0u);
}

TEST_F(SelfTranslateSave, OnlyAFileInTheUserFolderIsTheUsersOwn)
{
    TTempFolder program;
    // A second folder, searched last, holds an it file. Only files in the user folder count as the
    // user's own.
    Translator().AddFolderLast(program.Path());
    testsupport::WriteFile(program / "it.lng", "[TfmMain]\r\n10003=Sfoglia\r\n");
    testsupport::WriteFile(UserFile("pl"), "[TfmMain]\r\n10003=Przeglądaj\r\n");
    EXPECT_TRUE(TfmSelfTranslate::IsUserTranslation("pl"));
    EXPECT_FALSE(TfmSelfTranslate::IsUserTranslation("it")) << "a file beside the program";
    EXPECT_FALSE(TfmSelfTranslate::IsUserTranslation("fr")) << "built in";
    EXPECT_FALSE(TfmSelfTranslate::IsUserTranslation("default"));
    Translator().SetLanguage("pl");
    // Without an argument, the current language is checked.
    EXPECT_TRUE(TfmSelfTranslate::IsUserTranslation());
}

// --- Upload -----------------------------------------------------------------------------

struct TFormPart {
    // One part of a multipart body: its quoted name and filename, its Content-Type, and its raw
    // bytes.
    std::string Name;
    std::string FileName;
    std::string ContentType;
    std::string Body;
};

// The parts of a multipart/form-data body, in order.
std::vector<TFormPart> ParseMultipart(const std::string& contentType, const std::string& body)
{
    std::vector<TFormPart> parts;
    const std::string marker = "boundary=";
    const std::size_t at = contentType.find(marker);
    if (at == std::string::npos)
        return parts;
    // Parts are separated by "--" followed by the boundary value that comes after "boundary=" in
    // the header.
    const std::string boundary = "--" + contentType.substr(at + marker.size());
    std::size_t pos = body.find(boundary);
    while (pos != std::string::npos) {
        pos += boundary.size();
        // The boundary followed by "--" closes the body.
        if (body.compare(pos, 2, "--") == 0)
            break;
        pos += 2; // CR LF
        const std::size_t headersEnd = body.find("\r\n\r\n", pos);
        // A part's body ends at the CR LF before the next boundary, and that CR LF belongs to the
        // delimiter, not the body.
        const std::size_t next = body.find("\r\n" + boundary, headersEnd);
        if (headersEnd == std::string::npos || next == std::string::npos)
            break;
        TFormPart part;
        const std::string headers = body.substr(pos, headersEnd - pos);
        // Finds key=" and returns the text up to the next quote, or an empty string when the key
        // is absent.
        const auto quoted = [&headers](const std::string& key) {
            const std::size_t k = headers.find(key + "=\"");
            if (k == std::string::npos)
                return std::string();
            const std::size_t start = k + key.size() + 2;
            return headers.substr(start, headers.find('"', start) - start);
        };
        part.Name = quoted("name");
        part.FileName = quoted("filename");
        const std::size_t ct = headers.find("Content-Type: ");
        if (ct != std::string::npos)
            part.ContentType = headers.substr(ct + 14, headers.find("\r\n", ct) - ct - 14);
        part.Body = body.substr(headersEnd + 4, next - headersEnd - 4);
        parts.push_back(part);
        // This skips the CR LF so that pos rests on the next boundary, which the loop then steps
        // over.
        pos = next + 2;
    }
    return parts;
}

class SelfTranslateUpload : public SelfTranslateFixture {
protected:
    // Every upload test starts with a user fr-ca file. Members are built in declaration order, so
    // Server exists before Url reads its address and points the upload at it.
    SelfTranslateUpload()
    {
        testsupport::WriteFile(UserFile("fr-ca"), FileText);
    }
    bool Send(const std::string& file)
    {
        // Short timeouts keep the refused-connection case fast.
        const net::THttpTimeouts t = testsupport::QuickTimeouts();
        return TfmSelfTranslate::SendLanguageFile("fr-ca", file, "Veskora", "2.1.0-test", kUrlHome, &t);
    }
    const std::string FileText = "\xEF\xBB\xBF[TfmMain]\r\n10003=Parcourir (Québec)\r\n";
    TTestHttpServer Server;
    TEnvGuard Url{sys::env::TranslationUploadUrl, Server.Url("/lib/translate.php")};
};

TEST_F(SelfTranslateUpload, TheFormCarriesTheFileUnderItsOwnName)
{
    Server.SetReply("/lib/translate.php", {200, "Merci!"});
    ASSERT_TRUE(Send(UserFile("fr-ca")));
    ASSERT_EQ(Server.Requests().size(), 1u);
    const testsupport::TRecordedRequest req = Server.Requests()[0];
    EXPECT_EQ(req.Method, "POST");
    EXPECT_EQ(req.Target, "/lib/translate.php");
    // The form holds four parts in order: product name, version, language code and the file. Only
    // the file has a filename, the code plus .lng, and it carries the file's bytes unchanged.
    const std::vector<TFormPart> parts = ParseMultipart(req.Header("Content-Type"), req.Body);
    ASSERT_EQ(parts.size(), 4u) << req.Body;
    EXPECT_EQ(parts[0].Name, "type");
    EXPECT_EQ(parts[0].Body, "Veskora");
    EXPECT_EQ(parts[1].Name, "version");
    EXPECT_EQ(parts[1].Body, "2.1.0-test");
    EXPECT_EQ(parts[2].Name, "language");
    EXPECT_EQ(parts[2].Body, "fr-ca");
    EXPECT_EQ(parts[3].Name, "file");
    EXPECT_EQ(parts[3].FileName, "fr-ca.lng");
    EXPECT_EQ(parts[3].ContentType, "application/octet-stream");
    EXPECT_EQ(parts[3].Body, FileText);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(parts[i].FileName.empty()) << parts[i].Name;

    // A successful send shows one information box with the server's reply.
    ASSERT_EQ(Boxes.Texts.size(), 1u);
    EXPECT_EQ(Boxes.Texts[0], "Received response:\nMerci!");
    EXPECT_EQ(Boxes.Flags[0], services::MB_OK_INFORMATION);
}

TEST_F(SelfTranslateUpload, OnlyA2xxReplyIsSuccess)
{
    struct Case {
        const char* Name;
        testsupport::TScriptedReply Reply;
        bool Success;
        std::string Told; // what the message says beyond its first line
    };
    // On success, Told is the reply after the first line, with CR LF turned into LF and the final
    // break dropped. On failure, it is the status the error must mention. The server's page text
    // never appears in an error.
    const Case cases[] = {
        {"accepted", {200, "<p>Thank you</p>\r\nsaved as #12\r\n"}, true, "<p>Thank you</p>\nsaved as #12"},
        {"accepted without a word", {204, ""}, true, ""},
        {"server error", {500, "<h1>Internal error</h1>"}, false, "500"},
        {"not found", {404, ""}, false, "404"},
        {"redirect", {302, "moved", {"Location: https://elsewhere.invalid/"}}, false, "302"},
    };
    for (const Case& c : cases) {
        Boxes.Texts.clear();
        Server.SetReply("/lib/translate.php", c.Reply);
        EXPECT_EQ(Send(UserFile("fr-ca")), c.Success) << c.Name;
        ASSERT_EQ(Boxes.Texts.size(), 1u) << c.Name;
        const std::string& box = Boxes.Texts[0];
        if (c.Success) {
            EXPECT_EQ(box, "Received response:\n" + c.Told) << c.Name;
        } else {
            EXPECT_EQ(box.rfind("Unable to send the file.", 0), 0u) << c.Name << ": " << box;
            EXPECT_NE(box.find("(support@quillmarsh.com)"), std::string::npos) << c.Name << ": " << box;
            EXPECT_NE(box.find(c.Told), std::string::npos) << c.Name << ": " << box;
            EXPECT_EQ(box.find("Internal error"), std::string::npos) << "no page of the server: " << box;
        }
    }
    // Boxes.Texts is cleared for each case, so index 0 is the redirect's box, and the Location
    // host must be named in it.
    EXPECT_NE(Boxes.Texts[0].find("elsewhere.invalid"), std::string::npos) << "the redirect's target is named";
}

TEST_F(SelfTranslateUpload, ARefusedConnectionOrAMissingFileIsTold)
{
    // Nothing listens on this port, so the connection is refused, and the error must name the URL
    // that was tried.
    const std::string refusedUrl =
        "http://127.0.0.1:" + std::to_string(testsupport::UnusedLocalPort()) + "/lib/translate.php";
    {
        TEnvGuard refused(sys::env::TranslationUploadUrl, refusedUrl);
        EXPECT_FALSE(Send(UserFile("fr-ca")));
        ASSERT_EQ(Boxes.Texts.size(), 1u);
        EXPECT_EQ(Boxes.Texts[0].rfind("Unable to send the file.", 0), 0u);
        EXPECT_NE(Boxes.Texts[0].find(refusedUrl), std::string::npos) << Boxes.Texts[0];
    }
    Boxes.Texts.clear();
    // A missing file fails before any request is sent, and the error names its path.
    EXPECT_FALSE(Send(UserFile("xx")));
    ASSERT_EQ(Boxes.Texts.size(), 1u);
    EXPECT_NE(Boxes.Texts[0].find(UserFile("xx")), std::string::npos) << Boxes.Texts[0];
    EXPECT_TRUE(Server.Requests().empty());
}

TEST_F(SelfTranslateUpload, ALongReplyIsCutAndControlsAreDropped)
{
    // 400 repeats of a multi-byte letter and a control character make the reply far longer than
    // the limit. The shown text is counted in characters, with controls dropped, and a
    // one-character cut mark is added, so its length is the limit plus one.
    std::string reply = "\x01start ";
    for (int i = 0; i < 400; ++i)
        reply += "é\x07long ";
    Server.SetReply("/lib/translate.php", {200, reply});
    ASSERT_TRUE(Send(UserFile("fr-ca")));
    const std::string prefix = "Received response:\n";
    const std::string shown = Boxes.Texts.at(0).substr(prefix.size());
    EXPECT_EQ(rtl::CharLength(shown), services::kMaxShownReplyChars + 1);
    EXPECT_EQ(shown.rfind("start é", 0), 0u) << shown.substr(0, 20);
    EXPECT_EQ(shown.substr(shown.size() - 3), "\u2026");
    EXPECT_EQ(shown.find('\x07'), std::string::npos);
}

TEST_F(SelfTranslateUpload, SavingWithYesUploadsAndTheWindowClosesEitherWay)
{
    // When Yes is answered, the save uploads the file just written, with the window's version 3.0.
    // The window closes with ModalResult 1 whether the server accepts or fails.
    for (int status : {200, 500}) {
        Boxes.Texts.clear();
        Boxes.YesNoAnswer = services::ID_YES;
        Server.SetReply("/lib/translate.php", {status, "answer"});
        const std::size_t before = Server.Requests().size();
        TfmSelfTranslate w("Veskora", "3.0", kUrlHome);
        CreateFrom(w, "fr-ca", "fr");
        w.btSaveClick();
        EXPECT_EQ(w.ModalResult, 1) << status;
        ASSERT_EQ(Server.Requests().size(), before + 1) << status;
        const testsupport::TRecordedRequest req = Server.Requests().back();
        const std::vector<TFormPart> parts = ParseMultipart(req.Header("Content-Type"), req.Body);
        ASSERT_EQ(parts.size(), 4u);
        EXPECT_EQ(parts[1].Body, "3.0");
        EXPECT_EQ(parts[3].Body, testsupport::ReadFile(UserFile("fr-ca")));
        ASSERT_EQ(Boxes.Texts.size(), 2u) << "question, then the outcome";
        EXPECT_EQ(Boxes.Texts[1].rfind(status == 200 ? "Received response:" : "Unable to send", 0), 0u);
    }
}

TEST_F(SelfTranslateUpload, TheMessagesFollowTheCurrentLanguage)
{
    Translator().SetLanguage("fr");
    Server.SetReply("/lib/translate.php", {500, ""});
    EXPECT_FALSE(Send(UserFile("fr-ca")));
    ASSERT_EQ(Boxes.Texts.size(), 1u);
    // With French current, the error starts with French text 32013, and nothing stays registered
    // with the translator afterwards.
    EXPECT_EQ(Boxes.Texts[0].rfind(BuiltInText("fr", "TfmSelfTranslate", "32013"), 0), 0u) << Boxes.Texts[0];
    EXPECT_EQ(Translator().RegisteredCount(), 0u);
}

TEST(SelfTranslateUploadUrl, TheProductPageOrTheEnvironmentNamesIt)
{
    {
        // When the variable is unset, lib/translate.php is appended to the home URL. When it is
        // set, its value is used as it is.
        TEnvGuard unset(sys::env::TranslationUploadUrl, std::nullopt);
        EXPECT_EQ(TfmSelfTranslate::UploadURL("https://www.quillmarsh.com/veskora/"),
                  "https://www.quillmarsh.com/veskora/lib/translate.php");
    }
    TEnvGuard set(sys::env::TranslationUploadUrl, "http://127.0.0.1:9/up");
    EXPECT_EQ(TfmSelfTranslate::UploadURL("https://www.quillmarsh.com/veskora/"), "http://127.0.0.1:9/up");
}

} // namespace
