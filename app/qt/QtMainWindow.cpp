#include "app/qt/QtMainWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

QTreeView* NewList(QWidget* parent, const char* name)
{
    auto* list = new QTreeView(parent);
    list->setObjectName(name);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setSortingEnabled(false); // the list sorts itself through its compare hook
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

TfmMainWindow::TfmMainWindow(QWidget* parent) : QMainWindow(parent)
{
    setObjectName("fmMain");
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
    meFileSource = new QPlainTextEdit(tsFile);
    meFileSource->setObjectName("meFileSource");
    meFileSource->setReadOnly(true);
    meFileSource->setLineWrapMode(QPlainTextEdit::NoWrap);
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
    StatusPanel = new QLabel(StatusBar1);
    StatusPanel->setObjectName("StatusPanel");
    StatusPanel->setMinimumWidth(50);
    StatusBar1->addWidget(StatusPanel);

    // Client area of 608 x 354 below the menu.
    resize(608, 354 + menuBar()->sizeHint().height());
    edFileName->setFocus();
}

TfmMainWindow::~TfmMainWindow() = default;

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
    UndoLastLoad1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    UndoLastLoad1->setEnabled(false);

    mnSettings = NewMenu(bar, "mnSettings", "Settings");
    mnLanguage = NewMenu(mnSettings, "mnLanguage", "Language");
    mnAddEditTranslation = NewAction(mnLanguage, "mnAddEditTranslation", "Add/Edit translation...");
    Submitselectedtranslation1 = NewAction(mnLanguage, "Submitselectedtranslation1", "Submit selected translation");
    mnLanguage->addSeparator();

    mnHelp = NewMenu(bar, "mnHelp", "Help");
    mnOnlineHelp = NewAction(mnHelp, "mnOnlineHelp", "Online Help");
    mnCheckForUpdates = NewAction(mnHelp, "mnCheckForUpdates", "Check For Updates...");
    mnHelp->addSeparator();
    mnAbout = NewAction(mnHelp, "mnAbout", "About");

    // Their windows are not part of this program yet.
    mnAddEditTranslation->setEnabled(false);
    Submitselectedtranslation1->setEnabled(false);
    mnCheckForUpdates->setEnabled(false);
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

    laCopyright = NewLabel(page, "laCopyright", "");
    laCopyright->setAlignment(Qt::AlignRight | Qt::AlignTop);

    layout->addWidget(grBoxInputSettings, 0, 0);
    layout->addWidget(laCopyright, 0, 1, Qt::AlignRight | Qt::AlignTop);
    layout->addWidget(grBoxOutputSettings, 1, 0, 1, 2);
    layout->addWidget(grBoxOther, 2, 0);
    layout->setRowStretch(3, 1);
    layout->setColumnStretch(0, 1);
    return page;
}
