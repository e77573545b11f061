// What the window tells of each file of a load: every file that ended
// early, could not be read in part or gave nothing is named in the status
// bar, whichever file came last, and the whole of each notice can be read.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "services/Translator.h"
#include "tests/app/qt/MainWindowTestSupport.h"

namespace {

using mainwindowtest::MainWindowFixture;

class MainWindowNotices : public MainWindowFixture {
protected:
    MainWindowNotices()
    {
        // Cut short, and an amount in it that can't be read.
        Cut = Dir / "cut.ofx";
        const std::string full = mainwindowtest::OfxStatement(
            "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240105<TRNAMT>-10.00<FITID>1<NAME>First</STMTTRN>\n"
            "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240106<TRNAMT>-1O.5O<FITID>2<NAME>Smudged</STMTTRN>\n"
            "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240107<TRNAMT>-3");
        testsupport::WriteFile(Cut, full.substr(0, full.find("<TRNAMT>-3") + 10));
        Whole = WriteStatement("whole.ofx", {"Whole payee"});
        Refused = Dir / "refused.ofx";
        std::string binary;
        for (int i = 0; i < 64; ++i)
            binary += std::string("\x7f" "ELF\x02\x01\x01\0\0\0 <OFX> \0\0", 16);
        testsupport::WriteFile(Refused, binary);
        NoTransactions = Dir / "none.ofx";
        testsupport::WriteFile(NoTransactions, mainwindowtest::OfxStatement(""));
        // No day above 12: the order of day and month is open.
        Dates = Dir / "dates.qif";
        testsupport::WriteFile(Dates, "!Type:Bank\nD01/02/2024\nT-1.00\nPFirst shop\n^\nD03/04/2024\nT-2.00\n"
                                      "PSecond shop\n^\n");
    }

    std::string Cut, Whole, Refused, NoTransactions, Dates;
};

TEST_F(MainWindowNotices, EveryFileOfALoadIsToldInTheStatus)
{
    // Taken from the statements written above.
    const std::vector<std::string> cut = {Cut + " ended early", "could not be read in " + Cut};
    const std::vector<std::string> refused = {Refused + ": not a text file"};
    const std::vector<std::string> none = {NoTransactions + ": no transactions found"};
    const std::vector<std::string> dates = {"The dates of " + Dates + " do not show whether the day or the month"};
    struct Case {
        const char* name;
        std::vector<std::string> atOnce;  // chosen together in the dialog
        std::string appended;             // then named in the box, Enter
        std::vector<std::vector<std::string>> told; // per file with notices
        std::vector<std::string> payees;  // rows that must be in the list
        const char* language = "default";
        bool commandLine = false; // the files named on the command line instead
    };
    const Case cases[] = {
        {"cut, whole", {Cut, Whole}, "", {cut}, {"First", "Whole payee"}},
        {"whole, cut", {Whole, Cut}, "", {cut}, {"Whole payee", "First"}},
        {"refused, whole", {Refused, Whole}, "", {refused}, {"Whole payee"}},
        {"no transactions, whole", {NoTransactions, Whole}, "", {none}, {"Whole payee"}},
        {"ambiguous dates, whole", {Dates, Whole}, "", {dates}, {"First shop", "Whole payee"}},
        {"ambiguous dates, whole appended", {Dates}, Whole, {dates}, {"First shop", "Whole payee"}},
        {"ambiguous dates under German", {Dates, Whole}, "", {dates}, {"First shop", "Whole payee"}, "de"},
        {"all at once", {Cut, Refused, NoTransactions, Dates, Whole}, "", {cut, refused, none, dates},
         {"First", "First shop", "Whole payee"}},
        {"command line: cut, refused, whole, missing", {Cut, Refused, Whole, Dir / "missing*.ofx"}, "",
         {cut, refused, {Dir / "missing*.ofx"}}, {"First", "Whole payee"}, "default",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        services::GetTranslator().SetLanguage(c.language);
        auto w = c.commandLine ? Start(c.atOnce) : Start();
        w->resize(700, 400);
        w->show();
        if (!c.commandLine)
            Load(*w, c.atOnce);
        if (!c.appended.empty()) {
            // Typed over the box's text, then Enter.
            w->edFileName->selectAll();
            QTest::keyClicks(w->edFileName, QString::fromStdString(c.appended));
            QTest::keyClick(w->edFileName, Qt::Key_Return);
        }
        QApplication::processEvents();
        const std::string status = w->StatusPanel->text().toStdString();
        const std::string tooltip = w->StatusPanel->toolTip().toStdString();
        std::size_t notices = 0;
        for (const auto& file : c.told)
            for (const std::string& fragment : file) {
                ++notices;
                EXPECT_NE(status.find(fragment), std::string::npos) << fragment << "\nin: " << status;
                // The tooltip holds each whole, however narrow the window.
                EXPECT_NE(tooltip.find(fragment), std::string::npos) << fragment << "\nin: " << tooltip;
            }
        // Two notices read as two, and several files are counted up front.
        if (notices > 1) {
            EXPECT_NE(status.find("; "), std::string::npos) << status;
        }
        if (c.told.size() > 1) {
            EXPECT_EQ(status.rfind(std::to_string(c.told.size()) + " files have notices: ", 0), 0u) << status;
        }
        std::vector<std::string> payees;
        for (std::size_t i = 0; i < w->Logic().lvImport.ItemCount(); ++i)
            payees.emplace_back(w->Logic().lvImport.Item(i).CellText(2)); // the Payee column in any language
        for (const std::string& payee : c.payees)
            EXPECT_NE(std::find(payees.begin(), payees.end(), payee), payees.end())
                << payee << " among " << payees.size() << " rows";
        // A long status never widens the window.
        EXPECT_LE(w->StatusPanel->sizeHint().width(), 100);
        if (const char* target = std::getenv("VESKORA_SCREENSHOT_DIR"); target && *target)
            w->grab().save(QString::fromStdString(std::string(target) + "/notices-" +
                                                  std::to_string(&c - cases) + ".png"),
                           "PNG");
        services::GetTranslator().SetLanguage("default");
    }
}

} // namespace
