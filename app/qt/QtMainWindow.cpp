/*
 * Builds the Qt widgets of the main window and binds them to a TfmMain that holds their state and
 * handlers. Each user action goes through Handle, which runs the matching TfmMain method and then
 * Refresh. Refresh copies every caption, enabled, visible and checked state, combo text and tab
 * index back into the widgets under signal blockers, so the copy raises no further handlers. The
 * constructor fills any dependency the caller left empty with a Qt one before TfmMain is made. The
 * destructor unbinds the views and the presenter's measuring functions before TfmMain goes.
 */
#include "app/qt/QtMainWindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColor>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

#include "app/ParsedFilePresenter.h"
#include "platform/ui/Guard.h"
#include "platform/ui/qt/LinkLabel.h"
#include "platform/ui/qt/QtBusy.h"
#include "platform/ui/qt/ProgramIcon.h"
#include "platform/ui/qt/QtFileDialogs.h"
#include "platform/ui/qt/QtLinesView.h"
#include "platform/ui/qt/QtListView.h"
#include "platform/ui/qt/QtLoadingWindow.h" // needs QDialog, QLabel and QPushButton complete
#include "platform/ui/qt/QtStatusBar.h"
#include "services/Utils.h"

namespace {

// Reads the std::string as UTF-8.
QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}

// The logic's state is copied in with the button's signals blocked, so the copy cannot reach a
// connected handler and start Handle again from inside Refresh.
void Apply(QAbstractButton* button, const TControl& c)
{
    const QSignalBlocker block(button);
    button->setText(Q(c.Caption));
    button->setEnabled(c.Enabled);
    button->setHidden(!c.Visible);
}

// Caption, enabled and visible go through the button overload; the check mark follows under its
// own blocker.
void Apply(QCheckBox* box, const TCheckBox& c)
{
    Apply(static_cast<QAbstractButton*>(box), static_cast<const TControl&>(c));
    const QSignalBlocker block(box);
    box->setChecked(c.Checked);
}

// Labels, group boxes, actions and menus are set without blockers: the setters used here raise
// none of the signals ConnectEvents connects.
void Apply(QLabel* label, const TControl& c)
{
    label->setText(Q(c.Caption));
    label->setEnabled(c.Enabled);
    label->setHidden(!c.Visible);
}

void Apply(QGroupBox* group, const TControl& c)
{
    group->setTitle(Q(c.Caption));
    group->setEnabled(c.Enabled);
    group->setHidden(!c.Visible);
}

void Apply(QAction* action, const TControl& c)
{
    action->setText(Q(c.Caption));
    action->setEnabled(c.Enabled);
    action->setVisible(c.Visible);
}

void Apply(QMenu* menu, const TControl& c)
{
    menu->setTitle(Q(c.Caption));
    menu->setEnabled(c.Enabled);
    // A menu is shown or hidden through its action in the parent menu or bar.
    menu->menuAction()->setVisible(c.Visible);
}

void Apply(QTabWidget* pages, QWidget* page, const TControl& c)
{
    // A page not held by these tabs is left alone.
    const int index = pages->indexOf(page);
    if (index < 0)
        return;
    // Blocked so that a tab becoming hidden or disabled, which may move the current page, sends no
    // currentChanged into the logic.
    const QSignalBlocker block(pages);
    pages->setTabText(index, Q(c.Caption));
    pages->setTabEnabled(index, c.Enabled);
    pages->setTabVisible(index, c.Visible);
}

// Blocked because currentIndexChanged and editTextChanged are connected to the logic's change
// handlers; without it every Refresh could run them again.
void Apply(QComboBox* combo, const TComboBox& c)
{
    const QSignalBlocker block(combo);
    QStringList items;
    for (const std::string& item : c.Items)
        items << Q(item);
    QStringList shown;
    for (int i = 0; i < combo->count(); ++i)
        shown << combo->itemText(i);
    // The items are replaced only when their texts differ, so an unchanged list keeps its current
    // item and the user's typed text.
    if (items != shown) {
        combo->clear();
        combo->addItems(items);
    }
    if (combo->currentIndex() != c.ItemIndex)
        combo->setCurrentIndex(c.ItemIndex);
    // Only an editable combo carries a text of its own, and an unchanged text is not set again.
    if (combo->isEditable() && combo->currentText() != Q(c.Text))
        combo->setEditText(Q(c.Text));
}

// Passing both ends makes lists of different length compare unequal instead of reading past the
// shorter one.
bool SameLanguages(const std::vector<TLanguageMenuItem>& a, const std::vector<TLanguageMenuItem>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const TLanguageMenuItem& x, const TLanguageMenuItem& y) {
        return x.Caption == y.Caption && x.Code == y.Code && x.Checked == y.Checked;
    });
}

// Extended selection lets several rows be selected with Shift and Ctrl.
ui::TQtListView* NewList(QWidget* parent, const char* name)
{
    auto* list = new ui::TQtListView(parent);
    list->setObjectName(name);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->header()->setMinimumHeight(25);
    return list;
}

QAction* NewAction(QMenu* menu, const char* name, const char* caption)
{
    QAction* action = menu->addAction(QString::fromUtf8(caption));
    action->setObjectName(name);
    return action;
}

template <class TParent> QMenu* NewMenu(TParent* parent, const char* name, const char* caption)
{
    QMenu* menu = parent->addMenu(QString::fromUtf8(caption));
    menu->setObjectName(name);
    return menu;
}

QComboBox* NewCombo(QWidget* parent, const char* name, bool editable)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->setEditable(editable);
    // Typed patterns are taken by the window's logic when the combo is left,
    // not by Qt.
    combo->setInsertPolicy(QComboBox::NoInsert);
    return combo;
}

QCheckBox* NewCheckBox(QWidget* parent, const char* name, const char* caption, bool checked)
{
    auto* box = new QCheckBox(QString::fromUtf8(caption), parent);
    box->setObjectName(name);
    box->setChecked(checked);
    return box;
}

QLabel* NewLabel(QWidget* parent, const char* name, const char* caption)
{
    auto* label = new QLabel(QString::fromUtf8(caption), parent);
    label->setObjectName(name);
    return label;
}

} // namespace

// Order matters here. The widgets come first. Then the dependencies the caller left empty are
// filled, TfmMain is made from them, the views are bound to its lists and the signals connected.
// Only after all that does FormCreate run.
TfmMainWindow::TfmMainWindow(TMainWindowDeps deps, QWidget* parent) : QMainWindow(parent)
{
    setObjectName("fmMain");
    try {
        setWindowIcon(ui::ProgramIcon());
    } catch (const std::exception&) {
        // A build without the icon still gets its window.
    }
    CreateMenus();

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    paTop = new QWidget(central);
    paTop->setObjectName("paTop");
    paTop->setFixedHeight(36);
    auto* top = new QHBoxLayout(paTop);
    top->setContentsMargins(6, 4, 6, 4);
    edFileName = new QLineEdit(paTop);
    edFileName->setObjectName("edFileName");
    btReadFile = new QPushButton(QStringLiteral("Browse and Load"), paTop);
    btReadFile->setObjectName("btReadFile");
    top->addWidget(edFileName, 1);
    top->addWidget(btReadFile);
    layout->addWidget(paTop);

    pcMain = new QTabWidget(central);
    pcMain->setObjectName("pcMain");
    pcMain->setDocumentMode(true);
    tsGrid = CreateContentsPage();
    pcMain->addTab(tsGrid, QStringLiteral("Contents"));
    tsFile = new QWidget(pcMain);
    tsFile->setObjectName("tsFile");
    auto* fileLayout = new QVBoxLayout(tsFile);
    fileLayout->setContentsMargins(0, 0, 0, 0);
    meFileSource = new ui::TQtLinesView(tsFile);
    meFileSource->setObjectName("meFileSource");
    meFileSource->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    meFileSource->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    fileLayout->addWidget(meFileSource);
    pcMain->addTab(tsFile, QStringLiteral("Source"));
    tsSettings = CreateSettingsPage();
    pcMain->addTab(tsSettings, QStringLiteral("Settings"));
    layout->addWidget(pcMain, 1);

    setCentralWidget(central);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName("StatusBar1");
    StatusBar1->setSizeGripEnabled(true);
    setStatusBar(StatusBar1);

    // Client area of 608 x 354 below the menu, centred on the screen.
    resize(608, 354 + menuBar()->sizeHint().height());
    // Moves the window's centre onto the centre of the primary screen's free area. For example, a
    // 608 × 376 window on a 1920 × 1040 area goes to 657, 333. Without a primary screen the window
    // stays where Qt puts it.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    edFileName->setFocus();

    // Closing is queued for the event loop, so a handler that asks to close returns before the
    // window and its TfmMain are destroyed.
    if (!deps.CloseWindow)
        deps.CloseWindow = [this] { QTimer::singleShot(0, this, [this] { close(); }); };
    // The primary screen is put first because ClampToScreens falls back to the first usable screen
    // when the window overlaps none.
    if (!deps.Screens)
        deps.Screens = [] {
            std::vector<TScreenRect> screens;
            const QScreen* primary = QGuiApplication::primaryScreen();
            for (const QScreen* screen : QGuiApplication::screens()) {
                const QRect r = screen->availableGeometry();
                const TScreenRect rect{r.x(), r.y(), r.width(), r.height()};
                if (screen == primary)
                    screens.insert(screens.begin(), rect);
                else
                    screens.push_back(rect);
            }
            return screens;
        };
    if (!deps.Beep)
        deps.Beep = [] { QApplication::beep(); };
    // A window-owned implementation is made only when none was given. It lives in a member, so it
    // outlasts FMain, which the destructor resets in its body.
    if (!deps.FileDialogs) {
        FFileDialogs = std::make_unique<ui::TQtFileDialogs>(this);
        deps.FileDialogs = FFileDialogs.get();
    }
    if (!deps.RunLongJob)
        deps.RunLongJob = [](const std::function<bool()>& job) { return ui::RunBusy(job); };
    if (!deps.EventPump) {
        FEventPump = std::make_unique<ui::TQtEventPump>();
        deps.EventPump = FEventPump.get();
    }
    FMain = std::make_unique<TfmMain>(std::move(deps));
    // A change the logic reports outside Handle is drawn as well.
    FMain->OnChanged = [this] { Refresh(); };
    // The views show the logic's own lists; the destructor unbinds them before those lists go.
    lvImport->SetList(&FMain->lvImport);
    lvCategories->SetList(&FMain->lvCategories);
    lvMemorized->SetList(&FMain->lvMemorized);
    // Columns are fitted to their texts as this list draws them.
    FMain->Presenter().SetTextWidthFunction([this](const std::string& text) { return lvImport->TextWidth(text); });
    FMain->Presenter().SetCaptionWidthFunction(
        [this](const std::string& caption) { return lvImport->CaptionWidth(caption); });
    FMain->Presenter().SetTickBoxWidth(lvImport->TickBoxWidth());
    // The status bar panel mirrors the logic's StatusBar1 and points into FMain, so it is reset
    // before FMain.
    FStatusBar = std::make_unique<ui::TQtStatusBar>(StatusBar1, &FMain->StatusBar1);
    StatusPanel = FStatusBar->Panel();
    StatusPanel->setObjectName("StatusPanel");
    ConnectEvents();

    // The centred default goes into the logic before FormCreate, and whatever Bounds holds
    // afterwards is applied. FormCreate may therefore replace the default with other bounds.
    FMain->Bounds = CurrentBounds();
    Handle([](TfmMain& m) { m.FormCreate(); });
    ApplyBounds(FMain->Bounds);
}

// The order is kept on purpose. Drawing stops first. FormDestroy runs guarded, so no exception
// leaves the destructor. Everything that points into FMain or captures this is released before
// FMain itself.
TfmMainWindow::~TfmMainWindow()
{
    // The logic's lists go with it; nothing may redraw from them any more.
    FMain->OnChanged = nullptr;
    ui::RunGuarded([this] { FMain->FormDestroy(); });
    // The presenter outlives the window; it must not measure with our list.
    FMain->Presenter().SetTextWidthFunction({});
    FMain->Presenter().SetCaptionWidthFunction({});
    FMain->Presenter().SetTickBoxWidth(0);
    lvImport->SetList(nullptr);
    lvCategories->SetList(nullptr);
    lvMemorized->SetList(nullptr);
    FStatusBar.reset();
    FMain.reset();
}

// RunMainWindow schedules this for the first idle moment after the window is shown.
void TfmMainWindow::FirstIdle()
{
    Handle([](TfmMain& m) { m.ApplicationEvents1Idle(); });
}

// Two separate guarded calls let Refresh run even when the handler throws, so the widgets show
// whatever state the logic reached.
void TfmMainWindow::Handle(const std::function<void(TfmMain&)>& handler)
{
    ui::RunGuarded([&] { handler(*FMain); });
    ui::RunGuarded([this] { Refresh(); });
}

TWindowBounds TfmMainWindow::CurrentBounds() const
{
    // The normal bounds also while maximized, so the next start restores them.
    const QRect normal = isMaximized() ? normalGeometry() : QRect(pos(), size());
    // The Maximized flag is stored beside the normal bounds, so both can be kept between runs.
    return {normal.x(), normal.y(), normal.width(), normal.height(), isMaximized()};
}

void TfmMainWindow::ApplyBounds(const TWindowBounds& bounds)
{
    // A size of zero in either direction keeps the current size; the position is always applied.
    if (bounds.Width > 0 && bounds.Height > 0)
        resize(bounds.Width, bounds.Height);
    move(bounds.Left, bounds.Top);
}

void TfmMainWindow::closeEvent(QCloseEvent* event)
{
    // Taken before FormCloseQuery, so the logic sees the bounds the window has at closing.
    FMain->Bounds = CurrentBounds();
    // A failure while saving the settings must not keep the window open.
    bool allowed = true;
    // If FormCloseQuery throws, Handle's guard takes the error and allowed stays true.
    Handle([&allowed](TfmMain& m) { allowed = m.FormCloseQuery(); });
    if (allowed)
        event->accept();
    else
        event->ignore();
}

void TfmMainWindow::ConnectEvents()
{
    // Every handler runs inside Handle, so each click ends with a Refresh.
    connect(btReadFile, &QPushButton::clicked, this, [this] { Handle([](TfmMain& m) { m.btReadFileClick(); }); });
    connect(btSave, &QPushButton::clicked, this, [this] { Handle([](TfmMain& m) { m.btSaveClick(); }); });
    connect(btPrint, &QPushButton::clicked, this, [this] { Handle([](TfmMain& m) { m.btPrintClick(); }); });
    connect(btCopyToClipboard, &QPushButton::clicked, this,
            [this] { Handle([](TfmMain& m) { m.btCopyToClipboardClick(); }); });
    // textEdited, unlike textChanged, is not raised by setText in Refresh. Typing therefore
    // reaches the logic, but redrawing does not loop back.
    connect(edFileName, &QLineEdit::textEdited, this, [this](const QString& text) {
        Handle([&text](TfmMain& m) { m.edFileName.Text = text.toStdString(); });
    });
    // The Return key is handed to the key-press handler as a carriage return.
    connect(edFileName, &QLineEdit::returnPressed, this,
            [this] { Handle([](TfmMain& m) { m.edFileNameKeyPress('\r'); }); });

    // The member-function pointer is captured by value, so the connection stays valid after this
    // helper's scope ends.
    const auto onAction = [this](QAction* action, void (TfmMain::*handler)()) {
        connect(action, &QAction::triggered, this, [this, handler] { Handle([handler](TfmMain& m) { (m.*handler)(); }); });
    };
    onAction(mnLoad, &TfmMain::mnLoadClick);
    onAction(mnSave, &TfmMain::mnSaveClick);
    onAction(mnExit, &TfmMain::mnExitClick);
    onAction(mnCopyToClipboard, &TfmMain::mnCopyToClipboardClick);
    onAction(UndoLastLoad1, &TfmMain::UndoLastLoad1Click);
    onAction(mnAddEditTranslation, &TfmMain::mnAddEditTranslationClick);
    onAction(Submitselectedtranslation1, &TfmMain::Submitselectedtranslation1Click);
    onAction(mnOnlineHelp, &TfmMain::mnOnlineHelpClick);
    onAction(mnCheckForUpdates, &TfmMain::mnCheckForUpdatesClick);
    onAction(mnAbout, &TfmMain::mnAboutClick);
    // The Edit and Language menus call the logic just before they open, and the following Refresh
    // updates their items.
    connect(mnEdit, &QMenu::aboutToShow, this, [this] { Handle([](TfmMain& m) { m.mnEditClick(); }); });
    connect(mnLanguage, &QMenu::aboutToShow, this, [this] { Handle([](TfmMain& m) { m.mnLanguageClick(); }); });

    // clicked comes only from the user, not from setChecked in Refresh. The new state is written
    // into the logic first, then the handler runs. A null handler only stores the state.
    const auto onCheck = [this](QCheckBox* box, TCheckBox TfmMain::*field, void (TfmMain::*handler)()) {
        connect(box, &QCheckBox::clicked, this, [this, field, handler](bool checked) {
            Handle([&](TfmMain& m) {
                (m.*field).Checked = checked;
                if (handler)
                    (m.*handler)();
            });
        });
    };
    onCheck(ckSelectAll, &TfmMain::ckSelectAll, &TfmMain::ckSelectAllClick);
    onCheck(ckOpenAfterSave, &TfmMain::ckOpenAfterSave, nullptr);
    onCheck(ckClean, &TfmMain::ckClean, nullptr);
    onCheck(ckFixReferences, &TfmMain::ckFixReferences, nullptr);
    onCheck(ckFirstRowColumnNames, &TfmMain::ckFirstRowColumnNames, nullptr);

    // Refresh sets the index under a blocker, so only the user's choice arrives here; the shown
    // text is stored together with the index.
    connect(cbQIFDateFormat, &QComboBox::currentIndexChanged, this, [this](int index) {
        Handle([this, index](TfmMain& m) {
            m.cbQIFDateFormat.ItemIndex = index;
            m.cbQIFDateFormat.Text = cbQIFDateFormat->currentText().toStdString();
            m.cbQIFDateFormatChange();
        });
    });
    const auto onFormat = [this](QComboBox* combo, TComboBox TfmMain::*field, void (TfmMain::*change)(),
                                 const std::function<void(TfmMain&)>& exit) {
        // findText answers -1 for a typed text that is not in the list, so a custom pattern leaves
        // ItemIndex at -1.
        connect(combo, &QComboBox::editTextChanged, this, [this, combo, field, change](const QString& text) {
            Handle([&](TfmMain& m) {
                (m.*field).Text = text.toStdString();
                (m.*field).ItemIndex = combo->findText(text);
                (m.*change)();
            });
        });
        connect(combo->lineEdit(), &QLineEdit::editingFinished, this, [this, exit] { Handle(exit); });
    };
    // The currency and shares combos share cbCurrencyFormatExit, each passing its own field; the
    // date combo has its own exit handler.
    onFormat(cbCurrencyFormat, &TfmMain::cbCurrencyFormat, &TfmMain::cbCurrencyFormatChange,
             [](TfmMain& m) { m.cbCurrencyFormatExit(m.cbCurrencyFormat); });
    onFormat(cbSharesFormat, &TfmMain::cbSharesFormat, &TfmMain::cbSharesFormatChange,
             [](TfmMain& m) { m.cbCurrencyFormatExit(m.cbSharesFormat); });
    onFormat(cbDateFormat, &TfmMain::cbDateFormat, &TfmMain::cbDateFormatChange,
             [](TfmMain& m) { m.cbDateFormatExit(); });

    // The row and check state Qt passes are dropped; the logic's handler takes no arguments.
    lvImport->SetCheckHandler([this](std::size_t, bool) { Handle([](TfmMain& m) { m.lvImportItemChecked(); }); });

    laCopyright->SetClickHandler([this] { Handle([](TfmMain& m) { m.laCopyrightClick(); }); });

    connect(pcMain, &QTabWidget::currentChanged, this, [this](int index) {
        Handle([index](TfmMain& m) {
            // The index is stored before pcMainChange, so the handler sees the newly chosen page.
            m.pcMainActivePage = index;
            m.pcMainChange();
        });
    });
}

void TfmMainWindow::CreateMenus()
{
    QMenuBar* bar = menuBar();
    mnFile = NewMenu(bar, "mnFile", "File");
    mnLoad = NewAction(mnFile, "mnLoad", "Load...");
    mnSave = NewAction(mnFile, "mnSave", "Save...");
    mnFile->addSeparator();
    mnExit = NewAction(mnFile, "mnExit", "Exit");

    mnEdit = NewMenu(bar, "mnEdit", "Edit");
    mnCopyToClipboard = NewAction(mnEdit, "mnCopyToClipboard", "Copy To Clipboard");
    mnEdit->addSeparator();
    UndoLastLoad1 = NewAction(mnEdit, "UndoLastLoad1", "Undo Last Load");
    // Starts disabled; the logic's UndoLastLoad1 state enables it through Refresh.
    UndoLastLoad1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    UndoLastLoad1->setEnabled(false);

    mnSettings = NewMenu(bar, "mnSettings", "Settings");
    mnLanguage = NewMenu(mnSettings, "mnLanguage", "Language");
    mnAddEditTranslation = NewAction(mnLanguage, "mnAddEditTranslation", "Add/Edit translation...");
    Submitselectedtranslation1 = NewAction(mnLanguage, "Submitselectedtranslation1", "Submit selected translation");
    // ApplyLanguageItems appends the language items after this separator.
    mnLanguage->addSeparator();

    mnHelp = NewMenu(bar, "mnHelp", "Help");
    mnOnlineHelp = NewAction(mnHelp, "mnOnlineHelp", "Online Help");
    mnCheckForUpdates = NewAction(mnHelp, "mnCheckForUpdates", "Check For Updates...");
    mnHelp->addSeparator();
    mnAbout = NewAction(mnHelp, "mnAbout", "About");
}

QWidget* TfmMainWindow::CreateContentsPage()
{
    auto* page = new QWidget(pcMain);
    page->setObjectName("tsGrid");
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    lvImport = NewList(page, "lvImport");
    layout->addWidget(lvImport, 1);

    // The inner pages keep the categories and memorized lists; they are
    // never shown, the transactions list sits directly on the page.
    pcContents = new QTabWidget(page);
    pcContents->setObjectName("pcContents");
    tsTransactions = new QWidget(pcContents);
    tsTransactions->setObjectName("tsTransactions");
    tsCategories = new QWidget(pcContents);
    tsCategories->setObjectName("tsCategories");
    tsMemorized = new QWidget(pcContents);
    tsMemorized->setObjectName("tsMemorized");
    pcContents->addTab(tsTransactions, QStringLiteral("Transactions"));
    pcContents->addTab(tsCategories, QStringLiteral("Categories"));
    pcContents->addTab(tsMemorized, QStringLiteral("Memorized"));
    lvCategories = NewList(tsCategories, "lvCategories");
    (new QVBoxLayout(tsCategories))->addWidget(lvCategories);
    lvMemorized = NewList(tsMemorized, "lvMemorized");
    (new QVBoxLayout(tsMemorized))->addWidget(lvMemorized);
    pcContents->hide();
    layout->addWidget(pcContents);

    paBottom = new QWidget(page);
    paBottom->setObjectName("paBottom");
    paBottom->setFixedHeight(31);
    auto* bottom = new QHBoxLayout(paBottom);
    bottom->setContentsMargins(6, 2, 6, 2);
    // The '&' marks the letter of the Alt shortcut.
    ckSelectAll = NewCheckBox(paBottom, "ckSelectAll", "Select &All", true);
    btPrint = new QPushButton(QStringLiteral("Print"), paBottom);
    btPrint->setObjectName("btPrint");
    btCopyToClipboard = new QPushButton(QStringLiteral("Copy to Clipboard"), paBottom);
    btCopyToClipboard->setObjectName("btCopyToClipboard");
    btSave = new QPushButton(QStringLiteral("Convert"), paBottom);
    btSave->setObjectName("btSave");
    bottom->addWidget(ckSelectAll);
    bottom->addStretch(1);
    bottom->addWidget(btPrint);
    bottom->addWidget(btCopyToClipboard);
    bottom->addWidget(btSave);
    layout->addWidget(paBottom);
    return page;
}

QWidget* TfmMainWindow::CreateSettingsPage()
{
    auto* page = new QWidget(pcMain);
    page->setObjectName("tsSettings");
    auto* layout = new QGridLayout(page);

    grBoxInputSettings = new QGroupBox(QStringLiteral("Input Settings"), page);
    grBoxInputSettings->setObjectName("grBoxInputSettings");
    auto* input = new QGridLayout(grBoxInputSettings);
    laQIFDateFormat = NewLabel(grBoxInputSettings, "laQIFDateFormat", "QIF Dates:");
    cbQIFDateFormat = NewCombo(grBoxInputSettings, "cbQIFDateFormat", false);
    // The item order gives the index passed to the logic as ItemIndex: 0 is MM/DD/YYYY, 1 is
    // DD/MM/YYYY and 2 is YYYY/MM/DD.
    cbQIFDateFormat->addItems({QStringLiteral("MM/DD/YYYY"), QStringLiteral("DD/MM/YYYY"), QStringLiteral("YYYY/MM/DD")});
    input->addWidget(laQIFDateFormat, 0, 0);
    input->addWidget(cbQIFDateFormat, 0, 1);
    input->setColumnStretch(2, 1);

    grBoxOutputSettings = new QGroupBox(QStringLiteral("Output Settings"), page);
    grBoxOutputSettings->setObjectName("grBoxOutputSettings");
    auto* output = new QGridLayout(grBoxOutputSettings);
    ckFirstRowColumnNames = NewCheckBox(grBoxOutputSettings, "ckFirstRowColumnNames", "&First Row Column Names", true);
    Label2 = NewLabel(grBoxOutputSettings, "Label2", "Currency Format:");
    cbCurrencyFormat = NewCombo(grBoxOutputSettings, "cbCurrencyFormat", true);
    // The test labels start as a single space; Refresh fills them from the logic's matching label
    // captions.
    laCurrencyFormatTest = NewLabel(grBoxOutputSettings, "laCurrencyFormatTest", " ");
    laSharesFormat = NewLabel(grBoxOutputSettings, "laSharesFormat", "Shares Format:");
    cbSharesFormat = NewCombo(grBoxOutputSettings, "cbSharesFormat", true);
    laSharesFormatTest = NewLabel(grBoxOutputSettings, "laSharesFormatTest", " ");
    Label3 = NewLabel(grBoxOutputSettings, "Label3", "Date Format:");
    cbDateFormat = NewCombo(grBoxOutputSettings, "cbDateFormat", true);
    laDateFormatTest = NewLabel(grBoxOutputSettings, "laDateFormatTest", " ");
    ckClean = NewCheckBox(grBoxOutputSettings, "ckClean", "Clean to avoid quotes", false);
    ckFixReferences = NewCheckBox(grBoxOutputSettings, "ckFixReferences", "Add R to references", false);
    output->addWidget(ckFirstRowColumnNames, 0, 0, 1, 3);
    output->addWidget(Label2, 1, 0);
    output->addWidget(cbCurrencyFormat, 1, 1);
    output->addWidget(laCurrencyFormatTest, 1, 2);
    output->addWidget(laSharesFormat, 2, 0);
    output->addWidget(cbSharesFormat, 2, 1);
    output->addWidget(laSharesFormatTest, 2, 2);
    output->addWidget(Label3, 3, 0);
    output->addWidget(cbDateFormat, 3, 1);
    output->addWidget(laDateFormatTest, 3, 2);
    output->addWidget(ckClean, 4, 0, 1, 3);
    output->addWidget(ckFixReferences, 5, 0, 1, 3);
    output->setColumnStretch(2, 1);

    grBoxOther = new QGroupBox(QStringLiteral("Other"), page);
    grBoxOther->setObjectName("grBoxOther");
    auto* other = new QVBoxLayout(grBoxOther);
    ckOpenAfterSave = NewCheckBox(grBoxOther, "ckOpenAfterSave", "Open After Save", true);
    other->addWidget(ckOpenAfterSave);

    laCopyright = new ui::TLinkLabel(page);
    laCopyright->setObjectName("laCopyright");
    laCopyright->SetHoverColor(QColor(0, 0, 0xFF));
    laCopyright->setAlignment(Qt::AlignRight | Qt::AlignTop);

    // The input box sits top left beside the link, the output box spans both columns below, and
    // the other box comes under it. The stretch of row 3 keeps all of them at the top.
    layout->addWidget(grBoxInputSettings, 0, 0);
    layout->addWidget(laCopyright, 0, 1, Qt::AlignRight | Qt::AlignTop);
    layout->addWidget(grBoxOutputSettings, 1, 0, 1, 2);
    layout->addWidget(grBoxOther, 2, 0);
    layout->setRowStretch(3, 1);
    layout->setColumnStretch(0, 1);
    return page;
}

void TfmMainWindow::Refresh()
{
    TfmMain& m = *FMain;
    setWindowTitle(Q(m.Caption));
    // Set only when different, and blocked, so an unchanged text keeps the cursor and selection
    // where the user left them.
    if (edFileName->text() != Q(m.edFileName.Text)) {
        const QSignalBlocker block(edFileName);
        edFileName->setText(Q(m.edFileName.Text));
    }
    Apply(btReadFile, m.btReadFile);
    Apply(btSave, m.btSave);
    Apply(btPrint, m.btPrint);
    Apply(btCopyToClipboard, m.btCopyToClipboard);
    Apply(ckSelectAll, m.ckSelectAll);
    Apply(ckOpenAfterSave, m.ckOpenAfterSave);
    Apply(ckClean, m.ckClean);
    Apply(ckFixReferences, m.ckFixReferences);
    Apply(ckFirstRowColumnNames, m.ckFirstRowColumnNames);
    Apply(cbQIFDateFormat, m.cbQIFDateFormat);
    Apply(cbCurrencyFormat, m.cbCurrencyFormat);
    Apply(cbSharesFormat, m.cbSharesFormat);
    Apply(cbDateFormat, m.cbDateFormat);
    Apply(laQIFDateFormat, m.laQIFDateFormat);
    Apply(Label2, m.Label2);
    Apply(laSharesFormat, m.laSharesFormat);
    Apply(Label3, m.Label3);
    Apply(laCurrencyFormatTest, m.laCurrencyFormatTest);
    Apply(laSharesFormatTest, m.laSharesFormatTest);
    Apply(laDateFormatTest, m.laDateFormatTest);
    Apply(laCopyright, m.laCopyright);
    Apply(grBoxInputSettings, m.grBoxInputSettings);
    Apply(grBoxOutputSettings, m.grBoxOutputSettings);
    Apply(pcMain, tsGrid, m.tsGrid);
    Apply(pcMain, tsFile, m.tsFile);
    Apply(pcMain, tsSettings, m.tsSettings);
    Apply(pcContents, tsTransactions, m.tsTransactions);
    Apply(pcContents, tsCategories, m.tsCategories);
    Apply(pcContents, tsMemorized, m.tsMemorized);
    {
        // Blocked so that setting the page from the logic does not run pcMainChange again.
        const QSignalBlocker block(pcMain);
        pcMain->setCurrentIndex(m.pcMainActivePage);
    }
    {
        const QSignalBlocker block(pcContents);
        pcContents->setCurrentIndex(m.pcContentsActivePage);
    }
    Apply(mnFile, m.mnFile);
    Apply(mnLoad, m.mnLoad);
    Apply(mnSave, m.mnSave);
    Apply(mnExit, m.mnExit);
    Apply(mnEdit, m.mnEdit);
    Apply(mnCopyToClipboard, m.mnCopyToClipboard);
    Apply(UndoLastLoad1, m.UndoLastLoad1);
    Apply(mnSettings, m.mnSettings);
    Apply(mnLanguage, m.mnLanguage);
    Apply(mnAddEditTranslation, m.mnAddEditTranslation);
    Apply(Submitselectedtranslation1, m.Submitselectedtranslation1);
    Apply(mnHelp, m.mnHelp);
    Apply(mnOnlineHelp, m.mnOnlineHelp);
    Apply(mnCheckForUpdates, m.mnCheckForUpdates);
    Apply(mnAbout, m.mnAbout);
    ApplyLanguageItems();
    // The view draws only the lines in view, straight from the logic's
    // lines; it is told when a load replaced them.
    if (m.meFileSource.data() != FShownSourceData || m.meFileSource.size() != FShownSourceCount) {
        FShownSourceData = m.meFileSource.data();
        FShownSourceCount = m.meFileSource.size();
        meFileSource->SetLines(&m.meFileSource);
    }
}

void TfmMainWindow::ApplyLanguageItems()
{
    // The menu is rebuilt only when some item's caption, code or check differs, or the count
    // changes.
    if (SameLanguages(FMain->LanguageItems, FShownLanguages))
        return;
    // A language item's own click can lead here, so the old items go later.
    for (QAction* action : FLanguageActions) {
        mnLanguage->removeAction(action);
        action->deleteLater();
    }
    FLanguageActions.clear();
    FShownLanguages = FMain->LanguageItems;
    // Each action captures its position i, which is how the logic learns which language was
    // chosen; the code is also kept in the action's data.
    for (std::size_t i = 0; i < FShownLanguages.size(); ++i) {
        QAction* action = mnLanguage->addAction(Q(FShownLanguages[i].Caption));
        action->setCheckable(true);
        action->setChecked(FShownLanguages[i].Checked);
        action->setData(Q(FShownLanguages[i].Code));
        connect(action, &QAction::triggered, this, [this, i] { Handle([i](TfmMain& m) { m.mnLanguageItemClick(i); }); });
        FLanguageActions.push_back(action);
    }
}
