#pragma once
// The PDF options dialog without its widgets: the values its controls show,
// filled from the writer's settings and copied back on OK, its captions, and
// the dialogs the program installs for every writer it makes.

#include <functional>
#include <optional>
#include <string>

#include "pdf/PdfSecurity.h"
#include "platform/report/ExportFilter.h"

namespace pdf {

class TPDFExport;

enum class TPdfPageChoice { All, Current, Pages };

// What the dialog's controls hold.
struct TPDFExportDialogValues {
    // Export page.
    TPdfPageChoice PageChoice = TPdfPageChoice::All;
    std::string PageNumbers; // only digits, "," and "-"
    bool PdfA = false, EmbeddedFonts = true, Background = false;
    bool PrintOptimized = false, Outline = false, Transparency = false;
    bool OutlineEnabled = true; // a report without an outline can't get one
    int Quality = 95;           // JPEG quality, 0 to 100
    bool OpenAfterExport = false;
    bool OpenVisible = true;
    // Information page.
    std::string Title, Author, Subject, Keywords, Creator, Producer;
    // Security page; disabled while PdfA is ticked.
    std::string OwnerPassword, UserPassword;
    bool Print = true, Modify = true, Copy = true, Annot = true;
    // Viewer page.
    bool HideToolbar = false, HideMenubar = false, HideWindowUI = false;
    bool FitWindow = false, CenterWindow = false, PrintScaling = false;
};

TPDFExportDialogValues DialogValuesOf(const TPDFExport& writer);
// Copies the values back into the writer, in the dialog's order.
void ApplyDialogValues(const TPDFExportDialogValues& values, TPDFExport& writer);

// Keeps only the characters a page range is typed with.
std::string PageRangeCharacters(const std::string& text);

// Whether a password (UTF-8) holds a character outside ASCII: it is written
// as Latin-1, as the security handler asks, and some readers take what is
// typed in another encoding, so such a password may not open the document
// in every reader.
bool PasswordMayNotOpenEverywhere(const std::string& password);

// The captions, from the report engine's texts.
struct TPDFExportDialogTexts {
    std::string Caption, Ok, Cancel;
    std::string ExportPage, PageRange, All, CurrentPage, Pages, PagesHint;
    std::string ExportSettings, PdfA, EmbeddedFonts, PrintOptimized, Outline, Background, Transparency;
    std::string EmbeddedFontsHint; // what the setting leaves out
    std::string JpegQuality, OpenAfterExport;
    std::string InfoPage, DocInfo, Title, Author, Subject, Keywords, Creator, Producer;
    std::string SecurityPage, Authentication, OwnerPassword, UserPassword, PasswordNotAscii;
    std::string Permissions, Print, Modify, Copy, Annot;
    std::string ViewerPage, ViewerPrefs, HideToolbar, HideMenubar, HideWindowUI, FitWindow, CenterWindow,
        PrintScaling;
    std::string FileFilter, DefaultExt;
};
TPDFExportDialogTexts DialogTexts();

// What the save dialog is asked.
struct TPdfSaveRequest {
    std::string Title; // empty: the dialog's own
    std::string InitialFolder;
    std::string DefaultName;
    std::string Filter;           // "PDF file (*.pdf)"
    std::string DefaultExtension; // without the point
    bool OverwritePrompt = true;
};

// The options dialog edits the values and answers OK or Cancel; the save
// dialog answers the chosen file or nullopt when cancelled.
using TPdfOptionsDialog = std::function<engine::TModalResult(TPDFExportDialogValues&)>;
using TPdfSaveDialog = std::function<std::optional<std::string>(const TPdfSaveRequest&)>;

// The dialogs every writer made afterwards starts with (empty: none).
void InstallPdfExportDialogs(TPdfOptionsDialog options, TPdfSaveDialog save);
const TPdfOptionsDialog& InstalledPdfOptionsDialog();
const TPdfSaveDialog& InstalledPdfSaveDialog();

} // namespace pdf
