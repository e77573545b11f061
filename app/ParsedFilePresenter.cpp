#include "app/ParsedFilePresenter.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>
#include <exception>
#include <memory>
#include <optional>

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
#include "statement/utils_cmd.h"

namespace {

enum TListIndex { ListTransactions = 0, ListCategories = 1, ListMemorized = 2 };

// Records the position a column got in the row being built.
void Place(std::uint8_t& position, int index)
{
    position = index >= 0 && index < ColumnNotShown ? static_cast<std::uint8_t>(index) : ColumnNotShown;
}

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
    TPresenterReceiver(std::function<void(TParsedTransaction*)> item, std::function<void(TParsedCategory*)> category,
                       std::function<void(TParsedTransaction*)> memorized)
        : FItem(std::move(item)), FCategory(std::move(category)), FMemorized(std::move(memorized))
    {
    }
    void Transaction(std::unique_ptr<TParsedTransaction> T) override { FItem(T.release()); }
    void Category(std::unique_ptr<TParsedCategory> C) override { FCategory(C.release()); }
    void Memorized(std::unique_ptr<TParsedTransaction> M) override { FMemorized(M.release()); }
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
    request.DateOrder = TDateHelper::GetDateFormatByIndex(DateFormatIndex);
    request.Format = FFormatSettings;
    return request;
}

int TParsedFilePresenter::ShowFile(const std::string& aFileName, const std::string& /*Currency*/,
                                   int DateFormatIndex)
{
    ui::TCheckListView* lists[3] = {FListView, FListViewCategories, FListViewMemorized};
    for (int i = 0; i < 3; ++i) {
        FLoadStart[i] = CountOf(lists[i]);
        if (lists[i])
            lists[i]->BeginUpdate();
    }
    auto endUpdates = [&] {
        for (ui::TCheckListView* lv : lists)
            if (lv)
                lv->EndUpdate();
    };

    // The file is read as one text, decoded as its reader wants it.
    std::string text;
    FLastReport = TStatementReport();
    try {
        TPresenterReceiver receiver([this](TParsedTransaction* T) { TryImportCallback(T); },
                                    [this](TParsedCategory* C) { TryImportCategoryCallback(C); },
                                    [this](TParsedTransaction* M) { TryImportMemorizedCallback(M); });
        TLoadingMonitorScope monitor;
        FLastReport = ReadStatementFile(RequestFor(aFileName, DateFormatIndex), receiver,
                                        FSourceView ? &text : nullptr);
    } catch (const std::exception& e) {
        // Nothing half-read stays: the rows of this load go again, and the
        // failure is told as one that kept the file from opening.
        RollBackCurrentLoad();
        FLastReport.Outcome = TStatementOutcome::CannotOpen;
        FLastReport.Error = e.what();
    }
    if (FLastReport.Outcome == TStatementOutcome::CannotOpen) {
        endUpdates();
        ShowError(FTexts.CannotOpen + ": " + aFileName + " (" + FLastReport.Error + ")");
        return -1;
    }
    const std::vector<std::string> notices = FLastReport.Notices(aFileName);
    if (FLastReport.Outcome == TStatementOutcome::Cancelled) {
        // A cancelled file leaves nothing half-loaded; the files before it stay.
        RollBackCurrentLoad();
        endUpdates();
        SetStatusBar(FStatusBar, notices.empty() ? std::string() : notices.front());
        return -1;
    }

    bool added = false;
    for (int i = 0; i < 3; ++i)
        added = added || CountOf(lists[i]) > FLoadStart[i];
    if (added) {
        // Every load that added rows can be undone, whatever count the
        // reader reported.
        FLoadList.push_back(CountOf(FListView));
        if (FListViewCategories)
            FCategoriesLoadList.push_back(CountOf(FListViewCategories));
        if (FListViewMemorized)
            FMemorizedLoadList.push_back(CountOf(FListViewMemorized));
        for (ui::TCheckListView* lv : lists)
            if (lv) {
                AdjustColumnWidthByHeader(lv);
                lv->Resort();
            }
        if (FAccountMapping)
            PopulateAccountMapping(FListView);
        PopulateSecurityDetails();
    } else if (FLastReport.Succeeded()) {
        // Records that gave no row (memorized items without their list).
        FLastReport.Outcome = TStatementOutcome::NoTransactions;
    }
    if (!FLastReport.Succeeded())
        SetStatusBar(FStatusBar, FTexts.NoRecords + " (" + aFileName + ": " + FLastReport.Reason() + ")");
    else
        SetStatusBar(FStatusBar, rtl::Trim(JoinStrings(" ", notices)));
    endUpdates();
    if (FSourceView)
        *FSourceView = rtl::SplitLines(text);
    return FLastReport.Succeeded() ? FLastReport.Count : 0;
}

void TParsedFilePresenter::AddTransactionRow(TParsedTransaction* T)
{
    ui::TListItem& L = FListView->AddItem();
    L.SetData(T);
    T->SetRow(static_cast<int>(FListView->ItemCount()));
    FillTransactionListItem(L);
    L.Checked = true;
}

void TParsedFilePresenter::TryImportCallback(TParsedTransaction* T)
{
    if (!FListView) {
        delete T;
        return;
    }
    AddTransactionRow(T);
    // The parts are not owned by their parent: their rows own them.
    for (TParsedTransaction* part : T->SplitPartsAsRows())
        AddTransactionRow(part);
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
        delete M;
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
        // The stacks counted rows that are gone now.
        FLoadList.clear();
        FCategoriesLoadList.clear();
        FMemorizedLoadList.clear();
        return;
    }
    lv->BeginUpdate();
    lv->DeleteNewestItems(aLastCount, [](ui::TListItem& item) {
        try {
            // A row holds one of the two; the other answer is null.
            delete item.DataAs<TParsedCategory>();
            delete item.DataAs<TParsedTransaction>();
        } catch (...) {
            // The row goes anyway.
        }
        item.ClearData();
    });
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

void TParsedFilePresenter::PopulateHeaderOrRow(std::vector<std::string>& list, const TParsedTransaction* T,
                                               TDigitGrouping grouping, TRowMemo* memo) const
{
    std::unique_ptr<TParsedTransaction> blank;
    const bool header = T == nullptr;
    if (header) {
        blank = std::make_unique<TParsedTransaction>();
        T = blank.get();
    }
    const rtl::FormatSettings& fs = SettingsFor(grouping);
    TColumnCaptions& cc = ColumnCaptions();
    const TTransactionColumnCaptions& cap = cc.Transaction;
    TTransactionColumnPositions& pos = cc.TransactionPosition;
    auto money = [&](double v) { return rtl::FormatFloat(FCurrencyFormat, v, fs); };
    auto shares = [&](double v) { return rtl::FormatFloat(FSharesFormat, v, fs); };
    // A row's own dates are mostly one date (posted and initiated).
    std::optional<TRowMemo> rowMemo;
    TRowMemo& dates = memo ? *memo : rowMemo.emplace();
    auto date = [&](TDate d) -> std::string {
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
    // Each cell goes into the next slot, over whatever text it held.
    std::size_t used = 0;
    auto add = [&](const std::string& caption, auto&& value) {
        std::string& slot = used < list.size() ? list[used] : list.emplace_back();
        if (header)
            slot.assign(caption);
        else
            slot = std::forward<decltype(value)>(value);
        return static_cast<int>(used++);
    };
    const bool part = T->SplitPart();
    const bool noTradeDate = T->TradeDate() == 0;
    // The cells are formatted only for rows, never for the header.
    auto cell = [&](auto&& make) { return header ? std::string() : make(); };

    Place(pos.RowNo, add(cap.RowNo, cell([&] { return std::to_string(T->Row()); })));
    Place(pos.Date, add(cap.Date, cell([&] { return T->Date() == 0 ? std::string() : date(T->Date()); })));
    Place(pos.Payee, add(cap.Payee, T->Payee()));
    // A split part shows its own amount (the "$" line of its part).
    const double amount = part ? T->SplitAmount() : T->Amount();
    const double in = part ? (amount > 0 ? amount : 0) : T->AmountIn();
    const double out = part ? (amount < 0 ? -amount : 0) : T->AmountOut();
    Place(pos.Amount, add(cap.Amount, cell([&] { return amount == 0 ? std::string() : money(amount); })));
    Place(pos.In, add(cap.In, cell([&] { return in == 0 ? std::string() : money(in); })));
    Place(pos.Out, add(cap.Out, cell([&] { return out == 0 ? std::string() : money(out); })));
    Place(pos.Balance, add(cap.Balance, cell([&] {
              return T->Balance() == 0 && part ? std::string() : money(T->Balance());
          })));
    Place(pos.Currency, add(cap.Currency, T->Currency()));
    Place(pos.Memo, add(cap.Memo, T->Memo()));
    Place(pos.CheckNo, add(cap.CheckNo, T->CheckNum()));
    Place(pos.UniqueTransID, add(cap.UniqueTransID, T->Reference()));
    Place(pos.DebitCredit, add(cap.DebitCredit, T->TransType()));
    Place(pos.InvestmentAction, add(cap.InvestmentAction, T->InvestmentAction()));
    Place(pos.SecurityID, add(cap.SecurityID, T->SecurityID()));
    Place(pos.SecurityName, add(cap.SecurityName, T->SecurityName()));
    Place(pos.Ticker, add(cap.Ticker, T->Ticker()));
    Place(pos.Price, add(cap.Price, cell([&] {
              const double price = T->Price();
              return price == 0 ? std::string() : shares(price);
          })));
    Place(pos.QuantityOfShares, add(cap.QuantityOfShares, cell([&] {
              return T->Quantity() == 0 ? std::string() : shares(T->Quantity());
          })));
    Place(pos.Commission, add(cap.Commission, cell([&] {
              return T->Commission() == 0 ? std::string() : shares(T->Commission());
          })));
    Place(pos.TradeDate, add(cap.TradeDate, cell([&] { return noTradeDate ? std::string() : date(T->TradeDate()); })));
    Place(pos.SellType, add(cap.SellType, noTradeDate ? std::string() : T->OptionSellType()));
    Place(pos.BuyType, add(cap.BuyType, noTradeDate ? std::string() : T->OptionBuyType()));
    Place(pos.Initiated, add(cap.Initiated, cell([&] {
              return T->InitiatedDate() == 0 ? std::string() : date(T->InitiatedDate());
          })));
    Place(pos.SettleDate, add(cap.SettleDate, cell([&] {
              return T->SettleDate() == 0 ? std::string() : date(T->SettleDate());
          })));
    Place(pos.AccountNo, add(cap.AccountNo, cell([&] { return T->AccountID(); })));
    Place(pos.AccountType, add(cap.AccountType, T->AccountRawType()));
    Place(pos.FileName, add(cap.FileName, T->FileName()));
    list.resize(used);
}

void TParsedFilePresenter::PopulateHeaderOrRowCategory(std::vector<std::string>& list, const TParsedCategory* C,
                                                       TDigitGrouping grouping) const
{
    list.clear();
    TParsedCategory blank;
    const bool header = C == nullptr;
    if (header)
        C = &blank;
    TColumnCaptions& cc = ColumnCaptions();
    TCategoryColumnPositions& pos = cc.CategoryPosition;
    auto add = [&](const std::string& caption, const std::string& value) {
        return services::AddHeaderOrValue(list, header, caption, value);
    };
    Place(pos.RowNo, add(cc.Transaction.RowNo, header ? std::string() : std::to_string(C->Row())));
    Place(pos.Name, add(cc.Category.Name, C->Name()));
    Place(pos.Description, add(cc.Category.Description, C->Description()));
    Place(pos.Type, add(cc.Category.Type, C->CategoryType()));
    Place(pos.Budget, add(cc.Category.Budget,
                          header ? std::string() : rtl::FormatFloat(FCurrencyFormat, C->Budget(), SettingsFor(grouping))));
    Place(pos.Tax, add(cc.Category.Tax, C->Tax() ? FTexts.Yes : FTexts.No));
    Place(pos.TaxSchedule, add(cc.Category.TaxSchedule, C->TaxSchedule()));
}

void TParsedFilePresenter::PopulateHeaderOrRowMemorized(std::vector<std::string>& list,
                                                        const TParsedTransaction* M, TDigitGrouping grouping) const
{
    list.clear();
    std::unique_ptr<TParsedMemorized> blank;
    const bool header = M == nullptr;
    if (header) {
        blank = std::make_unique<TParsedMemorized>();
        M = blank.get();
    }
    TColumnCaptions& cc = ColumnCaptions();
    TMemorizedColumnPositions& pos = cc.MemorizedPosition;
    auto add = [&](const std::string& caption, const std::string& value) {
        return services::AddHeaderOrValue(list, header, caption, value);
    };
    Place(pos.Row, add(cc.Memorized.Row, header ? std::string() : std::to_string(M->Row())));
    Place(pos.Payee, add(cc.Transaction.Payee, M->Payee()));
    Place(pos.Memo, add(cc.Transaction.Memo, M->Memo()));
    Place(pos.Amount, add(cc.Transaction.Amount,
                          header ? std::string() : rtl::FormatFloat(FCurrencyFormat, M->Amount(), SettingsFor(grouping))));
    Place(pos.Type, add(cc.Memorized.Type, M->TransType()));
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

// Character cells a text takes: two for the wide scripts of East Asia, one
// for any other character. Cheap enough for every cell of a big list, and
// close enough to the screen width to pick the texts worth measuring.
std::size_t CellsOf(std::string_view text)
{
    std::size_t cells = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0xE0) {
            i += lead < 0xC0 ? 1 : 2;
            ++cells;
            continue;
        }
        // Three and four byte characters: CJK, kana, hangul and full-width
        // forms take two cells.
        char32_t c = lead >= 0xF0 ? 0x10000 : static_cast<char32_t>(lead & 0x0F) << 12;
        if (lead < 0xF0 && i + 1 < text.size())
            c |= static_cast<char32_t>(static_cast<unsigned char>(text[i + 1]) & 0x3F) << 6;
        const bool wide = c >= 0x10000 || (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
                          (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
                          (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                          (c >= 0xFFE0 && c <= 0xFFE6);
        cells += wide ? 2 : 1;
        i += lead >= 0xF0 ? 4 : 3;
    }
    return cells;
}

} // namespace

void TParsedFilePresenter::FitColumns(ui::TCheckListView* lv, int minimumExtra)
{
    // The texts with the most character cells are measured on screen: bytes
    // say little (a Cyrillic letter takes two, a Chinese one three bytes and
    // two cells), and measuring every cell of a big list takes too long.
    constexpr std::size_t kMeasured = 32;
    std::vector<std::pair<std::size_t, std::size_t>> candidates; // (cells, row), smallest first
    candidates.reserve(kMeasured + 1);
    auto fewerCells = [](const auto& a, const auto& b) { return a.first > b.first; };
    for (std::size_t c = 0; c < lv->ColumnCount(); ++c) {
        candidates.clear();
        for (std::size_t i = 0; i < lv->ItemCount(); ++i) {
            const std::string_view text = lv->Item(i).CellText(c);
            // A text with fewer bytes than the smallest kept has no more cells.
            if (candidates.size() == kMeasured && text.size() <= candidates.front().first)
                continue;
            const std::size_t cells = CellsOf(text);
            if (candidates.size() == kMeasured && cells <= candidates.front().first)
                continue;
            candidates.emplace_back(cells, i);
            std::push_heap(candidates.begin(), candidates.end(), fewerCells);
            if (candidates.size() > kMeasured) {
                std::pop_heap(candidates.begin(), candidates.end(), fewerCells);
                candidates.pop_back();
            }
        }
        int widest = 0;
        for (const auto& [cells, row] : candidates)
            widest = std::max(widest, TextWidth(std::string(lv->Item(row).CellText(c))));
        ui::TListColumn& column = lv->Column(c);
        column.Width = (candidates.empty() ? 0 : widest) + 14;
        // The first column also holds each row's tick box.
        if (c == 0)
            column.Width += FTickBoxWidth;
        // Never narrower than its caption, also after a new translation.
        const int minimum = std::max(CaptionWidth(column.Caption), TextWidth(column.Caption) + minimumExtra);
        if (column.Width < minimum)
            column.Width = minimum;
    }
    lv->Changed();
}

void TParsedFilePresenter::AdjustColumnWidthByHeader(ui::TCheckListView* lv)
{
    if (!lv || lv->ItemCount() == 0 || FRowTextsMode == TRowTexts::Deferred)
        return;
    FitColumns(lv, 30);
}

void TParsedFilePresenter::SetStatusBar(ui::TStatusBar* StatusBar, const std::string& s)
{
    if (StatusBar)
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
    for (std::size_t i = 0; i < FListView->ItemCount(); ++i)
        if (FListView->Item(i).Selected)
            FListView->Item(i).Checked = setchecked;
    FListView->Changed();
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

// Compares two rows by the value behind `Column` when the column is one of
// `columns`; otherwise asks the list to compare the cell texts.
template <class T>
int CompareByValue(const ui::TListItem& Item1, const ui::TListItem& Item2, std::size_t Column,
                   ui::TSortDirection Direction, bool& DoDefault,
                   std::initializer_list<std::pair<std::uint8_t, double (*)(const T&)>> columns)
{
    DoDefault = false;
    const T* a = Item1.DataAs<T>();
    const T* b = Item2.DataAs<T>();
    if (!a || !b)
        return 0;
    for (const auto& [position, value] : columns)
        if (Column == position)
            return Factor(Direction) * Sign(value(*a) - value(*b));
    DoDefault = true;
    return 0;
}

} // namespace

int TParsedFilePresenter::CompareItems(const ui::TListItem& Item1, const ui::TListItem& Item2, std::size_t Column,
                                       ui::TSortDirection Direction, bool& DoDefault) const
{
    using T = TParsedTransaction;
    const TTransactionColumnPositions& pos = ColumnCaptions().TransactionPosition;
    // Every column that shows a number or a date sorts by its value.
    return CompareByValue<T>(Item1, Item2, Column, Direction, DoDefault,
                             {{pos.RowNo, [](const T& t) { return static_cast<double>(t.Row()); }},
                              {pos.Date, [](const T& t) { return t.Date(); }},
                              {pos.Amount, [](const T& t) { return t.Amount(); }},
                              {pos.In, [](const T& t) { return t.AmountIn(); }},
                              {pos.Out, [](const T& t) { return t.AmountOut(); }},
                              {pos.Balance, [](const T& t) { return t.Balance(); }},
                              {pos.Price, [](const T& t) { return t.Price(); }},
                              {pos.QuantityOfShares, [](const T& t) { return t.Quantity(); }},
                              {pos.Commission, [](const T& t) { return t.Commission(); }},
                              {pos.TradeDate, [](const T& t) { return t.TradeDate(); }},
                              {pos.Initiated, [](const T& t) { return t.InitiatedDate(); }},
                              {pos.SettleDate, [](const T& t) { return t.SettleDate(); }}});
}

int TParsedFilePresenter::CompareCategoryItems(const ui::TListItem& Item1, const ui::TListItem& Item2,
                                               std::size_t Column, ui::TSortDirection Direction,
                                               bool& DoDefault) const
{
    using C = TParsedCategory;
    const TCategoryColumnPositions& pos = ColumnCaptions().CategoryPosition;
    return CompareByValue<C>(Item1, Item2, Column, Direction, DoDefault,
                             {{pos.RowNo, [](const C& c) { return static_cast<double>(c.Row()); }},
                              {pos.Budget, [](const C& c) { return c.Budget(); }}});
}

int TParsedFilePresenter::CompareMemorizedItems(const ui::TListItem& Item1, const ui::TListItem& Item2,
                                                std::size_t Column, ui::TSortDirection Direction,
                                                bool& DoDefault) const
{
    using T = TParsedTransaction;
    const TMemorizedColumnPositions& pos = ColumnCaptions().MemorizedPosition;
    return CompareByValue<T>(Item1, Item2, Column, Direction, DoDefault,
                             {{pos.Row, [](const T& t) { return static_cast<double>(t.Row()); }},
                              {pos.Amount, [](const T& t) { return t.Amount(); }}});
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
