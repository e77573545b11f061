// The options dialog's logic and the export's run through it: options, then
// the save dialog, then the file; a cancel at either step writes nothing.

#include <gtest/gtest.h>

#include "PdfTestTools.h"
#include "pdf/PdfExport.h"
#include "pdf/PdfExportOptions.h"
#include "platform/report/Report.h"
#include "platform/report/ReportPage.h"

using namespace engine;
using namespace pdftest;
using pdf::TPDFExport;
using pdf::TPDFExportDialogValues;

namespace {

// Sets up count pages that the page source creates on demand, each one a new Letter page.
void AddPages(TReport& report, int count)
{
    report.PreviewPages.SetPageSource(count, [](int) { return NewLetterPage(); });
}

} // namespace

TEST(PdfExportDialog, ValuesRoundTripAndPageRangeChoice)
{
    TPDFExport writer;
    writer.Title = "Ledger";
    writer.UserPassword = "u";
    writer.SetProtectionFlags(pdf::ePrint | pdf::eAnnot);
    // DialogValuesOf reports this quality of 150 as 100.
    writer.Quality = 150;
    TPDFExportDialogValues v = pdf::DialogValuesOf(writer);
    EXPECT_EQ(v.Title, "Ledger");
    EXPECT_TRUE(v.Print && v.Annot && !v.Copy && !v.Modify);
    EXPECT_EQ(v.Quality, 100);
    EXPECT_EQ(v.PageChoice, pdf::TPdfPageChoice::All);
    EXPECT_FALSE(v.OutlineEnabled); // no outline to offer

    v.PageChoice = pdf::TPdfPageChoice::Pages;
    v.PageNumbers = "1,3,5-12";
    v.Copy = true;
    v.Print = false;
    v.Outline = true; // greyed out: stays off
    v.HideToolbar = true;
    // With the Pages choice, the typed numbers are copied and CurPage is cleared.
    pdf::ApplyDialogValues(v, writer);
    EXPECT_EQ(writer.PageNumbers, "1,3,5-12");
    EXPECT_FALSE(writer.CurPage);
    // The flags are replaced, not merged: Print goes off, Copy comes on, and Annot stays.
    EXPECT_EQ(writer.ProtectionFlags(), pdf::eCopy | pdf::eAnnot);
    // The permission value starts from -64, with bits 1 to 6 clear, and adds 16 for copy and 32
    // for annotations, giving -16.
    EXPECT_EQ(writer.PermissionValue(), -64 + 16 + 32);
    EXPECT_FALSE(writer.Outline);
    EXPECT_TRUE(writer.HideToolbar);

    // The Current choice clears the stored page numbers even though the values still hold
    // "1,3,5-12".
    v.PageChoice = pdf::TPdfPageChoice::Current;
    pdf::ApplyDialogValues(v, writer);
    EXPECT_TRUE(writer.CurPage);
    EXPECT_TRUE(writer.PageNumbers.empty());
    // Only digits, commas and hyphens are kept: "1a, 3-b5" loses the 'a', the space and the 'b'.
    EXPECT_EQ(pdf::PageRangeCharacters("1a, 3-b5"), "1,3-5");
}

TEST(PdfExportDialog, CaptionsComeFromTheEngineTexts)
{
    const pdf::TPDFExportDialogTexts t = pdf::DialogTexts();
    EXPECT_EQ(t.Caption, "Export to PDF");
    EXPECT_EQ(t.PdfA, "PDF/A");
    EXPECT_EQ(t.Copy, "Copy of text and graphics");
    EXPECT_EQ(t.PrintScaling, "Print scaling");
    EXPECT_EQ(t.Ok, "OK");
    // The remaining captions are only required to be non-empty.
    for (const std::string* s : {&t.ExportPage, &t.InfoPage, &t.SecurityPage, &t.ViewerPage, &t.PagesHint,
                                 &t.Authentication, &t.Producer, &t.FileFilter})
        EXPECT_FALSE(s->empty());
}

TEST(PdfExportDialog, OptionsThenSaveDialogThenTheFile)
{
    FixedDocument fixed;
    TempDir dir;
    TReport report;
    AddPages(report, 3);
    // The current page is index 1, so the Current choice below exports one page.
    report.PreviewPageIndex = 1;
    const std::string target = dir / "out.pdf";

    struct Case {
        const char* Name;
        bool OptionsOk;
        bool SaveOk;
        bool Written;
    } cases[] = {
        {"both accepted", true, true, true},
        {"options cancelled", false, true, false},
        {"save dialog cancelled", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The file is removed before each case, so exists() reflects only that case.
        std::filesystem::remove(target);
        TPDFExport writer;
        writer.DocumentIdSource = [] { return std::string("{id}"); };
        std::vector<std::string> steps;
        pdf::TPdfSaveRequest asked;
        // The options dialog edits the values in place; on a cancel the save dialog is never
        // shown, which leaves one step recorded.
        writer.OptionsDialog = [&](TPDFExportDialogValues& v) {
            steps.push_back("options");
            v.PageChoice = pdf::TPdfPageChoice::Current;
            v.Author = "Ann";
            return c.OptionsOk ? TModalResult::mrOk : TModalResult::mrCancel;
        };
        // An empty optional from the save dialog is a cancel; otherwise it holds the path to
        // write.
        writer.SaveDialog = [&](const pdf::TPdfSaveRequest& r) -> std::optional<std::string> {
            steps.push_back("save");
            asked = r;
            if (!c.SaveOk) return std::nullopt;
            return target;
        };
        const bool done = report.Export(writer);
        EXPECT_EQ(done, c.Written);
        EXPECT_EQ(std::filesystem::exists(target), c.Written);
        EXPECT_EQ(steps.front(), "options");
        EXPECT_EQ(steps.size(), c.OptionsOk ? 2u : 1u);
        // Export returns false on either cancel, but LastError must stay empty.
        EXPECT_TRUE(report.LastError.empty()) << report.LastError; // a cancel is no error
        if (c.OptionsOk) {
            EXPECT_EQ(asked.DefaultExtension, "pdf");
            EXPECT_TRUE(asked.OverwritePrompt);
        }
        if (c.Written) {
            EXPECT_EQ(RunTool("qpdf --show-npages " + Quote(target)).Output, "1\n"); // the current page
            EXPECT_NE(RunTool("pdfinfo " + Quote(target)).Output.find("Ann"), std::string::npos);
        }
    }
}

TEST(PdfExportDialog, RefusedStartAlwaysRecordsAnError)
{
    TempDir dir;
    TReport report;
    AddPages(report, 1);
    {
        // No save dialog and no file name.
        TPDFExport writer;
        // With dialogs on by default and neither a save dialog nor a file name, Export fails and
        // must still leave a message.
        EXPECT_FALSE(report.Export(writer));
        EXPECT_FALSE(report.LastError.empty());
    }
    {
        // A password the handler can't take: refused before a file exists.
        TPDFExport writer;
        writer.ShowDialog = false;
        writer.FileName = dir / "omega.pdf";
        // This owner password is outside Latin-1, so it is refused before any file is created.
        writer.OwnerPassword = "\xCE\xA9";
        EXPECT_FALSE(report.Export(writer));
        // The message quotes the password as the same UTF-8 bytes, with no '?' substituted for
        // characters it cannot show.
        EXPECT_NE(report.LastError.find("\"\xCE\xA9\""), std::string::npos) << report.LastError;
        EXPECT_EQ(report.LastError.find('?'), std::string::npos);
        EXPECT_EQ(dir.Listing(), "");
    }
}

TEST(PdfExportDialog, OpenAfterExportCallsTheOpenerOnceWithTheFileName)
{
    TempDir dir;
    TReport report;
    AddPages(report, 2);
    const std::string target = dir / "opened.pdf";
    struct Case {
        const char* Name;
        bool Ticked;
        std::string File;
        bool Opened;
    } cases[] = {
        {"ticked", true, target, true},
        {"not ticked", false, target, false},
        {"export failed", true, dir / "no/such/folder.pdf", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::filesystem::remove(target);
        TPDFExport writer;
        std::vector<std::string> opened;
        writer.OpenDocument = [&](const std::string& f) { opened.push_back(f); };
        writer.OptionsDialog = [&](TPDFExportDialogValues& v) {
            v.OpenAfterExport = c.Ticked;
            return TModalResult::mrOk;
        };
        writer.SaveDialog = [&](const pdf::TPdfSaveRequest&) -> std::optional<std::string> { return c.File; };
        // Export reports failure only in the failed case: ticked and opened gives true, not ticked
        // gives true, and failed gives false.
        EXPECT_EQ(report.Export(writer), c.Opened || !c.Ticked);
        if (c.Opened) {
            ASSERT_EQ(opened.size(), 1u);
            EXPECT_EQ(opened[0], target);
            EXPECT_TRUE(std::filesystem::exists(target)); // the file is complete when it opens
        } else {
            EXPECT_TRUE(opened.empty());
        }
    }
}

TEST(PdfExportDialog, PasswordsOutsideAsciiAreFlagged)
{
    const struct {
        const char* Password;
        bool Flagged;
    } cases[] = {
        {"", false},
        {"s3cret!~ {}", false},
        {"Stra\xC3\x9F" "e", true}, // ß: Latin-1, yet not taken as typed everywhere
        {"caf\xC3\xA9", true},
        {"\xCE\xA9", true}, // outside Latin-1: refused when writing, flagged before
    };
    // Every case with a byte outside ASCII is flagged; the empty password and ASCII punctuation
    // are not.
    for (const auto& c : cases)
        EXPECT_EQ(pdf::PasswordMayNotOpenEverywhere(c.Password), c.Flagged) << c.Password;
    EXPECT_FALSE(pdf::DialogTexts().PasswordNotAscii.empty());
}

TEST(PdfExportDialog, SaveDialogGetsTheTitleAndTheReportsName)
{
    TReport report;
    AddPages(report, 1);
    // The report's extension is replaced for the default name: "statement-july.qfx" becomes
    // "statement-july.pdf".
    report.FileName = "statement-july.qfx";
    TPDFExport writer;
    writer.SaveDialogTitle = "Daten speichern unter...";
    writer.DefaultPath = "/home/ann/bank";
    writer.OptionsDialog = [](TPDFExportDialogValues&) { return TModalResult::mrOk; };
    pdf::TPdfSaveRequest asked;
    writer.SaveDialog = [&](const pdf::TPdfSaveRequest& r) -> std::optional<std::string> {
        asked = r;
        // Cancelling keeps nothing from being written; only the request is recorded.
        return std::nullopt;
    };
    EXPECT_FALSE(report.Export(writer));
    EXPECT_EQ(asked.Title, "Daten speichern unter...");
    EXPECT_EQ(asked.DefaultName, "statement-july.pdf");
    EXPECT_EQ(asked.InitialFolder, "/home/ann/bank");
}
