#pragma once
// The translation editor on Qt: the two choices (new or existing
// translation), the language lists, "Load", the two-column list of texts and
// "Save". It only draws ui::TTranslationEditorForm and hands the user's
// actions to it, each through the event guard; the form decides everything.
// The dialog closes with the form's ModalResult once the form sets one. It
// lends the form its file dialogs while it lives.

#include <QDialog>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ui/TranslationEditor.h"

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QTableWidgetItem;

namespace ui {

class TTranslationEditorDialog : public QDialog {
public:
    static constexpr int kClientWidth = 591;
    static constexpr int kClientHeight = 421;
    static constexpr int kOriginalColumnWidth = 243;
    static constexpr int kTranslationColumnWidth = 292;

    // The form is not owned and must outlive the dialog; the dialog takes
    // the form's OnChanged and FileDialogs for its life.
    explicit TTranslationEditorDialog(TTranslationEditorForm& form, QWidget* parent = nullptr);
    ~TTranslationEditorDialog() override;
    TTranslationEditorDialog(const TTranslationEditorDialog&) = delete;
    TTranslationEditorDialog& operator=(const TTranslationEditorDialog&) = delete;

    // Redraws every control from the form.
    void Refresh();

    // The controls, owned by the dialog; public for tests.
    QRadioButton* rbCreateNewTranslation = nullptr;
    QRadioButton* rbEditExistingTranslation = nullptr;
    QComboBox* cbLanguageLocale = nullptr;
    QLabel* laBasedOn = nullptr;
    QComboBox* cbExistingLanguageLocale = nullptr;
    QPushButton* btLoad = nullptr;
    QLabel* laStep3 = nullptr;
    QTableWidget* listTranslation = nullptr;
    QPushButton* btSave = nullptr;

private:
    void ConnectEvents();
    void RefreshRows();
    void OnItemChanged(QTableWidgetItem* item);

    TTranslationEditorForm& FForm;
    std::unique_ptr<IFileDialogs> FFileDialogs;
    bool FRefreshing = false;
    bool FHasRows = false;
    std::uint64_t FShownRowsVersion = 0;
    std::vector<TLanguageItem> FShownLanguages, FShownExisting;
};

// Shows the editor modally over `parent` (not owned; may be null).
class TQtTranslationEditorFactory : public ITranslationEditorFactory {
public:
    explicit TQtTranslationEditorFactory(QWidget* parent = nullptr) : FParent(parent) {}
    int ShowTranslationEditor(TTranslationEditorForm& form) override;

private:
    QWidget* FParent;
};

} // namespace ui
