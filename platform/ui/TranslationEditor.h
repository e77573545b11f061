#pragma once
// The translation editor as its widget sees it: the controls' state in plain
// fields named after the window's controls, and the window's events as
// calls. services::TfmSelfTranslate is the logic behind it; the Qt layer
// binds widgets to it. The widget copies what the user chose into the fields,
// calls the event, and redraws from the fields when OnChanged fires.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ui {

class IFileDialogs;

struct TEditorControl {
    std::string Caption;
    bool Enabled = true;
    bool Visible = true;
};

struct TEditorRadioButton : TEditorControl {
    bool Checked = false;
};

// One entry of a language list: the locale's caption and its language code.
struct TLanguageItem {
    std::string Text;
    std::string Language;
    bool operator==(const TLanguageItem&) const = default;
};

struct TLanguageComboBox {
    std::vector<TLanguageItem> Items;
    int ItemIndex = -1; // -1: nothing selected
    bool Visible = true;
};

// One line of the language file being edited. A line with "=" is a text: its
// name is what precedes the first "=" and Value what follows; the "Original"
// column shows KeyDesc. Any other line (a section line, an empty line) is
// shown as it stands in the first column and cannot be edited.
struct TTranslationRow {
    std::string Name;
    std::string Value;
    std::string KeyDesc;
    bool HasValue = false;
    bool ReadOnly = false;
    // The line as it is written back.
    std::string Line() const { return HasValue ? Name + "=" + Value : Name; }
};

struct TTranslationList {
    std::string TitleOriginal = "Original";
    std::string TitleTranslation = "Translation";
    std::vector<TTranslationRow> Rows;
    // Grows whenever Rows is replaced as a whole (an edit of one value does
    // not change it), so the widget knows when to rebuild its rows.
    std::uint64_t RowsVersion = 0;
};

class TTranslationEditorForm {
public:
    virtual ~TTranslationEditorForm() = default;

    // --- Events (the widget sets the changed field first)
    virtual void rbCreateNewTranslationClick() = 0;
    virtual void rbEditExistingTranslationClick() = 0;
    // The change of either language list (its ItemIndex already set).
    virtual void cbExistingLanguageLocaleChange() = 0;
    virtual void btLoadClick() = 0;
    // The user changed the translation of a row.
    virtual void listTranslationSetEditText(std::size_t row, const std::string& value) = 0;
    virtual void btSaveClick() = 0;

    // --- Controls
    std::string Caption = "Translate yourself! (Thank you in advance!)";
    TEditorRadioButton rbCreateNewTranslation{{"Create New Translation"}, true};
    TEditorRadioButton rbEditExistingTranslation{{"Edit Existing Translation"}, false};
    TLanguageComboBox cbLanguageLocale;         // the language to make
    TEditorControl laBasedOn{"Based on:"};
    TLanguageComboBox cbExistingLanguageLocale; // the languages that have a translation
    TEditorControl btLoad{"Load"};
    TEditorControl laStep3{"Translation:"};
    TTranslationList listTranslation;
    TEditorControl btSave{"Save"};
    // 1 once the window is to close after a save; the widget then closes.
    int ModalResult = 0;

    // After every change of the fields; the widget redraws.
    std::function<void()> OnChanged;
    // The widget's own file dialogs, which open over it; not owned, null
    // while no widget shows the form.
    IFileDialogs* FileDialogs = nullptr;
};

class ITranslationEditorFactory {
public:
    virtual ~ITranslationEditorFactory() = default;
    // Shows the window for `form` modally and returns once it is closed:
    // the form's ModalResult when it closed itself, 0 when the user closed it.
    virtual int ShowTranslationEditor(TTranslationEditorForm& form) = 0;
};

} // namespace ui
