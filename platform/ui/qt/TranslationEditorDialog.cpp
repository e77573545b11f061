/*
 * Draws a TTranslationEditorForm as a Qt dialog and sends the user's actions back to it. The
 * constructor builds the controls, wires their signals in ConnectEvents, lends the form a
 * TQtFileDialogs and its OnChanged hook, then calls Refresh once. After that, every form change
 * calls Refresh, which copies captions, states, lists and rows from the form onto the controls.
 * FRefreshing is raised while Refresh writes, so the signals those writes fire do not go back to
 * the form. Once the form sets a nonzero ModalResult, Refresh ends the dialog with it.
 */
#include "platform/ui/qt/TranslationEditorDialog.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTableWidget>

#include <string>

#include "platform/ui/Guard.h"
#include "platform/ui/qt/FixedDialog.h"
#include "platform/ui/qt/QtFileDialogs.h"

namespace ui {

namespace {

// Copies only the form's enabled and visible flags; captions are set by the caller.
void Apply(QWidget& widget, const TEditorControl& c)
{
    widget.setEnabled(c.Enabled);
    widget.setVisible(c.Visible);
}

// The combo's items are rebuilt only when the form's list changed, so a
// redraw keeps an open drop-down and its scroll position.
void ApplyCombo(QComboBox& combo, const TLanguageComboBox& c, std::vector<TLanguageItem>& shown)
{
    // shown is the dialog's own copy of what this combo holds (FShownLanguages or FShownExisting).
    // It starts empty, so the first call fills the combo unless the form's list is empty too.
    if (shown != c.Items) {
        combo.clear();
        for (const TLanguageItem& item : c.Items)
            combo.addItem(ToQString(item.Text), ToQString(item.Language));
        shown = c.Items;
    }
    // An index at or past the item count, e.g. 5 with 3 items, becomes -1 (no selection). A
    // negative index is passed on unchanged.
    combo.setCurrentIndex(c.ItemIndex < combo.count() ? c.ItemIndex : -1);
    combo.setVisible(c.Visible);
}

} // namespace

TTranslationEditorDialog::TTranslationEditorDialog(TTranslationEditorForm& form, QWidget* parent)
    : QDialog(parent), FForm(form)
{
    setObjectName("TfmSelfTranslate");
    // The window gets a starting size, not a fixed one: with the size grip the user can resize it,
    // and the stretch factors below decide which controls take the space.
    resize(kClientWidth, kClientHeight);
    setSizeGripEnabled(true);

    rbCreateNewTranslation = new QRadioButton(this);
    rbEditExistingTranslation = new QRadioButton(this);
    cbLanguageLocale = new QComboBox(this);
    laBasedOn = new QLabel(this);
    laBasedOn->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    cbExistingLanguageLocale = new QComboBox(this);
    btLoad = new QPushButton(this);
    laStep3 = new QLabel(this);
    btSave = new QPushButton(this);
    // Being the default button, Save is what Enter presses when the focused control does not take
    // the key itself.
    btSave->setDefault(true);

    // Language captions run long ("fr - français ( Canada )"): the lists share
    // the row's width instead of growing the window.
    for (QComboBox* combo : {cbLanguageLocale, cbExistingLanguageLocale}) {
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        // With this policy, the combo's width hint comes from the 12-character minimum rather than
        // from its longest caption. At most 20 items show before the drop-down scrolls.
        combo->setMinimumContentsLength(12);
        combo->setMaxVisibleItems(20);
    }

    // Column 0 holds the original text and column 1 the translation; RefreshRows fills the rows.
    listTranslation = new QTableWidget(0, 2, this);
    listTranslation->verticalHeader()->hide();
    listTranslation->setSelectionMode(QAbstractItemView::SingleSelection);
    listTranslation->setSelectionBehavior(QAbstractItemView::SelectItems);
    listTranslation->setWordWrap(false);
    // Editing starts on a double click, F2, any typed key, or a click on a cell that is already
    // selected, but only in cells whose flags include ItemIsEditable.
    listTranslation->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                     QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    listTranslation->horizontalHeader()->setStretchLastSection(true);
    listTranslation->setColumnWidth(0, kOriginalColumnWidth);
    listTranslation->setColumnWidth(1, kTranslationColumnWidth);
    // The row height follows the font: its line height plus 6 pixels, e.g. 16 + 6 = 22.
    listTranslation->verticalHeader()->setDefaultSectionSize(listTranslation->fontMetrics().height() + 6);

    auto* choices = new QHBoxLayout;
    choices->addWidget(rbCreateNewTranslation);
    choices->addSpacing(16);
    choices->addWidget(rbEditExistingTranslation);
    choices->addStretch();

    auto* languages = new QHBoxLayout;
    // Both combos have stretch factor 1, so they split the spare width equally; the label and the
    // Load button keep their size hints.
    languages->addWidget(cbLanguageLocale, 1);
    languages->addWidget(laBasedOn);
    languages->addWidget(cbExistingLanguageLocale, 1);
    languages->addWidget(btLoad);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btSave);

    auto* root = new QVBoxLayout(this);
    root->addLayout(choices);
    root->addLayout(languages);
    root->addWidget(laStep3);
    // Only the table grows when the window is made taller.
    root->addWidget(listTranslation, 1);
    root->addLayout(buttons);

    // Signals are connected before the first Refresh, and that first fill still reaches nothing in
    // the form: the combos and the table are signal-blocked, and setChecked does not emit clicked.
    ConnectEvents();
    FFileDialogs = std::make_unique<TQtFileDialogs>(this);
    // These are set before the first Refresh so that any action can use the file dialogs. The
    // destructor takes both back, because the form outlives the dialog.
    FForm.FileDialogs = FFileDialogs.get();
    FForm.OnChanged = [this] { Refresh(); };
    Refresh();
}

TTranslationEditorDialog::~TTranslationEditorDialog()
{
    // Cleared so that a later form change cannot call Refresh on a destroyed dialog, and the form
    // keeps no pointer to FFileDialogs, which dies with the dialog.
    FForm.OnChanged = nullptr;
    FForm.FileDialogs = nullptr;
}

void TTranslationEditorDialog::ConnectEvents()
{
    // The handler listens to clicked, not toggled, because clicked fires only for the user's
    // click, never for Refresh's setChecked.
    connect(rbCreateNewTranslation, &QRadioButton::clicked, this,
            [this] { RunGuarded([this] { FForm.rbCreateNewTranslationClick(); }); });
    connect(rbEditExistingTranslation, &QRadioButton::clicked, this,
            [this] { RunGuarded([this] { FForm.rbEditExistingTranslationClick(); }); });
    // One helper serves both combos. field points at the form's matching TLanguageComboBox, whose
    // ItemIndex is stored before the handler runs; both combos call
    // cbExistingLanguageLocaleChange.
    const auto onChoice = [this](QComboBox* combo, TLanguageComboBox TTranslationEditorForm::*field) {
        connect(combo, &QComboBox::currentIndexChanged, this, [this, field](int index) {
            // This is a second guard beside the QSignalBlocker that Refresh puts on the combos.
            if (FRefreshing)
                return;
            RunGuarded([this, field, index] {
                (FForm.*field).ItemIndex = index;
                FForm.cbExistingLanguageLocaleChange();
            });
        });
    };
    onChoice(cbLanguageLocale, &TTranslationEditorForm::cbLanguageLocale);
    onChoice(cbExistingLanguageLocale, &TTranslationEditorForm::cbExistingLanguageLocale);
    connect(btLoad, &QPushButton::clicked, this, [this] { RunGuarded([this] { FForm.btLoadClick(); }); });
    connect(btSave, &QPushButton::clicked, this, [this] { RunGuarded([this] { FForm.btSaveClick(); }); });
    connect(listTranslation, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) { OnItemChanged(item); });
}

void TTranslationEditorDialog::OnItemChanged(QTableWidgetItem* item)
{
    // Only column 1 carries a translation, since column 0 items are never editable. Changes fired
    // while RefreshRows sets items are blocked, and any others during Refresh are dropped here.
    if (FRefreshing || !item || item->column() != 1)
        return;
    // The table row equals the index into the form's Rows, because RefreshRows writes Rows[i] into
    // table row i.
    const std::size_t row = static_cast<std::size_t>(item->row());
    // toStdString gives the UTF-8 bytes of the edited text.
    const std::string value = item->text().toStdString();
    RunGuarded([this, row, &value] { FForm.listTranslationSetEditText(row, value); });
}

void TTranslationEditorDialog::Refresh()
{
    // The flag stays raised for the whole redraw and is lowered before done(), which can end the
    // modal loop.
    FRefreshing = true;
    setWindowTitle(ToQString(FForm.Caption));
    rbCreateNewTranslation->setText(ToQString(FForm.rbCreateNewTranslation.Caption));
    rbCreateNewTranslation->setChecked(FForm.rbCreateNewTranslation.Checked);
    rbEditExistingTranslation->setText(ToQString(FForm.rbEditExistingTranslation.Caption));
    rbEditExistingTranslation->setChecked(FForm.rbEditExistingTranslation.Checked);
    {
        // Blocks currentIndexChanged while ApplyCombo clears and refills the items, so the form
        // never sees indexes such as -1 from a list that is only half rebuilt.
        const QSignalBlocker a(cbLanguageLocale);
        const QSignalBlocker b(cbExistingLanguageLocale);
        ApplyCombo(*cbLanguageLocale, FForm.cbLanguageLocale, FShownLanguages);
        ApplyCombo(*cbExistingLanguageLocale, FForm.cbExistingLanguageLocale, FShownExisting);
    }
    laBasedOn->setText(ToQString(FForm.laBasedOn.Caption));
    Apply(*laBasedOn, FForm.laBasedOn);
    btLoad->setText(ToQString(FForm.btLoad.Caption));
    Apply(*btLoad, FForm.btLoad);
    laStep3->setText(ToQString(FForm.laStep3.Caption));
    btSave->setText(ToQString(FForm.btSave.Caption));
    Apply(*btSave, FForm.btSave);
    listTranslation->setHorizontalHeaderLabels(
        {ToQString(FForm.listTranslation.TitleOriginal), ToQString(FForm.listTranslation.TitleTranslation)});
    RefreshRows();
    FRefreshing = false;

    // Comparing with result() stops a later Refresh from calling done again with the same value.
    // For example, ModalResult 1 gives done(1), and exec returns 1.
    if (FForm.ModalResult != 0 && result() != FForm.ModalResult)
        done(FForm.ModalResult);
}

void TTranslationEditorDialog::RefreshRows()
{
    const TTranslationList& list = FForm.listTranslation;
    // FHasRows forces the first build even when RowsVersion is 0. While the version already shown
    // is unchanged, the items are left as they are, so the selection and any open cell editor
    // survive.
    if (FHasRows && FShownRowsVersion == list.RowsVersion)
        return; // an edited value is already on screen
    FHasRows = true;
    FShownRowsVersion = list.RowsVersion;
    // itemChanged is blocked while the new items are set, so filling the table sends no edits to
    // the form.
    const QSignalBlocker block(listTranslation);
    // Rows past the new count are dropped; every remaining cell gets a new item below.
    listTranslation->setRowCount(static_cast<int>(list.Rows.size()));
    // Lines that cannot be edited (sections, empty lines) look like the
    // header: the sections stand out as headings.
    const QBrush fixed = palette().brush(QPalette::Button);
    QFont sectionFont = listTranslation->font();
    sectionFont.setBold(true);
    for (std::size_t i = 0; i < list.Rows.size(); ++i) {
        const TTranslationRow& row = list.Rows[i];
        const int r = static_cast<int>(i);
        // A row with a value shows KeyDesc in column 0; the others (sections and blank lines) show
        // their Name.
        auto* original = new QTableWidgetItem(ToQString(row.HasValue ? row.KeyDesc : row.Name));
        original->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        auto* translation = new QTableWidgetItem(ToQString(row.Value));
        // With only ItemIsEnabled, a read-only translation cell can be neither selected nor
        // edited.
        if (row.ReadOnly) {
            translation->setFlags(Qt::ItemIsEnabled);
            original->setBackground(fixed);
            translation->setBackground(fixed);
            // A read-only row with a name is drawn as a bold heading; one with an empty name stays
            // plain.
            if (!row.Name.empty()) {
                original->setFont(sectionFont);
            }
        } else {
            translation->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
            // The key the text belongs to, for those who know the files.
            original->setToolTip(ToQString(row.Name));
        }
        // setItem gives each item to the table, which deletes the item it replaces.
        listTranslation->setItem(r, 0, original);
        listTranslation->setItem(r, 1, translation);
    }
}

// The dialog lives on the stack for the modal loop. exec returns the value passed to done, or
// QDialog::Rejected (0) for Escape or the close box, since this dialog keeps QDialog's reject.
int TQtTranslationEditorFactory::ShowTranslationEditor(TTranslationEditorForm& form)
{
    TTranslationEditorDialog dialog(form, FParent);
    return dialog.exec();
}

} // namespace ui
