// render-report OUT.pdf STATEMENT...: reads the statement files as the main
// window does (through the one statement entry, split parts as rows of
// their own), ticks every transaction and writes the report. Prints
// "FILE: N rows" for each file on stdout. Exit status 0 only when the PDF
// was written and every file gave rows. For end-to-end tests and benchmarks.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/report/ReportTable.h"
#include "platform/rtl/FormatSettings.h"
#include "report/TransactionPrinter.h"
#include "statement/DateHelper.h"
#include "statement/ParsedTransaction.h"
#include "statement/StatementModel.h"
#include "statement/StatementReader.h"

namespace {

// Keeps every transaction, and each split part after its parent with the
// parent's date and payee, as the list does.
class TRows : public IStatementReceiver {
public:
    std::vector<std::unique_ptr<TParsedTransaction>> Rows;

    void Transaction(std::unique_ptr<TParsedTransaction> T) override
    {
        const std::vector<TParsedTransaction*> parts = T->SplitParent() ? T->Split() : std::vector<TParsedTransaction*>();
        const TDate date = T->Date();
        const std::string payee = T->Payee();
        Rows.push_back(std::move(T));
        for (TParsedTransaction* part : parts) {
            if (!part)
                continue;
            part->SetDate(date);
            part->SetPayee(payee);
            Rows.emplace_back(part); // the parts are the rows' own from here
        }
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: render-report OUT.pdf STATEMENT...\n");
        return 2;
    }
    const rtl::FormatSettings fs = rtl::FormatSettings::FromEnvironment();
    InitStatementImport(fs);
    int status = 0;
    {
        TRows rows;
        for (int i = 2; i < argc; ++i) {
            TStatementRequest request;
            request.FileName = argv[i];
            request.Format = fs;
            request.DateOrder = TDateHelper::GetDateFormatByIndex(TDateHelper::GetDateFormatIndex(""));
            const std::size_t before = rows.Rows.size();
            try {
                const TStatementReport report = ReadStatementFile(request, rows);
                for (const std::string& line : report.Notices(request.FileName))
                    std::fprintf(stderr, "%s\n", line.c_str());
                if (!report.Succeeded())
                    status = 1;
            } catch (const std::exception& e) {
                std::fprintf(stderr, "%s: %s\n", argv[i], e.what());
                status = 1;
            }
            std::printf("%s: %zu rows\n", argv[i], rows.Rows.size() - before);
        }
        std::vector<std::unique_ptr<TParsedTransaction>>& transactions = rows.Rows;
        if (status == 0) {
            std::vector<TTransactionListItem> items;
            items.reserve(transactions.size());
            for (const auto& t : transactions) items.push_back({true, t.get()});
            TTransactionPrinter printer;
            printer.FormatSettings = fs;
            printer.AddTransactions(printer.GetDataset(), items);
            if (!printer.PDF(argv[1], "REP_PARSED_TRANSACTIONS", "", printer.GetDataset())) {
                std::fprintf(stderr, "%s: %s\n", argv[1], printer.LastError.c_str());
                status = 1;
            }
        }
    }
    ShutdownStatementImport();
    return status;
}
