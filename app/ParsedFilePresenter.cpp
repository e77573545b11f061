#include "app/ParsedFilePresenter.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include <sys/stat.h>

#include "app/ImportLoading.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/TextFile.h"
#include "platform/ui/MessageSink.h"
#include "services/Utils.h"
#include "statement/DateHelper.h"
#include "statement/ParsedAccount.h"
#include "statement/ParsedCategory.h"
#include "statement/ParsedTransaction.h"
#include "statement/ParsedTransactionColumnNames.h"
#include "statement/ImportCallbacks.h"
#include "statement/StatementReader.h"
#include "statement/TransactionRows.h"
#include "statement/utils_cmd.h"

namespace {

enum TListIndex { ListTransactions = 0, ListCategories = 1, ListMemorized = 2 };

int Sign(double d)
{
    return d < 0 ? -1 : (d > 0 ? 1 : 0);
}

int Factor(ui::TSortDirection direction)
{
    switch (direction) {
    case ui::TSortDirection::Ascending:
        return 1;
    case ui::TSortDirection::Descending:
        return -1;
    default:
        return 0;
    }
}

bool IsRegularFile(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::size_t CountOf(const ui::TCheckListView* lv)
{
    return lv ? lv->ItemCount() : 0;
}

} // namespace

TParsedFilePresenter::TParsedFilePresenter(const rtl::FormatSettings& fs)
{
    SetFormatSettings(fs);
    FDateFormat = fs.ShortDatePattern;
}

TParsedFilePresenter::~TParsedFilePresenter() = default;

void TParsedFilePresenter::Init(ui::TCheckListView* lv, ui::TCheckListView* lvCategories,
                                ui::TCheckListView* lvMemorized, std::vector<std::string>* SourceView,
                                ui::TStatusBar* StatusBar, std::vector<std::string>* AccountMapping)
{
    FAccountMapping = AccountMapping;
    FListView = lv;
    FListViewCategories = lvCategories;
    FListViewMemorized = lvMemorized;
    FSourceView = SourceView;
    FStatusBar = StatusBar;
    if (FListView)
        FListView->SetCompareHook([this](const ui::TListItem& a, const ui::TListItem& b, std::size_t column,
                                         bool& doDefault) {
            return CompareItems(a, b, column, FListView->Column(column).SortDirection, doDefault);
        });
    if (FListViewCategories)
        FListViewCategories->SetCompareHook([this](const ui::TListItem& a, const ui::TListItem& b,
                                                   std::size_t column, bool& doDefault) {
            return CompareCategoryItems(a, b, column, FListViewCategories->Column(column).SortDirection,
                                        doDefault);
        });
    if (FListViewMemorized)
        FListViewMemorized->SetCompareHook([this](const ui::TListItem& a, const ui::TListItem& b,
                                                  std::size_t column, bool& doDefault) {
            return CompareMemorizedItems(a, b, column, FListViewMemorized->Column(column).SortDirection,
                                         doDefault);
        });
}

void TParsedFilePresenter::SetFormatSettings(const rtl::FormatSettings& fs)
{
    FFormatSettings = fs;
    FUngroupedSettings = fs;
    FUngroupedSettings.ThousandSeparator.clear();
}

const rtl::FormatSettings& TParsedFilePresenter::SettingsFor(TDigitGrouping grouping) const
{
    return grouping == TDigitGrouping::Drop ? FUngroupedSettings : FFormatSettings;
}

int TParsedFilePresenter::TextWidth(const std::string& s) const
{
    if (FTextWidth)
        return FTextWidth(s);
    return static_cast<int>(rtl::CharLength(s)) * 7;
}

int TParsedFilePresenter::CaptionWidth(const std::string& caption) const
{
    if (FCaptionWidth)
        return FCaptionWidth(caption);
    return TextWidth(caption) + 20;
}

// --- Loading -------------------------------------------------------------

void TParsedFilePresenter::ShowError(const std::string& text) const
{
    if (FErrorSink)
        FErrorSink(text);
    else
        services::ShowMessageBox(text, services::MB_OK_ERROR);
}

namespace {

// The presenter's side of a read: records become rows, progress goes to the
// loading monitor.
class TPresenterReceiver : public IStatementReceiver {
public:
    TPresenterReceiver(std::function<void(TParsedTransaction*)> item, std::function<void(TParsedTransaction*)> part,
                       std::function<void(TParsedCategory*)> category,
                       std::function<void(TParsedTransaction*)> memorized)
        : FItem(std::move(item)), FPart(std::move(part)), FCategory(std::move(category)),
          FMemorized(std::move(memorized))
    {
    }
    void Transaction(TParsedTransaction* T) override { FItem(T); }
    void SplitPart(TParsedTransaction* part) override { FPart(part); }
    void Category(std::unique_ptr<TParsedCategory> C) override { FCategory(C.release()); }
    void Memorized(TParsedTransaction* M) override { FMemorized(M); }
    bool Progress(int count) override
    {
        // The readers report every tag or line. The loading monitor (which
        // reads the clock) hears of each new count, of every so many reports
        // without one, and at once of a waiting cancel.
        if (count == FLastCount && ++FUnheard < kReportsPerCheck && !TfmImportLoading::CancelRequested())
            return true;
        FLastCount = count;
        FUnheard = 0;
        return TfmImportLoading::Loading(LoadModeProgress, count);
    }

private:
    static constexpr int kReportsPerCheck = 32;
    int FLastCount = -1;
    int FUnheard = 0;
    std::function<void(TParsedTransaction*)> FItem;
    std::function<void(TParsedTransaction*)> FPart;
    std::function<void(TParsedCategory*)> FCategory;
    std::function<void(TParsedTransaction*)> FMemorized;
};

// The loading monitor's start and end around one read, on every way out.
class TLoadingMonitorScope {
public:
    TLoadingMonitorScope() { TfmImportLoading::Loading(LoadModeStart, 0); }
    ~TLoadingMonitorScope() { TfmImportLoading::Loading(LoadModeEnd, 0); }
    TLoadingMonitorScope(const TLoadingMonitorScope&) = delete;
    TLoadingMonitorScope& operator=(const TLoadingMonitorScope&) = delete;
};

} // namespace

TStatementRequest TParsedFilePresenter::RequestFor(const std::string& aFileName, int DateFormatIndex) const
{
    TStatementRequest request;
    request.FileName = aFileName;
    if (DateFormatIndex >= 0)
        request.DateOrder = TDateHelper::GetDateFormatByIndex(DateFormatIndex);
    request.Format = FFormatSettings;
    return request;
}

int TParsedFilePresenter::ShowFile(const std::string& aFileName, const std::string& /*Currency*/,
                                   int DateFormatIndex)
{
    StartActionIfNone();
    ui::TCheckListView* lists[3] = {FListView, FListViewCategories, FListViewMemorized};
    // A cancel puts the widths back too.
    std::vector<int> widths[3];
    for (int i = 0; i < 3; ++i) {
        FLoadStart[i] = CountOf(lists[i]);
        for (std::size_t c = 0; lists[i] && c < lists[i]->ColumnCount(); ++c)
            widths[i].push_back(lists[i]->Column(c).Width);
    }
    // Held to the end on every way out, an exception's included.
    ui::TListUpdate updates{FListView, FListViewCategories, FListViewMemorized};

    // The file is read as one text, decoded as its reader wants it.
    std::string text;
    std::vector<std::string> source;
    FLastReport = TStatementReport();
    const std::size_t loadsBefore = FLoadList.size();
    try {
        TPresenterReceiver receiver([this](TParsedTransaction* T) { TryImportCallback(T); },
                                    [this](TParsedTransaction* part) { TryImportSplitPart(part); },
                                    [this](TParsedCategory* C) { TryImportCategoryCallback(C); },
                                    [this](TParsedTransaction* M) { TryImportMemorizedCallback(M); });
        // The loading window stays until the rows are ready to be shown: on a
        // file of some hundred megabytes, fitting the columns and splitting
        // the source take a good while after the last record.
        TLoadingMonitorScope monitor;
        FLastReport = ReadStatementFile(RequestFor(aFileName, DateFormatIndex), receiver,
                                        FSourceView ? &text : nullptr);
        if (FLastReport.Outcome != TStatementOutcome::CannotOpen &&
            FLastReport.Outcome != TStatementOutcome::Cancelled) {
            if (FinishLoad() && (!FSourceView || SplitSource(text, source))) {
                if (AddedRows())
                    PushLoad(aFileName);
            } else {
                FLastReport.Outcome = TStatementOutcome::Cancelled;
            }
        }
    } catch (const std::bad_alloc&) {
        FLastReport.Outcome = TStatementOutcome::CannotOpen;
        FLastReport.Error = kNotEnoughMemory;
    } catch (const std::exception& e) {
        // Nothing half-read stays: the rows of this load go again, and the
        // failure is told as one that kept the file from opening.
        FLastReport.Outcome = TStatementOutcome::CannotOpen;
        FLastReport.Error = e.what();
    }
    text.clear();
    text.shrink_to_fit();
    if (FLastReport.Outcome == TStatementOutcome::CannotOpen) {
        RollBackCurrentLoad();
        updates.End();
        ShowError(FTexts.CannotOpen + ": " + aFileName + " (" + FLastReport.Error + ")");
        return -1;
    }
    if (FLastReport.Outcome == TStatementOutcome::Cancelled) {
        // A cancelled file leaves nothing half-loaded; the files before it stay.
        RollBackCurrentLoad();
        for (int i = 0; i < 3; ++i)
            if (!widths[i].empty()) {
                for (std::size_t c = 0; c < widths[i].size() && c < lists[i]->ColumnCount(); ++c)
                    lists[i]->Column(c).Width = widths[i][c];
                lists[i]->Changed();
            }
        updates.End();
        AddNotices(aFileName, FLastReport.Notices(aFileName), 0);
        return -1;
    }

    const bool added = FLoadList.size() > loadsBefore;
    if (!added && FLastReport.Succeeded()) {
        // Records that gave no row (memorized items without their list).
        FLastReport.Outcome = TStatementOutcome::NoTransactions;
    }
    if (!FLastReport.Succeeded())
        AddNotices(aFileName, {FTexts.NoRecords + " (" + aFileName + ": " + FLastReport.Reason() + ")"}, 0);
    else
        AddNotices(aFileName, FLastReport.Notices(aFileName), FLoadList.size());
    updates.End();
    if (FSourceView)
        *FSourceView = std::move(source);
    return FLastReport.Succeeded() ? FLastReport.Count : 0;
}

bool TParsedFilePresenter::FinishingProgress() const
{
    return TfmImportLoading::Loading(LoadModeProgress, FLastReport.Count);
}

bool TParsedFilePresenter::AddedRows() const
{
    const ui::TCheckListView* lists[3] = {FListView, FListViewCategories, FListViewMemorized};
    for (int i = 0; i < 3; ++i)
        if (CountOf(lists[i]) > FLoadStart[i])
            return true;
    return false;
}

bool TParsedFilePresenter::FinishLoad()
{
    if (!AddedRows())
        return true;
    ui::TCheckListView* lists[3] = {FListView, FListViewCategories, FListViewMemorized};
    const std::function<bool()> goOn = [this] { return FinishingProgress(); };
    for (ui::TCheckListView* lv : lists) {
        if (!lv)
            continue;
        if (!AdjustColumnWidths(lv, goOn))
            return false;
        lv->Resort();
        if (!goOn())
            return false;
    }
    if (FAccountMapping)
        PopulateAccountMapping(FListView);
    PopulateSecurityDetails();
    return true;
}

void TParsedFilePresenter::PushLoad(const std::string& aFileName)
{
    // Every load that added rows can be undone, whatever count the reader
    // reported.
    FLoadList.push_back(CountOf(FListView));
    FLoadFiles.push_back(aFileName);
    if (FListViewCategories)
        FCategoriesLoadList.push_back(CountOf(FListViewCategories));
    if (FListViewMemorized)
        FMemorizedLoadList.push_back(CountOf(FListViewMemorized));
}

bool TParsedFilePresenter::SplitSource(const std::string& text, std::vector<std::string>& lines) const
{
    // As rtl::SplitLines, asking the loading window between blocks of lines.
    constexpr std::size_t kLinesPerCheck = 1 << 16;
    lines.clear();
    lines.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    rtl::TLineReader reader(text);
    std::string_view line;
    while (reader.Next(line)) {
        lines.emplace_back(line);
        if (lines.size() % kLinesPerCheck == 0 && !FinishingProgress())
            return false;
    }
    return true;
}

// --- Notices of the loads shown ------------------------------------------

void TParsedFilePresenter::BeginLoadAction()
{
    StartActionIfNone();
    ++FLoadActions;
}

void TParsedFilePresenter::EndLoadAction()
{
    if (FLoadActions > 0)
        --FLoadActions;
}

void TParsedFilePresenter::StartActionIfNone()
{
    if (FLoadActions == 0)
        ForgetNoticesIf([](const TLoadNotice& n) { return n.Load == 0; });
}

void TParsedFilePresenter::ForgetNoticesIf(const std::function<bool(const TLoadNotice&)>& which)
{
    if (std::erase_if(FLoadNotices, which) > 0)
        ShowLoadNotices();
}

void TParsedFilePresenter::AddLoadNotice(const std::string& fileName, const std::string& text)
{
    AddNotices(fileName, {text}, 0);
}

void TParsedFilePresenter::AddNotices(const std::string& fileName, const std::vector<std::string>& texts,
                                      std::size_t load)
{
    for (const std::string& text : texts) {
        if (text.empty() || std::any_of(FLoadNotices.begin(), FLoadNotices.end(),
                                        [&text](const TLoadNotice& n) { return n.Text == text; }))
            continue;
        FLoadNotices.push_back({fileName, text, load});
    }
    ShowLoadNotices();
}

void TParsedFilePresenter::ShowLoadNotices()
{
    std::vector<std::string> files, texts;
    for (const TLoadNotice& n : FLoadNotices) {
        texts.push_back(rtl::Trim(n.Text));
        // A notice without a file counts as one of its own.
        if (n.FileName.empty() || std::find(files.begin(), files.end(), n.FileName) == files.end())
            files.push_back(n.FileName);
    }
    // Each notice ends where the next begins: "; " between them, and the
    // whole list one a line in the hint.
    std::string line = JoinStrings("; ", texts);
    if (files.size() > 1) {
        std::string lead = FTexts.FilesWithNotices;
        const std::size_t at = lead.find("%d");
        if (at != std::string::npos)
            lead.replace(at, 2, std::to_string(files.size()));
        line = lead + line;
    }
    SetStatusBar(FStatusBar, line);
    if (FStatusBar && texts.size() > 1)
        FStatusBar->SetPanelHint(0, JoinStrings("\n", texts));
}

std::string TParsedFilePresenter::LastLoadedFile() const
{
    return FLoadFiles.empty() ? std::string() : FLoadFiles.back();
}

ui::TListItem& TParsedFilePresenter::AddTransactionRow(TParsedTransaction* T)
{
    ui::TListItem& L = FListView->AddItem();
    L.SetData(T); // the row frees it when it goes (see ClearListView)
    L.Checked = true;
    return L;
}

void TParsedFilePresenter::TryImportCallback(TParsedTransaction* T)
{
    FLastTransaction = nullptr;
    if (!FListView) {
        FreeTransaction(T);
        return;
    }
    // Transactions are numbered 1, 2, 3, ... across loads; their parts
    // after them ("3.1").
    T->SetRow(++FTransactionCount);
    // Its parts show its date and payee.
    T->StampSplitParts();
    FLastTransaction = T;
    FillTransactionListItem(AddTransactionRow(T));
}

void TParsedFilePresenter::TryImportSplitPart(TParsedTransaction* part)
{
    // A part is shown only right under its own transaction; one whose
    // transaction has no row goes with it.
    if (!FListView || !FLastTransaction || part->SplitOwner() != FLastTransaction) {
        FreeTransaction(part);
        return;
    }
    part->SetRow(part->SplitNumber());
    ui::TListItem& L = AddTransactionRow(part);
    L.Attached = true;
    FillTransactionListItem(L);
}

void TParsedFilePresenter::TryImportCategoryCallback(TParsedCategory* C)
{
    if (!FListViewCategories) {
        delete C;
        return;
    }
    ui::TListItem& L = FListViewCategories->AddItem();
    L.SetData(C);
    C->SetRow(static_cast<int>(FListViewCategories->ItemCount()));
    FillCategoryListItem(L);
    L.Checked = true;
}

void TParsedFilePresenter::TryImportMemorizedCallback(TParsedTransaction* M)
{
    if (!FListViewMemorized) {
        FreeTransaction(M);
        return;
    }
    ui::TListItem& L = FListViewMemorized->AddItem();
    L.SetData(M);
    M->SetRow(static_cast<int>(FListViewMemorized->ItemCount()));
    FillMemorizedListItem(L);
    L.Checked = true;
}

void TParsedFilePresenter::RollBackCurrentLoad()
{
    ClearListView(FListView, FLoadStart[ListTransactions]);
    if (FListViewCategories)
        ClearListView(FListViewCategories, FLoadStart[ListCategories]);
    if (FListViewMemorized)
        ClearListView(FListViewMemorized, FLoadStart[ListMemorized]);
}

// --- Removing rows -------------------------------------------------------

void TParsedFilePresenter::ClearListView(ui::TCheckListView* lv, std::size_t aLastCount)
{
    if (!lv) {
        ClearListView(FListView, 0);
        ClearListView(FListViewCategories, 0);
        ClearListView(FListViewMemorized, 0);
        // The stacks counted rows that are gone now; the notices spoke of them.
        FLoadList.clear();
        FLoadFiles.clear();
        ForgetNoticesIf([](const TLoadNotice&) { return true; });
        FCategoriesLoadList.clear();
        FMemorizedLoadList.clear();
        return;
    }
    lv->BeginUpdate();
    if (lv == FListView)
        FLastTransaction = nullptr;
    lv->DeleteNewestItems(aLastCount, [](ui::TListItem& item) {
        try {
            // A row holds one of the two; the other answer is null.
            delete item.DataAs<TParsedCategory>();
            FreeTransaction(item.DataAs<TParsedTransaction>());
        } catch (...) {
            // The row goes anyway.
        }
        item.ClearData();
    });
    if (lv == FListView) {
        // The rows left are the oldest: numbered 1 to their count.
        FTransactionCount = 0;
        for (std::size_t i = 0; i < lv->ItemCount(); ++i)
            if (!lv->Item(i).Attached)
                ++FTransactionCount;
    }
    lv->EndUpdate();
}

void TParsedFilePresenter::ResetToPreviousState()
{
    auto undo = [this](std::vector<std::size_t>& stack, ui::TCheckListView* lv) {
        if (!lv)
            return;
        if (!stack.empty())
            stack.pop_back();
        ClearListView(lv, stack.empty() ? 0 : stack.back());
    };
    undo(FLoadList, FListView);
    undo(FCategoriesLoadList, FListViewCategories);
    undo(FMemorizedLoadList, FListViewMemorized);
    FLoadFiles.resize(std::min(FLoadFiles.size(), FLoadList.size()));
    // Undo is an action of its own: what the last one said goes with it.
    const std::size_t loads = FLoadList.size();
    ForgetNoticesIf([loads](const TLoadNotice& n) { return n.Load == 0 || n.Load > loads; });
}

void TParsedFilePresenter::ReImportLastFile(const std::string& aFileName, const std::string& Currency,
                                            int DateFormatIndex)
{
    ResetToPreviousState();
    if (IsRegularFile(aFileName))
        ShowFile(aFileName, Currency, DateFormatIndex);
}

std::size_t TParsedFilePresenter::GetLastLoadCount() const
{
    return FLoadList.empty() ? 0 : FLoadList.back();
}

std::size_t TParsedFilePresenter::GetLastLoadCountCategories() const
{
    return FCategoriesLoadList.empty() ? 0 : FCategoriesLoadList.back();
}

// --- Row texts -----------------------------------------------------------

namespace {

// The captions of a column table, in its order.
template <std::size_t N>
void Captions(std::vector<std::string>& list, const std::array<TListColumnDef, N>& columns)
{
    list.resize(N);
    const TColumnCaptions& cc = ColumnCaptions();
    for (std::size_t i = 0; i < N; ++i)
        list[i].assign(columns[i].Caption(cc));
}

} // namespace

std::string TParsedFilePresenter::RowNumber(const TParsedTransaction& T)
{
    // A part is numbered after its transaction: "3.1", "3.2".
    if (T.SplitPart())
        if (const TParsedTransaction* owner = T.SplitOwner())
            return std::to_string(owner->Row()) + "." + std::to_string(T.SplitNumber());
    return std::to_string(T.Row());
}

void TParsedFilePresenter::PopulateHeaderOrRow(std::vector<std::string>& list, const TParsedTransaction* T,
                                               TDigitGrouping grouping, TRowMemo* memo) const
{
    if (!T) {
        Captions(list, TransactionColumns);
        return;
    }
    const rtl::FormatSettings& fs = SettingsFor(grouping);
    auto money = [&](double v) { return rtl::FormatFloat(FCurrencyFormat, v, fs); };
    auto shares = [&](double v) { return rtl::FormatFloat(FSharesFormat, v, fs); };
    // A row's own dates are mostly one date (posted and initiated).
    std::optional<TRowMemo> rowMemo;
    TRowMemo& dates = memo ? *memo : rowMemo.emplace();
    auto date = [&](TDate d) -> std::string {
        if (d == 0)
            return {};
        if (dates.HasDate && dates.Date == d && dates.Grouping == grouping)
            return dates.DateText;
        std::string text;
        try {
            text = rtl::FormatDateTime(FDateFormat, d, fs);
        } catch (const rtl::EConvertError&) {
            // a date beyond the calendar shows nothing
        }
        dates.HasDate = true;
        dates.Date = d;
        dates.Grouping = grouping;
        dates.DateText = text;
        return text;
    };
    // Each cell goes into its column's slot, over whatever text it held.
    list.resize(TransactionColumnTotal);
    auto put = [&](TTransactionColumn column, auto&& value) {
        list[column] = std::forward<decltype(value)>(value);
    };
    auto nonZero = [](double v, auto&& format) { return v == 0 ? std::string() : format(v); };
    const bool part = T->SplitPart();
    const bool noTradeDate = T->TradeDate() == 0;
    // A part's Amount stays empty, so that column adds up to the
    // statement's total; its own amount shows in In or Out.
    const TRowInOut inOut = RowInOut(*T);

    put(tcRowNo, RowNumber(*T));
    put(tcDate, date(T->Date()));
    put(tcPayee, T->Payee());
    put(tcAmount, part ? std::string() : nonZero(T->Amount(), money));
    put(tcIn, nonZero(inOut.In, money));
    put(tcOut, nonZero(inOut.Out, money));
    put(tcBalance, T->Balance() == 0 && part ? std::string() : money(T->Balance()));
    put(tcCurrency, T->Currency());
    put(tcMemo, T->Memo());
    put(tcCheckNo, T->CheckNum());
    put(tcUniqueTransID, T->Reference());
    put(tcDebitCredit, T->TransType());
    put(tcInvestmentAction, T->InvestmentAction());
    put(tcSecurityID, T->SecurityID());
    put(tcSecurityName, T->SecurityName());
    put(tcTicker, T->Ticker());
    put(tcPrice, nonZero(T->Price(), shares));
    put(tcQuantityOfShares, nonZero(T->Quantity(), shares));
    put(tcCommission, nonZero(T->Commission(), shares));
    put(tcTradeDate, date(T->TradeDate()));
    put(tcSellType, noTradeDate ? std::string() : T->OptionSellType());
    put(tcBuyType, noTradeDate ? std::string() : T->OptionBuyType());
    put(tcInitiated, date(T->InitiatedDate()));
    put(tcSettleDate, date(T->SettleDate()));
    put(tcAccountNo, T->AccountID());
    put(tcAccountType, T->AccountRawType());
    put(tcFileName, T->FileName());
}

void TParsedFilePresenter::PopulateHeaderOrRowCategory(std::vector<std::string>& list, const TParsedCategory* C,
                                                       TDigitGrouping grouping) const
{
    if (!C) {
        Captions(list, CategoryColumns);
        return;
    }
    list.assign({std::to_string(C->Row()), C->Name(), C->Description(), C->CategoryType(),
                 rtl::FormatFloat(FCurrencyFormat, C->Budget(), SettingsFor(grouping)), C->Tax() ? FTexts.Yes : FTexts.No,
                 C->TaxSchedule()});
}

void TParsedFilePresenter::PopulateHeaderOrRowMemorized(std::vector<std::string>& list,
                                                        const TParsedTransaction* M, TDigitGrouping grouping) const
{
    if (!M) {
        Captions(list, MemorizedColumns);
        return;
    }
    list.assign({std::to_string(M->Row()), M->Payee(), M->Memo(),
                 rtl::FormatFloat(FCurrencyFormat, M->Amount(), SettingsFor(grouping)), M->TransType()});
}

void TParsedFilePresenter::FillTransactionListItem(ui::TListItem& L) const
{
    if (FRowTextsMode == TRowTexts::Deferred)
        return;
    const TParsedTransaction* T = L.DataAs<TParsedTransaction>();
    if (!T)
        return;
    PopulateHeaderOrRow(FRowTexts, T);
    L.SetTexts(FRowTexts);
}

void TParsedFilePresenter::FillCategoryListItem(ui::TListItem& L) const
{
    if (FRowTextsMode == TRowTexts::Deferred)
        return;
    const TParsedCategory* C = L.DataAs<TParsedCategory>();
    if (!C)
        return;
    PopulateHeaderOrRowCategory(FRowTexts, C);
    L.SetTexts(FRowTexts);
}

void TParsedFilePresenter::FillMemorizedListItem(ui::TListItem& L) const
{
    if (FRowTextsMode == TRowTexts::Deferred)
        return;
    const TParsedTransaction* M = L.DataAs<TParsedTransaction>();
    if (!M)
        return;
    PopulateHeaderOrRowMemorized(FRowTexts, M);
    L.SetTexts(FRowTexts);
}

void TParsedFilePresenter::RepopulateWith(ui::TCheckListView* lv,
                                          void (TParsedFilePresenter::*fill)(ui::TListItem&) const)
{
    if (!lv)
        return;
    lv->BeginUpdate();
    for (std::size_t i = 0; i < lv->ItemCount(); ++i)
        (this->*fill)(lv->Item(i));
    lv->Changed();
    lv->EndUpdate();
}

void TParsedFilePresenter::RepopulateItems(ui::TCheckListView* lv)
{
    RepopulateWith(lv, &TParsedFilePresenter::FillTransactionListItem);
}

void TParsedFilePresenter::RepopulateCategoryItems(ui::TCheckListView* lv)
{
    RepopulateWith(lv, &TParsedFilePresenter::FillCategoryListItem);
}

void TParsedFilePresenter::RepopulateMemorizedItems(ui::TCheckListView* lv)
{
    RepopulateWith(lv, &TParsedFilePresenter::FillMemorizedListItem);
}

// --- Headers and widths --------------------------------------------------

void TParsedFilePresenter::PopulateColumnHeader()
{
    PopulateColumnHeaderTransactions();
    PopulateColumnHeaderCategories();
    PopulateColumnHeaderMemorized();
}

void TParsedFilePresenter::PopulateColumnHeaderOf(ui::TCheckListView* lv, const std::vector<std::string>& captions,
                                                  const std::vector<std::string>& rightAligned,
                                                  bool firstColumnSorted)
{
    // The rows stay in the order the user sorted them by; so does the
    // header's mark when the columns are only captioned anew.
    std::size_t sorted = lv->ColumnCount();
    ui::TSortDirection direction = ui::TSortDirection::None;
    for (std::size_t c = 0; c < lv->ColumnCount(); ++c)
        if (lv->Column(c).SortDirection != ui::TSortDirection::None) {
            sorted = c;
            direction = lv->Column(c).SortDirection;
        }
    const bool sameColumns = lv->ColumnCount() == captions.size();
    lv->BeginUpdate();
    lv->ClearColumns();
    for (const std::string& caption : captions) {
        bool right = false;
        for (const std::string& r : rightAligned)
            right = right || rtl::AnsiSameText(r, caption);
        lv->AddColumn(caption, CaptionWidth(caption),
                      right ? ui::TColumnAlignment::Right : ui::TColumnAlignment::Left);
    }
    if (firstColumnSorted && lv->ColumnCount() > 0) {
        ui::TListColumn& first = lv->Column(0);
        first.SortDirection = ui::TSortDirection::Ascending;
        first.Width += 20;
        first.Checked = true;
    }
    if (sameColumns && sorted < lv->ColumnCount()) {
        for (std::size_t c = 0; c < lv->ColumnCount(); ++c)
            lv->Column(c).SortDirection = c == sorted ? direction : ui::TSortDirection::None;
    }
    lv->EndUpdate();
}

void TParsedFilePresenter::PopulateColumnHeaderTransactions()
{
    if (!FListView)
        return;
    std::vector<std::string> captions;
    PopulateHeaderOrRow(captions, nullptr);
    const TColumnCaptions& cc = ColumnCaptions();
    const TTransactionColumnCaptions& c = cc.Transaction;
    PopulateColumnHeaderOf(FListView, captions,
                           {c.RowNo, c.Amount, c.In, c.Out, c.Price, c.QuantityOfShares, c.Commission, c.Balance,
                            cc.Split.Split, cc.Split.SplitIn, cc.Split.SplitOut},
                           false);
    if (FListView->ItemCount() > 0) {
        RepopulateItems(FListView);
        FitColumns(FListView, 0);
    }
}

void TParsedFilePresenter::PopulateColumnHeaderCategories()
{
    if (!FListViewCategories)
        return;
    std::vector<std::string> captions;
    PopulateHeaderOrRowCategory(captions, nullptr);
    PopulateColumnHeaderOf(FListViewCategories, captions, {ColumnCaptions().Category.Budget}, true);
    if (FListViewCategories->ItemCount() > 0) {
        RepopulateCategoryItems(FListViewCategories);
        FitColumns(FListViewCategories, 0);
    }
}

void TParsedFilePresenter::PopulateColumnHeaderMemorized()
{
    if (!FListViewMemorized)
        return;
    std::vector<std::string> captions;
    PopulateHeaderOrRowMemorized(captions, nullptr);
    const TColumnCaptions& cc = ColumnCaptions();
    PopulateColumnHeaderOf(FListViewMemorized, captions, {cc.Transaction.RowNo, cc.Transaction.Amount}, true);
    if (FListViewMemorized->ItemCount() > 0) {
        RepopulateMemorizedItems(FListViewMemorized);
        FitColumns(FListViewMemorized, 0);
    }
}

namespace {

// The estimated screen width of texts: the sum of their characters'
// advances, each measured once in the list's font (ASCII up front, others as
// they come). Sixteen of a character are measured together, so rounding
// does not pile up over a long text.
class TWidthEstimate {
public:
    explicit TWidthEstimate(std::function<int(const std::string&)> measure) : FMeasure(std::move(measure))
    {
        for (int c = 0; c < 128; ++c) {
            FAscii[c] = c < 0x20 ? 0 : Measure(std::string(1, static_cast<char>(c)));
            FMostPerByte = std::max(FMostPerByte, FAscii[c]);
        }
    }

    // No text of n bytes is estimated wider than n times this: the widest
    // ASCII character, or what a character of several bytes takes per byte
    // (no script has one wider than two of the widest ASCII letters).
    double MostPerByte() const { return FMostPerByte; }

    double Of(std::string_view text)
    {
        double width = 0;
        for (std::size_t i = 0; i < text.size();) {
            const auto lead = static_cast<unsigned char>(text[i]);
            if (lead < 0x80) {
                width += FAscii[lead];
                ++i;
                continue;
            }
            const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
            const std::string_view character = text.substr(i, length);
            auto it = FOthers.find(character);
            if (it == FOthers.end()) {
                it = FOthers.emplace(std::string(character), Measure(std::string(character))).first;
                FMostPerByte = std::max(FMostPerByte, it->second / static_cast<double>(length));
            }
            width += it->second;
            i += length;
        }
        return width;
    }

private:
    static constexpr int kTogether = 16;
    double Measure(const std::string& character) const
    {
        std::string run;
        for (int i = 0; i < kTogether; ++i)
            run += character;
        return static_cast<double>(FMeasure(run)) / kTogether;
    }
    struct THash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
    };
    std::function<int(const std::string&)> FMeasure;
    double FAscii[128];
    double FMostPerByte = 0;
    std::unordered_map<std::string, double, THash, std::equal_to<>> FOthers;
};

// The least estimate a text may have and still be the widest on screen
// when the widest estimate is `widest`.
double ErrorFloor(double widest)
{
    return widest - widest / 16 - 3;
}

} // namespace

bool TParsedFilePresenter::FitColumns(ui::TCheckListView* lv, int minimumExtra, const std::function<bool()>& goOn)
{
    // Measuring every cell of a big list on screen takes too long. Every
    // text gets an estimate instead; the kMeasured different texts of a
    // column estimated widest are kept, and of those the ones within the
    // estimate's error of the widest are measured.
    constexpr std::size_t kMeasured = 2000;
    constexpr std::size_t kRowsPerCheck = 1 << 12;
    using TCandidate = std::pair<double, std::size_t>; // (estimate, row)
    // The narrowest kept candidate on top.
    const auto wider = [](const TCandidate& a, const TCandidate& b) { return a.first > b.first; };
    struct TColumnFit {
        std::vector<TCandidate> Kept;
        std::unordered_set<std::string_view> Texts; // those of Kept
    };
    const std::size_t columns = lv->ColumnCount();
    std::vector<TColumnFit> fits(columns);
    TWidthEstimate estimate([this](const std::string& s) { return TextWidth(s); });
    // Row by row: each row's texts are read while they are at hand.
    for (std::size_t i = 0; i < lv->ItemCount(); ++i) {
        const ui::TListItem& item = lv->Item(i);
        for (std::size_t c = 0; c < columns; ++c) {
            TColumnFit& fit = fits[c];
            const std::string_view text = item.CellText(c);
            const bool full = fit.Kept.size() == kMeasured;
            // Too few bytes to be wider than the narrowest kept.
            if (full && static_cast<double>(text.size()) * estimate.MostPerByte() <= fit.Kept.front().first)
                continue;
            const double e = estimate.Of(text);
            if ((full && e <= fit.Kept.front().first) || !fit.Texts.insert(text).second)
                continue;
            fit.Kept.emplace_back(e, i);
            std::push_heap(fit.Kept.begin(), fit.Kept.end(), wider);
            if (fit.Kept.size() > kMeasured) {
                std::pop_heap(fit.Kept.begin(), fit.Kept.end(), wider);
                fit.Texts.erase(lv->Item(fit.Kept.back().second).CellText(c));
                fit.Kept.pop_back();
            }
        }
        if (goOn && (i + 1) % kRowsPerCheck == 0 && !goOn())
            return false;
    }
    for (std::size_t c = 0; c < columns; ++c) {
        const std::vector<TCandidate>& kept = fits[c].Kept;
        double widestEstimate = 0;
        for (const TCandidate& k : kept)
            widestEstimate = std::max(widestEstimate, k.first);
        int widest = 0;
        for (const auto& [e, row] : kept)
            if (e >= ErrorFloor(widestEstimate))
                widest = std::max(widest, TextWidth(std::string(lv->Item(row).CellText(c))));
        ui::TListColumn& column = lv->Column(c);
        column.Width = (kept.empty() ? 0 : widest) + 14;
        // The first column also holds each row's tick box.
        if (c == 0)
            column.Width += FTickBoxWidth;
        // Never narrower than its caption, also after a new translation.
        const int minimum = std::max(CaptionWidth(column.Caption), TextWidth(column.Caption) + minimumExtra);
        if (column.Width < minimum)
            column.Width = minimum;
    }
    lv->Changed();
    return true;
}

void TParsedFilePresenter::AdjustColumnWidthByHeader(ui::TCheckListView* lv)
{
    AdjustColumnWidths(lv, {});
}

bool TParsedFilePresenter::AdjustColumnWidths(ui::TCheckListView* lv, const std::function<bool()>& goOn)
{
    if (!lv || lv->ItemCount() == 0 || FRowTextsMode == TRowTexts::Deferred)
        return true;
    return FitColumns(lv, 30, goOn);
}

void TParsedFilePresenter::SetStatusBar(ui::TStatusBar* StatusBar, const std::string& s)
{
    if (!StatusBar)
        return;
    // A new text says it all; a hint left from notices would speak of others.
    StatusBar->SetPanelHint(0, std::string());
    StatusBar->SetPanelText(0, s);
}

void TParsedFilePresenter::PopulateSecurityDetails()
{
    if (!FListView)
        return;
    for (std::size_t i = 0; i < FListView->ItemCount(); ++i) {
        ui::TListItem& L = FListView->Item(i);
        TParsedTransaction* T = L.DataAs<TParsedTransaction>();
        if (!T || !T->Ticker().empty())
            continue;
        if (!T->SecurityName().empty())
            T->PopulateSecurityByName();
        else if (!T->SecurityID().empty())
            // Only an identifier: look it up by that, so an identifier that
            // the registry does not know stays as the file gave it.
            T->PopulateSecurityById();
        else
            continue;
        if (!T->Ticker().empty())
            FillTransactionListItem(L);
    }
}

void TParsedFilePresenter::CheckSelected(bool setchecked)
{
    if (!FListView)
        return;
    // As ticking each selected row in turn (CheckItem), one group at a time:
    // a transaction of many parts costs a walk of its rows, not one per row.
    ui::TCheckListView& lv = *FListView;
    lv.BeginUpdate();
    bool changed = false;
    for (std::size_t first = 0, count = lv.ItemCount(); first < count;) {
        std::size_t last = first + 1;
        while (last < count && lv.Item(last).Attached)
            ++last;
        ui::TListItem& leader = lv.Item(first);
        for (std::size_t i = first; i < last; ++i) {
            ui::TListItem& item = lv.Item(i);
            if (!item.Selected)
                continue;
            changed = true;
            if (i == first) {
                for (std::size_t k = first; k < last; ++k)
                    lv.Item(k).Checked = setchecked;
            } else {
                item.Checked = setchecked;
                if (setchecked)
                    leader.Checked = true;
            }
        }
        first = last;
    }
    if (changed)
        lv.Changed();
    lv.EndUpdate();
}

// --- Account mapping -----------------------------------------------------

namespace {

// The name and value of a "name=value" line, trimmed; a line without "="
// has an empty name and value.
std::pair<std::string, std::string> MappingLine(const std::string& line)
{
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos)
        return {};
    return {rtl::Trim(std::string_view(line).substr(0, eq)), rtl::Trim(std::string_view(line).substr(eq + 1))};
}

// The value of the line named `name`, trimmed; nothing when no line is.
std::optional<std::string> MappingValue(const std::vector<std::string>& mapping, const std::string& name)
{
    for (const std::string& line : mapping) {
        auto [lineName, value] = MappingLine(line);
        if (line.find('=') != std::string::npos && lineName == name)
            return std::move(value);
    }
    return std::nullopt;
}

} // namespace

void TParsedFilePresenter::PopulateAccountMapping(ui::TCheckListView* lv)
{
    if (!FAccountMapping || !lv)
        return;
    const TParsedAccount* previous = nullptr;
    bool first = true;
    for (std::size_t i = 0; i < lv->ItemCount(); ++i) {
        const ui::TListItem& L = lv->Item(i);
        const TParsedTransaction* T = L.Checked ? L.DataAs<TParsedTransaction>() : nullptr;
        TParsedAccount* A = T ? T->Account() : nullptr;
        if (!A || (!first && A == previous))
            continue;
        first = false;
        previous = A;
        A->TargetAccountID =
            !A->AccountID.empty() ? A->AccountID : std::to_string(FAccountMapping->size() + 10000001);
        AddAccountMapping(*A);
    }
}

void TParsedFilePresenter::AddAccountMapping(TParsedAccount& A)
{
    if (!FAccountMapping)
        return;
    const std::string label = rtl::Trim(A.AccountLabel());
    if (!MappingValue(*FAccountMapping, label))
        FAccountMapping->push_back(label + "=" + A.TargetAccountID);
}

void TParsedFilePresenter::SetTargetAccountID(TParsedAccount& A) const
{
    if (!FAccountMapping)
        return;
    A.TargetAccountID = MappingValue(*FAccountMapping, rtl::Trim(A.AccountLabel())).value_or("");
}

void TParsedFilePresenter::SetTargetAccountName(TParsedAccount& A) const
{
    if (!FAccountMapping)
        return;
    A.TargetAccountName = MappingValue(*FAccountMapping, rtl::Trim(A.AccountLabel())).value_or("");
}

void TParsedFilePresenter::CleanUpAccountMapping()
{
    if (!FAccountMapping)
        return;
    // A line without "=" names nothing and maps nothing: it goes as well.
    std::erase_if(*FAccountMapping, [](const std::string& line) {
        const auto [name, value] = MappingLine(line);
        return name == value;
    });
}

// --- Sorting -------------------------------------------------------------

namespace {

// Compares two rows by the value behind `Column` when `value` gives one for
// it; otherwise asks the list to compare the cell texts.
template <class T>
int CompareByValue(const ui::TListItem& Item1, const ui::TListItem& Item2, std::size_t Column,
                   ui::TSortDirection Direction, bool& DoDefault, std::optional<double> (*value)(const T&, std::size_t))
{
    DoDefault = false;
    const T* a = Item1.DataAs<T>();
    const T* b = Item2.DataAs<T>();
    if (!a || !b)
        return 0;
    const std::optional<double> va = value(*a, Column);
    if (!va) {
        DoDefault = true;
        return 0;
    }
    return Factor(Direction) * Sign(*va - *value(*b, Column));
}

// Every column that shows a number or a date sorts by its value.
std::optional<double> TransactionValue(const TParsedTransaction& t, std::size_t column)
{
    switch (column) {
    case tcRowNo: return t.Row();
    case tcDate: return t.Date();
    case tcAmount: return t.Amount();
    case tcIn: return t.AmountIn();
    case tcOut: return t.AmountOut();
    case tcBalance: return t.Balance();
    case tcPrice: return t.Price();
    case tcQuantityOfShares: return t.Quantity();
    case tcCommission: return t.Commission();
    case tcTradeDate: return t.TradeDate();
    case tcInitiated: return t.InitiatedDate();
    case tcSettleDate: return t.SettleDate();
    default: return std::nullopt;
    }
}

std::optional<double> CategoryValue(const TParsedCategory& c, std::size_t column)
{
    switch (column) {
    case ccRowNo: return c.Row();
    case ccBudget: return c.Budget();
    default: return std::nullopt;
    }
}

std::optional<double> MemorizedValue(const TParsedTransaction& m, std::size_t column)
{
    switch (column) {
    case mcRow: return m.Row();
    case mcAmount: return m.Amount();
    default: return std::nullopt;
    }
}

} // namespace

// The list sorts whole groups by their first rows: a split transaction's
// parts follow it wherever it goes.
int TParsedFilePresenter::CompareItems(const ui::TListItem& Item1, const ui::TListItem& Item2, std::size_t Column,
                                       ui::TSortDirection Direction, bool& DoDefault) const
{
    return CompareByValue<TParsedTransaction>(Item1, Item2, Column, Direction, DoDefault, TransactionValue);
}

int TParsedFilePresenter::CompareCategoryItems(const ui::TListItem& Item1, const ui::TListItem& Item2,
                                               std::size_t Column, ui::TSortDirection Direction,
                                               bool& DoDefault) const
{
    return CompareByValue<TParsedCategory>(Item1, Item2, Column, Direction, DoDefault, CategoryValue);
}

int TParsedFilePresenter::CompareMemorizedItems(const ui::TListItem& Item1, const ui::TListItem& Item2,
                                                std::size_t Column, ui::TSortDirection Direction,
                                                bool& DoDefault) const
{
    return CompareByValue<TParsedTransaction>(Item1, Item2, Column, Direction, DoDefault, MemorizedValue);
}

// --- The process-wide presenter ------------------------------------------

namespace {
std::unique_ptr<TParsedFilePresenter>& PresenterSlot()
{
    static std::unique_ptr<TParsedFilePresenter> presenter;
    return presenter;
}
} // namespace

TParsedFilePresenter& GetParsedFilePresenter(const rtl::FormatSettings& fs)
{
    auto& slot = PresenterSlot();
    if (!slot)
        slot = std::make_unique<TParsedFilePresenter>(fs);
    return *slot;
}

void FreeParsedFilePresenter()
{
    PresenterSlot().reset();
}
