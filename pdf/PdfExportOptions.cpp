/*
 * Converts between the PDF writer's settings and the flat value record the options dialog edits,
 * supplies the dialog's captions, and holds the dialog callbacks the program installs.
 * DialogValuesOf fills the record before the dialog runs, and ApplyDialogValues writes it back
 * after OK. On the way back the typed page range is filtered through PageRangeCharacters, and the
 * protection bit mask is rebuilt from the four permission booleans. The two installed dialogs live
 * in function-local statics, so they are shared program-wide and each InstallPdfExportDialogs call
 * replaces both.
 */
#include "pdf/PdfExportOptions.h"

#include "pdf/PdfExport.h"
#include "platform/report/ResourceTexts.h"

namespace pdf {

using engine::ResourceText;

TPDFExportDialogValues DialogValuesOf(const TPDFExport& w)
{
    TPDFExportDialogValues v;
    // A slave export hides the open-after-export option and never shows it ticked, even when the
    // writer's own flag is set.
    v.OpenVisible = !w.SlaveExport;
    v.OpenAfterExport = w.OpenAfterExport && !w.SlaveExport;
    v.PdfA = w.PdfA;
    v.EmbeddedFonts = w.EmbeddedFonts;
    v.PrintOptimized = w.PrintOptimized;
    v.Outline = w.Outline;
    // OutlineEnabled mirrors Outline, so a writer without an outline shows the box disabled;
    // ApplyDialogValues ANDs the two, so the dialog can't switch it on.
    v.OutlineEnabled = w.Outline;
    v.Background = w.Background;
    // Clamped to 0..100, e.g. 120 shows as 100 and -5 as 0.
    v.Quality = w.Quality < 0 ? 0 : w.Quality > 100 ? 100 : w.Quality;
    // A non-empty page list wins over CurPage because it is checked second and overwrites
    // PageChoice; with neither set the choice stays All.
    if (w.CurPage) v.PageChoice = TPdfPageChoice::Current;
    if (!w.PageNumbers.empty()) {
        v.PageNumbers = w.PageNumbers;
        v.PageChoice = TPdfPageChoice::Pages;
    }
    v.OwnerPassword = w.OwnerPassword;
    v.UserPassword = w.UserPassword;
    // Each permission box tests its own bit of the writer's mask.
    const TPDFEncBits flags = w.ProtectionFlags();
    v.Print = flags & ePrint;
    v.Copy = flags & eCopy;
    v.Modify = flags & eModify;
    v.Annot = flags & eAnnot;
    v.Title = w.Title;
    v.Author = w.Author;
    v.Subject = w.Subject;
    v.Keywords = w.Keywords;
    v.Creator = w.Creator;
    v.Producer = w.Producer;
    v.PrintScaling = w.PrintScaling;
    v.FitWindow = w.FitWindow;
    v.HideMenubar = w.HideMenubar;
    v.CenterWindow = w.CenterWindow;
    v.HideWindowUI = w.HideWindowUI;
    v.HideToolbar = w.HideToolbar;
    v.Transparency = w.Transparency;
    return v;
}

void ApplyDialogValues(const TPDFExportDialogValues& v, TPDFExport& w)
{
    w.OwnerPassword = v.OwnerPassword;
    w.UserPassword = v.UserPassword;
    w.SetProtectionFlags(static_cast<TPDFEncBits>((v.Print ? ePrint : 0) | (v.Copy ? eCopy : 0) |
                                                  (v.Modify ? eModify : 0) | (v.Annot ? eAnnot : 0)));
    // Both page settings are reset first so only the chosen option survives; choosing All leaves
    // the list empty and CurPage false.
    w.PageNumbers.clear();
    w.CurPage = false;
    // For Pages the typed text is filtered, e.g. "1-3, 5a" becomes "1-3,5".
    if (v.PageChoice == TPdfPageChoice::Current) w.CurPage = true;
    else if (v.PageChoice == TPdfPageChoice::Pages) w.PageNumbers = PageRangeCharacters(v.PageNumbers);
    // When the option is hidden, the writer never opens the file afterwards.
    w.OpenAfterExport = v.OpenAfterExport && v.OpenVisible;
    w.PdfA = v.PdfA;
    w.EmbeddedFonts = v.EmbeddedFonts;
    w.PrintOptimized = v.PrintOptimized;
    w.Outline = v.Outline && v.OutlineEnabled;
    w.Background = v.Background;
    w.Quality = v.Quality < 0 ? 0 : v.Quality > 100 ? 100 : v.Quality;
    w.Title = v.Title;
    w.Author = v.Author;
    w.Subject = v.Subject;
    w.Keywords = v.Keywords;
    w.Creator = v.Creator;
    w.Producer = v.Producer;
    w.PrintScaling = v.PrintScaling;
    w.FitWindow = v.FitWindow;
    w.HideMenubar = v.HideMenubar;
    w.CenterWindow = v.CenterWindow;
    w.HideWindowUI = v.HideWindowUI;
    w.HideToolbar = v.HideToolbar;
    w.Transparency = v.Transparency;
}

// Filters character by character and keeps the order; empty or all-invalid input gives an empty
// string, and the result is not checked to be a well-formed range.
std::string PageRangeCharacters(const std::string& text)
{
    std::string out;
    for (char c : text)
        if ((c >= '0' && c <= '9') || c == ',' || c == '-') out += c;
    return out;
}

// Every byte of a multi-byte UTF-8 sequence is at or above 0x80, so finding one such byte is
// enough; an empty password gives false.
bool PasswordMayNotOpenEverywhere(const std::string& password)
{
    for (const char c : password)
        if (static_cast<unsigned char>(c) >= 0x80) return true;
    return false;
}

// Most captions come from the engine's text resources; the transparency, JPEG quality and
// embedded-fonts hint texts are fixed English strings.
TPDFExportDialogTexts DialogTexts()
{
    TPDFExportDialogTexts t;
    t.Caption = ResourceText(8700);
    t.Ok = ResourceText(1);
    t.Cancel = ResourceText(2);
    t.ExportPage = ResourceText(107);
    t.PageRange = ResourceText(7);
    t.All = ResourceText(3);
    t.CurrentPage = ResourceText(4);
    t.Pages = ResourceText(5);
    t.PagesHint = ResourceText(9);
    t.ExportSettings = ResourceText(8);
    t.PdfA = ResourceText(8701);
    t.EmbeddedFonts = ResourceText(8702);
    t.EmbeddedFontsHint = "Text is written as glyph numbers, so every font it uses is embedded either way and the "
                          "file shows the same on any computer. Unticked, only a font that can be shown without "
                          "its font file is left out.";
    t.PrintOptimized = ResourceText(8703);
    t.Outline = ResourceText(8704);
    t.Background = ResourceText(8705);
    t.OpenAfterExport = ResourceText(8706);
    t.Transparency = "Transparency";
    t.JpegQuality = "JPEG Quality";
    t.InfoPage = ResourceText(8972);
    t.DocInfo = ResourceText(8971);
    t.Title = ResourceText(8973);
    t.Author = ResourceText(8974);
    t.Subject = ResourceText(8975);
    t.Keywords = ResourceText(8976);
    t.Creator = ResourceText(8977);
    t.Producer = ResourceText(8978);
    t.SecurityPage = ResourceText(8962);
    t.Authentication = ResourceText(8979);
    t.Permissions = ResourceText(8980);
    t.OwnerPassword = ResourceText(8964);
    t.UserPassword = ResourceText(8965);
    // This one is looked up by name rather than by number.
    t.PasswordNotAscii = ResourceText("PasswordNotAscii");
    t.Print = ResourceText(8966);
    t.Modify = ResourceText(8967);
    t.Copy = ResourceText(8968);
    t.Annot = ResourceText(8969);
    t.ViewerPage = ResourceText(8981);
    t.ViewerPrefs = ResourceText(8982);
    t.HideToolbar = ResourceText(8983);
    t.HideMenubar = ResourceText(8984);
    t.HideWindowUI = ResourceText(8985);
    t.FitWindow = ResourceText(8986);
    t.CenterWindow = ResourceText(8987);
    t.PrintScaling = ResourceText(8988);
    t.FileFilter = ResourceText(engine::rtPdfFilterDesc);
    t.DefaultExt = ResourceText(engine::rtPdfDefaultExt);
    return t;
}

namespace {

// A function-local static is constructed on first use, so the slot exists before any install call
// and holds an empty function until then.
TPdfOptionsDialog& OptionsSlot()
{
    static TPdfOptionsDialog dialog;
    return dialog;
}

TPdfSaveDialog& SaveSlot()
{
    static TPdfSaveDialog dialog;
    return dialog;
}

} // namespace

// Moves each callback into its slot and drops whatever was there; an empty function leaves that
// dialog uninstalled.
void InstallPdfExportDialogs(TPdfOptionsDialog options, TPdfSaveDialog save)
{
    OptionsSlot() = std::move(options);
    SaveSlot() = std::move(save);
}

const TPdfOptionsDialog& InstalledPdfOptionsDialog() { return OptionsSlot(); }
const TPdfSaveDialog& InstalledPdfSaveDialog() { return SaveSlot(); }

} // namespace pdf
