// The PDF options dialog's widget, and the preview's export through it.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "pdf/PdfExport.h"
#include "platform/report/Report.h"
#include "platform/report/ReportPage.h"
#include "platform/report/ReportPreview.h"
#include "app/qt/QtPdfExportDialog.h"
#include "platform/ui/qt/ReportPreviewWindow.h"

using namespace engine;

TEST(PdfExportDialogWidget, ControlsFollowTheValuesAndGiveThemBack)
{
    pdf::TPDFExportDialogValues values;
    values.Title = "Ledger";
    // Quality, Copy and OutlineEnabled are set to chosen values so the round trip through the
    // widgets shows in Values().
    values.Quality = 80;
    values.Copy = false;
    values.OutlineEnabled = false;
    ui::TPdfExportDialog dialog(values);
    dialog.show();
    QTabWidget* pages = dialog.Pages();
    // Four tabs, with Security at index 2, the page that the PDF/A box and the password checks
    // use.
    ASSERT_EQ(pages->count(), 4);
    EXPECT_EQ(pages->tabText(2), "Security");
    EXPECT_EQ(dialog.windowTitle(), "Export to PDF");

    // Ticking PDF/A makes the security page unusable.
    EXPECT_TRUE(pages->widget(2)->isEnabled());
    // Ticked and then unticked, so both directions of the link are checked.
    dialog.PdfABox()->setChecked(true);
    EXPECT_FALSE(pages->widget(2)->isEnabled());
    dialog.PdfABox()->setChecked(false);
    EXPECT_TRUE(pages->widget(2)->isEnabled());

    // Typing a range: letters don't get in, and "Pages:" is chosen.
    EXPECT_FALSE(dialog.PagesButton()->isChecked());
    // keyClicks types one character at a time: 'a' and 'x' are refused, so "1a,3,5-12x" becomes
    // "1,3,5-12".
    QTest::keyClicks(dialog.PageNumbersEdit(), "1a,3,5-12x");
    EXPECT_EQ(dialog.PageNumbersEdit()->text(), "1,3,5-12");
    EXPECT_TRUE(dialog.PagesButton()->isChecked());

    // The quality is a number from 0 to 100.
    EXPECT_EQ(dialog.QualityBox()->minimum(), 0);
    EXPECT_EQ(dialog.QualityBox()->maximum(), 100);
    // 250 is above the maximum, so the spin box clamps it and Values() reports 100.
    dialog.QualityBox()->setValue(250);

    const pdf::TPDFExportDialogValues back = dialog.Values();
    EXPECT_EQ(back.Title, "Ledger");
    EXPECT_EQ(back.Quality, 100);
    EXPECT_FALSE(back.Copy);
    // Print was never set, so it keeps its default in TPDFExportDialogValues, which is expected to
    // be true.
    EXPECT_TRUE(back.Print);
    EXPECT_EQ(back.PageChoice, pdf::TPdfPageChoice::Pages);
    EXPECT_EQ(back.PageNumbers, "1,3,5-12");

    // Screenshots of each tab are saved only when VESKORA_GRAB_DIR is set, and the asserts do not
    // depend on them.
    if (const char* dir = std::getenv("VESKORA_GRAB_DIR")) {
        for (int i = 0; i < pages->count(); ++i) {
            pages->setCurrentIndex(i);
            dialog.grab().toImage().save(QString::fromStdString(std::string(dir) + "/pdf-options-" +
                                                                 std::to_string(i) + ".png"));
        }
    }
}

TEST(PdfExportDialogWidget, WarnsBeforeWritingOfAPasswordOutsideAscii)
{
    pdf::TPDFExportDialogValues values;
    // A password with bytes outside ASCII is given before the dialog exists, so the warning must
    // come from the starting values.
    values.UserPassword = "caf\xC3\xA9";
    ui::TPdfExportDialog dialog(values);
    dialog.show();
    // The Security tab is made current because isVisible() is only true for a label on the shown
    // page.
    dialog.Pages()->setCurrentIndex(2);
    // Filled with such a password, the warning is there from the start.
    EXPECT_TRUE(dialog.PasswordWarning()->isVisible());
    EXPECT_EQ(dialog.PasswordWarning()->text().toStdString(), pdf::DialogTexts().PasswordNotAscii);
    // With the user password cleared and the owner password empty, nothing is outside ASCII, so
    // the warning goes.
    dialog.UserPasswordEdit()->clear();
    EXPECT_FALSE(dialog.PasswordWarning()->isVisible());
    QTest::keyClicks(dialog.OwnerPasswordEdit(), "plain");
    EXPECT_FALSE(dialog.PasswordWarning()->isVisible());
    // Typing non-ASCII into the owner field brings the warning back, so both password fields are
    // watched.
    QTest::keyClicks(dialog.OwnerPasswordEdit(), QString::fromUtf8("\xC3\x9F"));
    EXPECT_TRUE(dialog.PasswordWarning()->isVisible());
    // The password itself is kept as typed.
    EXPECT_EQ(dialog.Values().OwnerPassword, "plain\xC3\x9F");
    if (const char* dir = std::getenv("VESKORA_GRAB_DIR"))
        dialog.grab().toImage().save(QString::fromStdString(std::string(dir) + "/pdf-options-password.png"));
}

TEST(PdfExportDialogWidget, PreviewExportAsksOptionsThenFileThenWrites)
{
    QTemporaryDir dir;
    const std::string target = dir.filePath(QStringLiteral("report.pdf")).toStdString();
    TReport report;
    // A two-page report is enough to write; the pages are blank letter pages.
    report.PreviewPages.SetPageSource(2, [](int) { return NewLetterPage(); });

    struct Case {
        const char* Name;
        bool SaveOk;
        std::string File;
        bool Written;
        bool Error;
    } cases[] = {
        {"written", true, target, true, false},
        {"save dialog cancelled", false, target, false, false},
        {"folder missing", true, dir.filePath(QStringLiteral("no/such.pdf")).toStdString(), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The target is removed before each case so that exists() reflects only this case's
        // export.
        std::filesystem::remove(target);
        pdf::TPDFExport writer;
        std::string steps;
        // steps records the call order: the options are asked before the file name, even in the
        // case where the save dialog is cancelled.
        writer.OptionsDialog = [&](pdf::TPDFExportDialogValues&) {
            steps += "options ";
            return TModalResult::mrOk;
        };
        writer.SaveDialog = [&](const pdf::TPdfSaveRequest&) -> std::optional<std::string> {
            steps += "save ";
            if (!c.SaveOk) return std::nullopt;
            return c.File;
        };
        ui::TReportPreviewWindow window(report);
        std::string shown;
        window.SetShowError([&](const std::string& m) { shown = m; });
        const std::vector<std::string> labels = window.Preview().ExportLabels();
        const auto at = std::find(labels.begin(), labels.end(), "PDF file");
        ASSERT_NE(at, labels.end());
        // ExportReport returns true only when the file was written; both a cancel and a failed
        // write return false.
        EXPECT_EQ(window.ExportReport(static_cast<int>(at - labels.begin())), c.Written);
        EXPECT_EQ(steps, "options save ");
        EXPECT_EQ(std::filesystem::exists(target), c.Written);
        // Only the missing folder shows an error; a cancelled save dialog is silent.
        EXPECT_EQ(!shown.empty(), c.Error) << shown;
    }
}
