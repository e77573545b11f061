// render-report OUT.pdf STATEMENT...: reads the statement files as the main
// window does, ticks every transaction and writes the report. Exit status 0
// only when the PDF was written. For end-to-end tests and benchmarks.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/report/ReportTable.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/TextFile.h"
#include "report/TransactionPrinter.h"
#include "statement/ParsedAccount.h"
#include "statement/ParsedCategory.h"
#include "statement/ParsedTransaction.h"
#include "statement/ParserHelper.h"

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: render-report OUT.pdf STATEMENT...\n");
        return 2;
    }
    const rtl::FormatSettings fs = rtl::FormatSettings::UsEnglish();
    InitAccountRegistry();
    int status = 0;
    {
        std::vector<std::unique_ptr<TParsedTransaction>> transactions;
        for (int i = 2; i < argc; ++i) {
            const std::string file = argv[i];
            std::vector<std::string> lines;
            try {
                lines = rtl::LoadTextFileLines(file);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "%s: %s\n", file.c_str(), e.what());
                status = 1;
                continue;
            }
            try {
                const int n = ParseStatementStrings(
                    lines, file, "m/d/y", [](int, int) { return true; },
                    [&](std::unique_ptr<TParsedTransaction> t) { transactions.push_back(std::move(t)); },
                    [](std::unique_ptr<TParsedCategory>) {}, [](std::unique_ptr<TParsedTransaction>) {}, [] {}, "",
                    fs);
                if (n == 0) std::fprintf(stderr, "%s: no transactions read\n", file.c_str());
            } catch (const std::exception& e) {
                std::fprintf(stderr, "%s: %s\n", file.c_str(), e.what());
                status = 1;
            }
        }
        if (status == 0) {
            std::vector<TTransactionListItem> rows;
            rows.reserve(transactions.size());
            for (const auto& t : transactions) rows.push_back({true, t.get()});
            TTransactionPrinter printer;
            printer.FormatSettings = fs;
            printer.AddTransactions(printer.GetDataset(), rows);
            if (!printer.PDF(argv[1], "REP_PARSED_TRANSACTIONS", "", printer.GetDataset())) {
                std::fprintf(stderr, "%s: %s\n", argv[1], printer.LastError.c_str());
                status = 1;
            }
        }
    }
    ShutdownAccountRegistry();
    return status;
}
