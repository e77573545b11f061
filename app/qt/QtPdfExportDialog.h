#pragma once
// The PDF options dialog widget (Qt): four pages of the writer's settings.

#include <QDialog>

#include "pdf/PdfExportOptions.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QTabWidget;

namespace ui {

class TPdfExportDialog : public QDialog {
public:
    explicit TPdfExportDialog(const pdf::TPDFExportDialogValues& values, QWidget* parent = nullptr);
    pdf::TPDFExportDialogValues Values() const;

    QTabWidget* Pages() const { return FPages; }
    QCheckBox* PdfABox() const { return FPdfA; }
    QLineEdit* PageNumbersEdit() const { return FPageNumbers; }
    QRadioButton* PagesButton() const { return FPagesRB; }
    QSpinBox* QualityBox() const { return FQuality; }
    QLineEdit* OwnerPasswordEdit() const { return FOwnerPass; }
    QLineEdit* UserPasswordEdit() const { return FUserPass; }
    // Shown while a password holds a character outside ASCII.
    QLabel* PasswordWarning() const { return FPasswordWarning; }

private:
    pdf::TPDFExportDialogValues FValues; // what the dialog has no control for
    QTabWidget* FPages = nullptr;
    QWidget* FSecurityPage = nullptr;
    QRadioButton *FAllRB = nullptr, *FCurPageRB = nullptr, *FPagesRB = nullptr;
    QLineEdit* FPageNumbers = nullptr;
    QCheckBox *FPdfA = nullptr, *FEmbedded = nullptr, *FBackground = nullptr, *FPrintOpt = nullptr,
              *FOutline = nullptr, *FTransparent = nullptr, *FOpen = nullptr;
    QSpinBox* FQuality = nullptr;
    QLineEdit *FTitle = nullptr, *FAuthor = nullptr, *FSubject = nullptr, *FKeywords = nullptr,
              *FCreator = nullptr, *FProducer = nullptr;
    QLineEdit *FOwnerPass = nullptr, *FUserPass = nullptr;
    QLabel* FPasswordWarning = nullptr;
    QCheckBox *FPrint = nullptr, *FModify = nullptr, *FCopy = nullptr, *FAnnot = nullptr;
    QCheckBox *FHideToolbar = nullptr, *FHideMenubar = nullptr, *FHideWindowUI = nullptr, *FFitWindow = nullptr,
              *FCenterWindow = nullptr, *FPrintScaling = nullptr;
};

// Installs the options dialog and the desktop's save dialog for every PDF
// writer the program makes from now on.
void RegisterPdfExportDialogs();

} // namespace ui
