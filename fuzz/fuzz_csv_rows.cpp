// Arbitrary bytes loaded as a statement file into the lists, as the quiet
// conversion loads one, and the lists written as CSV through the export the
// program uses: every file written must read back as CSV with the header's
// number of fields in every row and no cell that a spreadsheet would run
// as a formula. The first byte picks the reader (QIF or OFX), the
// separator and the export options.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/CsvExport.h"
#include "app/ParsedFilePresenter.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/TextFile.h"
#include "platform/ui/CheckListView.h"
#include "platform/ui/MessageSink.h"
#include "statement/StatementModel.h"

namespace {

// A folder of this process's own for the statement and the CSV files.
const std::string& WorkFolder()
{
    static const std::string folder = [] {
        std::string pattern = "/tmp/veskora-fuzz-csv-XXXXXX";
        if (!::mkdtemp(pattern.data())) std::abort();
        return pattern;
    }();
    return folder;
}

// The records of a CSV text: fields split at `separator` outside quotes,
// records at CR LF outside quotes. False when a quote is left open or a
// quoted field runs on into other text.
bool ReadCsv(const std::string& text, char separator, std::vector<std::vector<std::string>>& records)
{
    std::vector<std::string> record(1);
    bool quoted = false, wasQuoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c != '"') record.back() += c;
            else if (i + 1 < text.size() && text[i + 1] == '"') record.back() += text[++i];
            else quoted = false;
        } else if (c == '"' && record.back().empty() && !wasQuoted) {
            quoted = wasQuoted = true;
        } else if (c == separator) {
            record.emplace_back();
            wasQuoted = false;
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            ++i;
            records.push_back(std::move(record));
            record.assign(1, std::string());
            wasQuoted = false;
        } else if (wasQuoted) {
            return false;
        } else {
            record.back() += c;
        }
    }
    return !quoted && record.size() == 1 && record[0].empty();
}

// What a spreadsheet would run: a text that begins with "=", "@", a tab or
// a CR, or with "+" or "-" and is more than a plain signed number.
bool RunsAsFormula(const std::string& cell)
{
    if (cell.empty()) return false;
    if (std::string_view("=@\t\r").find(cell[0]) != std::string_view::npos) return true;
    if (cell[0] != '+' && cell[0] != '-') return false;
    return cell.find_first_not_of("0123456789.,", 1) != std::string::npos;
}

// Writes the lists with `save` and checks the file against `format`.
template <class TSave>
void CheckExport(const TCsvFormat& format, TSave save)
{
    const std::string out = WorkFolder() + "/out.csv";
    ::unlink(out.c_str());
    if (!save(out)) return; // an empty list writes no file
    const std::string text = rtl::ReadFileBytes(out);
    std::vector<std::vector<std::string>> records;
    if (format.Separator.size() != 1) std::abort();
    if (!ReadCsv(text, format.Separator[0], records)) __builtin_trap();
    if (records.empty()) __builtin_trap();
    const std::size_t columns = records.front().size();
    for (std::size_t r = 0; r < records.size(); ++r) {
        if (records[r].size() != columns) __builtin_trap();
        if (r == 0) continue;
        for (std::size_t c = 0; c < columns; ++c)
            if (RunsAsFormula(records[r][c])) __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const std::uint8_t options = data[0];
    const std::string file = WorkFolder() + ((options & 1) ? "/fuzz.ofx" : "/fuzz.qif");
    rtl::WriteFileAtomic(file, std::string(reinterpret_cast<const char*>(data) + 1, size - 1));

    rtl::FormatSettings fs = rtl::FormatSettings::UsEnglish();
    if (options & 2) {
        fs.DecimalSeparator = ",";
        fs.ThousandSeparator = ".";
        fs.ListSeparator = ";";
    }
    TStatementImportScope scope;
    {
        ui::TCheckListView transactions, categories, memorized;
        ui::TStatusBar status;
        TParsedFilePresenter presenter(fs);
        presenter.Init(&transactions, &categories, &memorized, nullptr, &status);
        presenter.SetErrorSink([](const std::string&) {});
        presenter.SetRowTexts(TRowTexts::Deferred);
        presenter.PopulateColumnHeader();
        presenter.ShowFile(file, std::string(), (options >> 4) % 3);

        TCsvExport csv(presenter, nullptr);
        csv.Options.CleanValues = (options & 4) != 0;
        csv.Options.FixReferences = (options & 8) != 0;
        CheckExport(csv.TransactionFormat(), [&](const std::string& out) { return csv.SaveCSVFile(out); });
        CheckExport(csv.CategoryFormat(), [&](const std::string& out) { return csv.SaveCSVFileCategories(out); });
        CheckExport(csv.MemorizedFormat(), [&](const std::string& out) { return csv.SaveCSVFileMemorized(out); });

        presenter.ClearListView(nullptr, 0);
        presenter.Init(nullptr, nullptr, nullptr, nullptr, nullptr);
    }
    return 0;
}
