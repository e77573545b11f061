/*
 * The main window's logic: it sets up its controls and texts, restores stored settings and window
 * bounds at creation, loads statement files through the presenter (from the command line, the open
 * dialog or the file name box), writes the shown transactions as a PDF report or prints them, and
 * stores the settings when it closes. TBusy raises the FLoading counter while an operation runs
 * that pumps events. While a load runs, the click handlers check Loading() and return at once, a
 * close request becomes a cancel, and rebuilding the column headers is put off. AfterLoad then
 * does the work that was put off once the operation has ended. FormCreate must run first: it hands
 * the lists to the presenter and sets FCreated, which FormDestroy checks. Changed() reports each
 * visible change through OnChanged.
 */
#include "app/MainWindow.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <span>

#include "app/BusinessModel.h"
#include "app/ImportLoading.h"
#include "app/ParsedFilePresenter.h"
#include "app/QuietConversion.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/TextFile.h"
#include "platform/sys/Folders.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/LoadingWindow.h"
#include "report/TransactionPrinter.h"
#include "services/AboutWindow.h"
#include "services/MyApp.h"
#include "services/SelfTranslate.h"
#include "services/SelfUpdater.h"
#include "services/Settings.h"
#include "services/Utils.h"
#include "services/WebPost.h"
#include "statement/DateHelper.h"
#include "statement/ParsedTransaction.h"
#include "statement/ParsedTransactionColumnNames.h"
#include "statement/ParserCommons.h"
#include "statement/utils_cmd.h"

namespace {

// Pairs of description and pattern separated by '|'. OpenDialogFilter appends the translated "all
// files" pair to this fixed statement list.
const char* const kStatementFilter =
    "Statement files (OFX, QFX, QBO, OFC, ASO, QIF, QMTF)|*.ofx;*.qfx;*.qbo;*.ofc;*.aso;*.qif;*.qmtf";
// The save dialog offers only PDF, because Convert writes nothing else.
const char* const kSaveFilter = "(*.pdf)|*.pdf";
// The same report layout name goes to both printer.PDF and printer.Print, so Convert and Print
// give the same report.
const char* const kReportResource = "REP_PARSED_TRANSACTIONS";
// Opened only when the user answers Yes to the copy-to-clipboard question. This window copies
// nothing itself.
const char* const kSiblingProductPage = "https://www.quillmarsh.com/hadrimel/";
// Asked by btCopyToClipboardClick, which both the button and the menu item reach.
const char* const kCopyToClipboardQuestion =
    "This function is available in Hadrimel product. Would you like to see more details?";
// TellSettingNotStored shows this text, then a blank line, then the storage's own last error.
const char* const kSettingsNotStored = "Your settings could not be stored.";
// A load longer than this ends with a beep, so a user who looked away
// notices.
constexpr std::uint64_t kBeepAfterMs = 60000;

// Column captions the translation replaces, by key.
struct TCaptionKey {
    // The translation key that Translate receives in its default branch.
    std::uint16_t Key;
    // The built-in English caption, used to find the column whose caption this key replaces.
    const char* English;
};
// Translate searches this table only for keys its switch does not handle. A key found here
// replaces the caption of the column with that English text. A key found in neither place is
// ignored.
constexpr TCaptionKey kCaptionKeys[] = {
    {10017, "Row #"},          {10018, "Account Name"},     {10019, "Date"},
    {10020, "In"},             {10021, "Out"},              {10022, "Amount"},
    {10023, "Notes"},          {10052, "FileName"},         {10053, "Unique Trans. ID"},
    {10062, "Check #"},        {10064, "DEBIT/CREDIT"},     {10067, "Account #"},
    {10068, "Balance"},        {10069, "Currency"},         {10070, "Account Type"},
    {10071, "Bank ID"},        {10072, "Payee"},            {10073, "Memo"},
    {10074, "Cleared"},        {10075, "Address"},          {10076, "Category"},
    {10077, "Reimburse"},      {10078, "Investment Action"}, {10079, "Security Name"},
    {10080, "Price"},          {10081, "Quantity of Shares"}, {10082, "Commission"},
    {10312, "Security ID"},    {10313, "Ticker"},
};

// Without duplicates (the first stays) and empty entries, at most
// kMaxFormatItems long: the lists grow with every pattern the user tries.
void TidyFormatList(std::vector<std::string>& items)
{
    // A new vector keeps the first occurrence of each entry in its place. For example, {"a", "",
    // "b", "a"} becomes {"a", "b"}. Entries are compared exactly, so a case difference counts as a
    // different pattern.
    std::vector<std::string> out;
    for (std::string& item : items) {
        if (item.empty() || std::find(out.begin(), out.end(), item) != out.end())
            continue;
        // The entry is moved out of the input, which is replaced as a whole at the end, so the
        // moved-from strings are never seen.
        out.push_back(std::move(item));
        // Everything past the limit is dropped. AddFormatItem puts new patterns in front, so the
        // ones dropped are the oldest.
        if (out.size() == TfmMain::kMaxFormatItems)
            break;
    }
    items = std::move(out);
}

// Points the combo's ItemIndex at the entry equal to its text, or -1 when a typed pattern is not
// in the list.
void SelectText(TComboBox& combo)
{
    const auto it = std::find(combo.Items.begin(), combo.Items.end(), combo.Text);
    combo.ItemIndex = it == combo.Items.end() ? -1 : static_cast<int>(it - combo.Items.begin());
}

// The name without its extension (a point in a folder name is no
// extension).
std::string WithoutExtension(const std::string& path)
{
    // Only '/' counts as a folder separator here.
    const std::size_t slash = path.rfind('/');
    // rfind takes the last point, so "bank.tar.gz" gives "bank.tar".
    const std::size_t dot = path.rfind('.');
    // A point before the last slash belongs to a folder. For example, "/x.y/report" has its point
    // at 2 and its slash at 4, so it comes back whole. "/data/bank.qfx" gives "/data/bank".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path;
    return path.substr(0, dot);
}

// Counts the running operations that pump events, so nothing frees rows a
// reader is still handing over.
class TBusy {
public:
    // Raising the counter in the constructor means every early return or exception after this
    // point still lowers it again in the destructor.
    explicit TBusy(int& counter) : FCounter(&counter) { ++*FCounter; }
    ~TBusy() { Release(); }
    TBusy(const TBusy&) = delete;
    TBusy& operator=(const TBusy&) = delete;
    // Lets a caller lower the counter before calling AfterLoad while this object is still in
    // scope. The later destructor call then does nothing, because the pointer has been cleared.
    void Release()
    {
        if (FCounter)
            --*FCounter;
        FCounter = nullptr;
    }

private:
    // A pointer rather than a reference, so Release can clear it and a second release is harmless.
    int* FCounter;
};

} // namespace

// For example, "All Files" gives the statement pairs followed by "|All Files (*.*)|*.*".
std::string TfmMain::OpenDialogFilter(const std::string& allFiles)
{
    return std::string(kStatementFilter) + "|" + allFiles + " (*.*)|*.*";
}

// Uses the injected presenter when one is given, otherwise the process-wide one. The constructor
// only sets the untranslated layout; settings and translation come in FormCreate.
TfmMain::TfmMain(TMainWindowDeps deps) : FDeps(std::move(deps))
{
    FPresenter = FDeps.Presenter ? FDeps.Presenter : &GetParsedFilePresenter();

    // The layout's texts and states before any translation.
    btReadFile.Caption = "Browse and Load";
    btSave.Caption = "Convert to PDF";
    btPrint.Caption = "Print";
    btCopyToClipboard.Caption = "Copy to Clipboard";
    // A caption and a checked state. Select All and Open After Save start ticked.
    ckSelectAll = {{"Select &All"}, true};
    ckOpenAfterSave = {{"Open After Save"}, true};
    ckClean = {{"Clean to avoid quotes"}, false};
    ckFixReferences = {{"Add R to references"}, false};
    ckFirstRowColumnNames = {{"&First Row Column Names"}, true};
    // The items, the shown text and the selected index. The QIF order entries are later replaced
    // by translation keys 10012, 10013 and 10065 in the same order.
    cbQIFDateFormat = {{"MM/DD/YYYY", "DD/MM/YYYY", "YYYY/MM/DD"}, "MM/DD/YYYY", 0};
    cbCurrencyFormat = {{"0.00;-0.00", "0.00;(0.00)", "#.00;-#.00", ",0.00;,0.00", ",#.00;,#.00", "0;-0", "#;-#"},
                        "0.00;-0.00", 0};
    cbSharesFormat = {{"0.0000;-0.0000", "0.0000;(0.0000)", "#.0000;-#.0000", ",0.0000;,0.0000", ",#.0000;,#.0000",
                       "0;-0", "#;-#"},
                      "0.0000;-0.0000", 0};
    cbDateFormat = {{"YYYY-MM-DD", "#YYYY-MM-DD#"}, "YYYY-MM-DD", 0};
    laQIFDateFormat.Caption = "QIF Dates:";
    Label2.Caption = "Currency Format:";
    laSharesFormat.Caption = "Shares Format:";
    Label3.Caption = "Date Format:";
    laCurrencyFormatTest.Caption = " ";
    laSharesFormatTest.Caption = " ";
    laDateFormatTest.Caption = " ";
    grBoxInputSettings.Caption = "Input Settings";
    grBoxOutputSettings.Caption = "Output Settings";
    paCSVOUT.Visible = false;
    tsGrid.Caption = "Contents";
    tsFile.Caption = "Source";
    tsSettings.Caption = "Settings";
    tsTransactions.Caption = "Transactions";
    tsCategories.Caption = "Categories";
    tsMemorized.Caption = "Memorized";
    mnFile.Caption = "File";
    mnLoad.Caption = "Load...";
    mnSave.Caption = "Save...";
    mnExit.Caption = "Exit";
    mnEdit.Caption = "Edit";
    mnCopyToClipboard.Caption = "Copy To Clipboard";
    // The caption and the enabled state. Undo stays disabled until UpdateUndoState sees a load in
    // the presenter's load list.
    UndoLastLoad1 = {"Undo Last Load", false};
    mnSettings.Caption = "Settings";
    mnLanguage.Caption = "Language";
    mnAddEditTranslation.Caption = "Add/Edit translation...";
    // Stays disabled until mnLanguageClick finds that the current language file is the user's own.
    Submitselectedtranslation1 = {"Submit selected translation", false};
    mnHelp.Caption = "Help";
    mnOnlineHelp.Caption = "Online Help";
    mnCheckForUpdates.Caption = "Check For Updates...";
    mnAbout.Caption = "About";
    OpenDialog1.Title = "Select a transaction file(s)";
    OpenDialog1.DefaultExt = "QFX";
    // Built from the default word for all files. FormCreate and translation key 10066 rebuild it.
    OpenDialog1.Filter = OpenDialogFilter(FTexts.AllFiles);
    SaveDialog1.Title = "Save data to...";
    SaveDialog1.DefaultExt = "pdf";
    SaveDialog1.Filter = kSaveFilter;
    // The default bounds, which FormCreate replaces with the stored ones when they are usable.
    Bounds = {0, 0, 608, 354, false};
}

TfmMain::~TfmMain()
{
    // FormDestroy guards itself with FDestroyed and FCreated, so calling it here is harmless
    // whether or not the framework already called it or creation ever ran.
    FormDestroy();
}

// --- Creation --------------------------------------------------------------

void TfmMain::FormCreate()
{
    // Kept false during creation, so an idle event cannot open the load dialog before the window
    // is ready. It is decided again at the end of this method.
    FFirstTime = false;
    Caption = "Veskora (" + AppVersionString() + ")";
    services::SetTranslatorAppName("Veskora");

    // The presenter owns the translated "all files" word. The filter is rebuilt from it because
    // the constructor used the built-in default.
    FTexts.AllFiles = FPresenter->Texts().AllFiles;
    OpenDialog1.Filter = OpenDialogFilter(FTexts.AllFiles);

    // These start as the layout's defaults. ReadSettings, through TakeFormats, replaces each one
    // only when the stored pattern is valid.
    CurrentCurrencyFormat = cbCurrencyFormat.Text;
    CurrentSharesFormat = cbSharesFormat.Text;
    CurrentDateFormat = cbDateFormat.Text;

    // Must come before any load or ClearListView: the presenter writes its rows and messages into
    // these controls.
    FPresenter->Init(&lvImport, &lvCategories, &lvMemorized, &meFileSource, &StatusBar1);
    FPresenter->ClearListView(nullptr, 0);
    // From here on FormDestroy detaches the presenter again.
    FCreated = true;

    services::InitStorages("Veskora");
    services::TStorage& storage = services::GetAppStorage();
    // A settings file that is not read (garbage, too large) is said once:
    // the window then shows the defaults, and nothing will be stored in it.
    if (const std::string problem = storage.FileProblem(); !problem.empty())
        services::ShowMessageBox(problem, services::MB_OK_ERROR);

    // The first-run notice goes once: only when the settings could record
    // that it went (an unreadable or garbage file refuses the write, and
    // then no notice is sent at every start).
    if (storage.ReadString("installed", "").empty() &&
        storage.WriteString("installed", std::to_string(static_cast<long long>(rtl::Date())))) {
        // The notice is sent through the injected notifier when one is given, otherwise through
        // the services routine.
        const std::string url = services::GetMyApp().InstallNoticeURL;
        if (FDeps.NotifyInstall)
            FDeps.NotifyInstall(url, "Veskora", AppVersionString());
        else
            services::NotifyInstall(url, "Veskora", AppVersionString());
    }

    services::TMorvathTranslator& translator = services::GetTranslator();
    // The current language is the default, so when no language is stored nothing is switched.
    const std::string language = storage.ReadString("language", translator.Language());
    if (language != translator.Language())
        translator.SetLanguage(language);

    // The settings are read before the form is translated. Translation then replaces the QIF order
    // captions but keeps the selected index (see qifItem).
    ReadSettings();

    paCSVOUT.Visible = false;
    pcContents.Visible = false;
    // The outer page takes the inner transactions page's caption, which translation may replace
    // with its own key.
    tsGrid.Caption = tsTransactions.Caption;
    grBoxOutputSettings.Visible = false;
    grBoxInputSettings.Visible = false;

    // The user's own translations live beside the settings; without a home
    // there is no such folder, and none is made at the file system's root.
    const std::string base = services::GetCompanyStorage().StorageFolder();
    // The translation folder is added only when either folder is known. Otherwise the data folder
    // would resolve against the root.
    if (!base.empty() || !sys::GetDocumentsFolder().empty())
        services::AddTranslationFolder(services::GetDataFolder("Veskora", services::DataFolderPrompt, base));
    services::GetTranslator().Translate(this);

    // The headers are built after translation, so they carry the translated column captions.
    FPresenter->PopulateColumnHeader();
    FPresenter->PopulateColumnHeaderCategories();

    // Open After Save defaults to ticked. The other two boxes default to their layout state.
    ckOpenAfterSave.Checked = storage.ReadBoolean("OpenAfterSave", true);
    ckClean.Checked = storage.ReadBoolean("cleanforquotes", ckClean.Checked);
    ckFixReferences.Checked = storage.ReadBoolean("fixreferences", ckFixReferences.Checked);

    pcMainActivePage = pgGrid;
    pcContentsActivePage = pgTransactions;

    try {
        // GetCopyright may throw. Any std::exception leaves the label empty and creation goes on.
        laCopyright.Caption = services::TfmAbout::GetCopyright(services::kCopyrightFirstYear);
    } catch (const std::exception&) {
        // The line is decoration; a clock that cannot be read leaves it empty.
    }

    // Command-line files load before the bounds are restored. The result says whether any file was
    // started.
    const bool loaded = LoadFromCommandLine();

    // Stored numbers beyond int would wrap into other places.
    const auto readInt = [&storage](const char* key, int def) {
        // Clamped to the int range. For example, a stored 5000000000 becomes 2147483647 rather
        // than a wrapped negative value.
        return static_cast<int>(std::clamp<long long>(storage.ReadInteger(key, def), std::numeric_limits<int>::min(),
                                                      std::numeric_limits<int>::max()));
    };
    // Starts from the default bounds, so a key that is missing keeps its default.
    TWindowBounds stored = Bounds;
    stored.Top = readInt("formtop", Bounds.Top);
    stored.Left = readInt("formleft", Bounds.Left);
    stored.Width = readInt("formwidth", Bounds.Width);
    stored.Height = readInt("formheight", Bounds.Height);
    // A damaged settings file must not give a window without size.
    if (stored.Width <= 0 || stored.Height <= 0) {
        stored.Width = Bounds.Width;
        stored.Height = Bounds.Height;
    }
    // Always restored as not maximized, even though FormCloseQuery stores the "Maximized" flag.
    stored.Maximized = false;
    // When the injected dependency supplies the screens, ClampToScreens fits the stored bounds to
    // them. Otherwise the stored bounds are used unchanged.
    Bounds = FDeps.Screens ? ClampToScreens(stored, FDeps.Screens()) : stored;

    // True only when no command-line file was started and no close is pending.
    // ApplicationEvents1Idle then opens the load dialog once.
    FFirstTime = !loaded && !FCloseAfterLoad;
    UpdateUndoState();
    Changed();
    AfterLoad();
}

void TfmMain::ReadSettings()
{
    const services::TStorage& storage = services::GetAppStorage();
    // The dialog opens in the folder of the last loaded file.
    OpenDialog1.FileName = storage.ReadString("loadpath", "");
    OpenDialog1.InitialDir = sys::ExtractFilePath(OpenDialog1.FileName);
    SaveDialog1.FileName = storage.ReadString("savepath", "");
    SaveDialog1.InitialDir = sys::ExtractFilePath(SaveDialog1.FileName);

    // Without a stored order the combo shows the locale's, which the
    // reader does not take for the user's choice (QIFDateOrderIndex).
    const int stored = StoredQIFDateOrder();
    // The locale's guess is accepted only as 0, 1 or 2, the three entries the combo has. Anything
    // else falls back to 0.
    const int preferred = TDateHelper::GetDateFormatIndex("");
    // For example, with nothing stored and a preferred order of 1, the index becomes 1 and the
    // marker becomes 1. QIFDateOrderIndex then answers -1 until the user picks an order.
    cbQIFDateFormat.ItemIndex = stored >= 0 ? stored : preferred >= 0 && preferred <= 2 ? preferred : 0;
    FQIFDateOrderShownByDefault = stored >= 0 ? -1 : cbQIFDateFormat.ItemIndex;
    // The shown text is kept in step with the index, because the text is not set on its own here.
    cbQIFDateFormat.Text = cbQIFDateFormat.Items[static_cast<std::size_t>(cbQIFDateFormat.ItemIndex)];

    // A stored list replaces the built-in one only when it is still non-empty after tidying. An
    // empty stored text keeps the default text.
    const auto readCombo = [&storage](TComboBox& combo, const char* listKey, const char* textKey) {
        if (storage.ValueStored(listKey)) {
            std::vector<std::string> items;
            storage.ReadStringList(listKey, items);
            TidyFormatList(items);
            if (!items.empty())
                combo.Items = std::move(items);
        }
        const std::string text = storage.ReadString(textKey, "");
        if (!text.empty())
            combo.Text = text;
        // The index follows the final text, and is -1 when a stored pattern is not in the list.
        SelectText(combo);
    };
    readCombo(cbCurrencyFormat, "CurrencyFormatList", "CurrencyFormat");
    readCombo(cbSharesFormat, "SharesFormatList", "SharesFormat");
    readCombo(cbDateFormat, "DateFormatList", "DateFormat");

    // The lists show the stored patterns from the start, not only after the
    // first "Browse and Load".
    TakeFormats();
}

bool TfmMain::LoadFromCommandLine()
{
    if (FDeps.CommandLine.empty())
        return false;
    // The counter stays raised across all files, so clicks and close requests made while events
    // are pumped wait until the whole load ends.
    TBusy busy(FLoading);
    int files = 0;
    {
        // One action scope for all command-line files, so the status reports them together, as a
        // dialog load does.
        TLoadActionScope action(*FPresenter);
        // The file being loaded, so the notice callback can compare against that file's own
        // notices.
        std::string current;
        // Three callbacks: after each file (recount and pump events), before each file (refuse
        // once a close is pending, else count the file), and for each loader message.
        LoadCommandLineFiles(
            *FPresenter, FDeps.CommandLine, QIFDateOrderIndex(),
            [this](const std::string&) {
                AfterFileLoaded();
                PumpEvents();
            },
            [this, &files, &current](const std::string& file) {
                // A pending close stops the command-line files before the next one starts.
                if (FCloseAfterLoad)
                    return false;
                // Counted before loading, so the result is true even when a started file fails to
                // read.
                ++files;
                edFileName.Text = file;
                current = file;
                return true;
            },
            // What the loader tells goes to the status with the files' own
            // notices (which the presenter has already).
            [this, &current](const std::string& line) {
                // A line already among the current file's notices is not added again. Any other
                // line goes to the load notices without a file name.
                const std::vector<std::string> own = FPresenter->LastReport().Notices(current);
                if (std::find(own.begin(), own.end(), line) == own.end())
                    FPresenter->AddLoadNotice(std::string(), line);
            });
    }
    // Lowered before AfterLoad, which does nothing while a load runs. Otherwise a pending close or
    // header rebuild would never happen.
    busy.Release();
    AfterLoad();
    return files > 0;
}

void TfmMain::ApplicationEvents1Idle()
{
    // One-shot: the flag is cleared before the dialog opens, so later idle events do nothing.
    if (!FFirstTime)
        return;
    FFirstTime = false;
    btReadFileClick();
}

// --- Loading ---------------------------------------------------------------

void TfmMain::TakeFormats()
{
    // Each combo's text becomes current only when it is a valid pattern for the presenter's format
    // settings. An invalid entry keeps the last valid one.
    const rtl::FormatSettings& fs = FPresenter->FormatSettings();
    if (IsValidNumberFormat(cbCurrencyFormat.Text, fs))
        CurrentCurrencyFormat = cbCurrencyFormat.Text;
    if (IsValidNumberFormat(cbSharesFormat.Text, fs))
        CurrentSharesFormat = cbSharesFormat.Text;
    if (IsValidDateFormat(cbDateFormat.Text, fs))
        CurrentDateFormat = cbDateFormat.Text;
    // All three are pushed even when unchanged, so the next rows are built with what the combos
    // show.
    FPresenter->SetDateFormat(CurrentDateFormat);
    FPresenter->SetCurrencyFormat(CurrentCurrencyFormat);
    FPresenter->SetSharesFormat(CurrentSharesFormat);
}

void TfmMain::btReadFileClick()
{
    // While a load runs only its Cancel acts: a second load would free the
    // rows the reader is still handing over.
    if (Loading())
        return;
    // The formats are taken before the dialog, so the rows of this load use the patterns shown on
    // the Settings page.
    TakeFormats();

    // A name typed in the box wins over the last loaded path.
    OpenDialog1.FileName = edFileName.Text.empty() ? OpenDialog1.FileName : edFileName.Text;
    ui::TFileDialogOptions options;
    options.Title = OpenDialog1.Title;
    options.Filter = OpenDialog1.Filter;
    const std::string folder = sys::ExtractFilePath(OpenDialog1.FileName);
    // The folder of that name, or the last folder when the name has none.
    options.InitialFolder = folder.empty() ? OpenDialog1.InitialDir : folder;
    options.DefaultName = rtl::ExtractFileName(OpenDialog1.FileName);
    options.DefaultExtension = OpenDialog1.DefaultExt;
    // Without a file dialog service nothing opens, and the rows already shown stay.
    if (!FDeps.FileDialogs)
        return;
    const std::optional<std::vector<std::string>> files = FDeps.FileDialogs->OpenFiles(options);
    // Cancelling or choosing nothing returns before the clearing below, so the shown rows stay.
    if (!files || files->empty())
        return;
    OpenDialog1.FileName = files->front();
    OpenDialog1.InitialDir = sys::ExtractFilePath(files->front());

    TBusy busy(FLoading);
    // A dialog load replaces what is shown. An Enter in the file name box appends instead.
    FPresenter->ClearListView(nullptr, 0);
    meFileSource.clear();
    UpdateUndoState();
    Changed();
    // The status speaks of every file of this load, not only the last.
    TLoadActionScope action(*FPresenter);
    // A non-empty answer from Take is a notice. That file is reported and skipped, and the rest of
    // the load goes on.
    TFilesTaken taken;
    for (const std::string& file : *files) {
        // A close requested while events were pumped ends the load before the next file.
        if (FCloseAfterLoad)
            break;
        edFileName.Text = file;
        if (!sys::FileExists(file)) {
            // Files that vanished after the dialog returned are reported by name and skipped, not
            // read.
            FPresenter->AddLoadNotice(file, FPresenter->Texts().CannotOpen + ": " + file + " (it no longer exists)");
            continue;
        }
        if (std::string notice = taken.Take(file); !notice.empty()) {
            FPresenter->AddLoadNotice(file, notice);
            continue;
        }
        // Timed for each file, so the beep follows a single file that took more than a minute, not
        // a long load of many short files.
        const std::uint64_t started = rtl::GetTickCount();
        // The empty second argument and the QIF order index (-1 while the combo shows the locale's
        // guess) go to the presenter with each file.
        FPresenter->ShowFile(file, std::string(), QIFDateOrderIndex());
        AfterFileLoaded();
        PumpEvents();
        if (rtl::GetTickCount() - started > kBeepAfterMs && FDeps.Beep)
            FDeps.Beep();
        // A cancel stops the whole load; the files before it stay.
        if (FPresenter->LastReport().Outcome == TStatementOutcome::Cancelled)
            break;
    }
    // Lowered before AfterLoad so that a close or header rebuild put off during the load happens
    // now.
    busy.Release();
    AfterLoad();
}

void TfmMain::edFileNameKeyPress(char Key)
{
    // Only Enter acts, and not while a load runs.
    if (Key != '\r' || Loading())
        return;
    // A name that is not an existing file opens the dialog instead, starting from that name.
    if (!sys::FileExists(edFileName.Text)) {
        btReadFileClick();
        return;
    }
    // Added to the rows already shown; the formats stay as they are.
    TBusy busy(FLoading);
    // Appended to the rows already shown. TakeFormats is not called, so the formats stay as they
    // are.
    FPresenter->ShowFile(edFileName.Text, std::string(), QIFDateOrderIndex());
    AfterFileLoaded();
    busy.Release();
    AfterLoad();
}

void TfmMain::AfterFileLoaded()
{
    // For example, 12 rows give "Transactions (12)" in the current language.
    const auto counted = [](const std::string& text, std::size_t count) {
        return text + " (" + std::to_string(count) + ")";
    };
    tsTransactions.Caption = counted(FTexts.Transactions, lvImport.ItemCount());
    tsCategories.Caption = counted(FTexts.Categories, lvCategories.ItemCount());
    tsMemorized.Caption = counted(FTexts.Memorized, lvMemorized.ItemCount());
    // Shows the first non-empty list in the order transactions, categories, memorized. When all
    // are empty the active page stays.
    if (lvImport.ItemCount() > 0)
        pcContentsActivePage = pgTransactions;
    else if (lvCategories.ItemCount() > 0)
        pcContentsActivePage = pgCategories;
    else if (lvMemorized.ItemCount() > 0)
        pcContentsActivePage = pgMemorized;
    SyncSelectAll();
    UpdateUndoState();
    Changed();
}

void TfmMain::PumpEvents()
{
    // Without an injected pump, events are not processed during a load.
    if (FDeps.EventPump)
        FDeps.EventPump->ProcessMessages();
}

void TfmMain::AfterLoad()
{
    // Does nothing while an operation is still running. The outermost caller runs it again after
    // lowering the counter.
    if (Loading())
        return;
    // Set by PostTranslate when a translation arrived during a load. The headers are rebuilt now
    // that no rows are being handed over.
    if (FHeadersStale) {
        FHeadersStale = false;
        FPresenter->PopulateColumnHeader();
        Changed();
    }
    if (FCloseAfterLoad) {
        FCloseAfterLoad = false;
        // Last: the form may close (and free) this window from here.
        if (FDeps.CloseWindow)
            FDeps.CloseWindow();
    }
}

// --- Convert and Print ------------------------------------------------------

bool TfmMain::RunPrinter(const std::function<bool(TTransactionPrinter&, engine::TReportTable*)>& job)
{
    std::string error;
    try {
        // A new printer for each job, so no settings or errors carry over from an earlier report.
        TTransactionPrinter printer;
        printer.FormatSettings = FPresenter->FormatSettings();
        if (FDeps.ConfigurePrinter)
            FDeps.ConfigurePrinter(printer);
        // Each row carries its check state and its transaction pointer, which may be null for rows
        // without a transaction. The printer decides what to do with unticked rows.
        std::vector<TTransactionListItem> rows;
        rows.reserve(lvImport.ItemCount());
        for (std::size_t i = 0; i < lvImport.ItemCount(); ++i) {
            const ui::TListItem& item = lvImport.Item(i);
            rows.push_back({item.Checked, item.DataAs<TParsedTransaction>()});
        }
        engine::TReportTable* table = printer.GetDataset();
        printer.AddTransactions(table, rows);
        // A job answers true on success. Otherwise the printer's LastError becomes the window's
        // error.
        if (job(printer, table))
            return true;
        error = printer.LastError;
    } catch (const std::exception& e) {
        // Exceptions from building or writing the report become the error text, so neither caller
        // throws.
        error = e.what();
    }
    // Set only on failure. A successful run leaves the previous text in place.
    FLastError = error;
    return false;
}

void TfmMain::btSaveClick()
{
    if (Loading())
        return;
    // Until a file is saved, the proposal is the statement's full path without extension. After
    // that it is only the statement's name. For example, "/data/bank.qfx" first gives
    // "/data/bank", and then "bank.pdf" as the default name.
    const std::string base = SaveDialog1.FileName.empty() ? WithoutExtension(edFileName.Text)
                                                          : WithoutExtension(rtl::ExtractFileName(edFileName.Text));
    ui::TFileDialogOptions options;
    options.Title = SaveDialog1.Title;
    options.Filter = SaveDialog1.Filter;
    options.DefaultExtension = SaveDialog1.DefaultExt;
    options.InitialFolder = SaveFolder();
    const std::string name = rtl::ExtractFileName(base);
    // An empty statement name proposes no name at all, rather than a bare ".pdf".
    options.DefaultName = name.empty() ? std::string() : name + ".pdf";
    if (!FDeps.FileDialogs)
        return;
    const std::optional<std::string> chosen = FDeps.FileDialogs->SaveFile(options);
    if (!chosen || chosen->empty())
        return;
    // A name typed without any extension still gets the report's.
    const std::string fileName = WithoutExtension(*chosen) == *chosen ? *chosen + ".pdf" : *chosen;
    SaveDialog1.FileName = fileName;
    // The next save opens in this save's folder (see SaveFolder).
    SaveDialog1.InitialDir = sys::ExtractFilePath(fileName);
    Changed();

    // Whatever inner page is active, "Convert" writes the transactions report.
    // A large report takes seconds: the window shows it is working, and
    // nothing may load or free rows meanwhile.
    TBusy busy(FLoading);
    const bool written = RunPrinter([this, &fileName](TTransactionPrinter& printer, engine::TReportTable* table) {
        const auto write = [&] { return printer.PDF(fileName, kReportResource, std::string(), table); };
        // The injected long-job runner, when present, wraps the write so the window can show
        // progress. Otherwise the write runs directly.
        return FDeps.RunLongJob ? FDeps.RunLongJob(write) : write();
    });
    busy.Release();
    AfterLoad();
    // The message joins the translated "cannot save" text, the file name and, when known, the
    // error in parentheses.
    if (!written) {
        services::ShowMessageBox(FPresenter->Texts().CannotSave + ": " + fileName +
                                     (FLastError.empty() ? std::string() : " (" + FLastError + ")"),
                                 services::MB_OK_ERROR);
        return;
    }
    // The file is opened only when it exists after the write.
    if (ckOpenAfterSave.Checked && sys::FileExists(fileName))
        OpenDocumentFile(fileName);
}

void TfmMain::btPrintClick()
{
    if (Loading())
        return;
    // Printing is not counted as busy. The preview's export uses the same title, folder and opener
    // as Convert.
    const bool shown = RunPrinter([this](TTransactionPrinter& printer, engine::TReportTable* table) {
        // The preview's PDF export asks for its file as "Convert" does and
        // opens it with the same routine.
        printer.ExportSaveTitle = SaveDialog1.Title;
        printer.ExportFolder = SaveFolder();
        printer.OpenDocument = [this](const std::string& fileName) { OpenDocumentFile(fileName); };
        return printer.Print(kReportResource, std::string(), table);
    });
    // A failure with an empty error shows nothing.
    if (!shown && !FLastError.empty())
        services::ShowMessageBox(FLastError, services::MB_OK_ERROR);
}

std::string TfmMain::SaveFolder() const
{
    // The statement's folder until a file was saved, then the last save's.
    const std::string folder =
        SaveDialog1.FileName.empty() ? sys::ExtractFilePath(WithoutExtension(edFileName.Text)) : std::string();
    return folder.empty() ? SaveDialog1.InitialDir : folder;
}

void TfmMain::OpenDocumentFile(const std::string& fileName)
{
    // The injected opener when present, otherwise the services routine. Convert and the preview
    // export both open files through here.
    if (FDeps.OpenDocument)
        FDeps.OpenDocument(fileName);
    else
        services::OpenDocument(fileName);
}

void TfmMain::OpenURL(const std::string& url)
{
    // The injected browser when present, otherwise the system browser through services.
    if (FDeps.BrowseURL)
        FDeps.BrowseURL(url);
    else
        services::OpenURLInBrowser(url);
}

// --- Closing -----------------------------------------------------------------

bool TfmMain::FormCloseQuery()
{
    // Refusing the close keeps the lists alive. FCloseAfterLoad makes AfterLoad close the window
    // once the cancelled load returns.
    if (Loading()) {
        // The rows the reader is handing over must not go with the window:
        // stop the load and close once it has ended.
        FCloseAfterLoad = true;
        TfmImportLoading::RequestCancel();
        return false;
    }
    services::TStorage& storage = services::GetAppStorage();
    // Tidied before storing, so the stored lists have no duplicates or empty entries and stay
    // within kMaxFormatItems.
    TidyFormatList(cbCurrencyFormat.Items);
    TidyFormatList(cbSharesFormat.Items);
    TidyFormatList(cbDateFormat.Items);
    // The first write that fails ends the writing: the next would fail
    // alike (each after its own wait for a busy file), and one message says it.
    const bool stored = storage.WriteString("loadpath", OpenDialog1.FileName) &&
                        storage.WriteString("savepath", SaveDialog1.FileName) &&
                        storage.WriteInteger("inputdateformat", QIFDateOrderIndex()) &&
                        storage.WriteStringList("CurrencyFormatList", cbCurrencyFormat.Items) &&
                        storage.WriteString("CurrencyFormat", cbCurrencyFormat.Text) &&
                        storage.WriteStringList("SharesFormatList", cbSharesFormat.Items) &&
                        storage.WriteString("SharesFormat", cbSharesFormat.Text) &&
                        storage.WriteStringList("DateFormatList", cbDateFormat.Items) &&
                        storage.WriteString("DateFormat", cbDateFormat.Text) &&
                        storage.WriteBoolean("OpenAfterSave", ckOpenAfterSave.Checked) &&
                        storage.WriteBoolean("cleanforquotes", ckClean.Checked) &&
                        storage.WriteBoolean("fixreferences", ckFixReferences.Checked) &&
                        storage.WriteInteger("formtop", Bounds.Top) &&
                        storage.WriteInteger("formleft", Bounds.Left) &&
                        storage.WriteInteger("formwidth", Bounds.Width) &&
                        storage.WriteInteger("formheight", Bounds.Height) &&
                        storage.WriteBoolean("Maximized", Bounds.Maximized);
    // Only one message, whichever write failed first.
    if (!stored)
        TellSettingNotStored(storage);
    // The window closes even when the settings could not be stored.
    return true;
}

// Stays quiet when the storage uses no file. Otherwise it shows the stored error text.
void TfmMain::TellSettingNotStored(const services::TStorage& storage)
{
    // Without a home folder no settings file is used, as documented.
    if (storage.FileName().empty())
        return;
    services::ShowMessageBox(std::string(kSettingsNotStored) + "\n\n" + storage.LastError(), services::MB_OK_ERROR);
}

void TfmMain::FormDestroy()
{
    // Runs at most once, and only after FormCreate gave the presenter its lists.
    if (FDestroyed || !FCreated)
        return;
    FDestroyed = true;
    // Removed from the translator so a later language change does not reach a window being freed.
    services::GetTranslator().RemoveForm(this);
    // The rows are cleared while the lists still exist, then the presenter is detached.
    FPresenter->ClearListView(nullptr, 0);
    // The presenter outlives this window; it must not keep our lists.
    FPresenter->Init(nullptr, nullptr, nullptr, nullptr, nullptr);
}

// --- Menus -------------------------------------------------------------------

void TfmMain::mnLoadClick()
{
    // The menu item shares the button's guards, including the check for a running load.
    btReadFileClick();
}

void TfmMain::mnSaveClick()
{
    btSaveClick();
}

void TfmMain::mnExitClick()
{
    if (FDeps.CloseWindow)
        FDeps.CloseWindow();
}

void TfmMain::mnEditClick()
{
    // The undo state is refreshed each time the menu opens, since loads change the presenter's
    // load list.
    UpdateUndoState();
    Changed();
}

void TfmMain::UpdateUndoState()
{
    // Undo is enabled only while the presenter has a load it can go back from.
    UndoLastLoad1.Enabled = !FPresenter->LoadList().empty();
}

void TfmMain::UndoLastLoad1Click()
{
    // No undo while a load runs or when there is nothing to undo.
    if (Loading() || FPresenter->LoadList().empty())
        return;
    FPresenter->ResetToPreviousState();
    // Convert proposes a name after the box: that of a file still shown.
    edFileName.Text = FPresenter->LastLoadedFile();
    // Recounts the tab captions and the undo state after the rows changed.
    AfterFileLoaded();
}

void TfmMain::mnCopyToClipboardClick()
{
    btCopyToClipboardClick();
}

void TfmMain::btCopyToClipboardClick()
{
    if (services::ShowMessageBox(kCopyToClipboardQuestion, services::MB_YESNO_QUESTION) == services::ID_YES)
        OpenURL(kSiblingProductPage);
}

void TfmMain::mnLanguageClick()
{
    services::TMorvathTranslator& translator = services::GetTranslator();
    std::vector<TLanguageMenuItem> items;
    // For each system locale, one form of its locale info is tried first and then the other. A
    // locale with no available translation in either form gets no item.
    for (const std::uint32_t locale : services::GetSystemLocales()) {
        services::TMyLocaleInfo info = translator.GetMyLocaleInfo(locale, true);
        if (!translator.IsTranslationAvailable(info.CountryLanguage)) {
            info = translator.GetMyLocaleInfo(locale, false);
            if (!translator.IsTranslationAvailable(info.CountryLanguage))
                continue;
        }
        // One item per caption, and one per language code.
        if (std::any_of(items.begin(), items.end(), [&info](const TLanguageMenuItem& item) {
                return item.Caption == info.Caption || rtl::SameText(item.Code, info.CountryLanguage);
            }))
            continue;
        // The item of the language now in use is checked.
        items.push_back({info.Caption, info.CountryLanguage, rtl::SameText(info.CountryLanguage, translator.Language())});
    }
    // Sorted by caption with plain string comparison. Stable, so equal captions keep the locale
    // order.
    std::stable_sort(items.begin(), items.end(),
                     [](const TLanguageMenuItem& a, const TLanguageMenuItem& b) { return a.Caption < b.Caption; });
    LanguageItems = std::move(items);
    // Only a file of the user's own can be sent; a built-in one is the maker's.
    Submitselectedtranslation1.Enabled = services::TfmSelfTranslate::IsUserTranslation();
    Changed();
}

void TfmMain::mnLanguageItemClick(std::size_t index)
{
    // An index past the list (a stale menu) is ignored.
    if (index >= LanguageItems.size())
        return;
    const std::string code = LanguageItems[index].Code;
    services::TMorvathTranslator& translator = services::GetTranslator();
    // Choosing the language already in use stores nothing.
    if (rtl::SameText(code, translator.Language()))
        return;
    translator.SetLanguage(code);
    // The translator's language, not the item code, is stored and compared, so any case difference
    // in the code does not matter.
    if (!services::GetAppStorage().WriteString("language", translator.Language()))
        TellSettingNotStored(services::GetAppStorage());
    for (TLanguageMenuItem& item : LanguageItems)
        item.Checked = rtl::SameText(item.Code, translator.Language());
    Changed();
}

void TfmMain::mnAddEditTranslationClick()
{
    services::TMorvathTranslator& translator = services::GetTranslator();
    const std::string language = services::TfmSelfTranslate::ShowSelfTranslate(
        translator.Language(), "Veskora", AppVersionString(), services::kProductPageURL);
    // An empty answer means the dialog was left without a language. The same language needs no
    // change.
    if (language.empty() || language == translator.Language())
        return;
    translator.SetLanguage(language);
    // Chosen as much as a language of the menu is: the next start keeps it.
    if (!services::GetAppStorage().WriteString("language", translator.Language()))
        TellSettingNotStored(services::GetAppStorage());
    Changed();
}

void TfmMain::Submitselectedtranslation1Click()
{
    // Checked again at click time. If the file is no longer the user's own, the item is disabled
    // and nothing is sent.
    if (!services::TfmSelfTranslate::IsUserTranslation()) {
        Submitselectedtranslation1.Enabled = false;
        Changed();
        return;
    }
    services::TMorvathTranslator& translator = services::GetTranslator();
    // SendLanguageFile tells the user how the upload went.
    services::TfmSelfTranslate::SendLanguageFile(translator.Language(), translator.GetFileName({}, {}), "Veskora",
                                                 AppVersionString(), services::kProductPageURL);
}

void TfmMain::mnCheckForUpdatesClick()
{
    // The injected checker when present, otherwise the services check.
    if (FDeps.CheckForUpdates)
        FDeps.CheckForUpdates();
    else
        services::CheckForUpdates(false);
}

void TfmMain::mnOnlineHelpClick()
{
    // Start-up fills the address, VESKORA_MANUAL_URL included.
    const std::string& url = services::GetMyApp().ManualURL;
    OpenURL(url.empty() ? services::kDefaultManualURL : url);
}

void TfmMain::mnAboutClick()
{
    if (FDeps.ShowAbout)
        FDeps.ShowAbout();
    else
        services::TfmAbout::ShowForm("Veskora", AppVersionString(), services::kProductPageURL,
                                     services::kCopyrightFirstYear);
}

void TfmMain::laCopyrightClick()
{
    // Opens the maker's home page through OpenURL, so the injected browser applies here too.
    OpenURL(services::kMakerHomePageURL);
}

// --- Settings page and lists ---------------------------------------------------

void TfmMain::lvImportItemChecked()
{
    // Keeps the Select All box true to the ticks after the user ticks one row.
    SyncSelectAll();
    Changed();
}

void TfmMain::SyncSelectAll()
{
    // The box shows whether every transaction row is ticked; with no rows it
    // keeps its state.
    bool any = false, all = true;
    // Stops at the first unticked transaction row. For example, ticks true, false, true give "not
    // all" after the second row.
    for (std::size_t i = 0; i < lvImport.ItemCount() && all; ++i) {
        const ui::TListItem& item = lvImport.Item(i);
        // Rows without transaction data, such as account lines, do not count either way.
        if (item.DataAs<TParsedTransaction>()) {
            any = true;
            all = item.Checked;
        }
    }
    // With no transaction rows the box keeps its state.
    if (any)
        ckSelectAll.Checked = all;
}

void TfmMain::ckSelectAllClick()
{
    // No ticking while rows are being handed over.
    if (Loading())
        return;
    // The update bracket makes the list redraw once, not once per row.
    lvImport.BeginUpdate();
    for (std::size_t i = 0; i < lvImport.ItemCount(); ++i) {
        ui::TListItem& item = lvImport.Item(i);
        if (item.DataAs<TParsedTransaction>())
            item.Checked = ckSelectAll.Checked;
    }
    lvImport.Changed();
    lvImport.EndUpdate();
    Changed();
}

void TfmMain::FormatChanged(const std::string& sFormat, TControl& aLabel)
{
    const rtl::FormatSettings& fs = FPresenter->FormatSettings();
    try {
        // Formats a positive, a negative and a zero sample. For example, "0.00;-0.00" with a point
        // as decimal separator gives "1234.56;-1234.56;0.00".
        aLabel.Caption = rtl::FormatFloat(sFormat, 1234.5612, fs) + ";" + rtl::FormatFloat(sFormat, -1234.5612, fs) +
                         ";" + rtl::FormatFloat(sFormat, 0, fs);
    } catch (const std::exception&) {
        // Any std::exception from formatting shows the translated "invalid format" text instead of
        // a sample.
        aLabel.Caption = FTexts.FormatInvalid;
    }
    Changed();
}

void TfmMain::cbCurrencyFormatChange()
{
    FormatChanged(cbCurrencyFormat.Text, laCurrencyFormatTest);
}

void TfmMain::cbSharesFormatChange()
{
    FormatChanged(cbSharesFormat.Text, laSharesFormatTest);
}

void TfmMain::cbDateFormatChange()
{
    try {
        // A fixed sample date. For example, "YYYY-MM-DD" shows "2010-01-25", and "#YYYY-MM-DD#"
        // shows it between the marks.
        laDateFormatTest.Caption =
            rtl::FormatDateTime(cbDateFormat.Text, rtl::EncodeDate(2010, 1, 25), FPresenter->FormatSettings());
    } catch (const std::exception&) {
        laDateFormatTest.Caption = FTexts.FormatInvalid;
    }
    Changed();
}

void TfmMain::cbCurrencyFormatExit(TComboBox& Sender)
{
    // Shared by the currency and shares combos. Any other sender is ignored.
    if (&Sender != &cbCurrencyFormat && &Sender != &cbSharesFormat)
        return;
    // An invalid pattern is not remembered in the list.
    if (!IsValidNumberFormat(Sender.Text, FPresenter->FormatSettings()))
        return;
    AddFormatItem(Sender);
}

void TfmMain::cbQIFDateFormatChange()
{
    // Any change by the user ends the "locale default" state, so the order is handed to the reader
    // from then on.
    FQIFDateOrderShownByDefault = -1;
}

int TfmMain::QIFDateOrderIndex() const
{
    // Answers -1 while the combo still shows the order chosen from the locale, so the reader makes
    // its own guess. For example, marker 1 and index 1 give -1, while index 2 gives 2.
    if (FQIFDateOrderShownByDefault >= 0 && cbQIFDateFormat.ItemIndex == FQIFDateOrderShownByDefault)
        return -1;
    return cbQIFDateFormat.ItemIndex;
}

void TfmMain::cbDateFormatExit()
{
    // Only valid date patterns join the list.
    if (!IsValidDateFormat(cbDateFormat.Text, FPresenter->FormatSettings()))
        return;
    AddFormatItem(cbDateFormat);
}

void TfmMain::AddFormatItem(TComboBox& combo)
{
    // A new pattern goes first; the oldest fall off the end.
    if (std::find(combo.Items.begin(), combo.Items.end(), combo.Text) == combo.Items.end()) {
        combo.Items.insert(combo.Items.begin(), combo.Text);
        // Trims the list back to kMaxFormatItems, dropping the oldest from the end.
        TidyFormatList(combo.Items);
    }
    SelectText(combo);
    Changed();
}

void TfmMain::pcMainChange()
{
    // The rows a load is handing over are rewritten once it has ended (the
    // next page change).
    if (Loading())
        return;
    const rtl::FormatSettings& fs = FPresenter->FormatSettings();
    bool changed = false;
    // Replaces the current format only when the combo text is valid and differs from it, and notes
    // that something changed.
    const auto take = [&changed](const TComboBox& combo, std::string& current, bool valid) {
        if (valid && combo.Text != current) {
            current = combo.Text;
            changed = true;
        }
    };
    take(cbCurrencyFormat, CurrentCurrencyFormat, IsValidNumberFormat(cbCurrencyFormat.Text, fs));
    take(cbSharesFormat, CurrentSharesFormat, IsValidNumberFormat(cbSharesFormat.Text, fs));
    take(cbDateFormat, CurrentDateFormat, IsValidDateFormat(cbDateFormat.Text, fs));
    // Without a change nothing is rebuilt, so an ordinary page switch does not repopulate the
    // lists.
    if (!changed)
        return;
    FPresenter->SetCurrencyFormat(CurrentCurrencyFormat);
    FPresenter->SetSharesFormat(CurrentSharesFormat);
    FPresenter->SetDateFormat(CurrentDateFormat);
    // All three lists are rebuilt, so every shown row uses the new patterns.
    FPresenter->RepopulateItems(&lvImport);
    FPresenter->RepopulateCategoryItems(&lvCategories);
    FPresenter->RepopulateMemorizedItems(&lvMemorized);
    Changed();
}

void TfmMain::SetStatusBar(const std::string& s)
{
    // The hint is cleared so an earlier hint does not stay beside the new text.
    StatusBar1.SetPanelHint(0, std::string());
    StatusBar1.SetPanelText(0, s);
    Changed();
}

void TfmMain::Changed()
{
    if (OnChanged)
        OnChanged();
}

// --- Translation -----------------------------------------------------------------

void TfmMain::Translate(std::uint16_t iKey, const std::string& value)
{
    TPresenterTexts& presenterTexts = FPresenter->Texts();
    // Replaces the caption of one order entry and refreshes the shown text from the selected
    // index. The index itself is not changed, so the chosen order stays.
    const auto qifItem = [this, &value](std::size_t index) {
        if (index < cbQIFDateFormat.Items.size())
            cbQIFDateFormat.Items[index] = value;
        if (cbQIFDateFormat.ItemIndex >= 0 &&
            static_cast<std::size_t>(cbQIFDateFormat.ItemIndex) < cbQIFDateFormat.Items.size())
            cbQIFDateFormat.Text = cbQIFDateFormat.Items[static_cast<std::size_t>(cbQIFDateFormat.ItemIndex)];
    };
    switch (iKey) {
    case 10003: btReadFile.Caption = value; break;
    case 10007: laQIFDateFormat.Caption = value; break;
    // The translated value is ignored on purpose.
    case 10008:
        // The language files carry their word for plain "Convert" here; the
        // button says what it makes.
        btSave.Caption = "Convert to PDF";
        break;
    case 10010: ckFirstRowColumnNames.Caption = value; break;
    case 10011: ckSelectAll.Caption = value; break;
    case 10012: qifItem(0); break;
    case 10013: qifItem(1); break;
    case 10065: qifItem(2); break;
    case 10014: btCopyToClipboard.Caption = value; break;
    case 10015: FTexts.Transactions = value; break;
    case 10016: tsFile.Caption = value; break;
    case 10027: presenterTexts.NoRecords = value; break;
    case 10029: mnFile.Caption = value; break;
    case 10030: mnLoad.Caption = value; break;
    case 10031: mnSave.Caption = value; break;
    case 10032: mnExit.Caption = value; break;
    case 10033: mnEdit.Caption = value; break;
    case 10034: mnCopyToClipboard.Caption = value; break;
    case 10035: mnSettings.Caption = value; break;
    case 10036: mnLanguage.Caption = value; break;
    case 10037: mnAddEditTranslation.Caption = value; break;
    case 10038: mnHelp.Caption = value; break;
    case 10039: mnAbout.Caption = value; break;
    case 10040: mnOnlineHelp.Caption = value; break;
    case 10043: OpenDialog1.Title = value; break;
    case 10044: SaveDialog1.Title = value; break;
    case 10045: services::UpdateMessageTexts().UpToDate = value; break;
    case 10046: mnCheckForUpdates.Caption = value; break;
    case 10047: services::UpdateMessageTexts().UpdatesUnavailable = value; break;
    case 10048: Submitselectedtranslation1.Caption = value; break;
    case 10049: presenterTexts.CannotOpen = value; break;
    case 10054: tsSettings.Caption = value; break;
    case 10055: grBoxInputSettings.Caption = value; break;
    case 10056: grBoxOutputSettings.Caption = value; break;
    case 10057: Label2.Caption = value; break;
    case 10058: Label3.Caption = value; break;
    case 10059: UndoLastLoad1.Caption = value; break;
    case 10060: FTexts.FormatInvalid = value; break;
    case 10063: presenterTexts.CannotSave = value; break;
    // Only the word for all files is translated. The statement filter stays as it is.
    case 10066:
        // The translated word for "All Files"; the statement types stay.
        FTexts.AllFiles = value;
        OpenDialog1.Filter = OpenDialogFilter(value);
        break;
    case 10084: ckOpenAfterSave.Caption = value; break;
    case 10092: services::DataFolderPrompt = value; break;
    case 10300: tsGrid.Caption = value; break;
    case 10301: FTexts.Categories = value; break;
    case 10302: FTexts.Memorized = value; break;
    case 10310: laSharesFormat.Caption = value; break;
    default:
        // Keys not in the switch are looked up in the column caption table.
        for (const TCaptionKey& c : kCaptionKeys)
            if (c.Key == iKey) {
                // Null when no column has that English caption, and then the key changes nothing.
                if (std::string* caption = TransactionCaptionByEnglishText(c.English))
                    *caption = value;
                break;
            }
        break;
    }
}

// Called after a translation pass. During a load it only marks the headers stale, and AfterLoad
// rebuilds them.
void TfmMain::PostTranslate()
{
    // Rebuilding the headers while a reader hands rows over would change
    // the columns under it; that waits until the load has ended.
    if (Loading())
        FHeadersStale = true;
    else
        FPresenter->PopulateColumnHeader();
    Changed();
}
