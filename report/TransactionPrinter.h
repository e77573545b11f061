#pragma once
// The bridge from the transaction list to the report: the ticked
// transactions are copied into the report's table ("txDB"), the report
// template is laid out over it, and the pages are written as a PDF file or
// shown in the preview.

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "platform/rtl/DateTime.h"
#include "platform/rtl/FormatSettings.h"
#include "statement/TransactionRows.h"

class TParsedTransaction;

namespace engine {
class TReport;
class TReportTable;
}

namespace pdf {
class TPDFExport;
}

// One row of the transaction list as the printer needs it: its tick and
// its transaction (null for rows that are not transactions).
using TTransactionListItem = TTransactionRow;

class TTransactionPrinter {
public:
    TTransactionPrinter();
    ~TTransactionPrinter();
    TTransactionPrinter(const TTransactionPrinter&) = delete;
    TTransactionPrinter& operator=(const TTransactionPrinter&) = delete;

    // The report table, created with its ten fields on the first call; owned
    // by the printer.
    engine::TReportTable* GetDataset();
    // Appends one row for T.
    static void AddTransaction(engine::TReportTable* aDataSet, const TParsedTransaction& T);
    // Appends the ticked transactions of the list, in list order, each
    // followed by its ticked parts in their own order, taken from the
    // transaction (a part's place in the list does not matter). A part
    // never goes without its transaction.
    void AddTransactions(engine::TReportTable* aDataSet, std::span<const TTransactionListItem> aListView);

    // Lays the template resource out over the table and writes the PDF file
    // without any dialog. True only when the file was written; otherwise
    // LastError says why and no file is left behind. Nothing happens (false)
    // when aDataset is null.
    bool PDF(const std::string& aFileName, const std::string& aResourceName, const std::string& aTitle,
             engine::TReportTable* aDataset);
    // Lays the report out and shows it in the preview window. False when
    // aDataset is null, no preview is registered, or the layout failed.
    bool Print(const std::string& aResourceName, const std::string& aTitle, engine::TReportTable* aDataset);

    std::string LastError;

    // Seams: the format settings and the date the report shows, and a hook
    // that adjusts the PDF writer before it runs (document id, options).
    rtl::FormatSettings FormatSettings = rtl::FormatSettings::UsEnglish();
    std::optional<rtl::TDateTime> Now;
    std::function<void(pdf::TPDFExport&)> ConfigureExport;

    // What the preview's PDF export starts with: its save dialog's title
    // (in the user's language) and folder, and the routine that opens the
    // written file when "Open after export" is ticked (none: the file is not
    // opened). The file name it offers is the first statement's, with ".pdf".
    std::string ExportSaveTitle;
    std::string ExportFolder;
    std::function<void(const std::string& fileName)> OpenDocument;

    // The preview window: shows the prepared report modally and returns when
    // it is closed. Registered by the program's windowed start; none in quiet
    // mode. Answers the one it replaces, so a scope can put it back.
    using TPreviewWindow = std::function<void(engine::TReport&)>;
    static TPreviewWindow SetPreviewWindow(TPreviewWindow preview);

private:
    std::unique_ptr<engine::TReportTable> FDataset;
    bool Prepare(engine::TReport& report, const std::string& aResourceName, const std::string& aTitle,
                 engine::TReportTable& aDataset);
};
