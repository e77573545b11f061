/*
 * Fills the report table with transactions and turns it into a PDF file or a preview. GetDataset
 * creates the table once. AddTransactions reopens it and appends one row per index from
 * TransactionRowsToWrite. PDF and Print load a template resource, lay it out over the table
 * through Prepare, and then either export it or hand it to the process-wide preview callback. Each
 * failure returns false with its message in LastError, and the table's display controls stay off
 * while a report runs.
 */
#include "report/TransactionPrinter.h"

#include <exception>
#include <filesystem>
#include <utility>

#include "pdf/PdfExport.h"
#include "platform/report/Report.h"
#include "platform/report/ReportLayout.h"
#include "platform/report/ReportTable.h"
#include "platform/report/ReportTemplate.h"
#include "statement/ParsedTransaction.h"

using namespace engine;

namespace {

// This function-local static is created on first use and shared by every printer. It stays empty
// until SetPreviewWindow installs a window.
TTransactionPrinter::TPreviewWindow& PreviewWindow()
{
    static TTransactionPrinter::TPreviewWindow preview;
    return preview;
}

// Turns the table's display controls off for a scope.
class TControlsOff {
public:
    // Pairing EnableControls with the destructor turns the controls back on even when a step
    // throws or returns early.
    explicit TControlsOff(TReportTable& table) : FTable(table) { FTable.DisableControls(); }
    ~TControlsOff() { FTable.EnableControls(); }
    TControlsOff(const TControlsOff&) = delete;
    TControlsOff& operator=(const TControlsOff&) = delete;

private:
    TReportTable& FTable;
};

} // namespace

TTransactionPrinter::TTransactionPrinter() = default;
TTransactionPrinter::~TTransactionPrinter() = default;

TTransactionPrinter::TPreviewWindow TTransactionPrinter::SetPreviewWindow(TPreviewWindow preview)
{
    return std::exchange(PreviewWindow(), std::move(preview));
}

TReportTable* TTransactionPrinter::GetDataset()
{
    // The table is built only on the first call; later calls return the same table with whatever
    // rows it holds.
    if (!FDataset) {
        auto t = std::make_unique<TReportTable>();
        t->Name = "txDB";
        t->AddField("tdate", TFieldKind::fkDate, "Date");
        t->AddField("amount", TFieldKind::fkCurrency, "Amount");
        t->AddField("inflow", TFieldKind::fkCurrency, "In");
        t->AddField("outflow", TFieldKind::fkCurrency, "Out");
        t->AddField("balance", TFieldKind::fkCurrency, "Balance");
        t->AddField("payee", TFieldKind::fkString, "Payee", 255);
        t->AddField("memo", TFieldKind::fkString, "Memo", 255);
        t->AddField("category", TFieldKind::fkString, "Category", 255);
        t->AddField("checknum", TFieldKind::fkString, "Check #", 255);
        t->AddField("filename", TFieldKind::fkString, "File Name", 255);
        // 1 on the part of a split transaction: the report prints it under
        // its transaction without counting or summing it.
        t->AddField("splitpart", TFieldKind::fkFloat, "Split Part");
        FDataset = std::move(t);
    }
    return FDataset.get();
}

void TTransactionPrinter::AddTransaction(TReportTable* aDataSet, const TParsedTransaction& T)
{
    // Append starts the row and Post stores it. A part's row sets no date or balance, so those
    // fields keep whatever Append gave them.
    aDataSet->Append();
    const TRowInOut inOut = RowInOut(T);
    aDataSet->SetFloat("inflow", inOut.In);
    aDataSet->SetFloat("outflow", inOut.Out);
    if (T.SplitPart()) {
        // A part has its own amount and no balance; its date is its
        // transaction's, printed once above it.
        aDataSet->SetFloat("amount", T.SplitAmount());
        aDataSet->SetFloat("splitpart", 1);
    } else {
        aDataSet->SetFloat("tdate", T.Date());
        aDataSet->SetFloat("amount", T.Amount());
        aDataSet->SetFloat("balance", T.Balance());
        aDataSet->SetFloat("splitpart", 0);
    }
    aDataSet->SetText("category", T.RawCategory());
    aDataSet->SetText("payee", T.Payee());
    aDataSet->SetText("memo", T.Memo());
    aDataSet->SetText("checknum", T.CheckNum());
    aDataSet->SetText("filename", T.FileName());
    aDataSet->Post();
}

void TTransactionPrinter::AddTransactions(TReportTable* aDataSet, std::span<const TTransactionListItem> aListView)
{
    TControlsOff off(*aDataSet);
    aDataSet->Close();
    aDataSet->Open();
    // Each index from TransactionRowsToWrite has its Transaction dereferenced, so every index must
    // point at a row that has a transaction.
    for (std::size_t i : TransactionRowsToWrite(aListView)) AddTransaction(aDataSet, *aListView[i].Transaction);
}

bool TTransactionPrinter::Prepare(TReport& report, const std::string& aResourceName, const std::string& aTitle,
                                  TReportTable& aDataset)
{
    // Every exception from loading or laying out becomes LastError and false, so no exception
    // leaves Prepare.
    try {
        TReportTemplate t = TReportTemplate::LoadFromResource(aResourceName);
        t.Description = aTitle;
        TPrepareOptions options;
        options.Format = FormatSettings;
        if (Now) {
            options.HasNow = true;
            options.Now = *Now;
        }
        PrepareReport(report, t, {&aDataset}, options);
        return true;
    } catch (...) {
        LastError = engine::ExceptionMessage(std::current_exception());
        return false;
    }
}

bool TTransactionPrinter::PDF(const std::string& aFileName, const std::string& aResourceName,
                              const std::string& aTitle, TReportTable* aDataset)
{
    LastError.clear();
    // LastError was cleared first, so a null table gives false with an empty LastError.
    if (!aDataset) return false;
    TControlsOff off(*aDataset);
    pdf::TPDFExport writer;
    TReport report;
    if (!Prepare(report, aResourceName, aTitle, *aDataset)) return false;
    writer.FileName = aFileName;
    writer.ShowDialog = false;
    // The hook runs after the file name and the dialog switch are set, so it can change either
    // one.
    if (ConfigureExport) ConfigureExport(writer);
    if (report.Export(writer)) return true;
    // Export can fail without a message; the fixed text keeps LastError from being empty in that
    // case.
    LastError = report.LastError.empty() ? "The PDF file was not written" : report.LastError;
    return false;
}

bool TTransactionPrinter::Print(const std::string& aResourceName, const std::string& aTitle, TReportTable* aDataset)
{
    LastError.clear();
    if (!aDataset) return false;
    if (!PreviewWindow()) {
        LastError = "No preview window is available";
        return false;
    }
    TControlsOff off(*aDataset);
    pdf::TPdfExportRegistration pdfExport;
    pdfExport.Writer().SaveDialogTitle = ExportSaveTitle;
    pdfExport.Writer().OpenDocument = OpenDocument;
    TReport report;
    if (!Prepare(report, aResourceName, aTitle, *aDataset)) return false;
    pdfExport.Writer().DefaultPath = ExportFolder;
    // The export offers the name of the report's first statement.
    if (const int field = aDataset->FieldIndex("filename"); field >= 0 && aDataset->RecordCount() > 0)
        report.FileName = std::filesystem::path(aDataset->AsText(0, field)).filename().string();
    try {
        // The call sits inside the try, so an exception from the preview becomes LastError and
        // false instead of leaving Print.
        PreviewWindow()(report);
    } catch (...) {
        LastError = engine::ExceptionMessage(std::current_exception());
        return false;
    }
    return true;
}
