// The main window as the user drives it, offscreen: loading through the open
// dialog, ticks, "Convert" through the save dialog to a PDF checked by qpdf
// and pdftotext, "Undo Last Load", the language menu and the settings kept
// for the next start.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QAbstractItemModel>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QWheelEvent>
#include <QTimer>
#include <QCursor>
#include <QMouseEvent>
#include <QtTest/QTest>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/ui/Guard.h"
#include "platform/ui/LoadingWindow.h"
#include "platform/ui/qt/LinkLabel.h"
#include "platform/ui/qt/QtLinesView.h"
#include "tests/app/qt/MainWindowTestSupport.h"

namespace {

using mainwindowtest::MainWindowFixture;

// Payees that are no part of one another, so each is found on its own.
std::vector<std::string> NumberedPayees(int count)
{
    std::vector<std::string> payees;
    // Each payee is "Merchant", a letter from 'A' + i - 1, "x" and 100 + i, so i = 1 gives
    // "MerchantAx101" and i = 2 gives "MerchantBx102"; callers here pass at most 200 only in the
    // wheel test, which builds its own names, and at most 20 here, keeping the letter within A to
    // T.
    for (int i = 1; i <= count; ++i)
        payees.push_back("Merchant" + std::string(1, static_cast<char>('A' + i - 1)) + "x" + std::to_string(100 + i));
    return payees;
}

TEST_F(MainWindowFixture, ConvertWritesExactlyTheTickedRows)
{
    const std::vector<std::string> payees = NumberedPayees(12);
    const std::string statement = WriteStatement("january.ofx", payees);
    auto w = Start();
    Load(*w, {statement});
    ASSERT_EQ(w->Logic().lvImport.ItemCount(), payees.size());
    EXPECT_EQ(w->edFileName->text().toStdString(), statement);

    // Display rows 1, 4, 5 and 11 of the twelve are unticked, leaving eight that must reach the
    // PDF.
    const std::vector<std::size_t> unticked = {1, 4, 5, 11};
    for (std::size_t row : unticked)
        SetTick(*w, row, false);
    // Read after the ticks, in the list's display order; the check below indexes this vector with
    // the same row numbers that SetTick used, so it relies on both sharing that order.
    const std::vector<std::string> shownPayees = ColumnTexts(*w, "Payee");

    const std::string pdf = Dir / "january.pdf";
    // The scripted save dialog answers with this path when the click below asks for it.
    Dialogs.Saves.push_back(pdf);
    w->btSave->click();
    ASSERT_EQ(Dialogs.SaveAsked.size(), 1u);
    EXPECT_EQ(Dialogs.SaveAsked[0].DefaultExtension, "pdf");
    // The default name comes from the loaded statement: january.ofx gives january.pdf.
    EXPECT_EQ(Dialogs.SaveAsked[0].DefaultName, "january.pdf");
    // Google Test evaluates the streamed message only when the check fails, so front() is never
    // read on an empty vector.
    EXPECT_TRUE(Boxes.Texts.empty()) << Boxes.Texts.front();

    std::string report;
    ASSERT_TRUE(mainwindowtest::QpdfAccepts(pdf, report)) << report;
    // The payees contain no spaces, so searching the text with its spaces removed finds them
    // however the extraction splits or spaces the words.
    const std::string text = mainwindowtest::PdfTextWithoutSpaces(pdf);
    for (std::size_t row = 0; row < shownPayees.size(); ++row) {
        // A row is ticked when it is absent from the unticked list; the check fails both for a
        // missing ticked row and for a printed unticked one.
        const bool ticked = std::find(unticked.begin(), unticked.end(), row) == unticked.end();
        EXPECT_EQ(text.find(shownPayees[row]) != std::string::npos, ticked) << shownPayees[row];
    }
    // Opened after saving, as "Open After Save" asks.
    EXPECT_EQ(Opened, std::vector<std::string>{pdf});
}

TEST_F(MainWindowFixture, ConvertShowsItIsBusyAndDropsClicksMadeMeanwhile)
{
    auto w = Start();
    Load(*w, {WriteStatement("busy.ofx", NumberedPayees(20))});
    ASSERT_EQ(Dialogs.OpenAsked.size(), 1u);
    Dialogs.Saves.push_back(Dir / "busy.pdf");
    // A click on "Browse and Load" arrives while the report is written.
    bool waitCursor = false;
    // A zero timeout fires on the first pass of the event loop, which comes while the save is
    // running, so the lambda sees the window busy and queues a press and release on "Browse and
    // Load" at that moment.
    QTimer::singleShot(0, w.get(), [&] {
        const QCursor* cursor = QApplication::overrideCursor();
        waitCursor = cursor && cursor->shape() == Qt::WaitCursor;
        const QPointF at(w->btReadFile->width() / 2.0, w->btReadFile->height() / 2.0);
        const QPointF global = w->btReadFile->mapToGlobal(at);
        QCoreApplication::postEvent(w->btReadFile, new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::LeftButton,
                                                                   Qt::LeftButton, Qt::NoModifier));
        QCoreApplication::postEvent(w->btReadFile, new QMouseEvent(QEvent::MouseButtonRelease, at, global,
                                                                   Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    });
    w->btSave->click();
    // Several passes let the posted press and release be delivered once the save has returned.
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    // rfind with position 0 tests that the file starts with "%PDF-".
    EXPECT_EQ(testsupport::ReadFile(Dir / "busy.pdf").rfind("%PDF-", 0), 0u);
    EXPECT_TRUE(waitCursor);
    // The busy cursor is set only for the save and is taken off again afterwards.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The click went nowhere: no second open dialog.
    EXPECT_EQ(Dialogs.OpenAsked.size(), 1u);
}

TEST_F(MainWindowFixture, CorpusStatementsConvertWithoutTheUntickedRows)
{
    const std::vector<std::string> files = mainwindowtest::CorpusStatements();
    if (files.empty())
        GTEST_SKIP() << "no statement corpus";
    auto w = Start();
    w->ckOpenAfterSave->click(); // nothing to open in a test
    Load(*w, files);
    const std::size_t rows = w->Logic().lvImport.ItemCount();
    // Enough rows are needed for the sampled checks below to reach their minimum counts.
    ASSERT_GT(rows, 100u);

    for (std::size_t row = 0; row < rows; row += 3)
        SetTick(*w, row, false);
    const std::vector<std::string> payees = ColumnTexts(*w, "Payee");
    ASSERT_EQ(payees.size(), rows);

    const std::string pdf = Dir / "corpus.pdf";
    Dialogs.Saves.push_back(pdf);
    w->btSave->click();
    std::string report;
    ASSERT_TRUE(mainwindowtest::QpdfAccepts(pdf, report)) << report;
    EXPECT_TRUE(Opened.empty());

    // A payee whose beginning is found in no other row tells by its
    // presence whether its row was printed. Only the beginning: the report
    // cuts long payees at the column's edge.
    const std::string text = mainwindowtest::PdfTextWithoutSpaces(pdf);
    // The cast to unsigned char keeps std::isspace defined for bytes above 127 in the corpus text.
    const auto squeezed = [](std::string s) {
        s.erase(std::remove_if(s.begin(), s.end(), [](unsigned char c) { return std::isspace(c); }), s.end());
        return s;
    };
    // Only the first 12 non-space characters are compared: "Coffee Shop Downtown" becomes
    // "CoffeeShopDo", which survives the report cutting the payee short.
    const auto key = [&squeezed](const std::string& s) { return squeezed(s).substr(0, 12); };
    // Every text of each row (white space removed), to see where else a
    // payee occurs.
    std::vector<std::string> rowTexts;
    const ui::TCheckListView& list = w->Logic().lvImport;
    for (std::size_t row = 0; row < rows; ++row) {
        std::string all;
        // Every cell of the row is joined, so a key found in any column of another row counts as
        // occurring elsewhere.
        for (std::size_t c = 0; c < list.ColumnCount(); ++c)
            all += std::string(list.Item(row).CellText(c)) + "\n";
        rowTexts.push_back(squeezed(all));
    }
    std::size_t checkedRows = 0, tickedSeen = 0;
    for (std::size_t row = 0; row < rows; ++row) {
        const std::string payee = key(payees[row]);
        // Keys under six characters are skipped as too short to be told apart from other text in
        // the report.
        if (payee.size() < 6)
            continue;
        const bool elsewhere = std::any_of(rowTexts.begin(), rowTexts.end(), [&](const std::string& other) {
            // Addresses, not contents, are compared, so another row with identical text still
            // counts as elsewhere and its payee is skipped.
            return &other != &rowTexts[row] && other.find(payee) != std::string::npos;
        });
        if (elsewhere)
            continue;
        const bool ticked = row % 3 != 0;
        const bool printed = text.find(payee) != std::string::npos;
        EXPECT_EQ(printed, ticked) << "row " << row << ": " << payees[row];
        ++checkedRows;
        tickedSeen += ticked;
    }
    // These floors keep the test from passing when nearly every row was skipped by the filters
    // above.
    EXPECT_GT(checkedRows, 20u);
    EXPECT_GT(tickedSeen, 10u);
}

TEST_F(MainWindowFixture, UndoLastLoadFollowsTheLoads)
{
    const std::string first = WriteStatement("first.ofx", NumberedPayees(3));
    const std::string second = WriteStatement("second.ofx", NumberedPayees(5));
    auto w = Start();
    // Emitting aboutToShow makes the window refresh the Edit menu's items as it does when the user
    // opens the menu.
    emit w->mnEdit->aboutToShow();
    EXPECT_FALSE(w->UndoLastLoad1->isEnabled());

    Load(*w, {first});
    EXPECT_TRUE(w->UndoLastLoad1->isEnabled());
    // Enter on an existing file adds its rows to those shown.
    w->edFileName->setText(QString::fromStdString(second));
    // setText does not emit textEdited, so the signal is sent by hand as a user's typing would
    // send it, before Enter.
    emit w->edFileName->textEdited(w->edFileName->text());
    emit w->edFileName->returnPressed();
    // Three rows from the first file plus five from the second.
    EXPECT_EQ(w->Logic().lvImport.ItemCount(), 8u);
    EXPECT_TRUE(w->UndoLastLoad1->isEnabled());

    w->UndoLastLoad1->trigger();
    // The first undo removes only the second load's five rows, and one load is still left to undo.
    EXPECT_EQ(w->Logic().lvImport.ItemCount(), 3u);
    EXPECT_TRUE(w->UndoLastLoad1->isEnabled());
    w->UndoLastLoad1->trigger();
    EXPECT_EQ(w->Logic().lvImport.ItemCount(), 0u);
    EXPECT_FALSE(w->UndoLastLoad1->isEnabled());
    // Nothing left to undo: the shortcut does nothing.
    w->UndoLastLoad1->trigger();
    EXPECT_FALSE(w->UndoLastLoad1->isEnabled());
}

TEST_F(MainWindowFixture, SelectAllBoxFollowsTheTicksOfTheRows)
{
    auto w = Start();
    Load(*w, {WriteStatement("two.ofx", NumberedPayees(2))});
    EXPECT_TRUE(w->ckSelectAll->isChecked());
    SetTick(*w, 1, false);
    EXPECT_FALSE(w->ckSelectAll->isChecked());
    SetTick(*w, 1, true);
    EXPECT_TRUE(w->ckSelectAll->isChecked());
    // Unticked by the box, then a new load of ticked rows ticks it again.
    w->ckSelectAll->click();
    ASSERT_FALSE(w->ckSelectAll->isChecked());
    Load(*w, {WriteStatement("three.ofx", NumberedPayees(3))});
    EXPECT_TRUE(w->ckSelectAll->isChecked());
}

TEST_F(MainWindowFixture, LanguageSwitchRetranslatesTheWindow)
{
    auto w = Start();
    // The language items are filled in when the menu is about to show.
    emit w->mnLanguage->aboutToShow();
    QAction* german = nullptr;
    for (QAction* action : w->mnLanguage->actions())
        if (action->data().toString() == "de" || action->data().toString().startsWith("de-"))
            german = action;
    ASSERT_NE(german, nullptr) << "no German item in the language menu";
    // Opening the menu again does not add the items twice.
    const qsizetype items = w->mnLanguage->actions().size();
    emit w->mnLanguage->aboutToShow();
    EXPECT_EQ(w->mnLanguage->actions().size(), items);

    // Captions are read from the model's horizontal header, which is what the list's header shows.
    const auto headers = [&w] {
        QStringList captions;
        const QAbstractItemModel* model = w->lvImport->model();
        for (int c = 0; c < model->columnCount(); ++c)
            captions << model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        return captions;
    };
    EXPECT_TRUE(headers().contains("Payee"));

    german->trigger();
    EXPECT_EQ(w->btReadFile->text(), "Durchsuchen und laden");
    // The list's headers follow at once.
    EXPECT_TRUE(headers().contains(QString::fromUtf8("Empf\u00e4nger"))) << headers().join("|").toStdString();
    EXPECT_FALSE(headers().contains("Payee"));
    EXPECT_NE(w->mnFile->title(), "File");
    EXPECT_NE(w->UndoLastLoad1->text(), "Undo Last Load");
    // The save button is expected to keep this text under German.
    EXPECT_EQ(w->btSave->text(), "Convert to PDF");
    // The choice is stored under the "language" key, matching the translator's current language.
    EXPECT_EQ(services::GetAppStorage().ReadString("language", ""), services::GetTranslator().Language());
    EXPECT_EQ(services::GetTranslator().Language().substr(0, 2), "de");

    // The checked item follows the language.
    emit w->mnLanguage->aboutToShow();
    int checked = 0;
    for (QAction* action : w->mnLanguage->actions())
        if (action->isChecked()) {
            ++checked;
            EXPECT_TRUE(action->data().toString().startsWith("de")) << action->text().toStdString();
        }
    // Exactly one item is checked after the switch.
    EXPECT_EQ(checked, 1);
}

TEST_F(MainWindowFixture, AGarbageSettingsFileIsLeftAloneAndSendsNoNoticeAtEveryStart)
{
    // The result is not checked because the folder may already exist.
    mkdir((Dir / "config").c_str(), 0755); // the fixture may have made it
    const std::string ini = Dir / "config/Veskora.ini";
    // The length is passed explicitly so the zero bytes inside the literal are kept instead of
    // ending the string.
    const std::string garbage("\x89PNG\r\n\x1a\n\0\0\0\rIHDR garbage", 25);
    testsupport::WriteFile(ini, garbage);
    // Two starts show that the notice comes every time and the file is never replaced by one that
    // would silence it.
    for (int start = 0; start < 2; ++start) {
        Boxes.Texts.clear();
        auto w = Start();
        // Said at the start (the window shows the defaults) and at the close
        // (the user's settings are not stored).
        ASSERT_EQ(Boxes.Texts.size(), 1u) << start;
        EXPECT_NE(Boxes.Texts[0].find("Veskora.ini\" is not a settings file"), std::string::npos) << Boxes.Texts[0];
        EXPECT_TRUE(w->close());
        ASSERT_EQ(Boxes.Texts.size(), 2u) << start;
        EXPECT_EQ(Boxes.Texts[1].rfind("Your settings could not be stored.\n\n", 0), 0u) << Boxes.Texts[1];
    }
    EXPECT_EQ(Notices, 0);
    // Neither start nor close wrote to the file: its bytes are unchanged.
    EXPECT_EQ(testsupport::ReadFile(ini), garbage);
}

// A stopped copy of the program that holds the settings file: closing waits
// only the store's own bounded time, says the settings were not stored, and
// the next close stores them.
TEST_F(MainWindowFixture, ClosingWhileAnotherCopyHoldsTheSettingsSaysTheyWereNotStored)
{
    const std::string ini = services::GetAppStorage().FileName();
    ASSERT_FALSE(ini.empty());
    // The holder takes the lock file next to the settings, as a second running copy would.
    testsupport::TLockHolder holder(ini + ".lock");
    bool chosen = false;
    {
        auto w = Start(); // reads only: the lock is no matter
        w->ckOpenAfterSave->click();
        chosen = w->ckOpenAfterSave->isChecked();
        Boxes.Texts.clear();
        // The lock must still be held at the close for the store to fail.
        ASSERT_TRUE(holder.Held());
        EXPECT_TRUE(w->close());
    }
    ASSERT_EQ(Boxes.Texts.size(), 1u);
    EXPECT_NE(Boxes.Texts[0].find("in use by another running copy of the program"), std::string::npos)
        << Boxes.Texts[0];
    // Reading with !chosen as the default returns !chosen only if the chosen value was never
    // written.
    EXPECT_EQ(services::GetAppStorage().ReadBoolean("OpenAfterSave", !chosen), !chosen); // not stored
    holder.Release();
    Boxes.Texts.clear();
    auto again = Start();
    // Clicking only when the box differs makes this close store exactly the value the first window
    // failed to store.
    if (again->ckOpenAfterSave->isChecked() != chosen)
        again->ckOpenAfterSave->click();
    EXPECT_TRUE(again->close());
    EXPECT_TRUE(Boxes.Texts.empty()) << Boxes.Texts.front();
    // With the lock released the close stores the value and shows no message.
    EXPECT_EQ(services::GetAppStorage().ReadBoolean("OpenAfterSave", !chosen), chosen);
}

TEST_F(MainWindowFixture, SettingsSurviveASecondStart)
{
    {
        auto w = Start();
        // Notices counts calls to the install notice; it stays at one over both starts.
        EXPECT_EQ(Notices, 1); // the first start tells the maker once
        w->ckOpenAfterSave->click();
        w->cbQIFDateFormat->setCurrentIndex(2);
        w->cbCurrencyFormat->setEditText("0.00;(0.00)");
        // The sample shows the pattern applied to a positive amount, a negative one in parentheses
        // and zero.
        EXPECT_EQ(w->laCurrencyFormatTest->text(), "1234.56;(1234.56);0.00");
        // A new pattern, once left, heads the list.
        w->cbCurrencyFormat->setEditText("0.000;(0.000)");
        emit w->cbCurrencyFormat->lineEdit()->editingFinished();
        w->cbDateFormat->setEditText("DD.MM.YYYY");
        emit w->cbDateFormat->lineEdit()->editingFinished();
        // The date sample shows 25 January 2010 in the typed pattern.
        EXPECT_EQ(w->laDateFormatTest->text(), "25.01.2010");
        w->move(30, 40);
        w->resize(700, 500);
        EXPECT_TRUE(w->close());
    }
    {
        auto w = Start();
        EXPECT_EQ(Notices, 1);
        // The click above turned the box off, and the second start reads that back.
        EXPECT_FALSE(w->ckOpenAfterSave->isChecked());
        EXPECT_EQ(w->cbQIFDateFormat->currentIndex(), 2);
        EXPECT_EQ(w->cbCurrencyFormat->currentText(), "0.000;(0.000)");
        EXPECT_EQ(w->cbCurrencyFormat->itemText(0), "0.000;(0.000)");
        EXPECT_EQ(w->cbDateFormat->currentText(), "DD.MM.YYYY");
        EXPECT_EQ(w->cbDateFormat->itemText(0), "DD.MM.YYYY");
        EXPECT_EQ(w->pos(), QPoint(30, 40));
        EXPECT_EQ(w->size(), QSize(700, 500));
    }
}

TEST_F(MainWindowFixture, FirstIdleMomentOpensTheFileDialogOnce)
{
    {
        auto w = Start();
        w->FirstIdle();
        w->FirstIdle();
        // The second call opens no second dialog.
        EXPECT_EQ(Dialogs.OpenAsked.size(), 1u);
    }
    // Files named on the command line are loaded, and no dialog opens.
    const std::string statement = WriteStatement("named.ofx", NumberedPayees(4));
    auto w = Start({statement});
    w->FirstIdle();
    // Dialogs is shared by both windows of this test, so the count staying at one means this
    // window asked nothing.
    EXPECT_EQ(Dialogs.OpenAsked.size(), 1u);
    EXPECT_EQ(w->Logic().lvImport.ItemCount(), 4u);
    EXPECT_EQ(w->edFileName->text().toStdString(), statement);
    EXPECT_TRUE(w->UndoLastLoad1->isEnabled());
}

TEST_F(MainWindowFixture, MenuItemsAndLinksReachTheirActions)
{
    auto w = Start();
    w->show();
    w->mnAbout->trigger();
    EXPECT_EQ(AboutShown, 1);
    w->mnOnlineHelp->trigger();
    ASSERT_EQ(Browsed.size(), 1u);
    EXPECT_NE(Browsed[0].find("veskora/help"), std::string::npos) << Browsed[0];
    QTest::mouseClick(w->laCopyright, Qt::LeftButton);
    EXPECT_EQ(Browsed.size(), 2u);
    EXPECT_FALSE(w->laCopyright->text().isEmpty());

    w->mnLoad->trigger();
    EXPECT_EQ(Dialogs.OpenAsked.size(), 1u);
    w->mnSave->trigger();
    EXPECT_EQ(Dialogs.SaveAsked.size(), 1u);
    // Asked, answered No: nothing opens.
    w->btCopyToClipboard->click();
    // The one box is the question; the scripted answer declines it, so the browser count stays at
    // two.
    EXPECT_EQ(Boxes.Texts.size(), 1u);
    EXPECT_EQ(Browsed.size(), 2u);

    w->mnExit->trigger();
    // The close from Exit completes only once events are processed.
    QApplication::processEvents();
    EXPECT_FALSE(w->isVisible());
    // Closing wrote the settings.
    EXPECT_TRUE(services::GetAppStorage().ValueStored("formwidth"));
}

TEST_F(MainWindowFixture, ClosingWhileALoadRunsWaitsForTheLoadToEnd)
{
    // The user closes the window while the first of two files is loading
    // (events run after each file).
    class TClosingPump : public ui::IEventPump {
    public:
        void ProcessMessages() override
        {
            // The window is closed only on the first pump, which the load runs after the first
            // file.
            if (Window && !Closed) {
                Closed = true;
                Accepted = Window->close();
            }
        }
        QWidget* Window = nullptr;
        bool Closed = false;
        bool Accepted = true;
    } pump;
    // The window is built directly rather than through Start so this pump can be installed as its
    // event pump.
    TMainWindowDeps deps;
    deps.FileDialogs = &Dialogs;
    deps.EventPump = &pump;
    deps.Presenter = &Presenter;
    deps.NotifyInstall = [](const std::string&, const std::string&, const std::string&) {};
    TfmMainWindow w(std::move(deps));
    w.show();
    // The pump gets the window only now, so nothing run during construction or show can close it.
    pump.Window = &w;
    Load(w, {WriteStatement("first.ofx", NumberedPayees(3)), WriteStatement("second.ofx", NumberedPayees(4))});
    EXPECT_TRUE(pump.Closed);
    EXPECT_FALSE(pump.Accepted); // refused while the reader hands rows over
    // Only the three rows of the first file are loaded; the second file's four never arrive.
    EXPECT_EQ(w.Logic().lvImport.ItemCount(), 3u); // the second file was not started
    QApplication::processEvents();
    EXPECT_FALSE(w.isVisible()); // closed once the load had ended
    EXPECT_TRUE(services::GetAppStorage().ValueStored("formwidth"));
}

TEST_F(MainWindowFixture, SelectAllTicksAndUnticksEveryRow)
{
    auto w = Start();
    Load(*w, {WriteStatement("five.ofx", NumberedPayees(5))});
    const QAbstractItemModel* model = w->lvImport->model();
    const auto ticked = [&] {
        int n = 0;
        for (int row = 0; row < model->rowCount(); ++row)
            n += model->data(model->index(row, 0), Qt::CheckStateRole).toInt() == Qt::Checked;
        return n;
    };
    EXPECT_EQ(ticked(), 5);
    w->ckSelectAll->click();
    EXPECT_FALSE(w->ckSelectAll->isChecked());
    EXPECT_EQ(ticked(), 0);
    w->ckSelectAll->click();
    EXPECT_EQ(ticked(), 5);
}

TEST_F(MainWindowFixture, SourcePageShowsTheLoadedStatement)
{
    auto w = Start();
    Load(*w, {WriteStatement("source.ofx", NumberedPayees(2))});
    // The source text is read with the Source page current, as the user would see it.
    w->pcMain->setCurrentWidget(w->tsFile);
    const QString text = w->meFileSource->Text();
    EXPECT_TRUE(text.startsWith("OFXHEADER:100\n")) << text.left(40).toStdString();
    // MerchantBx102 is the second payee that NumberedPayees gives.
    EXPECT_TRUE(text.contains("<NAME>MerchantBx102")) << text.toStdString();
    // A later load replaces the text.
    w->pcMain->setCurrentWidget(w->tsGrid);
    Load(*w, {WriteStatement("other.ofx", {"Zebra"})});
    w->pcMain->setCurrentWidget(w->tsFile);
    EXPECT_TRUE(w->meFileSource->Text().contains("<NAME>Zebra"));
    EXPECT_FALSE(w->meFileSource->Text().contains("MerchantBx102"));
}

TEST_F(MainWindowFixture, TypingAPatternShowsItsSampleWithoutMovingTheCursor)
{
    auto w = Start();
    QLineEdit* edit = w->cbCurrencyFormat->lineEdit();
    edit->setFocus();
    // Selecting all first makes the typing replace the field's text.
    edit->selectAll();
    QTest::keyClicks(edit, "0.00;-0.00x");
    // The sample applies the typed pattern to 1234.56, to -1234.56 and to zero.
    EXPECT_EQ(w->laCurrencyFormatTest->text().toStdString(), "1234.56;-1234.56x;0.00");
    // An edit in the middle stays where the user typed it.
    edit->setCursorPosition(4);
    // With the cursor at 4, backspace removes the second '0' at index 3, so "0.00;-0.00x" becomes
    // "0.0;-0.00x" and the cursor moves to 3.
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), "0.0;-0.00x");
    EXPECT_EQ(edit->cursorPosition(), 3);
    // The '0' goes back in at index 3, restoring the pattern with the cursor at 4.
    QTest::keyClicks(edit, "0");
    EXPECT_EQ(edit->text(), "0.00;-0.00x");
    EXPECT_EQ(edit->cursorPosition(), 4);
    // The window's logic holds the same text as the field.
    EXPECT_EQ(w->Logic().cbCurrencyFormat.Text, "0.00;-0.00x");
}

TEST_F(MainWindowFixture, AnErrorInAHandlerBecomesAMessageAndTheWindowGoesOn)
{
    class TFailingDialogs : public mainwindowtest::TScriptedDialogs {
    public:
        std::optional<std::string> SaveFile(const ui::TFileDialogOptions&) override
        {
            throw std::runtime_error("the save dialog broke");
        }
    } failing;
    std::vector<std::string> errors;
    // Errors from guarded handlers are collected here so the test can check the message.
    ui::SetGuardErrorHandler([&errors](const std::string& message) { errors.push_back(message); });
    TMainWindowDeps deps;
    deps.FileDialogs = &failing;
    deps.Presenter = &Presenter;
    deps.NotifyInstall = [](const std::string&, const std::string&, const std::string&) {};
    {
        TfmMainWindow w(std::move(deps));
        // The scripted dialog answers the coming open with one two-row statement; the save dialog
        // then throws.
        failing.Opens.push_back(std::vector<std::string>{WriteStatement("one.ofx", NumberedPayees(2))});
        w.btReadFile->click();
        w.btSave->click();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("the save dialog broke"), std::string::npos) << errors[0];
        // Still alive: the next event is handled as usual.
        w.UndoLastLoad1->trigger();
        // Undo runs after the failure and removes the two loaded rows.
        EXPECT_EQ(w.Logic().lvImport.ItemCount(), 0u);
    }
    // The handler is reset after the window is gone, so the lambda no longer refers to errors.
    ui::SetGuardErrorHandler({});
}

TEST_F(MainWindowFixture, TheWheelScrollsTheListUnderTheMouse)
{
    std::vector<std::string> payees;
    for (int i = 0; i < 200; ++i)
        payees.push_back("Shop" + std::to_string(i));
    auto w = Start();
    Load(*w, {WriteStatement("long.ofx", payees)});
    w->show();
    QApplication::processEvents();
    QScrollBar* bar = w->lvImport->verticalScrollBar();
    // Two hundred rows must overflow the viewport for the bar to have room to scroll.
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), 0);
    QWidget* viewport = w->lvImport->viewport();
    const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
    // An angle delta of -120 is one wheel notch downwards, sent at the middle of the viewport.
    QWheelEvent down(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &down);
    EXPECT_GT(bar->value(), 0);
}

} // namespace
