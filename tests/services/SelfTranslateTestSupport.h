/*
 * Shared fixture for the translation editor tests. Each test gets a freshly reset translator whose
 * user folder lives in a temporary directory, and message boxes and the save dialog are replaced
 * by recorders. The constructor installs these, and the destructor removes them and resets the
 * translator again, so no global state carries over between tests. Choose, CreateFrom and RowOf
 * drive and read the window the way a user would, and BuiltInText reads expected texts through the
 * translator.
 */
#pragma once
// What the translation editor's tests share: a fresh translator over a
// temporary user folder, recorded message boxes, a scripted save dialog, and
// the user's moves in the editor.

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/rtl/Strings.h"
#include "platform/sys/Environment.h"
#include "platform/sys/Folders.h"
#include "platform/ui/FileDialogs.h"
#include "services/SelfTranslate.h"
#include "services/Utils.h"
#include "tests/support/TestEnvironment.h"

namespace selftranslatetest {

using services::TfmSelfTranslate;
using services::TMorvathTranslator;
using testsupport::TEnvGuard;
using testsupport::TTempFolder;

// The reserved invalid top-level domain keeps this home URL from ever resolving.
inline constexpr const char* kUrlHome = "https://www.example.invalid/veskora/";

class TScriptedSaveDialogs : public ui::IFileDialogs {
public:
    std::optional<std::vector<std::string>> OpenFiles(const ui::TFileDialogOptions&) override { return std::nullopt; }
    // Records every request and hands out the queued answers in order. Once the queue is empty it
    // returns nullopt, which the editor treats as Cancel.
    std::optional<std::string> SaveFile(const ui::TFileDialogOptions& options) override
    {
        Asked.push_back(options);
        if (Answers.empty())
            return std::nullopt;
        std::optional<std::string> a = Answers.front();
        Answers.pop_front();
        return a;
    }
    std::deque<std::optional<std::string>> Answers;
    std::vector<ui::TFileDialogOptions> Asked;
};

class TBoxes : public services::IMessageBoxHandler {
public:
    // Records the text and flags of each box. Only a yes/no question gets YesNoAnswer, which
    // defaults to No, and every other box answers OK.
    int Show(const std::string& text, const std::string&, unsigned flags) override
    {
        Texts.push_back(text);
        Flags.push_back(flags);
        return flags == services::MB_YESNO_QUESTION ? YesNoAnswer : services::ID_OK;
    }
    int YesNoAnswer = services::ID_NO;
    std::vector<std::string> Texts;
    std::vector<unsigned> Flags;
};

// A fresh translator whose user folder is a temporary one, message boxes
// recorded, the save dialog scripted.
class SelfTranslateFixture : public ::testing::Test {
protected:
    SelfTranslateFixture()
    {
        // The folder is made before it is registered, and the translator is reset before the
        // folder is added, so no earlier test's folders remain.
        sys::ForceDirectories(UserFolder());
        services::ResetTranslator();
        services::AddTranslationFolder(UserFolder());
        services::SetMessageBoxHandler(&Boxes);
        TfmSelfTranslate::SetFileDialogs(&Dialogs);
    }
    ~SelfTranslateFixture() override
    {
        // This tears down in reverse order so no later test sees these handlers.
        TfmSelfTranslate::SetFileDialogs(nullptr);
        services::SetMessageBoxHandler(nullptr);
        services::ResetTranslator();
    }

    std::string UserFolder() const { return Dir / "user"; }
    std::string UserFile(const std::string& code) const { return UserFolder() + "/" + code + ".lng"; }
    static TMorvathTranslator& Translator() { return services::GetTranslator(); }

    static int IndexOf(const ui::TLanguageComboBox& cb, const std::string& code)
    {
        for (std::size_t i = 0; i < cb.Items.size(); ++i)
            if (cb.Items[i].Language == code)
                return static_cast<int>(i);
        return -1;
    }
    // Chooses a language in a list as the user does.
    static void Choose(TfmSelfTranslate& w, ui::TLanguageComboBox& cb, const std::string& code)
    {
        const int i = IndexOf(cb, code);
        ASSERT_GE(i, 0) << code;
        cb.ItemIndex = i;
        w.cbExistingLanguageLocaleChange();
    }
    // "Create New Translation" of `target` based on `base`.
    static void CreateFrom(TfmSelfTranslate& w, const std::string& target, const std::string& base)
    {
        // The target is chosen first, so the base's change is handled with the target already in
        // place.
        Choose(w, w.cbLanguageLocale, target);
        Choose(w, w.cbExistingLanguageLocale, base);
    }
    static std::optional<std::size_t> RowOf(const TfmSelfTranslate& w, const std::string& section, const std::string& key)
    {
        std::string current;
        for (std::size_t i = 0; i < w.listTranslation.Rows.size(); ++i) {
            const ui::TTranslationRow& r = w.listTranslation.Rows[i];
            // A row without a value whose name starts with "[" is a header. Key rows match on
            // their trimmed name under the current header.
            if (!r.HasValue && !r.Name.empty() && r.Name.front() == '[')
                current = r.Name;
            else if (r.HasValue && current == "[" + section + "]" && rtl::Trim(r.Name) == key)
                return i;
        }
        return std::nullopt;
    }
    // The value of section/key in a language's text as the translator reads it.
    static std::string BuiltInText(const std::string& lang, const std::string& section, const std::string& key)
    {
        std::vector<std::string> lines;
        EXPECT_TRUE(Translator().GetLanguageFile(lang, lines)) << lang;
        std::string current;
        for (const std::string& l : lines) {
            const std::size_t eq = l.find('=');
            if (!l.empty() && l.front() == '[')
                current = l;
            else if (current == "[" + section + "]" && eq != std::string::npos && rtl::Trim(l.substr(0, eq)) == key)
                return rtl::Trim(l.substr(eq + 1));
        }
        return {};
    }

    TTempFolder Dir;
    // These environment guards send the registry to a missing file, pin the locale to C and clear
    // the upload URL, so host settings cannot change the results.
    TEnvGuard NoRegistry{sys::env::RegistryFile, "/nonexistent/registry.ini"};
    TEnvGuard Locale{"LC_ALL", "C"};
    TEnvGuard UploadUrl{sys::env::TranslationUploadUrl, std::nullopt};
    TBoxes Boxes;
    TScriptedSaveDialogs Dialogs;
};

} // namespace selftranslatetest
