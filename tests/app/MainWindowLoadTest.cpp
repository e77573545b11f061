// The main window's loads, "Undo Last Load", "Convert" and "Print", and
// what the window does when the user acts while a load is still running.

#include <algorithm>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include <unistd.h>

#include "pdf/PdfExportOptions.h"
#include "platform/report/ReportPreview.h"
#include "report/TransactionPrinter.h"
#include "statement/ParserHelper.h"
#include "tests/app/MainWindowTestSupport.h"
#include "tests/support/ExternalTool.h"

namespace apptest {
namespace {

// Wraps a path in single quotes so the qpdf and pdftotext command lines below take it as one
// argument even when the temporary folder's path holds blanks.
std::string Quote(const std::string& s)
{
    return "'" + s + "'";
}

using MainWindowLoad = MainWindowFixture;

TEST_F(MainWindowLoad, BrowseLoadsTheChosenFilesInOrderIntoOneList)
{
    TfmMain& w = Create();
    const std::string a = File("a.ofx", {"T|Alpha|-1|20230401|0"});
    const std::string b = File("b.ofx", {"T|Beta|-2|20230402|0"});
    const std::string c = File("c.ofx", {"T|Gamma|-3|20230403|0"});
    // The dialog answers with c, a missing path, a and b in that order; the missing file is never
    // created in Dir, so it drops out while the other three keep the chosen order and the box ends
    // on b, the last one loaded.
    Browse({c, Dir / "vanished.ofx", a, b});
    EXPECT_EQ(Payees(), (std::vector<std::string>{"Gamma", "Alpha", "Beta"}));
    EXPECT_EQ(w.tsTransactions.Caption, "Transactions (3)");
    EXPECT_EQ(w.edFileName.Text, b);
    EXPECT_TRUE(Boxes.Texts.empty()) << "a vanished file is skipped silently";

    // Cancelling the dialog leaves the lists as they are.
    Dialogs.OpenAnswers.push_back(std::nullopt);
    // A nullopt answer stands for the cancelled dialog, so the click must return without touching
    // the three rows.
    w.btReadFileClick();
    EXPECT_EQ(w.lvImport.ItemCount(), 3u);
    // A new choice replaces the rows.
    Browse({a});
    EXPECT_EQ(Payees(), (std::vector<std::string>{"Alpha"}));
}

// Files chosen together that are one file (a link, another path) are
// loaded once; the status says which were skipped.
TEST_F(MainWindowLoad, BrowseLoadsAFileChosenTwiceOnce)
{
    TfmMain& w = Create();
    const std::string a = File("a.ofx", {"T|Alpha|-1|20230401|0"});
    const std::string b = File("b.ofx", {"T|Beta|-2|20230402|0"});
    // The symlink is a second path to a, so a duplicate is only caught by comparing the files
    // themselves, not the path strings; a named twice covers the plain duplicate.
    ASSERT_EQ(::symlink(a.c_str(), (Dir / "link.ofx").c_str()), 0);
    Browse({a, Dir / "link.ofx", b, a});
    EXPECT_EQ(Payees(), (std::vector<std::string>{"Alpha", "Beta"}));
    const std::string status = w.StatusBar1.PanelText(0);
    // Both skip reasons are searched for in status panel 0, so their order and the text around
    // them may vary.
    EXPECT_NE(status.find(Dir / "link.ofx" + " is the same file as " + a), std::string::npos) << status;
    EXPECT_NE(status.find(a + " is named more than once"), std::string::npos) << status;
}

TEST_F(MainWindowLoad, BrowseTakesTheValidPatternsOfTheCombos)
{
    TfmMain& w = Create();
    // Each combo's pattern is taken only if valid: the currency pattern is kept, while the date
    // pattern with its unmatched quote falls back to YYYY-MM-DD.
    w.cbCurrencyFormat.Text = "0.00;(0.00)";
    w.cbDateFormat.Text = "'broken";
    Browse({File("a.ofx", {"T|Alpha|-1|20230401|0"})});
    EXPECT_EQ(Presenter.CurrencyFormat(), "0.00;(0.00)");
    EXPECT_EQ(Presenter.DateFormat(), "YYYY-MM-DD");
    // Under "0.00;(0.00)" the amount -1 takes the negative section and shows as "(1.00)" in column
    // 3.
    EXPECT_EQ(std::string(w.lvImport.Item(0).CellText(3)), "(1.00)");
}

TEST_F(MainWindowLoad, EnterAddsTheNamedFileOrBrowsesWhenItDoesNotExist)
{
    TfmMain& w = Create();
    Browse({File("a.ofx", {"T|Alpha|-1|20230401|0"})});
    w.edFileName.Text = File("b.ofx", {"T|Beta|-2|20230402|0"});
    w.edFileNameKeyPress('x');
    EXPECT_EQ(w.lvImport.ItemCount(), 1u) << "only Enter loads";
    w.edFileNameKeyPress('\r');
    EXPECT_EQ(Payees(), (std::vector<std::string>{"Alpha", "Beta"}));
    // Enter on an existing file loads it directly, so the dialog count stays at the single one
    // Browse showed.
    EXPECT_EQ(Dialogs.OpenShown.size(), 1u);

    w.edFileName.Text = Dir / "nothing-here.ofx";
    // A typed file that does not exist opens the dialog instead, which proposes only the name part
    // of the typed path.
    w.edFileNameKeyPress('\r');
    ASSERT_EQ(Dialogs.OpenShown.size(), 2u);
    EXPECT_EQ(Dialogs.OpenShown[1].DefaultName, "nothing-here.ofx");
}

TEST_F(MainWindowLoad, CategoriesOnlyShowTheirPage)
{
    TfmMain& w = Create();
    // A file holding only categories switches the inner page to pgCategories and leaves the
    // transactions tab at zero.
    Browse({File("cats.qif", {"C|Food|10|0", "C|Rent|500|1"})});
    EXPECT_EQ(w.pcContentsActivePage, pgCategories);
    EXPECT_EQ(w.tsCategories.Caption, "Categories (2)");
    EXPECT_EQ(w.tsTransactions.Caption, "Transactions (0)");
}

TEST_F(MainWindowLoad, UndoIsEnabledExactlyWhenThereIsALoadToUndo)
{
    TfmMain& w = Create();
    EXPECT_FALSE(w.UndoLastLoad1.Enabled);
    w.UndoLastLoad1Click(); // nothing to undo: nothing happens
    EXPECT_FALSE(w.UndoLastLoad1.Enabled);

    Browse({File("a.ofx", {"T|Alpha|-1|20230401|0"})});
    // The flag is set by the load itself, so it must already hold before mnEditClick is ever
    // called.
    EXPECT_TRUE(w.UndoLastLoad1.Enabled) << "enabled after the load, before the menu opens";
    w.edFileName.Text = File("b.ofx", {"T|Beta|-2|20230402|0"});
    w.edFileNameKeyPress('\r');
    // Each undo removes one load, newest first: Beta goes, then Alpha, and the item turns off once
    // the list is empty.
    w.UndoLastLoad1Click();
    EXPECT_EQ(Payees(), (std::vector<std::string>{"Alpha"}));
    EXPECT_TRUE(w.UndoLastLoad1.Enabled);
    w.UndoLastLoad1Click();
    EXPECT_EQ(w.lvImport.ItemCount(), 0u);
    EXPECT_FALSE(w.UndoLastLoad1.Enabled);
    // A further undo on an empty stack must change nothing and keep the item disabled.
    w.UndoLastLoad1Click();
    EXPECT_FALSE(w.UndoLastLoad1.Enabled);

    // A load that fails leaves nothing to undo; "Browse" clears the stack.
    Browse({File("a2.ofx", {"T|Alpha|-1|20230401|0"})});
    Browse({File("bad.ofx", {"X|broken"})});
    EXPECT_FALSE(w.UndoLastLoad1.Enabled);
    // Opening the Edit menu must not turn the item back on after a failed load.
    w.mnEditClick();
    EXPECT_FALSE(w.UndoLastLoad1.Enabled);
}

// After an undo the file-name box names the file of the newest load still
// shown (Convert proposes its name), and nothing once no load is left.
TEST_F(MainWindowLoad, UndoLeavesTheFileNameBoxNamingTheLastFileStillLoaded)
{
    TfmMain& w = Create();
    const std::string a = File("a.ofx", {"T|Alpha|-1|20230401|0"});
    const std::string b = File("b.ofx", {"T|Beta|-2|20230402|0"});
    // With a, b and this file, two undos empty the list, so a file that gave nothing is no undo
    // step of its own and the first undo leaves a in the box.
    const std::string empty = File("empty.ofx", {"N"});
    struct Case {
        const char* name;
        std::function<void()> load;
        std::vector<std::string> boxAfterEachUndo;
    };
    const Case cases[] = {
        {"one load", [&] { Browse({a}); }, {""}},
        {"two loads, the second with Enter",
         [&] {
             Browse({a});
             w.edFileName.Text = b;
             w.edFileNameKeyPress('\r');
         },
         {a, ""}},
        {"two files at once", [&] { Browse({a, b}); }, {a, ""}},
        {"a file that gave nothing last", [&] { Browse({a, b, empty}); }, {a, ""}},
    };
    // Every case must end with no rows, so each one starts from an empty list and an empty undo
    // stack.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.load();
        for (const std::string& box : c.boxAfterEachUndo) {
            w.UndoLastLoad1Click();
            EXPECT_EQ(w.edFileName.Text, box);
        }
        EXPECT_EQ(w.lvImport.ItemCount(), 0u);
    }
    // Convert then proposes the remaining file's name.
    Browse({a, b});
    // After one undo only a's load remains, so Convert's default name is built from a with ".pdf".
    w.UndoLastLoad1Click();
    // The nullopt answer cancels the save, so only the proposed name is checked and nothing is
    // written.
    Dialogs.SaveAnswers.push_back(std::nullopt);
    w.btSaveClick();
    ASSERT_EQ(Dialogs.SaveShown.size(), 1u);
    EXPECT_NE(Dialogs.SaveShown[0].DefaultName.find("a.pdf"), std::string::npos) << Dialogs.SaveShown[0].DefaultName;
}

TEST_F(MainWindowLoad, ALongLoadEndsWithABeep)
{
    Create();
    // Each pump advances the fake clock by 61 s, so the load appears to run over a minute and ends
    // with one beep; the second load runs with no action and the count stays at 1.
    Pump.Action = [this] { Clock.Advance(61000); };
    Browse({File("a.ofx", {"T|Alpha|-1|20230401|0"})});
    EXPECT_EQ(Beeps, 1);
    Pump.Action = nullptr;
    Browse({File("b.ofx", {"T|Beta|-1|20230401|0"})});
    EXPECT_EQ(Beeps, 1);
}

// --- Acting while a load runs --------------------------------------------

std::vector<std::string> ManyRecords(int n)
{
    // Builds n records with distinct payees "Payee 0" to "Payee n-1", enough rows that the load
    // pumps events several times before it ends.
    std::vector<std::string> records;
    for (int i = 0; i < n; ++i)
        records.push_back("T|Payee " + std::to_string(i) + "|-1|20230401|0");
    return records;
}

TEST_F(MainWindowLoad, WhileALoadRunsOnlyItsCancelActs)
{
    TfmMain& w = Create();
    const std::string a = File("a.ofx", ManyRecords(40));
    const std::string b = File("b.ofx", ManyRecords(10));
    Dialogs.SaveAnswers.push_back(Dir / "out.pdf");
    Clock.Step = 30; // every progress call lets events run
    int rowsSeen = -1;
    Pump.Action = [&] {
        // On the eighth pump, mid-load, every action of the window is tried once; none may start a
        // dialog, a second load, an undo, a save, a print or a close.
        if (Pump.Calls != 8)
            return;
        // rowsSeen records how far the load had got, proving the handlers ran while rows were
        // still arriving.
        rowsSeen = static_cast<int>(w.lvImport.ItemCount());
        w.btReadFileClick();
        w.mnLoadClick();
        w.edFileName.Text = b;
        w.edFileNameKeyPress('\r');
        w.UndoLastLoad1Click();
        w.btSaveClick();
        w.btPrintClick();
        // The box is cleared before the click and restored after it; the loop below, finding all
        // 40 rows still ticked, shows the click changed nothing.
        w.ckSelectAll.Checked = false;
        w.ckSelectAllClick();
        w.ckSelectAll.Checked = true;
    };
    Browse({a});
    ASSERT_GT(rowsSeen, 0);
    EXPECT_LT(rowsSeen, 40) << "the handlers ran in the middle of the load";
    EXPECT_EQ(w.lvImport.ItemCount(), 40u);
    // Only Browse's own dialog appeared and no save dialog did, so the clicks on read, load and
    // save were ignored.
    EXPECT_EQ(Dialogs.OpenShown.size(), 1u);
    EXPECT_TRUE(Dialogs.SaveShown.empty());
    for (std::size_t i = 0; i < w.lvImport.ItemCount(); ++i)
        EXPECT_TRUE(w.lvImport.Item(i).Checked);
    // A single entry in the load list means the Enter on b added no load.
    EXPECT_EQ(Presenter.LoadList().size(), 1u);
    EXPECT_EQ(CloseRequests, 0);
}

TEST_F(MainWindowLoad, ClosingDuringALoadCancelsItAndClosesWhenItHasEnded)
{
    TfmMain& w = Create();
    const std::string a = File("a.ofx", ManyRecords(40));
    const std::string b = File("b.ofx", ManyRecords(10));
    Clock.Step = 30;
    bool refused = false;
    Pump.Action = [&] {
        // A false return refuses the close for now; the running load is cancelled instead.
        if (Pump.Calls == 8)
            refused = !w.FormCloseQuery();
    };
    Browse({a, b});
    EXPECT_TRUE(refused);
    // Cancellation removes every row of a loaded so far, and b is never started.
    EXPECT_EQ(w.lvImport.ItemCount(), 0u) << "no row of the cancelled file stays";
    EXPECT_NE(w.StatusBar1.PanelText(0).find("cancelled"), std::string::npos) << w.StatusBar1.PanelText(0);
    EXPECT_EQ(w.edFileName.Text, a) << "the next file was not started";
    // One close request comes from the window itself once the cancelled load has ended.
    EXPECT_EQ(CloseRequests, 1);
    EXPECT_FALSE(Store().ValueStored("loadpath")) << "nothing written while refusing";
    // The form closes again; now it may.
    Pump.Action = nullptr;
    // With no pump action left the close is accepted, and only now is the load path stored, naming
    // a.
    CloseAndFree();
    EXPECT_EQ(Store().ReadString("loadpath", ""), a);
}

TEST_F(MainWindowLoad, ClosingBetweenTwoFilesStopsBeforeTheNext)
{
    TfmMain& w = Create();
    const std::string a = File("a.ofx", ManyRecords(3));
    const std::string b = File("b.ofx", ManyRecords(3));
    Pump.Action = [&] {
        // After the first file's rows are all in.
        if (w.lvImport.ItemCount() == 3 && w.edFileName.Text == a && Pump.Calls > 0) {
            EXPECT_FALSE(w.FormCloseQuery());
        }
    };
    Browse({a, b});
    // a's completed rows stay; only the next file is skipped.
    EXPECT_EQ(w.lvImport.ItemCount(), 3u);
    EXPECT_EQ(CloseRequests, 1);
}

TEST_F(MainWindowLoad, LanguageChangeDuringALoadRebuildsTheHeadersAfterIt)
{
    TfmMain& w = Create();
    const std::size_t columns = w.lvImport.ColumnCount();
    Clock.Step = 30;
    Pump.Action = [&] {
        // On the fifth pump the language changes mid-load; afterwards the column count is
        // unchanged and one header reads "Datum".
        if (Pump.Calls == 5)
            services::GetTranslator().SetLanguage("de");
    };
    Browse({File("a.ofx", ManyRecords(20))});
    EXPECT_EQ(w.lvImport.ItemCount(), 20u);
    EXPECT_EQ(w.lvImport.ColumnCount(), columns);
    bool dateColumn = false;
    for (std::size_t c = 0; c < w.lvImport.ColumnCount(); ++c)
        dateColumn = dateColumn || w.lvImport.Column(c).Caption == "Datum";
    EXPECT_TRUE(dateColumn);
}

// --- Convert and Print ---------------------------------------------------

using MainWindowConvert = MainWindowFixture;

TEST_F(MainWindowConvert, WritesThePdfOfExactlyTheTickedRowsAndOpensIt)
{
    TfmMain& w = Create();
    const std::string statement = File("march.ofx", {"T|Alpha Grocer|-12.5|20230401|0", "T|Beta Rent|-900|20230402|0",
                                                     "T|Gamma Salary|2500|20230403|0"});
    Browse({statement});
    // Unticking row 1 drops Beta Rent, so the PDF must list Alpha and Gamma and count 2
    // transactions.
    w.lvImport.Item(1).Checked = false;
    const std::string out = Dir / "march.pdf";
    Dialogs.SaveAnswers.push_back(out);
    w.btSaveClick();

    ASSERT_EQ(Dialogs.SaveShown.size(), 1u);
    const ui::TFileDialogOptions& shown = Dialogs.SaveShown[0];
    EXPECT_EQ(shown.DefaultExtension, "pdf");
    EXPECT_EQ(shown.Filter, "(*.pdf)|*.pdf");
    EXPECT_EQ(shown.DefaultName, "march.pdf");
    // The default name swaps .ofx for .pdf and the initial folder is the statement's folder with a
    // trailing slash.
    EXPECT_EQ(shown.InitialFolder, Dir.Path() + "/");

    ASSERT_EQ(Opened, (std::vector<std::string>{out}));
    // Exit code 0 from qpdf --check means the file is a structurally valid PDF; pdftotext then
    // reads its text in layout order.
    EXPECT_EQ(testsupport::RunTool("qpdf --check " + Quote(out) + " >/dev/null").ExitCode, 0);
    const std::string text = testsupport::RunTool("pdftotext -layout " + Quote(out) + " -").Output;
    EXPECT_NE(text.find("Alpha Grocer"), std::string::npos) << text;
    EXPECT_NE(text.find("Gamma Salary"), std::string::npos) << text;
    EXPECT_EQ(text.find("Beta Rent"), std::string::npos) << text;
    EXPECT_NE(text.find("2 transaction(s)"), std::string::npos) << text;
    EXPECT_TRUE(Boxes.Texts.empty());
}

TEST_F(MainWindowConvert, SplitPartsPrintUnderTheirTransactionWithoutBeingCounted)
{
    // The real readers for a real file of the corpus.
    struct TRealReaders {
        // Keeping the reader returned by SetStatementReader lets the destructor put the fixture's
        // reader back even when an assertion leaves the test early.
        TStatementReaderFunction Old = SetStatementReader({});
        ~TRealReaders() { SetStatementReader(std::move(Old)); }
    } real;
    const std::string file = std::string(VESKORA_CORPUS_DIR) + "/qif/qifparse-file.qif";
    // The test is skipped when the corpus file cannot be opened.
    if (!std::ifstream(file)) GTEST_SKIP() << "no corpus at " << VESKORA_CORPUS_DIR;
    TfmMain& w = Create();
    Browse({file});
    ASSERT_EQ(w.lvImport.ItemCount(), 7u); // five transactions and two parts
    const std::string out = Dir / "qifparse.pdf";
    Dialogs.SaveAnswers.push_back(out);
    w.btSaveClick();
    ASSERT_EQ(Opened, (std::vector<std::string>{out}));
    const std::string text = testsupport::RunTool("pdftotext -layout " + Quote(out) + " -").Output;
    EXPECT_NE(text.find("5 transaction(s)"), std::string::npos) << text;
    // The parent's 48.00 comes first, its parts' amounts on the two lines
    // after it, and no part prints a balance of its own.
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::size_t parent = lines.size();
    // Finds the first line holding 48.00, the parent's amount; parent stays at lines.size() when
    // none matches, so the assertion fails.
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].find("48.00") != std::string::npos) {
            parent = i;
            break;
        }
    ASSERT_LT(parent, lines.size()) << text;
    std::vector<std::string> after;
    // Takes the next two lines holding ".00", which passes over any lines between the rows that
    // hold no amount.
    for (std::size_t i = parent + 1; i < lines.size() && after.size() < 2; ++i)
        if (lines[i].find(".00") != std::string::npos) after.push_back(lines[i]);
    ASSERT_EQ(after.size(), 2u) << text;
    EXPECT_NE(after[0].find("31.00"), std::string::npos) << after[0];
    EXPECT_NE(after[1].find("17.00"), std::string::npos) << after[1];
    // A balance would show as "0.00 " on the line; "31.00 " and "17.00 " do not contain that
    // substring.
    for (const std::string& line : after) EXPECT_EQ(line.find("0.00 "), std::string::npos) << line;
    // Seven rows but five counted: the two parts are not transactions.
    EXPECT_EQ(text.find("7 transaction(s)"), std::string::npos) << text;
}

TEST_F(MainWindowConvert, WritesThePdfWhateverInnerPageIsActive)
{
    TfmMain& w = Create();
    Browse({File("cats.qif", {"C|Food|10|0", "M|Gym|-30"})});
    // Convert must work from a page other than transactions and still write a valid PDF reporting
    // 0 transactions.
    ASSERT_NE(w.pcContentsActivePage, pgTransactions);
    const std::string out = Dir / "cats.pdf";
    Dialogs.SaveAnswers.push_back(out);
    w.btSaveClick();
    // Every PDF file begins with the bytes "%PDF-".
    EXPECT_EQ(testsupport::ReadFile(out).substr(0, 5), "%PDF-");
    EXPECT_EQ(testsupport::RunTool("qpdf --check " + Quote(out) + " >/dev/null").ExitCode, 0);
    const std::string text = testsupport::RunTool("pdftotext " + Quote(out) + " -").Output;
    EXPECT_NE(text.find("0 transaction(s)"), std::string::npos) << text;
}

TEST_F(MainWindowConvert, AFailedWriteIsReportedAndNothingIsOpened)
{
    TfmMain& w = Create();
    Browse({File("a.ofx", {"T|Alpha|-1|20230401|0"})});
    // The missing subfolder makes the write fail; one error box naming the path is expected and
    // nothing is opened.
    const std::string out = Dir / "no-such-folder/a.pdf";
    Dialogs.SaveAnswers.push_back(out);
    w.btSaveClick();
    EXPECT_TRUE(Opened.empty());
    ASSERT_EQ(Boxes.Texts.size(), 1u);
    EXPECT_NE(Boxes.Texts[0].find("Cannot save to this file"), std::string::npos) << Boxes.Texts[0];
    EXPECT_NE(Boxes.Texts[0].find(out), std::string::npos);
    EXPECT_EQ(Boxes.Flags[0], services::MB_OK_ERROR);
}

TEST_F(MainWindowConvert, OpenAfterSaveUntickedAndCancelledDialog)
{
    TfmMain& w = Create();
    Browse({File("a.ofx", {"T|Alpha|-1|20230401|0"})});
    w.ckOpenAfterSave.Checked = false;
    const std::string out = Dir / "kept.pdf";
    Dialogs.SaveAnswers.push_back(out);
    w.btSaveClick();
    EXPECT_TRUE(testsupport::ReadFile(out).starts_with("%PDF-"));
    EXPECT_TRUE(Opened.empty());

    // A name without an extension gets ".pdf"; another extension stays.
    Dialogs.SaveAnswers.push_back(Dir / "plain");
    Dialogs.SaveAnswers.push_back(Dir / "report.v2.txt");
    // The two clicks take the queued answers in order: plain gets .pdf, report.v2.txt keeps its
    // extension.
    w.btSaveClick();
    w.btSaveClick();
    EXPECT_TRUE(testsupport::ReadFile(Dir / "plain.pdf").starts_with("%PDF-"));
    EXPECT_TRUE(testsupport::ReadFile(Dir / "report.v2.txt").starts_with("%PDF-"));

    Dialogs.SaveAnswers.push_back(std::nullopt);
    w.ckOpenAfterSave.Checked = true;
    // The nullopt cancels the dialog, so nothing opens even with the box ticked again; mnSaveClick
    // reaches the same dialog from the menu.
    w.mnSaveClick();
    EXPECT_TRUE(Opened.empty());
    // Once a file was saved, only the name part is suggested.
    ASSERT_EQ(Dialogs.SaveShown.size(), 4u);
    // The fourth dialog, after three saves, still proposes a.pdf in Dir.
    EXPECT_EQ(Dialogs.SaveShown[3].DefaultName, "a.pdf");
    EXPECT_EQ(Dialogs.SaveShown[3].InitialFolder, Dir.Path() + "/");
}

TEST_F(MainWindowConvert, PrintShowsThePreviewOfTheTickedRows)
{
    TfmMain& w = Create();
    Browse({File("a.ofx", {"T|Alpha|-1|20230401|0", "T|Beta|-2|20230402|0"})});
    w.lvImport.Item(0).Checked = false;
    int previews = 0;
    // The hook stands in for the preview window and counts calls; clearing it afterwards leaves no
    // preview, which makes the second click show the error box.
    TTransactionPrinter::SetPreviewWindow([&previews](engine::TReport&) { ++previews; });
    w.btPrintClick();
    TTransactionPrinter::SetPreviewWindow(nullptr);
    EXPECT_EQ(previews, 1);
    EXPECT_TRUE(Boxes.Texts.empty());

    // Without a preview the user is told, not left guessing.
    w.btPrintClick();
    ASSERT_EQ(Boxes.Texts.size(), 1u);
    EXPECT_EQ(Boxes.Flags[0], services::MB_OK_ERROR);
}

TEST_F(MainWindowConvert, PreviewExportOffersTheStatementsNameAndOpensWithConvertsOpener)
{
    TfmMain& w = Create();
    Browse({File("july.ofx", {"T|Alpha|-1|20230401|0", "T|Beta|-2|20230402|0"}),
            File("august.ofx", {"T|Gamma|-3|20230801|0"})});
    const std::string target = Dir / "chosen.pdf";
    pdf::TPdfSaveRequest asked;
    // The first hook accepts the export options with OpenAfterExport on, the second records the
    // save request and answers with target; both are removed after the click so later tests see no
    // hooks.
    pdf::InstallPdfExportDialogs(
        [](pdf::TPDFExportDialogValues& v) {
            v.OpenAfterExport = true;
            return engine::TModalResult::mrOk;
        },
        [&](const pdf::TPdfSaveRequest& r) -> std::optional<std::string> {
            asked = r;
            return target;
        });
    bool exported = false;
    // The preview looks up the export labelled "PDF file" and runs it by its index, as choosing
    // that entry in the preview would.
    TTransactionPrinter::SetPreviewWindow([&](engine::TReport& report) {
        engine::TReportPreview preview(report);
        const std::vector<std::string> labels = preview.ExportLabels();
        const auto at = std::find(labels.begin(), labels.end(), "PDF file");
        if (at != labels.end()) exported = preview.Export(static_cast<int>(at - labels.begin()));
    });
    w.btPrintClick();
    TTransactionPrinter::SetPreviewWindow(nullptr);
    pdf::InstallPdfExportDialogs({}, {});
    ASSERT_TRUE(exported);
    // The first statement of the report, with ".pdf", in its folder, under
    // the title "Convert" asks with.
    EXPECT_EQ(asked.DefaultName, "july.pdf");
    EXPECT_EQ(asked.InitialFolder, Dir.Path() + "/");
    EXPECT_EQ(asked.Title, w.SaveDialog1.Title);
    EXPECT_FALSE(asked.Title.empty());
    ASSERT_EQ(Opened.size(), 1u);
    EXPECT_EQ(Opened[0], target);
    const auto check = testsupport::RunTool("qpdf --check " + testsupport::ShellQuote(target));
    EXPECT_EQ(check.ExitCode, 0) << check.Output;
    const std::string text = testsupport::RunTool("pdftotext " + testsupport::ShellQuote(target) + " -").Output;
    // Finding "july.ofx" shows the statement's name is printed in the report along with the payees
    // of both files.
    for (const char* payee : {"Alpha", "Beta", "Gamma", "july.ofx"})
        EXPECT_NE(text.find(payee), std::string::npos) << payee << "\n" << text;
}

} // namespace
} // namespace apptest
