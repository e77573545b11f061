#pragma once
// The main window's behaviour without widgets: creation (settings read,
// translation registered, first-run notice, command-line files), the first
// idle moment, "Browse and Load", "Convert", "Print", the menus, the
// settings page, select-all, translation, closing and destruction.
//
// The controls' state lives in plain public fields named after the form's
// controls. The Qt form copies what the user changed into these fields,
// calls the handler, and redraws from the fields when OnChanged fires.
// Handlers never show a window themselves: dialogs, openers, the about
// window and closing go through the injected TMainWindowDeps.
//
// Ownership: the window owns its three lists, the status bar and the source
// lines; the process-wide list presenter points at them from FormCreate
// until FormDestroy (which the destructor runs when the form did not).
// User-interface thread only.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/WindowBounds.h"
#include "platform/ui/CheckListView.h"
#include "platform/ui/MessageSink.h"
#include "services/Translator.h"

class TParsedFilePresenter;
class TTransactionPrinter;

namespace engine {
class TReportTable;
}

namespace ui {
class IFileDialogs;
class IEventPump;
} // namespace ui

namespace services {
class TStorage;
}

// What the window logic asks of the outside. Every member is optional; the
// defaults are noted.
struct TMainWindowDeps {
    // The open and save dialogs; none: every dialog counts as cancelled.
    ui::IFileDialogs* FileDialogs = nullptr;
    // Lets window events run after each loaded file; none: nothing runs.
    ui::IEventPump* EventPump = nullptr;
    // Default: the process-wide presenter (GetParsedFilePresenter()).
    TParsedFilePresenter* Presenter = nullptr;
    // The arguments after the program name (normal start only).
    std::vector<std::string> CommandLine;
    // Default: services::OpenDocument.
    std::function<void(const std::string& fileName)> OpenDocument;
    // Default: services::OpenURLInBrowser.
    std::function<void(const std::string& url)> BrowseURL;
    // The system's beep after a long load; default: none.
    std::function<void()> Beep;
    // The visible screens, the primary one first; none: stored bounds are
    // taken as they are.
    std::function<std::vector<TScreenRect>()> Screens;
    // Shows the about window; default: the about window of the services.
    std::function<void()> ShowAbout;
    // The update check the user asked for; default: services::CheckForUpdates.
    std::function<void()> CheckForUpdates;
    // Asks the form to close (it then calls FormCloseQuery as usual). Called
    // from inside handlers, so the form posts the close rather than freeing
    // this window before the call returns.
    std::function<void()> CloseWindow;
    // The first-run notice; default: services::NotifyInstall.
    std::function<void(const std::string& url, const std::string& appName, const std::string& version)>
        NotifyInstall;
    // Runs a long job (writing the report) while the window shows it is
    // busy: busy cursor, still painted, the user's input dropped. The job
    // touches no window state. Default: the job runs directly.
    std::function<bool(const std::function<bool()>& job)> RunLongJob;
    // Adjusts each printer before it runs (tests pin the report's date and
    // the document id).
    std::function<void(TTransactionPrinter&)> ConfigurePrinter;
};

// A labelled control or a menu item.
struct TControl {
    std::string Caption;
    bool Enabled = true;
    bool Visible = true;
};

struct TCheckBox : TControl {
    bool Checked = false;
};

struct TEdit {
    std::string Text;
};

struct TComboBox {
    std::vector<std::string> Items;
    std::string Text;
    int ItemIndex = -1;
};

// An open or save dialog as the window keeps it between two showings.
struct TFileDialogState {
    std::string Title;
    std::string Filter;
    std::string FileName; // the last chosen file (the first of several)
    std::string InitialDir;
    std::string DefaultExt; // without the point
};

// One language of the language submenu (rebuilt on every opening).
struct TLanguageMenuItem {
    std::string Caption;
    std::string Code;
    bool Checked = false;
};

// Pages of pcMain and of the hidden inner pcContents.
enum TMainPage : int { pgGrid = 0, pgFile = 1, pgSettings = 2 };
enum TContentsPage : int { pgTransactions = 0, pgCategories = 1, pgMemorized = 2 };

// The window's own texts (module texts), replaced by the translation.
struct TMainWindowTexts {
    std::string Transactions = "Transactions";
    std::string Categories = "Categories";
    std::string Memorized = "Memorized";
    std::string FormatInvalid = "Format is invalid";
    std::string AllFiles = "All Files";
};

class TfmMain : public services::ITranslatable {
public:
    explicit TfmMain(TMainWindowDeps deps = {});
    virtual ~TfmMain();
    TfmMain(const TfmMain&) = delete;
    TfmMain& operator=(const TfmMain&) = delete;

    // --- Window events (the form calls these; each through its guard)
    // Before: Bounds holds the form's current (centred) bounds. After: the
    // form applies Bounds (never maximizing) and shows the fields.
    void FormCreate();
    // The first idle moment opens the file dialog once.
    void ApplicationEvents1Idle();
    void btReadFileClick();
    // Key '\r' (Enter) loads the file the box names, or browses.
    void edFileNameKeyPress(char Key);
    void btSaveClick();
    void btPrintClick();
    // Before: Bounds holds the window's normal bounds and whether it is
    // maximized. False while a load runs: the load is cancelled and the
    // window is asked to close again (CloseWindow) once it has ended.
    bool FormCloseQuery();
    // Frees every loaded row. Never while Loading(): the form closes only
    // after FormCloseQuery allowed it.
    void FormDestroy();
    // Loads the command line's statement files; true when at least one was
    // loaded (the first idle moment then opens no dialog).
    bool LoadFromCommandLine();

    // --- Menus
    void mnLoadClick();
    void mnSaveClick();
    void mnExitClick();
    void mnEditClick();
    void mnCopyToClipboardClick();
    void UndoLastLoad1Click();
    // Rebuilds LanguageItems.
    void mnLanguageClick();
    void mnLanguageItemClick(std::size_t index);
    // The translation editor; a saved translation becomes the language.
    void mnAddEditTranslationClick();
    // Uploads the current language's file; enabled only for the user's own.
    void Submitselectedtranslation1Click();
    // The window this opens comes with later work; the item stays disabled
    // and the handler does nothing.
    void mnCheckForUpdatesClick();
    void mnOnlineHelpClick();
    void mnAboutClick();
    void btCopyToClipboardClick();
    void laCopyrightClick();

    // --- Settings page and lists (the form sets the field first)
    void ckSelectAllClick();
    // After the user ticked or unticked a transactions row.
    void lvImportItemChecked();
    void cbCurrencyFormatChange();
    void cbSharesFormatChange();
    void cbDateFormatChange();
    // After the user picked a QIF date order: it is theirs from now on.
    void cbQIFDateFormatChange();
    // The QIF date order the user has stored or chosen (0 m/d/y, 1 d/m/y,
    // 2 y/m/d), or -1 while the combo only shows the locale's by default:
    // what every load gets, and what is stored at close.
    int QIFDateOrderIndex() const;
    // Sender: cbCurrencyFormat or cbSharesFormat.
    void cbCurrencyFormatExit(TComboBox& Sender);
    void cbDateFormatExit();
    // After pcMainActivePage changed.
    void pcMainChange();
    // aLabel's caption := the sample of a number pattern.
    void FormatChanged(const std::string& sFormat, TControl& aLabel);
    void SetStatusBar(const std::string& s);

    // --- Translation
    void Translate(std::uint16_t iKey, const std::string& value) override;
    std::string GetTranslateSectionName() const override { return "TfmMain"; }
    void PostTranslate() override;

    // Whether a statement load runs (events are being pumped from inside it).
    bool Loading() const { return FLoading > 0; }
    TParsedFilePresenter& Presenter() const { return *FPresenter; }
    const TMainWindowTexts& Texts() const { return FTexts; }

    // Display-format lists keep at most this many entries.
    static constexpr std::size_t kMaxFormatItems = 20;
    // The open dialog's filter with `allFiles` for the last entry.
    static std::string OpenDialogFilter(const std::string& allFiles);

    // --- Controls
    std::string Caption;
    TEdit edFileName;
    TControl btReadFile, btSave, btPrint, btCopyToClipboard;
    TCheckBox ckSelectAll, ckOpenAfterSave, ckClean, ckFixReferences, ckFirstRowColumnNames;
    TComboBox cbQIFDateFormat, cbCurrencyFormat, cbSharesFormat, cbDateFormat;
    TControl laQIFDateFormat, Label2, laSharesFormat, Label3;
    TControl laCurrencyFormatTest, laSharesFormatTest, laDateFormatTest, laCopyright;
    TControl grBoxInputSettings, grBoxOutputSettings, paCSVOUT, pcContents;
    TControl tsGrid, tsFile, tsSettings, tsTransactions, tsCategories, tsMemorized;
    int pcMainActivePage = pgGrid;
    int pcContentsActivePage = pgTransactions;
    // Menus.
    TControl mnFile, mnLoad, mnSave, mnExit;
    TControl mnEdit, mnCopyToClipboard, UndoLastLoad1;
    TControl mnSettings, mnLanguage, mnAddEditTranslation, Submitselectedtranslation1;
    TControl mnHelp, mnOnlineHelp, mnCheckForUpdates, mnAbout;
    std::vector<TLanguageMenuItem> LanguageItems;
    TFileDialogState OpenDialog1, SaveDialog1;
    TWindowBounds Bounds;
    ui::TCheckListView lvImport, lvCategories, lvMemorized;
    ui::TStatusBar StatusBar1;
    std::vector<std::string> meFileSource;

    // After every change of the fields or lists; the form redraws.
    std::function<void()> OnChanged;

private:
    void Changed();
    void ReadSettings();
    // Shows why a setting the user chose was not stored.
    void TellSettingNotStored(const services::TStorage& storage);
    void UpdateUndoState();
    // "Select All" := whether every transaction row is ticked.
    void SyncSelectAll();
    void TakeFormats();
    void AddFormatItem(TComboBox& combo);
    // Page captions with the row counts, the inner page to show, Undo.
    void AfterFileLoaded();
    void PumpEvents();
    // Work held back while a load ran (headers, a requested close).
    void AfterLoad();
    // Fills a printer with the ticked transactions and runs job; false (the
    // reason in FLastError) when job failed or raised.
    bool RunPrinter(const std::function<bool(TTransactionPrinter&, engine::TReportTable*)>& job);
    void OpenDocumentFile(const std::string& fileName);
    // The folder the save dialogs of "Convert" and of the preview's export open in.
    std::string SaveFolder() const;
    void OpenURL(const std::string& url);

    TMainWindowDeps FDeps;
    TParsedFilePresenter* FPresenter = nullptr;
    TMainWindowTexts FTexts;
    bool FFirstTime = false;
    bool FCreated = false;
    bool FDestroyed = false;
    int FLoading = 0;
    bool FCloseAfterLoad = false;
    bool FHeadersStale = false;
    // The QIF date order the combo shows because none was stored, until the
    // user picks one; -1 once the shown order is the user's.
    int FQIFDateOrderShownByDefault = -1;
    std::string FLastError;
    std::string CurrentCurrencyFormat = "0.00;-0.00";
    std::string CurrentSharesFormat = "0.0000;-0.0000";
    std::string CurrentDateFormat = "YYYY-MM-DD";
};
