// The translation editor's widgets over its real logic, offscreen: the
// dialogs it opens are injected, so no modal loop ever runs.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>

#include <cstdlib>

#include "platform/ui/qt/TranslationEditorDialog.h"
#include "tests/app/qt/MainWindowTestSupport.h"
#include "tests/services/SelfTranslateTestSupport.h"

using services::TfmSelfTranslate;
using ui::TTranslationEditorDialog;

namespace {

// Fixture over the self-translation form's real logic; Boxes, Dialogs, UserFolder and RowOf come
// from the base fixture.
class TranslationEditorDialogTest : public selftranslatetest::SelfTranslateFixture {
protected:
    // Picks a language in a list as the user does (the list's signal runs).
    static void Pick(QComboBox* combo, const std::string& code)
    {
        // findData matches the code stored as item data, not the shown text; -1 means the list has
        // no such language.
        const int i = combo->findData(QString::fromStdString(code));
        ASSERT_GE(i, 0) << code;
        // Changing the index emits currentIndexChanged, so the dialog reacts as to a user's
        // choice.
        combo->setCurrentIndex(i);
    }
    // The table row of key `key` in section `section`; -1 when absent.
    static int Row(const TfmSelfTranslate& form, const std::string& section, const std::string& key)
    {
        const std::optional<std::size_t> row = RowOf(form, section, key);
        // -1 lets callers check with ASSERT_GE before using the row as a table index.
        return row ? static_cast<int>(*row) : -1;
    }
};

TEST_F(TranslationEditorDialogTest, ShowsTheFormAndItsTwoColumns)
{
    // The language is set before the form is built, so the form starts with German as the existing
    // translation to base on.
    services::GetTranslator().SetLanguage("de");
    TfmSelfTranslate form("Veskora", "1.0", selftranslatetest::kUrlHome);
    TTranslationEditorDialog dialog(form);
    EXPECT_EQ(dialog.size(), QSize(591, 421));
    EXPECT_EQ(dialog.windowTitle().toStdString(), form.Caption);
    EXPECT_EQ(dialog.btSave->text().toStdString(), form.btSave.Caption);
    EXPECT_TRUE(dialog.rbCreateNewTranslation->isChecked());
    EXPECT_EQ(dialog.cbExistingLanguageLocale->currentData().toString(), "de");
    EXPECT_EQ(dialog.cbLanguageLocale->currentData().toString(), "en-us");
    // One list item for each language the form offers.
    EXPECT_EQ(dialog.cbLanguageLocale->count(), static_cast<int>(form.cbLanguageLocale.Items.size()));
    ASSERT_EQ(dialog.listTranslation->columnCount(), 2);
    EXPECT_EQ(dialog.listTranslation->columnWidth(0), 243);
    EXPECT_EQ(dialog.listTranslation->horizontalHeaderItem(1)->text().toStdString(),
              form.listTranslation.TitleTranslation);

    // No en-us file: the German texts fill both columns; sections are fixed.
    ASSERT_EQ(dialog.listTranslation->rowCount(), static_cast<int>(form.listTranslation.Rows.size()));
    // Row 0 is a section header, shown in brackets, with a read-only translation cell.
    EXPECT_EQ(dialog.listTranslation->item(0, 0)->text(), "[credits]");
    EXPECT_FALSE(dialog.listTranslation->item(0, 1)->flags() & Qt::ItemIsEditable);
    const int row = Row(form, "TfmMain", "10003");
    ASSERT_GE(row, 0);
    EXPECT_EQ(dialog.listTranslation->item(row, 0)->text(), "Durchsuchen und laden");
    EXPECT_EQ(dialog.listTranslation->item(row, 1)->text(), "Durchsuchen und laden");
    // Only the translation column can be edited; the original column is fixed.
    EXPECT_TRUE(dialog.listTranslation->item(row, 1)->flags() & Qt::ItemIsEditable);
    EXPECT_FALSE(dialog.listTranslation->item(row, 0)->flags() & Qt::ItemIsEditable);

    dialog.show();
    // Lets the shown dialog lay itself out before the optional screenshot is taken.
    QApplication::processEvents();
    // A screenshot is written only when the environment variable names a non-empty folder.
    if (const char* target = std::getenv("VESKORA_SCREENSHOT_DIR"); target && *target) {
        ASSERT_TRUE(dialog.grab().toImage().save(
            QString::fromStdString(std::string(target) + "/translation-editor-de.png"), "PNG"));
    }

    // "Edit Existing Translation" hides the list of all languages.
    QTest::mouseClick(dialog.rbEditExistingTranslation, Qt::LeftButton, {}, QPoint(4, 4));
    // The click reaches the form's logic, not just the widget's state.
    EXPECT_TRUE(form.rbEditExistingTranslation.Checked);
    EXPECT_TRUE(dialog.cbLanguageLocale->isHidden());
    EXPECT_TRUE(dialog.laBasedOn->isHidden());
    EXPECT_FALSE(dialog.cbExistingLanguageLocale->isHidden());
}

TEST_F(TranslationEditorDialogTest, EditAndSaveAFrenchCanadaTranslation)
{
    TfmSelfTranslate form("Veskora", "1.0", selftranslatetest::kUrlHome);
    TTranslationEditorDialog dialog(form);
    dialog.show();
    // The target is picked first; the base picked next fills the table, but the form's loaded
    // language stays the target, fr-ca.
    Pick(dialog.cbLanguageLocale, "fr-ca");
    Pick(dialog.cbExistingLanguageLocale, "fr");
    EXPECT_EQ(form.LoadedLanguage(), "fr-ca");
    const int row = Row(form, "TfmMain", "10003");
    ASSERT_GE(row, 0);
    const QString french = dialog.listTranslation->item(row, 0)->text();
    EXPECT_FALSE(french.isEmpty());

    // The user types over a translation.
    dialog.listTranslation->item(row, 1)->setText(QStringLiteral("Parcourir et charger (Québec)"));
    // Setting an item's text goes through the table into the form, which marks itself dirty and
    // stores the text as that row's value.
    EXPECT_TRUE(form.Dirty());
    EXPECT_EQ(form.listTranslation.Rows[static_cast<std::size_t>(row)].Value, "Parcourir et charger (Québec)");
    EXPECT_EQ(dialog.listTranslation->item(row, 0)->text(), french) << "the original stays";

    // Another choice now leaves the edits in place.
    Pick(dialog.cbExistingLanguageLocale, "de");
    // A base chosen after an edit does not reload the table.
    EXPECT_EQ(dialog.listTranslation->item(row, 1)->text().toStdString(), "Parcourir et charger (Québec)");

    dialog.resize(720, 480);
    QApplication::processEvents();
    // grab renders the resized dialog; a null image would mean nothing was drawn.
    const QImage picture = dialog.grab().toImage();
    EXPECT_FALSE(picture.isNull());
    if (const char* target = std::getenv("VESKORA_SCREENSHOT_DIR"); target && *target) {
        ASSERT_TRUE(picture.save(QString::fromStdString(std::string(target) + "/translation-editor.png"), "PNG"));
    }

    // Save must be enabled first, since a click on a disabled button does nothing and the file
    // checks below would then fail less clearly.
    ASSERT_TRUE(dialog.btSave->isEnabled());
    QTest::mouseClick(dialog.btSave, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), 1) << "the dialog closes after the save";
    EXPECT_FALSE(dialog.isVisible());
    // The save writes to the user folder, under the target's code.
    const std::string bytes = testsupport::ReadFile(UserFolder() + "/fr-ca.lng");
    // rfind from position 0 is a starts-with test: the file opens with the byte prefix shown, then
    // the first section and a CRLF line end.
    EXPECT_EQ(bytes.rfind("\xEF\xBB\xBF[credits]\r\n", 0), 0u);
    // Entries are written as key=value lines ending in CRLF.
    EXPECT_NE(bytes.find("\r\n10003=Parcourir et charger (Québec)\r\n"), std::string::npos);
    ASSERT_EQ(Boxes.Texts.size(), 1u) << "only the upload question";
    // No file dialog was opened during the save.
    EXPECT_TRUE(Dialogs.Asked.empty());
}

TEST_F(TranslationEditorDialogTest, ANewChoiceReloadsUntilTheFirstEdit)
{
    TfmSelfTranslate form("Veskora", "1.0", selftranslatetest::kUrlHome);
    TTranslationEditorDialog dialog(form);
    Pick(dialog.cbExistingLanguageLocale, "de");
    const int row = Row(form, "TfmMain", "10003");
    ASSERT_GE(row, 0);
    EXPECT_EQ(dialog.listTranslation->item(row, 1)->text(), "Durchsuchen und laden");
    Pick(dialog.cbExistingLanguageLocale, "it");
    // The row is looked up again after the reload, since row numbers come from the form's current
    // rows.
    const int itRow = Row(form, "TfmMain", "10003");
    EXPECT_NE(dialog.listTranslation->item(itRow, 1)->text(), "Durchsuchen und laden");
    // The first edit: from here on, a new base choice leaves the table as it is.
    dialog.listTranslation->item(itRow, 1)->setText("x");
    Pick(dialog.cbExistingLanguageLocale, "de");
    EXPECT_EQ(dialog.listTranslation->item(itRow, 1)->text(), "x");
    // Load reloads the chosen base on request and overwrites the edit; the dialog stays open, so
    // its result is still 0.
    QTest::mouseClick(dialog.btLoad, Qt::LeftButton);
    EXPECT_EQ(dialog.listTranslation->item(Row(form, "TfmMain", "10003"), 1)->text(),
              "Durchsuchen und laden");
    EXPECT_EQ(dialog.result(), 0);
}

TEST_F(TranslationEditorDialogTest, WithoutATargetSaveIsDisabled)
{
    TfmSelfTranslate form("Veskora", "1.0", selftranslatetest::kUrlHome);
    TTranslationEditorDialog dialog(form);
    Pick(dialog.cbExistingLanguageLocale, "fr");
    // Index -1 leaves the target list with nothing chosen.
    dialog.cbLanguageLocale->setCurrentIndex(-1);
    // The table still holds the base's rows, so only the missing target keeps Save disabled.
    EXPECT_GT(dialog.listTranslation->rowCount(), 0);
    EXPECT_FALSE(dialog.btSave->isEnabled());
}


// Through the main window's real menu and the real editor widget (shown
// without a modal loop): the saved translation becomes the window's language
// and can then be submitted.
class TWidgetEditor : public ui::ITranslationEditorFactory {
public:
    // Shows the real dialog without exec, lets Action drive it, and returns the result its buttons
    // set; with no Action the dialog's initial result is returned.
    int ShowTranslationEditor(ui::TTranslationEditorForm& form) override
    {
        TTranslationEditorDialog dialog(form, Parent);
        dialog.show();
        if (Action)
            Action(dialog);
        return dialog.result();
    }
    // Parent for the dialog; each test sets it.
    QWidget* Parent = nullptr;
    std::function<void(TTranslationEditorDialog&)> Action;
};

class MainWindowEditorTest : public mainwindowtest::MainWindowFixture {
protected:
    // Registers this editor for the form; the destructor clears the registration before Editor is
    // destroyed, so it never points at a freed member.
    MainWindowEditorTest() { TfmSelfTranslate::SetWindowFactory(&Editor); }
    ~MainWindowEditorTest() override { TfmSelfTranslate::SetWindowFactory(nullptr); }
    TWidgetEditor Editor;
};

TEST_F(MainWindowEditorTest, TheMenuOpensTheEditorAndTheSavedLanguageIsShown)
{
    auto w = Start();
    Editor.Parent = w.get();
    // Runs inside ShowTranslationEditor: picks fr-ca as target and fr as base, changes the
    // button's French text, then saves.
    Editor.Action = [](TTranslationEditorDialog& d) {
        const auto pick = [](QComboBox* combo, const char* code) {
            // No assertion here; a missing code gives index -1 and leaves the list without a
            // choice.
            combo->setCurrentIndex(combo->findData(QString::fromLatin1(code)));
        };
        pick(d.cbLanguageLocale, "fr-ca");
        pick(d.cbExistingLanguageLocale, "fr");
        // Each row whose translation reads exactly the French text is changed.
        for (int r = 0; r < d.listTranslation->rowCount(); ++r)
            if (d.listTranslation->item(r, 1)->text() == QString::fromUtf8("Parcourir et charger"))
                d.listTranslation->item(r, 1)->setText(QString::fromUtf8("Parcourir et charger (Québec)"));
        QTest::mouseClick(d.btSave, Qt::LeftButton);
    };
    // Emitting aboutToShow runs the menu's update of item states, as opening the menu would.
    emit w->mnLanguage->aboutToShow();
    ASSERT_TRUE(w->mnAddEditTranslation->isEnabled());
    // Nothing has been saved yet, so there is nothing to submit.
    EXPECT_FALSE(w->Submitselectedtranslation1->isEnabled());
    // trigger runs synchronously: when it returns, the editor has been shown, driven and closed.
    w->mnAddEditTranslation->trigger();

    // The saved target becomes the translator's language, and the window's texts follow it.
    EXPECT_EQ(services::GetTranslator().Language(), "fr-ca");
    EXPECT_EQ(w->btReadFile->text(), QString::fromUtf8("Parcourir et charger (Québec)"));
    // Refreshed again so the submit item reflects the saved translation.
    emit w->mnLanguage->aboutToShow();
    EXPECT_TRUE(w->Submitselectedtranslation1->isEnabled());
    // Only the upload question was asked (answered No).
    ASSERT_EQ(Boxes.Texts.size(), 1u);
}

} // namespace
