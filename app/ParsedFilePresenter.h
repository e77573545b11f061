#pragma once
// The list presenter: turns loaded statement files into the rows of the three
// statement lists (transactions, categories, memorized items), renders the
// rows with the display formats, sorts them and undoes the last load.
//
// Ownership: every model object a reader hands over is carried by one list
// row (a split transaction's parts get rows of their own, attached under
// it). A row's category is the presenter's; a row's transaction stays its
// account's, and removing the row frees it through the account. The lists,
// the source lines and the status bar are the caller's and must outlive the
// presenter's use of them (Init); their owner calls ClearListView(nullptr,
// 0) before they go, which frees every row's object. User-interface thread
// only.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/FormatSettings.h"
#include "platform/ui/CheckListView.h"
#include "statement/StatementDate.h"
#include "statement/StatementReader.h"

class TParsedTransaction;
class TParsedCategory;
class TParsedAccount;

namespace ui {
class TStatusBar;
}

// The presenter's own texts; the main window's translation replaces the
// first three (keys 10049, 10063, 10027).
struct TPresenterTexts {
    std::string CannotOpen = "Cannot open the file";
    std::string CannotSave = "Cannot save to this file";
    std::string NoRecords = "The file is loaded, but no bank or credit card transactions are found.";
    std::string Yes = "Yes";
    std::string No = "No";
    std::string AllFiles = "All Files";
    // Leads the status when the notices of a load speak of several files
    // ("%d": how many).
    std::string FilesWithNotices = "%d files have notices: ";
};

// Something the user must hear about one file of the loads shown (a file
// cut short, values that could not be read, a file that gave nothing).
struct TLoadNotice {
    std::string FileName; // empty: the notice names what it is about
    std::string Text;
    // The load whose rows it speaks of (n: the n-th entry of LoadList); 0
    // when the file added no rows. It goes with that load's rows.
    std::size_t Load = 0;
};

// Whether money and share numbers keep their thousands grouping.
enum class TDigitGrouping { Keep, Drop };

// Whether rows get their cell texts as they are added (a list that is
// shown) or only when someone asks for them through PopulateHeaderOrRow (a
// conversion that writes each row once and shows nothing).
enum class TRowTexts { Shown, Deferred };

class TParsedFilePresenter {
public:
    // Initial formats: the short date pattern of `fs`, ",0.00;-,0.00" and
    // ",0.0000;-,0.0000".
    explicit TParsedFilePresenter(const rtl::FormatSettings& fs = rtl::FormatSettings::UsEnglish());
    // Leaves the lists alone (see ClearListView).
    ~TParsedFilePresenter();
    TParsedFilePresenter(const TParsedFilePresenter&) = delete;
    TParsedFilePresenter& operator=(const TParsedFilePresenter&) = delete;

    // The transactions list is required; the others may be null. The
    // account mapping ("label=target" lines, the caller's) is optional; the
    // program passes none.
    void Init(ui::TCheckListView* lv, ui::TCheckListView* lvCategories, ui::TCheckListView* lvMemorized,
              std::vector<std::string>* SourceView, ui::TStatusBar* StatusBar,
              std::vector<std::string>* AccountMapping = nullptr);

    void SetFormatSettings(const rtl::FormatSettings& fs);
    const rtl::FormatSettings& FormatSettings() const { return FFormatSettings; }
    // Patterns are taken as given; callers check them first.
    void SetDateFormat(const std::string& s) { FDateFormat = s; }
    void SetCurrencyFormat(const std::string& s) { FCurrencyFormat = s; }
    void SetSharesFormat(const std::string& s) { FSharesFormat = s; }
    const std::string& DateFormat() const { return FDateFormat; }
    const std::string& CurrencyFormat() const { return FCurrencyFormat; }
    const std::string& SharesFormat() const { return FSharesFormat; }

    TPresenterTexts& Texts() { return FTexts; }
    void SetRowTexts(TRowTexts mode) { FRowTextsMode = mode; }
    // Where the errors of a load go (a file that can't be opened); empty:
    // the program's message box.
    void SetErrorSink(std::function<void(const std::string&)> sink) { FErrorSink = std::move(sink); }

    // Loads one statement file into the lists. DateFormatIndex is the QIF
    // date order the user has stored, used when the file's own dates leave
    // it open (0 m/d/y, 1 d/m/y, 2 y/m/d; -1 none stored: the reader finds
    // one); Currency is not used. Answers the records the
    // reader reported (0 when the file gave none: the status names the file
    // and why), or -1 when the file could not be read, the reader failed or
    // the load was cancelled (the user has been told; that load's rows are
    // gone again). LastReport tells how the read went.
    int ShowFile(const std::string& aFileName, const std::string& Currency, int DateFormatIndex);
    const TStatementReport& LastReport() const { return FLastReport; }

    // The notices of the files loaded and still shown, in load order, and of
    // the files of the latest load action that gave nothing. The status bar
    // shows them all (one after the other, its hint one a line). A load of
    // several files is one action between BeginLoadAction and EndLoadAction;
    // a ShowFile outside one is an action of its own. Emptying the lists
    // (ClearListView without a list) forgets every notice, an undo those of
    // the load it takes back.
    const std::vector<TLoadNotice>& LoadNotices() const { return FLoadNotices; }
    void BeginLoadAction();
    void EndLoadAction();
    // A notice from outside a read (a file gone before its load, a pattern
    // that named nothing), part of the current action; a text already
    // shown is not repeated.
    void AddLoadNotice(const std::string& fileName, const std::string& text);
    // The file of the newest load still shown; empty when none is.
    std::string LastLoadedFile() const;
    // The request ShowFile reads a file with.
    TStatementRequest RequestFor(const std::string& aFileName, int DateFormatIndex) const;
    // Rows of lv down to aLastCount, newest addition first, freeing their
    // objects. Without a list: empties all three lists and the load stacks.
    void ClearListView(ui::TCheckListView* lv, std::size_t aLastCount);
    // Undoes the last load that added rows.
    void ResetToPreviousState();
    // ResetToPreviousState, then ShowFile when the file exists.
    void ReImportLastFile(const std::string& aFileName, const std::string& Currency, int DateFormatIndex);

    // The cumulative transaction row counts, one per load that added rows.
    const std::vector<std::size_t>& LoadList() const { return FLoadList; }
    std::size_t GetLastLoadCount() const;
    std::size_t GetLastLoadCountCategories() const;

    // Headers of the lists from the column captions.
    void PopulateColumnHeader();
    void PopulateColumnHeaderTransactions();
    void PopulateColumnHeaderCategories();
    void PopulateColumnHeaderMemorized();

    // The last date an export of many rows formatted, and its text: a
    // statement's rows share few dates. Good for one pass over the rows,
    // while the presenter's formats stay as they are.
    struct TRowMemo {
        bool HasDate = false;
        TDate Date = 0;
        TDigitGrouping Grouping = TDigitGrouping::Keep;
        std::string DateText;
    };

    // The captions (no object) or the display texts of one row, in the
    // order of the column tables (TransactionColumns and its siblings). The strings already in `list`
    // are written over, so a caller that passes the same list for every row
    // allocates nothing once the first rows have given it room.
    void PopulateHeaderOrRow(std::vector<std::string>& list, const TParsedTransaction* T,
                             TDigitGrouping grouping = TDigitGrouping::Keep, TRowMemo* memo = nullptr) const;
    void PopulateHeaderOrRowCategory(std::vector<std::string>& list, const TParsedCategory* C,
                                     TDigitGrouping grouping = TDigitGrouping::Keep) const;
    void PopulateHeaderOrRowMemorized(std::vector<std::string>& list, const TParsedTransaction* M,
                                      TDigitGrouping grouping = TDigitGrouping::Keep) const;

    // The "Row #" text: the transaction's number, or for a split part its
    // transaction's number, a dot and its own ("3.1").
    static std::string RowNumber(const TParsedTransaction& T);

    void FillTransactionListItem(ui::TListItem& L) const;
    void FillCategoryListItem(ui::TListItem& L) const;
    void FillMemorizedListItem(ui::TListItem& L) const;
    void RepopulateItems(ui::TCheckListView* lv);
    void RepopulateCategoryItems(ui::TCheckListView* lv);
    void RepopulateMemorizedItems(ui::TCheckListView* lv);
    void AdjustColumnWidthByHeader(ui::TCheckListView* lv);

    void SetStatusBar(ui::TStatusBar* StatusBar, const std::string& s);
    // Tickers (and names) of investment rows from the security registry.
    void PopulateSecurityDetails();
    // Ticks or unticks every selected transaction row.
    void CheckSelected(bool setchecked);

    // Account mapping, on the mapping given to Init (nothing without one).
    // Gives every account of the ticked rows of lv a target id (its own id,
    // else a made-up one) and a mapping line when it has none yet.
    void PopulateAccountMapping(ui::TCheckListView* lv);
    // Adds "label=target id" unless a line is named by A's label.
    void AddAccountMapping(TParsedAccount& A);
    // A's target id / target name from the line named by its label.
    void SetTargetAccountID(TParsedAccount& A) const;
    void SetTargetAccountName(TParsedAccount& A) const;
    // Drops the lines that map an account to itself.
    void CleanUpAccountMapping();

    // Sort comparers (the lists' compare hooks): numbers, amounts and dates
    // by value, everything else by the cell texts (doDefault).
    int CompareItems(const ui::TListItem& Item1, const ui::TListItem& Item2, std::size_t Column,
                     ui::TSortDirection Direction, bool& DoDefault) const;
    int CompareCategoryItems(const ui::TListItem& Item1, const ui::TListItem& Item2, std::size_t Column,
                             ui::TSortDirection Direction, bool& DoDefault) const;
    int CompareMemorizedItems(const ui::TListItem& Item1, const ui::TListItem& Item2, std::size_t Column,
                              ui::TSortDirection Direction, bool& DoDefault) const;

    // Text width in pixels for column widths; the Qt layer installs the
    // list's font metrics. Default: 7 pixels per character.
    void SetTextWidthFunction(std::function<int(const std::string&)> f) { FTextWidth = std::move(f); }
    // The width a column header needs to show a caption whole (its margins
    // and sort mark included); the Qt layer installs its header's measure.
    // Default: the text width + 20.
    void SetCaptionWidthFunction(std::function<int(const std::string&)> f) { FCaptionWidth = std::move(f); }
    // What a row's tick box takes in the first column besides its text.
    void SetTickBoxWidth(int width) { FTickBoxWidth = width; }

    ui::TCheckListView* ListView() const { return FListView; }
    ui::TCheckListView* ListViewCategories() const { return FListViewCategories; }
    ui::TCheckListView* ListViewMemorized() const { return FListViewMemorized; }

private:
    // Reader callbacks.
    void TryImportCallback(TParsedTransaction* T);
    void TryImportSplitPart(TParsedTransaction* part);
    void TryImportCategoryCallback(TParsedCategory* C);
    void TryImportMemorizedCallback(TParsedTransaction* M);

    ui::TListItem& AddTransactionRow(TParsedTransaction* T);
    void RepopulateWith(ui::TCheckListView* lv, void (TParsedFilePresenter::*fill)(ui::TListItem&) const);
    // Rows of every list back to the counts before the current load.
    void RollBackCurrentLoad();
    // Whether the current load added rows to any list.
    bool AddedRows() const;
    // Widths, order and security details after a read that added rows;
    // false when the user cancelled meanwhile (nothing rolled back yet).
    bool FinishLoad();
    // The undo entry of a load that added rows.
    void PushLoad(const std::string& aFileName);
    // The source lines of `text`; false when the user cancelled meanwhile.
    bool SplitSource(const std::string& text, std::vector<std::string>& lines) const;
    // The loading window's say while the list is made ready after a read:
    // true to go on.
    bool FinishingProgress() const;
    // A new action forgets the notices of files that gave nothing.
    void StartActionIfNone();
    void AddNotices(const std::string& fileName, const std::vector<std::string>& texts, std::size_t load);
    // Drops the notices `which` picks; the status follows.
    void ForgetNoticesIf(const std::function<bool(const TLoadNotice&)>& which);
    // The status bar from FLoadNotices.
    void ShowLoadNotices();
    void PopulateColumnHeaderOf(ui::TCheckListView* lv, const std::vector<std::string>& captions,
                                const std::vector<std::string>& rightAligned, bool firstColumnSorted);
    // Fits every column to its texts (never narrower than its caption);
    // false when goOn (asked now and then) said to stop.
    bool FitColumns(ui::TCheckListView* lv, int minimumExtra, const std::function<bool()>& goOn = {});
    bool AdjustColumnWidths(ui::TCheckListView* lv, const std::function<bool()>& goOn);
    const rtl::FormatSettings& SettingsFor(TDigitGrouping grouping) const;
    int TextWidth(const std::string& s) const;
    int CaptionWidth(const std::string& caption) const;

    std::string FDateFormat;
    TStatementReport FLastReport;
    TRowTexts FRowTextsMode = TRowTexts::Shown;
    std::string FCurrencyFormat = ",0.00;-,0.00";
    std::string FSharesFormat = ",0.0000;-,0.0000";
    rtl::FormatSettings FFormatSettings;
    rtl::FormatSettings FUngroupedSettings; // FFormatSettings without thousands separator
    ui::TCheckListView* FListView = nullptr;
    ui::TCheckListView* FListViewCategories = nullptr;
    ui::TCheckListView* FListViewMemorized = nullptr;
    std::vector<std::size_t> FLoadList;
    std::vector<std::string> FLoadFiles; // the file of each FLoadList entry
    std::vector<TLoadNotice> FLoadNotices;
    int FLoadActions = 0; // open BeginLoadAction calls
    std::vector<std::size_t> FCategoriesLoadList;
    std::vector<std::size_t> FMemorizedLoadList;
    ui::TStatusBar* FStatusBar = nullptr;
    std::vector<std::string>* FSourceView = nullptr;
    std::vector<std::string>* FAccountMapping = nullptr;
    TPresenterTexts FTexts;
    std::function<int(const std::string&)> FTextWidth;
    std::function<void(const std::string&)> FErrorSink;
    void ShowError(const std::string& text) const;
    std::function<int(const std::string&)> FCaptionWidth;
    int FTickBoxWidth = 0;
    // Reused for every row, so rendering a row allocates only its texts.
    mutable std::vector<std::string> FRowTexts;
    // The number the last transaction row got, and that transaction while
    // its parts may still come.
    int FTransactionCount = 0;
    const TParsedTransaction* FLastTransaction = nullptr;
    // Row counts when the current load began.
    std::size_t FLoadStart[3] = {0, 0, 0};
};

// One load action of a presenter (BeginLoadAction) for as long as it lives.
class TLoadActionScope {
public:
    explicit TLoadActionScope(TParsedFilePresenter& presenter) : FPresenter(presenter) { presenter.BeginLoadAction(); }
    ~TLoadActionScope() { FPresenter.EndLoadAction(); }
    TLoadActionScope(const TLoadActionScope&) = delete;
    TLoadActionScope& operator=(const TLoadActionScope&) = delete;

private:
    TParsedFilePresenter& FPresenter;
};

// The process-wide presenter, created on first call with the format
// settings given then (later calls ignore theirs).
TParsedFilePresenter& GetParsedFilePresenter(const rtl::FormatSettings& fs = rtl::FormatSettings::UsEnglish());
// Module end: frees the presenter with the objects of its rows.
void FreeParsedFilePresenter();
