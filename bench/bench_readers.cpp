// Reading speed of the statement readers on generated 100,000-transaction
// files: SGML OFX (one element per line), XML OFX on a single line, and QIF
// (LF and CR-only line ends), and on crafted files that once cost quadratic
// time: 100,000 statements in one OFX file, 50,000 card targets in one
// statement, one record of 100,000 split lines (each part numbered as the
// list numbers it), payees and memos of 300,000 blanks. Each run goes
// through the statement entry from the file on disk to handed-over
// transactions (reading, text decoding,
// scanning, the model and the hand-over), and frees what it read. Counters:
// bytes per second of the file, and the peak resident memory of one read
// (the process's high-water mark is reset before it).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/TextFile.h"
#include "statement/ParsedAccount.h"
#include "statement/ParsedTransaction.h"
#include "statement/StatementModel.h"
#include "statement/StatementReader.h"

namespace {

constexpr int kTransactions = 100000;

// The generated files live in one temporary folder for the whole run.
class TInputs {
public:
    TInputs()
    {
        char pattern[] = "/tmp/veskora-bench-XXXXXX";
        if (!mkdtemp(pattern)) throw std::runtime_error("no temporary folder");
        FDir = pattern;
    }
    ~TInputs()
    {
        std::error_code ec;
        std::filesystem::remove_all(FDir, ec);
    }
    // The generated file's path; the file is made on first use.
    const std::string& File(const std::string& format)
    {
        auto& slot = FFiles[format];
        if (!slot.empty()) return slot;
        if (format == "qif-cr") {
            // The QIF file with every line end a CR alone.
            std::string text = rtl::ReadFileBytes(File("qif"));
            std::replace(text.begin(), text.end(), '\n', '\r');
            slot = Write("statement-cr.qif", text);
        } else if (format == "ofx-statements") {
            std::string text = "OFXHEADER:100\n\n<OFX><BANKMSGSRSV1>\n";
            for (int i = 0; i < kTransactions; ++i)
                text += "<STMTTRNRS><STMTRS><CURDEF>USD<BANKACCTFROM><ACCTID>" + std::to_string(i) +
                        "</BANKACCTFROM><BANKTRANLIST><STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240105<TRNAMT>-1.00"
                        "<NAME>Shop</STMTTRN></BANKTRANLIST></STMTRS></STMTTRNRS>\n";
            slot = Write("statements.ofx", text + "</BANKMSGSRSV1></OFX>\n");
        } else if (format == "ofx-cards") {
            std::string text = "OFXHEADER:100\n\n<OFX><CREDITCARDMSGSRSV1><CCSTMTTRNRS><CCSTMTRS><CURDEF>USD"
                               "<CCACCTFROM><ACCTID>9</CCACCTFROM><BANKTRANLIST>\n";
            for (int i = 0; i < kTransactions; ++i)
                text += "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240105<TRNAMT>-1.00<NAME>Shop<CCACCTTO><ACCTID>" +
                        std::to_string(i % 50000) + "</CCACCTTO></STMTTRN>\n";
            slot = Write("cards.ofx", text + "</BANKTRANLIST></CCSTMTRS></CCSTMTTRNRS></CREDITCARDMSGSRSV1></OFX>\n");
        } else if (format == "ofx-blank-runs") {
            // Three transactions whose payee and memo hold runs of 300,000
            // blanks (about as many bytes as 10,000 plain transactions).
            const std::string run(300000, ' ');
            std::string text = "OFXHEADER:100\n\n<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS><CURDEF>USD"
                               "<BANKACCTFROM><BANKID>1<ACCTID>2</BANKACCTFROM><BANKTRANLIST>\n";
            for (int i = 0; i < 3; ++i)
                text += "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240105<TRNAMT>-1.00<NAME>A" + run +
                        "B<MEMO>POS PURCHASE" + run + "X</STMTTRN>\n";
            slot = Write("blank-runs.ofx", text + "</BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\n");
        } else if (format == "qif-splits") {
            std::string text = "!Type:Bank\nD01/05/2024\nT-100000.00\nPShop\n";
            for (int i = 0; i < kTransactions; ++i) text += "SFood\nEpart\n$-1.00\n";
            slot = Write("splits.qif", text + "^\n");
        } else {
            const std::string out = FDir + "/statement." + (format == "qif" ? "qif" : format + ".ofx");
            const std::string cmd = "python3 '" VESKORA_GENERATOR "' " + format + " " +
                                    std::to_string(kTransactions) + " '" + out + "'";
            if (std::system(cmd.c_str()) != 0) throw std::runtime_error("generator failed: " + cmd);
            slot = out;
        }
        return slot;
    }

private:
    std::string Write(const std::string& name, const std::string& text)
    {
        const std::string path = FDir + "/" + name;
        rtl::WriteFileAtomic(path, text);
        return path;
    }

    std::string FDir;
    std::map<std::string, std::string> FFiles;
};

TInputs& Inputs()
{
    static TInputs inputs;
    return inputs;
}

// Resets the kernel's high-water mark of this process's resident memory.
void ResetPeakMemory()
{
    if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

// VmHWM in megabytes (0 when the kernel does not tell).
double PeakMemoryMB()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmHWM:") {
            double kb = 0;
            status >> kb;
            return kb / 1024.0;
        }
        std::getline(status, key);
    }
    return 0;
}

// Keeps every transaction until the run's end, and numbers each split part
// after its transaction, as the list does.
struct TKeep : IStatementReceiver {
    std::vector<TParsedTransaction*> Kept;
    void Transaction(TParsedTransaction* T) override { Kept.push_back(T); }
    void SplitPart(TParsedTransaction* part) override
    {
        part->SetRow(part->SplitNumber());
        Kept.push_back(part);
    }
};

void BM_Read(benchmark::State& state, const std::string& format, int expected)
{
    const rtl::FormatSettings fs = rtl::FormatSettings::UsEnglish();
    const std::string& file = Inputs().File(format);
    const auto fileBytes = static_cast<std::int64_t>(std::filesystem::file_size(file));
    double peak = 0;
    int count = 0;
    for (auto _ : state) {
        state.PauseTiming();
        InitStatementImport(fs);
        ResetPeakMemory();
        state.ResumeTiming();
        {
            TKeep keep;
            keep.Kept.reserve(kTransactions);
            TStatementRequest request;
            request.FileName = file;
            request.DateOrder = "m/d/y";
            request.Currency = "USD";
            request.Format = fs;
            count = ReadStatementFile(request, keep).Count;
            peak = std::max(peak, PeakMemoryMB());
        }
        // Freeing what was read is part of the cost (accounts and parts).
        ShutdownStatementImport();
    }
    if (count != expected) state.SkipWithError("not every transaction was read");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * fileBytes);
    state.counters["file_MB"] = static_cast<double>(fileBytes) / 1e6;
    state.counters["peak_rss_MB"] = peak;
    state.counters["transactions"] = count;
}

BENCHMARK_CAPTURE(BM_Read, sgml_ofx_100k, std::string("sgml"), kTransactions)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK_CAPTURE(BM_Read, xml_ofx_one_line_100k, std::string("xml"), kTransactions)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK_CAPTURE(BM_Read, qif_100k, std::string("qif"), kTransactions)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
// One record of 100,000 parts: no slower per line than the plain file.
BENCHMARK_CAPTURE(BM_Read, qif_one_record_of_100k_parts, std::string("qif-splits"), 1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK_CAPTURE(BM_Read, qif_100k_cr_line_ends, std::string("qif-cr"), kTransactions)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK_CAPTURE(BM_Read, ofx_100k_statements, std::string("ofx-statements"), kTransactions)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_Read, ofx_50k_card_targets, std::string("ofx-cards"), kTransactions)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_Read, ofx_600k_blank_runs, std::string("ofx-blank-runs"), 3)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

BENCHMARK_MAIN();
