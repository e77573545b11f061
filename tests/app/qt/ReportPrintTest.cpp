// The transaction report printed through the preview's print road matches
// the converted PDF: every word found again by pdftotext, at the same size
// and place, whatever the printer's resolution.

#include <gtest/gtest.h>

#include <QPrinter>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "platform/report/Report.h"
#include "platform/report/ReportTable.h"
#include "platform/ui/qt/ReportPreviewWindow.h"
#include "report/TransactionPrinter.h"
#include "tests/support/PdfWords.h"

using testsupport::PdfWords;
using testsupport::TPdfWord;

namespace {

// Adds five rows to the table, each opened with Append and committed with Post, so the report has
// one fixed set of transactions to lay out both through the converter and through printing.
void FillTable(engine::TReportTable& t)
{
    struct TRow {
        double Date, In, Out, Balance;
        const char *Payee, *Memo, *Check;
    };
    // The last two check numbers are long enough to take more than one line of their cell, so the
    // word comparison below also covers words placed on a cell's later lines.
    const TRow rows[] = {
        {34152, 0, 41.94, 958.06, "Corner Grocery", "weekly shopping", "1021"},
        {34153, 1500, 0, 2458.06, "Salary July", "employer ref 7781", ""},
        {34154, 0, 12.5, 2445.56, "Bakery", "bread and rolls", "1022"},
        // Check numbers that need more lines of their cell.
        {34155, 0, 5, 2440.56, "Broker", "fees", "REF 12345678901234567890"},
        {34156, 0, 40, 2400.56, "Savings", "monthly", "ONLINE TRANSFER REF 12345 TO SAVINGS"},
    };
    for (const TRow& r : rows) {
        t.Append();
        t.SetFloat("tdate", r.Date);
        // amount is the signed difference of the two columns: the first row gives 0 - 41.94 =
        // -41.94 and the second 1500 - 0 = 1500.
        t.SetFloat("amount", r.In - r.Out);
        t.SetFloat("inflow", r.In);
        t.SetFloat("outflow", r.Out);
        t.SetFloat("balance", r.Balance);
        t.SetText("payee", r.Payee);
        t.SetText("memo", r.Memo);
        t.SetText("checknum", r.Check);
        t.SetText("filename", "statement-july.qif");
        t.Post();
    }
}

} // namespace

TEST(ReportPrintTest, PrintedPageMatchesTheConvertedPdfAtAnyResolution)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    TTransactionPrinter printer;
    // Now is fixed so any text the report derives from it is the same in the converted PDF and in
    // each printout.
    printer.Now = 45000;
    engine::TReportTable* table = printer.GetDataset();
    FillTable(*table);
    const std::string converted = folder.filePath("converted.pdf").toStdString();
    // The converted PDF is the reference; its words, read back through PdfWords, are what each
    // printout must reproduce.
    ASSERT_TRUE(printer.PDF(converted, "REP_PARSED_TRANSACTIONS", "", table)) << printer.LastError;
    const std::vector<TPdfWord> expected = PdfWords(converted);
    // More than 20 words guards against an empty or near-empty reference, against which almost any
    // printout would match.
    ASSERT_GT(expected.size(), 20u);

    for (const int dpi : {300, 1200}) {
        const std::string printed = folder.filePath(QString("printed-%1.pdf").arg(dpi)).toStdString();
        bool done = false;
        // Print hands the built report to this callback instead of opening a preview; the callback
        // prints through the real preview window onto a PDF printer at the loop's resolution and
        // records in done whether PrintTo succeeded.
        TTransactionPrinter::SetPreviewWindow([&](engine::TReport& report) {
            ui::TReportPreviewWindow window(report);
            QPrinter device(QPrinter::HighResolution);
            device.setOutputFormat(QPrinter::PdfFormat);
            device.setResolution(dpi);
            device.setOutputFileName(QString::fromStdString(printed));
            done = window.PrintTo(device, "");
        });
        const bool shown = printer.Print("REP_PARSED_TRANSACTIONS", "", table);
        // The callback captures printed and done by reference, and both end with this iteration,
        // so it is cleared before they go out of scope.
        TTransactionPrinter::SetPreviewWindow({});
        ASSERT_TRUE(shown && done) << dpi << " dpi";

        // Word for word, each paired with the nearest printed word of the
        // same text (readers may list the words of one line in another order).
        std::vector<TPdfWord> got = PdfWords(printed);
        // Equal counts first: together with the erase below, every printed word must then be
        // claimed by exactly one expected word.
        ASSERT_EQ(got.size(), expected.size()) << dpi << " dpi";
        for (const TPdfWord& e : expected) {
            auto best = got.end();
            // A sentinel larger than any distance between two words on a page, so the first
            // candidate with the same text is always taken.
            double bestDistance = 1e9;
            for (auto it = got.begin(); it != got.end(); ++it) {
                // Sum of the horizontal and vertical offsets; a word off by 0.3 in XMin and 0.1 in
                // YMax scores 0.4.
                const double d = std::abs(it->XMin - e.XMin) + std::abs(it->YMax - e.YMax);
                if (it->Text == e.Text && d < bestDistance) {
                    best = it;
                    bestDistance = d;
                }
            }
            ASSERT_NE(best, got.end()) << dpi << " dpi: " << e.Text << " not printed";
            const TPdfWord g = *best;
            // Erasing the match keeps the pairing one-to-one, so text that occurs several times is
            // paired with a different printed copy each time.
            got.erase(best);
            // The box height is the font size times the face's cell height.
            EXPECT_NEAR(g.YMax - g.YMin, e.YMax - e.YMin, 0.5) << dpi << " dpi: " << e.Text;
            EXPECT_NEAR(g.XMax - g.XMin, e.XMax - e.XMin, 0.5) << dpi << " dpi: " << e.Text;
            // Height, width, left edge and YMax must all agree within 0.5, at both 300 and 1200
            // dpi.
            EXPECT_NEAR(g.XMin, e.XMin, 0.5) << dpi << " dpi: " << e.Text;
            EXPECT_NEAR(g.YMax, e.YMax, 0.5) << dpi << " dpi: " << e.Text;
        }
    }
}

TEST(ReportPrintTest, ThePrintoutDrawsEveryScriptInTheFacesOfThePdf)
{
    // One payee per row, each in a different script (Arabic, Chinese, Japanese, Hebrew, and Latin
    // text with an emoji).
    const char* const payees[] = {"مرحبا بالعالم", "你好世界商店", "こんにちはカタカナ", "שלום עולם",
                                  "Smile \U0001F600 shop"};
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    TTransactionPrinter printer;
    printer.Now = 45000;
    engine::TReportTable* table = printer.GetDataset();
    // tdate rises by one per row; among the amounts only outflow and balance are set.
    double day = 45000;
    for (const char* payee : payees) {
        table->Append();
        table->SetFloat("tdate", day++);
        table->SetFloat("outflow", 10);
        table->SetFloat("balance", 100);
        table->SetText("payee", payee);
        table->SetText("filename", "scripts.qif");
        table->Post();
    }
    const std::string converted = folder.filePath("converted.pdf").toStdString();
    ASSERT_TRUE(printer.PDF(converted, "REP_PARSED_TRANSACTIONS", "", table)) << printer.LastError;
    const std::string printed = folder.filePath("printed.pdf").toStdString();
    bool done = false;
    TTransactionPrinter::SetPreviewWindow([&](engine::TReport& report) {
        ui::TReportPreviewWindow window(report);
        QPrinter device(QPrinter::HighResolution);
        device.setOutputFormat(QPrinter::PdfFormat);
        device.setResolution(600);
        device.setOutputFileName(QString::fromStdString(printed));
        done = window.PrintTo(device, "");
    });
    const bool shown = printer.Print("REP_PARSED_TRANSACTIONS", "", table);
    TTransactionPrinter::SetPreviewWindow({});
    ASSERT_TRUE(shown && done);

    // The families the PDF embeds are the families the printout uses.
    auto families = [](const std::string& pdf) {
        std::set<std::string> out;
        // pdffonts lists the fonts a PDF embeds; spaces are removed before searching, so a family
        // name matches whether or not the listing writes it with spaces.
        std::string list = testsupport::RunTool("pdffonts " + testsupport::ShellQuote(pdf)).Output;
        list.erase(std::remove(list.begin(), list.end(), ' '), list.end());
        // Only these three families are looked for; any other embedded font is ignored by the
        // comparison.
        for (const char* family : {"LiberationSans", "DejaVuSans", "DroidSansFallback"})
            if (list.find(family) != std::string::npos) out.insert(family);
        return out;
    };
    EXPECT_EQ(families(printed), families(converted));
    // The reference must use all three, so the equal sets above also mean the printout embeds all
    // three.
    EXPECT_EQ(families(converted).size(), 3u);
    const std::string text = testsupport::RunTool("pdftotext " + testsupport::ShellQuote(printed) + " -").Output;
    // Only the Chinese, Japanese and Latin payees are searched in the extracted text; the Arabic
    // and Hebrew rows are covered by the font check alone.
    for (const char* word : {"你好世界商店", "こんにちはカタカナ", "Smile"})
        EXPECT_NE(text.find(word), std::string::npos) << word << "\n" << text;
}
