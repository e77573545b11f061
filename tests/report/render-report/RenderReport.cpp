// render-report [OPTION...] OUT.pdf STATEMENT...: reads the statement files
// as the main window does (through the one statement entry, split parts as
// rows of their own), ticks every transaction and writes the report. The
// options set the PDF writer's settings that its options dialog sets.
// Prints "FILE: N rows" for each file on stdout. Exit status 0 only when
// the PDF was written and every file gave rows. For end-to-end tests and
// benchmarks.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "pdf/PdfExport.h"
#include "platform/report/ReportTable.h"
#include "platform/rtl/FormatSettings.h"
#include "report/TransactionPrinter.h"
#include "statement/ParsedTransaction.h"
#include "statement/StatementModel.h"
#include "statement/StatementReader.h"

namespace {

// Keeps every transaction, and each split part after it with its date and
// payee, as the list does.
class TRows : public IStatementReceiver {
public:
    std::vector<TParsedTransaction*> Rows;

    void Transaction(TParsedTransaction* T) override
    {
        T->StampSplitParts();
        Rows.push_back(T);
    }
    void SplitPart(TParsedTransaction* part) override { Rows.push_back(part); }
};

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
    const rtl::FormatSettings fs = rtl::FormatSettings::FromEnvironment();
    InitStatementImport(fs);
    int status = 0;
    {
        TRows rows;
        for (int i = first + 1; i < argc; ++i) {
            TStatementRequest request;
            request.FileName = argv[i];
            request.Format = fs;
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
        std::vector<TParsedTransaction*>& transactions = rows.Rows;
        if (status == 0) {
            std::vector<TTransactionListItem> items;
            items.reserve(transactions.size());
            for (const TParsedTransaction* t : transactions) items.push_back({true, t});
            TTransactionPrinter printer;
            printer.FormatSettings = fs;
            printer.AddTransactions(printer.GetDataset(), items);
            printer.ConfigureExport = [&options](pdf::TPDFExport& writer) { options.Apply(writer); };
            if (!printer.PDF(out, "REP_PARSED_TRANSACTIONS", "", printer.GetDataset())) {
                std::fprintf(stderr, "%s: %s\n", out.c_str(), printer.LastError.c_str());
                status = 1;
            }
        }
    }
    ShutdownStatementImport();
    return status;
}
