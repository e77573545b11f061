#pragma once
// The main window's widgets. The window's behaviour lives in the Qt-free
// TfmMain; this form only lays the controls out, shows TfmMain's state and
// hands the user's actions to it. The controls carry the names the window's
// logic uses for them, so tests and the logic speak of the same things.
//
// Ownership: Qt's parent chain owns the widgets. User-interface thread only.

#include <QMainWindow>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/MainWindow.h"

class QAction;
class QCloseEvent;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QWidget;

namespace ui {
class IEventPump;
class IFileDialogs;
class TLinkLabel;
class TQtLinesView;
class TQtListView;
class TQtStatusBar;
} // namespace ui

class TfmMainWindow : public QMainWindow {
public:
    // Creates the widgets and the window logic, runs its creation (settings,
    // translation, command-line files) and takes the bounds it chose. What
    // the caller leaves empty in deps and the window itself provides is
    // filled in here: closing, the screens, the beep, the desktop's file
    // dialogs and the event pump.
    explicit TfmMainWindow(TMainWindowDeps deps = {}, QWidget* parent = nullptr);
    ~TfmMainWindow() override;

    TfmMain& Logic() { return *FMain; }
    // The first idle moment after the start (the file dialog opens once).
    void FirstIdle();
    // Shows the logic's state; runs after every change the logic reports.
    void Refresh();

    // --- Top panel
    QWidget* paTop = nullptr;
    QLineEdit* edFileName = nullptr;
    QPushButton* btReadFile = nullptr;

    // --- Pages
    QTabWidget* pcMain = nullptr;
    QWidget* tsGrid = nullptr;
    QWidget* tsFile = nullptr;
    QWidget* tsSettings = nullptr;
    ui::TQtLinesView* meFileSource = nullptr;

    // The transactions list fills the Contents page; the categories and
    // memorized lists stay on the hidden inner pages.
    ui::TQtListView* lvImport = nullptr;
    QTabWidget* pcContents = nullptr;
    QWidget* tsTransactions = nullptr;
    QWidget* tsCategories = nullptr;
    QWidget* tsMemorized = nullptr;
    ui::TQtListView* lvCategories = nullptr;
    ui::TQtListView* lvMemorized = nullptr;

    // --- Bottom panel of the Contents page
    QWidget* paBottom = nullptr;
    QCheckBox* ckSelectAll = nullptr;
    QPushButton* btPrint = nullptr;
    QPushButton* btCopyToClipboard = nullptr;
    QPushButton* btSave = nullptr;

    // --- Settings page
    QGroupBox* grBoxInputSettings = nullptr;
    QLabel* laQIFDateFormat = nullptr;
    QComboBox* cbQIFDateFormat = nullptr;
    QGroupBox* grBoxOutputSettings = nullptr;
    QCheckBox* ckFirstRowColumnNames = nullptr;
    QLabel* Label2 = nullptr;
    QComboBox* cbCurrencyFormat = nullptr;
    QLabel* laCurrencyFormatTest = nullptr;
    QLabel* laSharesFormat = nullptr;
    QComboBox* cbSharesFormat = nullptr;
    QLabel* laSharesFormatTest = nullptr;
    QLabel* Label3 = nullptr;
    QComboBox* cbDateFormat = nullptr;
    QLabel* laDateFormatTest = nullptr;
    QCheckBox* ckClean = nullptr;
    QCheckBox* ckFixReferences = nullptr;
    QGroupBox* grBoxOther = nullptr;
    QCheckBox* ckOpenAfterSave = nullptr;
    ui::TLinkLabel* laCopyright = nullptr;

    QStatusBar* StatusBar1 = nullptr;
    // The status bar's one panel, showing the logic's panel 0.
    QLabel* StatusPanel = nullptr;

    // --- Menus
    QMenu* mnFile = nullptr;
    QAction* mnLoad = nullptr;
    QAction* mnSave = nullptr;
    QAction* mnExit = nullptr;
    QMenu* mnEdit = nullptr;
    QAction* mnCopyToClipboard = nullptr;
    QAction* UndoLastLoad1 = nullptr;
    QMenu* mnSettings = nullptr;
    QMenu* mnLanguage = nullptr;
    QAction* mnAddEditTranslation = nullptr;
    QAction* Submitselectedtranslation1 = nullptr;
    QMenu* mnHelp = nullptr;
    QAction* mnOnlineHelp = nullptr;
    QAction* mnCheckForUpdates = nullptr;
    QAction* mnAbout = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::unique_ptr<ui::IFileDialogs> FFileDialogs;
    std::unique_ptr<ui::IEventPump> FEventPump;
    std::unique_ptr<TfmMain> FMain;
    std::unique_ptr<ui::TQtStatusBar> FStatusBar;
    // What the widgets last showed, so a refresh touches only what changed.
    // The source lines shown, known by their block and count: each load
    // replaces the whole list (a new block) and a new browse empties it, so
    // no copy of many megabytes is kept to compare against.
    const std::string* FShownSourceData = nullptr;
    std::size_t FShownSourceCount = 0;
    std::vector<TLanguageMenuItem> FShownLanguages;
    std::vector<QAction*> FLanguageActions;

    // Every event of a widget goes through here: the handler runs guarded,
    // then the widgets show the logic's state.
    void Handle(const std::function<void(TfmMain&)>& handler);
    void CreateMenus();
    void ConnectEvents();
    void ApplyLanguageItems();
    TWindowBounds CurrentBounds() const;
    void ApplyBounds(const TWindowBounds& bounds);
    QWidget* CreateContentsPage();
    QWidget* CreateSettingsPage();
};
