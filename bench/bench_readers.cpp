// Reading speed of the statement readers on generated 100,000-transaction
// files: SGML OFX (one element per line), XML OFX on a single line, and QIF.
// Each run is the readers' ParseFile: from the file on disk to handed-over
// transactions (reading, text decoding, scanning, the model and the
// hand-over). A second set goes through the line interface (the text split
// into lines first), as callers that hold lines use it. Counters: bytes per
// second of the file, and the peak resident memory of one read (the
// process's high-water mark is reset before it).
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
#include "statement/OFXParser.h"
#include "statement/OFXScanner.h"
#include "statement/ParsedTransaction.h"
#include "statement/QIFParser.h"
#include "statement/StatementModel.h"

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
        if (slot.empty()) {
            const std::string out = FDir + "/statement." + (format == "qif" ? "qif" : format + ".ofx");
            const std::string cmd = "python3 '" VESKORA_GENERATOR "' " + format + " " +
                                    std::to_string(kTransactions) + " '" + out + "'";
            if (std::system(cmd.c_str()) != 0) throw std::runtime_error("generator failed: " + cmd);
            slot = out;
        }
        return slot;
    }

private:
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

enum class TFormat { Sgml, Xml, Qif };
enum class TRoad { File, Lines };

void BM_Read(benchmark::State& state, TFormat format, TRoad road)
{
    const rtl::FormatSettings fs = rtl::FormatSettings::UsEnglish();
    const std::string& file = Inputs().File(format == TFormat::Sgml ? "sgml"
                                            : format == TFormat::Xml ? "xml"
                                                                     : "qif");
    const auto fileBytes = static_cast<std::int64_t>(std::filesystem::file_size(file));
    InitStatementImport(fs);
    double peak = 0;
    int count = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::unique_ptr<TParsedTransaction>> kept;
        kept.reserve(kTransactions);
        ResetPeakMemory();
        state.ResumeTiming();

        auto keep = [&](std::unique_ptr<TParsedTransaction> T) { kept.push_back(std::move(T)); };
        if (road == TRoad::File) {
            if (format == TFormat::Qif)
                count = TQIFParser::ParseFile(file, {}, keep, {}, {}, {}, "m/d/y", "USD", fs);
            else
                count = TOFXParser::ParseFile(file, {}, keep, fs);
        } else if (format == TFormat::Qif) {
            const std::vector<std::string> lines = rtl::LoadTextFileLines(file);
            count = TQIFParser::ParseStrings(lines, file, {}, keep, {}, {}, {}, "m/d/y", "USD", fs);
        } else {
            const std::vector<std::string> lines =
                rtl::SplitLines(DecodeOFXOwnedText(rtl::ReadFileBytes(file)));
            count = TOFXParser::ParseStrings(lines, file, {}, keep, fs);
        }

        state.PauseTiming();
        peak = std::max(peak, PeakMemoryMB());
        kept.clear();
        state.ResumeTiming();
    }
    ShutdownStatementImport();
    if (count != kTransactions) state.SkipWithError("not every transaction was read");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * fileBytes);
    state.counters["file_MB"] = static_cast<double>(fileBytes) / 1e6;
    state.counters["peak_rss_MB"] = peak;
    state.counters["transactions"] = count;
}

BENCHMARK_CAPTURE(BM_Read, sgml_ofx_100k, TFormat::Sgml, TRoad::File)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK_CAPTURE(BM_Read, xml_ofx_one_line_100k, TFormat::Xml, TRoad::File)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK_CAPTURE(BM_Read, qif_100k, TFormat::Qif, TRoad::File)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK_CAPTURE(BM_Read, sgml_ofx_100k_lines, TFormat::Sgml, TRoad::Lines)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK_CAPTURE(BM_Read, xml_ofx_one_line_100k_lines, TFormat::Xml, TRoad::Lines)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK_CAPTURE(BM_Read, qif_100k_lines, TFormat::Qif, TRoad::Lines)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

BENCHMARK_MAIN();
