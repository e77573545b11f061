// render-report [OPTION...] OUT.pdf STATEMENT...: reads the statement files
// as the main window does, ticks every transaction and writes the report.
// The options set the PDF writer's settings that its options dialog sets.
// Exit status 0 only when the PDF was written. For end-to-end tests and
// benchmarks.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "pdf/PdfExport.h"
#include "platform/report/ReportTable.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/TextFile.h"
#include "report/TransactionPrinter.h"
#include "statement/ParsedAccount.h"
#include "statement/ParsedCategory.h"
#include "statement/ParsedTransaction.h"
#include "statement/ParserHelper.h"

namespace {

const char* const Usage =
    "usage: render-report [OPTION...] OUT.pdf STATEMENT...\n"
    "  --user-password=TEXT --owner-password=TEXT --pdfa --pages=RANGE\n"
    "  --no-compress --no-embed-fonts --no-print --no-modify --no-copy --no-annotate\n";

// The writer settings the options ask for, applied to the writer the
// printer makes.
struct TWriterOptions {
    std::string UserPassword, OwnerPassword, Pages;
    bool PdfA = false, Compress = true, EmbedFonts = true, EmbedFontsIfProtected = true;
    pdf::TPDFEncBits Permissions = pdf::ePrint | pdf::eModify | pdf::eCopy | pdf::eAnnot;

    // False for an option it does not know.
    bool Parse(const std::string& arg)
    {
        auto value = [&arg](const char* prefix, std::string& target) {
            const std::string p = prefix;
            if (arg.compare(0, p.size(), p) != 0) return false;
            target = arg.substr(p.size());
            return true;
        };
        const std::pair<const char*, pdf::TPDFEncBit> permissions[] = {
            {"--no-print", pdf::ePrint}, {"--no-modify", pdf::eModify},
            {"--no-copy", pdf::eCopy}, {"--no-annotate", pdf::eAnnot}};
        for (const auto& [name, bit] : permissions)
            if (arg == name) {
                Permissions = static_cast<pdf::TPDFEncBits>(Permissions & ~bit);
                return true;
            }
        if (arg == "--pdfa") PdfA = true;
        else if (arg == "--no-compress") Compress = false;
        else if (arg == "--no-embed-fonts") EmbedFonts = EmbedFontsIfProtected = false;
        else return value("--user-password=", UserPassword) || value("--owner-password=", OwnerPassword) ||
                    value("--pages=", Pages);
        return true;
    }

    void Apply(pdf::TPDFExport& writer) const
    {
        writer.UserPassword = UserPassword;
        writer.OwnerPassword = OwnerPassword;
        writer.PageNumbers = Pages;
        writer.PdfA = PdfA;
        writer.Compressed = Compress;
        writer.EmbeddedFonts = EmbedFonts;
        writer.EmbedFontsIfProtected = EmbedFontsIfProtected;
        writer.SetProtectionFlags(Permissions);
    }
};

} // namespace

int main(int argc, char** argv)
{
    TWriterOptions options;
    int first = 1;
    for (; first < argc && std::string(argv[first]).rfind("--", 0) == 0; ++first)
        if (!options.Parse(argv[first])) {
            std::fprintf(stderr, "render-report: unknown option %s\n%s", argv[first], Usage);
            return 2;
        }
    if (argc - first < 2) {
        std::fprintf(stderr, "%s", Usage);
        return 2;
    }
    const std::string out = argv[first];
    const rtl::FormatSettings fs = rtl::FormatSettings::UsEnglish();
    InitAccountRegistry();
    int status = 0;
    {
        std::vector<std::unique_ptr<TParsedTransaction>> transactions;
        for (int i = first + 1; i < argc; ++i) {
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
            printer.ConfigureExport = [&options](pdf::TPDFExport& writer) { options.Apply(writer); };
            if (!printer.PDF(out, "REP_PARSED_TRANSACTIONS", "", printer.GetDataset())) {
                std::fprintf(stderr, "%s: %s\n", out.c_str(), printer.LastError.c_str());
                status = 1;
            }
        }
    }
    ShutdownAccountRegistry();
    return status;
}
