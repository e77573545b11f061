/*
 * Builds the PDF export options dialog as a tabbed form with four pages (Export, Information,
 * Security, Viewer), each control prefilled from a pdf::TPDFExportDialogValues. The constructor
 * keeps a copy of the incoming values, and Values() starts from that copy and overwrites every
 * field the dialog has a control for, so the caller gets the edited values back.
 * RegisterPdfExportDialogs installs two callbacks with the pdf module. The first runs this dialog
 * modally and writes the values back only on OK. The second turns a save request into file-dialog
 * options and shows the desktop's save dialog.
 */
#include "app/qt/QtPdfExportDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "platform/ui/qt/FixedDialog.h"
#include "platform/ui/qt/QtFileDialogs.h"

namespace ui {

namespace {

// Adds a prefilled check box to a box layout and returns it so the caller keeps a pointer. Grid
// cells use the constructor's checkAt instead.
QCheckBox* Check(QLayout* layout, const std::string& text, bool on)
{
    auto* box = new QCheckBox(ToQString(text));
    box->setChecked(on);
    layout->addWidget(box);
    return box;
}

// The edit joins no layout here; each caller places it.
QLineEdit* Edit(const std::string& text)
{
    auto* edit = new QLineEdit(ToQString(text));
    return edit;
}

// Gives the edit's text as a std::string through QString::toStdString, which yields UTF-8.
std::string Text(const QLineEdit* edit) { return edit->text().toStdString(); }

} // namespace

// FValues keeps the values whole, so fields with no control of their own, such as OutlineEnabled
// and OpenVisible, reach Values() unchanged.
TPdfExportDialog::TPdfExportDialog(const pdf::TPDFExportDialogValues& v, QWidget* parent)
    : QDialog(parent), FValues(v)
{
    const pdf::TPDFExportDialogTexts t = pdf::DialogTexts();
    setWindowTitle(ToQString(t.Caption));
    auto* layout = new QVBoxLayout(this);
    FPages = new QTabWidget(this);
    FPages->setUsesScrollButtons(false); // every page's tab in sight
    layout->addWidget(FPages);

    // Export.
    auto* exportPage = new QWidget;
    auto* exportLayout = new QVBoxLayout(exportPage);
    // Group titles are trimmed because the translated text may carry surrounding spaces.
    auto* range = new QGroupBox(ToQString(t.PageRange).trimmed());
    auto* rangeLayout = new QGridLayout(range);
    FAllRB = new QRadioButton(ToQString(t.All));
    FCurPageRB = new QRadioButton(ToQString(t.CurrentPage));
    FPagesRB = new QRadioButton(ToQString(t.Pages));
    FPageNumbers = Edit(v.PageNumbers);
    // Only what a page range is typed with gets in.
    FPageNumbers->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9,-]*")), FPageNumbers));
    auto* hint = new QLabel(ToQString(t.PagesHint));
    hint->setWordWrap(true);
    rangeLayout->addWidget(FAllRB, 0, 0);
    rangeLayout->addWidget(FCurPageRB, 1, 0);
    rangeLayout->addWidget(FPagesRB, 2, 0);
    rangeLayout->addWidget(FPageNumbers, 2, 1);
    // The hint spans both columns under the radio buttons.
    rangeLayout->addWidget(hint, 3, 0, 1, 2);
    (v.PageChoice == pdf::TPdfPageChoice::Current ? FCurPageRB
     : v.PageChoice == pdf::TPdfPageChoice::Pages ? FPagesRB
                                                  : FAllRB)
        ->setChecked(true);
    // Typing a page list selects the Pages choice. textEdited fires only on the user's edits, so
    // prefilling the edit does not change the initial choice.
    QObject::connect(FPageNumbers, &QLineEdit::textEdited, this, [this] { FPagesRB->setChecked(true); });
    exportLayout->addWidget(range);

    auto* settings = new QGroupBox(ToQString(t.ExportSettings).trimmed());
    auto* settingsLayout = new QGridLayout(settings);
    // Works like Check but puts the box in a given cell of the settings grid. It captures that
    // grid by reference and is used only inside this constructor.
    auto checkAt = [&](const std::string& text, bool on, int row, int col) {
        auto* box = new QCheckBox(ToQString(text));
        box->setChecked(on);
        settingsLayout->addWidget(box, row, col);
        return box;
    };
    FPdfA = checkAt(t.PdfA, v.PdfA, 0, 0);
    FEmbedded = checkAt(t.EmbeddedFonts, v.EmbeddedFonts, 1, 0);
    FEmbedded->setToolTip(ToQString(t.EmbeddedFontsHint));
    FBackground = checkAt(t.Background, v.Background, 2, 0);
    FPrintOpt = checkAt(t.PrintOptimized, v.PrintOptimized, 0, 1);
    FOutline = checkAt(t.Outline, v.Outline, 1, 1);
    // A disabled Outline box still shows its value, and Values() reads it back unchanged.
    FOutline->setEnabled(v.OutlineEnabled);
    FTransparent = checkAt(t.Transparency, v.Transparency, 2, 1);
    settingsLayout->addWidget(new QLabel(ToQString(t.JpegQuality)), 3, 0);
    FQuality = new QSpinBox;
    // QSpinBox clamps to this range, so a stored quality of 120 shows as 100 and comes back from
    // Values() as 100.
    FQuality->setRange(0, 100);
    FQuality->setValue(v.Quality);
    settingsLayout->addWidget(FQuality, 3, 1);
    exportLayout->addWidget(settings);
    FOpen = Check(exportLayout, t.OpenAfterExport, v.OpenAfterExport);
    // A hidden box cannot be changed, so Values() returns the incoming OpenAfterExport.
    FOpen->setVisible(v.OpenVisible);
    exportLayout->addStretch();
    FPages->addTab(exportPage, ToQString(t.ExportPage));

    // Information.
    auto* infoPage = new QWidget;
    auto* infoLayout = new QVBoxLayout(infoPage);
    auto* info = new QGroupBox(ToQString(t.DocInfo));
    auto* infoGrid = new QGridLayout(info);
    // Adds a label and a prefilled edit on grid row r and returns the edit.
    auto row = [&](const std::string& label, const std::string& value, int r) {
        infoGrid->addWidget(new QLabel(ToQString(label)), r, 0);
        QLineEdit* edit = Edit(value);
        infoGrid->addWidget(edit, r, 1);
        return edit;
    };
    FTitle = row(t.Title, v.Title, 0);
    FAuthor = row(t.Author, v.Author, 1);
    FSubject = row(t.Subject, v.Subject, 2);
    FKeywords = row(t.Keywords, v.Keywords, 3);
    FCreator = row(t.Creator, v.Creator, 4);
    FProducer = row(t.Producer, v.Producer, 5);
    infoLayout->addWidget(info);
    infoLayout->addStretch();
    FPages->addTab(infoPage, ToQString(t.InfoPage));

    // Security.
    FSecurityPage = new QWidget;
    auto* secLayout = new QVBoxLayout(FSecurityPage);
    auto* auth = new QGroupBox(ToQString(t.Authentication));
    auto* authGrid = new QGridLayout(auth);
    FOwnerPass = Edit(v.OwnerPassword);
    FUserPass = Edit(v.UserPassword);
    // Both passwords are prefilled from the values but masked on screen.
    FOwnerPass->setEchoMode(QLineEdit::Password);
    FUserPass->setEchoMode(QLineEdit::Password);
    authGrid->addWidget(new QLabel(ToQString(t.OwnerPassword)), 0, 0);
    authGrid->addWidget(FOwnerPass, 0, 1);
    authGrid->addWidget(new QLabel(ToQString(t.UserPassword)), 1, 0);
    authGrid->addWidget(FUserPass, 1, 1);
    // Said before anything is written: such a password is written as
    // Latin-1, which some readers do not take as typed.
    FPasswordWarning = new QLabel(ToQString(t.PasswordNotAscii));
    FPasswordWarning->setWordWrap(true);
    authGrid->addWidget(FPasswordWarning, 2, 0, 1, 2);
    // The warning shows when either password is flagged by pdf::PasswordMayNotOpenEverywhere.
    // textChanged also fires on programmatic changes, so the warning follows every edit.
    auto warnAboutPasswords = [this] {
        FPasswordWarning->setVisible(pdf::PasswordMayNotOpenEverywhere(Text(FOwnerPass)) ||
                                     pdf::PasswordMayNotOpenEverywhere(Text(FUserPass)));
    };
    QObject::connect(FOwnerPass, &QLineEdit::textChanged, this, warnAboutPasswords);
    QObject::connect(FUserPass, &QLineEdit::textChanged, this, warnAboutPasswords);
    // Run once so the warning matches the prefilled passwords before any edit.
    warnAboutPasswords();
    secLayout->addWidget(auth);
    auto* perm = new QGroupBox(ToQString(t.Permissions));
    auto* permLayout = new QVBoxLayout(perm);
    FPrint = Check(permLayout, t.Print, v.Print);
    FModify = Check(permLayout, t.Modify, v.Modify);
    FCopy = Check(permLayout, t.Copy, v.Copy);
    FAnnot = Check(permLayout, t.Annot, v.Annot);
    secLayout->addWidget(perm);
    secLayout->addStretch();
    FPages->addTab(FSecurityPage, ToQString(t.SecurityPage));
    // A PDF/A file can't be encrypted.
    auto securityFollowsPdfA = [this] { FSecurityPage->setEnabled(!FPdfA->isChecked()); };
    // Checking PDF/A disables the whole Security page. The passwords and permissions keep their
    // values, and Values() still returns them.
    QObject::connect(FPdfA, &QCheckBox::toggled, this, securityFollowsPdfA);
    // Run once so the page starts disabled when the incoming values already ask for PDF/A.
    securityFollowsPdfA();

    // Viewer.
    auto* viewerPage = new QWidget;
    auto* viewerLayout = new QVBoxLayout(viewerPage);
    auto* viewer = new QGroupBox(ToQString(t.ViewerPrefs));
    auto* prefs = new QVBoxLayout(viewer);
    FHideToolbar = Check(prefs, t.HideToolbar, v.HideToolbar);
    FHideMenubar = Check(prefs, t.HideMenubar, v.HideMenubar);
    FHideWindowUI = Check(prefs, t.HideWindowUI, v.HideWindowUI);
    FFitWindow = Check(prefs, t.FitWindow, v.FitWindow);
    FCenterWindow = Check(prefs, t.CenterWindow, v.CenterWindow);
    FPrintScaling = Check(prefs, t.PrintScaling, v.PrintScaling);
    viewerLayout->addWidget(viewer);
    viewerLayout->addStretch();
    FPages->addTab(viewerPage, ToQString(t.ViewerPage));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // The standard buttons get the translated captions in place of Qt's own.
    buttons->button(QDialogButtonBox::Ok)->setText(ToQString(t.Ok));
    buttons->button(QDialogButtonBox::Cancel)->setText(ToQString(t.Cancel));
    // accept and reject set the result that exec() returns to the registered callback.
    QObject::connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// Radio buttons are read in order: Current wins, then Pages, and anything else counts as All.
pdf::TPDFExportDialogValues TPdfExportDialog::Values() const
{
    pdf::TPDFExportDialogValues v = FValues;
    v.PageChoice = FCurPageRB->isChecked() ? pdf::TPdfPageChoice::Current
                   : FPagesRB->isChecked() ? pdf::TPdfPageChoice::Pages
                                           : pdf::TPdfPageChoice::All;
    // Returned as typed. The validator only limits the characters, so an entry such as "3-1,,"
    // passes through unchecked.
    v.PageNumbers = Text(FPageNumbers);
    v.PdfA = FPdfA->isChecked();
    v.EmbeddedFonts = FEmbedded->isChecked();
    v.Background = FBackground->isChecked();
    v.PrintOptimized = FPrintOpt->isChecked();
    v.Outline = FOutline->isChecked();
    v.Transparency = FTransparent->isChecked();
    v.Quality = FQuality->value();
    v.OpenAfterExport = FOpen->isChecked();
    v.Title = Text(FTitle);
    v.Author = Text(FAuthor);
    v.Subject = Text(FSubject);
    v.Keywords = Text(FKeywords);
    v.Creator = Text(FCreator);
    v.Producer = Text(FProducer);
    v.OwnerPassword = Text(FOwnerPass);
    v.UserPassword = Text(FUserPass);
    v.Print = FPrint->isChecked();
    v.Modify = FModify->isChecked();
    v.Copy = FCopy->isChecked();
    v.Annot = FAnnot->isChecked();
    v.HideToolbar = FHideToolbar->isChecked();
    v.HideMenubar = FHideMenubar->isChecked();
    v.HideWindowUI = FHideWindowUI->isChecked();
    v.FitWindow = FFitWindow->isChecked();
    v.CenterWindow = FCenterWindow->isChecked();
    v.PrintScaling = FPrintScaling->isChecked();
    return v;
}

// Hands the pdf module a dialog for the export options and another for choosing the file to save.
void RegisterPdfExportDialogs()
{
    pdf::InstallPdfExportDialogs(
        [](pdf::TPDFExportDialogValues& values) {
            // The dialog lives on the stack for the modal run. The active window may be null,
            // which leaves it without a parent.
            TPdfExportDialog dialog(values, QApplication::activeWindow());
            // On Cancel or on closing the dialog, the caller's values stay exactly as they came
            // in.
            if (dialog.exec() != QDialog::Accepted) return engine::TModalResult::mrCancel;
            values = dialog.Values();
            return engine::TModalResult::mrOk;
        },
        [](const pdf::TPdfSaveRequest& request) -> std::optional<std::string> {
            TFileDialogOptions options;
            // "PDF file (*.pdf)" as the dialogs' "description|patterns".
            std::string description = request.Filter;
            // Everything from the first " (" onward is dropped, and a filter without one is kept
            // whole. For example, "PDF file (*.pdf)" with extension "pdf" becomes "PDF
            // file|*.pdf", so only the default extension's pattern is offered.
            if (const auto at = description.find(" ("); at != std::string::npos) description.erase(at);
            options.Filter = description + "|*." + request.DefaultExtension;
            options.Title = request.Title;
            // The folder, name and extension pass through unchanged. The optional from SaveFile
            // goes straight back to the pdf module.
            options.InitialFolder = request.InitialFolder;
            options.DefaultName = request.DefaultName;
            options.DefaultExtension = request.DefaultExtension;
            // The desktop's save dialog asks before it overwrites a file.
            return TQtFileDialogs(QApplication::activeWindow()).SaveFile(options);
        });
}

} // namespace ui
