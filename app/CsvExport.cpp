#include "app/CsvExport.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <stdexcept>

#include <xlsxwriter.h>

#include "app/ParsedFilePresenter.h"
#include "platform/rtl/AtomicFile.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/TextFile.h"
#include "platform/ui/CheckListView.h"
#include "platform/ui/MessageSink.h"
#include "statement/ParsedCategory.h"
#include "statement/ParsedTransaction.h"
#include "statement/ParsedTransactionColumnNames.h"
#include "statement/TransactionRows.h"

namespace {

bool AllDigits(std::string_view s)
{
    for (char ch : s)
        if (ch < '0' || ch > '9')
            return false;
    return true;
}

// Turns every occurrence of `from` into `to`.
void ReplaceAll(std::string& s, std::string_view from, std::string_view to)
{
    if (from.empty())
        return;
    std::string out;
    out.reserve(s.size());
    std::size_t start = 0;
    for (std::size_t hit; (hit = s.find(from, start)) != std::string::npos; start = hit + from.size()) {
        out.append(s, start, hit - start);
        out.append(to);
    }
    out.append(s, start, std::string::npos);
    s = std::move(out);
}

// The length of the number mark (a point, a comma or one of `marks`, the
// separators of the locale's numbers) that `s` begins with, or 0.
std::size_t NumberMark(std::string_view s, const std::vector<std::string>& marks)
{
    if (s[0] == '.' || s[0] == ',')
        return 1;
    for (const std::string& mark : marks)
        if (!mark.empty() && s.substr(0, mark.size()) == mark)
            return mark.size();
    return 0;
}

// A sign, then digits and number marks only, with a digit among them: a
// number a spreadsheet reads as such, never a formula.
bool PlainSignedNumber(std::string_view s, const std::vector<std::string>& marks)
{
    if (s.size() < 2 || (s[0] != '+' && s[0] != '-'))
        return false;
    bool digit = false;
    for (std::size_t i = 1; i < s.size();) {
        if (s[i] >= '0' && s[i] <= '9') {
            digit = true;
            ++i;
        } else if (const std::size_t mark = NumberMark(s.substr(i), marks)) {
            i += mark;
        } else {
            return false;
        }
    }
    return digit;
}

// A cell a spreadsheet would take for a formula (or a command).
bool LooksLikeFormula(std::string_view s, const std::vector<std::string>& marks)
{
    if (s.empty())
        return false;
    const char c = s[0];
    if (c == '=' || c == '@' || c == '\t' || c == '\r')
        return true;
    return (c == '+' || c == '-') && !PlainSignedNumber(s, marks);
}

const std::vector<std::string> kNoMarks;

} // namespace

namespace {

// The bytes that make an unclean field quoted: CR, LF, the quote and a
// one-byte separator.
class TQuoteBytes {
public:
    explicit TQuoteBytes(std::string_view sep)
    {
        for (char ch : {'\r', '\n', '"'})
            FQuotes[static_cast<unsigned char>(ch)] = true;
        if (sep.size() == 1)
            FQuotes[static_cast<unsigned char>(sep[0])] = true;
    }
    bool In(std::string_view s) const
    {
        for (char ch : s)
            if (FQuotes[static_cast<unsigned char>(ch)])
                return true;
        return false;
    }

private:
    bool FQuotes[256] = {};
};

// Whether an unclean field must be quoted: it holds CR, LF, a quote or the
// separator, or is all digits and longer than 11 (a spreadsheet would round
// it). One pass for the usual one-character separator.
[[gnu::always_inline]] inline bool NeedsQuotes(std::string_view s, std::string_view sep, const TQuoteBytes& quoteBytes)
{
    if (quoteBytes.In(s))
        return true;
    if (sep.size() > 1 && s.find(sep) != std::string_view::npos)
        return true;
    return s.size() > 11 && AllDigits(s);
}

// The room WriteField may take for `s`: every byte a doubled quote, the two
// quotes and the apostrophe.
std::size_t FieldRoom(std::string_view s)
{
    return 2 * s.size() + 3;
}

// Writes an unclean field at `w` (FieldRoom(s) bytes free) and returns its
// end. The apostrophe is part of the field: it never needs quotes itself.
[[gnu::always_inline]] inline char* WriteField(char* w, std::string_view s, std::string_view sep, bool guarded,
                                               const TQuoteBytes& quoteBytes)
{
    const bool quoted = NeedsQuotes(s, sep, quoteBytes);
    if (quoted)
        *w++ = '"';
    if (guarded)
        *w++ = '\'';
    if (!quoted) {
        if (!s.empty())
            std::memcpy(w, s.data(), s.size());
        return w + s.size();
    }
    for (char ch : s) {
        *w++ = ch;
        if (ch == '"')
            *w++ = '"';
    }
    *w++ = '"';
    return w;
}

void AppendCSVValue(std::string& out, std::string_view s, std::string_view sep, bool clean, TFormulaGuard guard,
                    const std::vector<std::string>& marks, const TQuoteBytes& quoteBytes)
{
    const bool guarded = guard == TFormulaGuard::On && LooksLikeFormula(s, marks);
    if (clean) {
        std::string r;
        if (guarded)
            r += '\'';
        r.append(s);
        ReplaceAll(r, "\"", ".");
        ReplaceAll(r, "\r", " ");
        ReplaceAll(r, "\n", " ");
        ReplaceAll(r, sep, sep == "." ? " " : ".");
        out += r;
        return;
    }
    const std::size_t at = out.size();
    out.resize(at + FieldRoom(s));
    char* end = WriteField(out.data() + at, s, sep, guarded, quoteBytes);
    out.resize(static_cast<std::size_t>(end - out.data()));
}

} // namespace

std::string PrepareCSVValue(std::string_view s, std::string_view sep, bool clean, TFormulaGuard guard)
{
    std::string r;
    r.reserve(s.size() + 3);
    AppendCSVValue(r, s, sep, clean, guard, kNoMarks, TQuoteBytes(sep));
    return r;
}

namespace {

// Writes the lines of one format: what depends on the format alone (the
// number columns as bits, the bytes that call for quotes) is worked out
// once, not for every row.
class TLineWriter {
public:
    explicit TLineWriter(const TCsvFormat& format) : FFormat(format), FQuoteBytes(format.Separator) {}

    void Append(std::string& out, const std::vector<std::string>& cells) const
    {
        const std::string& sep = FFormat.Separator;
        if (FFormat.Clean) {
            for (std::size_t i = 0; i < cells.size(); ++i) {
                if (i > 0)
                    out += sep;
                AppendCSVValue(out, cells[i], sep, true, TFormulaGuard::On, FFormat.NumberMarks, FQuoteBytes);
            }
            return;
        }
        // The whole line written into room taken at once.
        const std::size_t at = out.size();
        std::size_t room = 0;
        for (const std::string& cell : cells)
            room += FieldRoom(cell) + sep.size();
        out.resize(at + room);
        char* w = out.data() + at;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (i > 0) {
                if (sep.size() == 1)
                    *w++ = sep[0];
                else {
                    std::memcpy(w, sep.data(), sep.size());
                    w += sep.size();
                }
            }
            w = WriteField(w, cells[i], sep, LooksLikeFormula(cells[i], FFormat.NumberMarks), FQuoteBytes);
        }
        out.resize(static_cast<std::size_t>(w - out.data()));
    }

private:
    const TCsvFormat& FFormat;
    TQuoteBytes FQuoteBytes;
};

} // namespace

std::string TCsvFormat::Line(const std::vector<std::string>& cells) const
{
    std::string line;
    TLineWriter(*this).Append(line, cells);
    return line;
}

TCsvExport::TCsvExport(TParsedFilePresenter& presenter, ui::IMessageSink* messages)
    : FPresenter(presenter), FMessages(messages)
{
}

namespace {

TDigitGrouping Grouping(const TCsvFormat& format)
{
    // A cleaned field turns separators into points, so grouped amounts would
    // read "1.234.50"; clean output has no grouping.
    return format.Clean ? TDigitGrouping::Drop : TDigitGrouping::Keep;
}

} // namespace

TCsvFormat TCsvExport::ListFormat() const
{
    const rtl::FormatSettings& fs = FPresenter.FormatSettings();
    TCsvFormat format;
    format.Separator = fs.ListSeparator;
    format.Clean = Options.CleanValues;
    // The amounts are written with the locale's marks ("-1 234,50"): still
    // plain numbers, never guarded.
    format.NumberMarks = {fs.DecimalSeparator, fs.ThousandSeparator};
    return format;
}

// Every column is guarded alike: an identifier comes from the file as
// freely as a payee does. The program's own numbers and dates, and the
// identifiers of real files ("+201407170000001", "-5", "ID-12/3"), are
// never formula-like, so they are written exactly as they are.
TCsvFormat TCsvExport::TransactionFormat() const
{
    return ListFormat();
}

TCsvFormat TCsvExport::CategoryFormat() const
{
    return ListFormat();
}

TCsvFormat TCsvExport::MemorizedFormat() const
{
    return ListFormat();
}

std::string TCsvExport::PopulateTransactionLine(const TCsvFormat& format, const TParsedTransaction* T) const
{
    std::vector<std::string> texts;
    FPresenter.PopulateHeaderOrRow(texts, T, Grouping(format));
    return format.Line(texts);
}

std::string TCsvExport::PopulateCategoryLine(const TCsvFormat& format, const TParsedCategory* Category) const
{
    std::vector<std::string> texts;
    FPresenter.PopulateHeaderOrRowCategory(texts, Category, Grouping(format));
    return format.Line(texts);
}

std::string TCsvExport::PopulateMemorizedLine(const TCsvFormat& format, const TParsedTransaction* M) const
{
    std::vector<std::string> texts;
    FPresenter.PopulateHeaderOrRowMemorized(texts, M, Grouping(format));
    return format.Line(texts);
}

void TCsvExport::ShowCannotSave(const std::string& aFileName, const std::string& reason)
{
    std::string text = FPresenter.Texts().CannotSave + ": " + aFileName;
    if (!reason.empty())
        text += " (" + reason + ")";
    if (FMessages)
        FMessages->ShowMessage(text, ui::TMessageKind::Error);
    else
        ui::TStderrMessageSink().ShowMessage(text, ui::TMessageKind::Error);
}

bool TCsvExport::WriteLines(const std::string& aFileName,
                            const std::function<void(const std::function<void(const std::string&)>&)>& each)
{
    try {
        rtl::TAtomicFile file(aFileName);
        each([&file](const std::string& line) {
            file.Write(line);
            file.Write("\r\n");
        });
        file.Commit();
        return true;
    } catch (const std::exception& e) {
        ShowCannotSave(aFileName, e.what());
        return false;
    }
}

bool TCsvExport::SaveCSVFile(const std::string& aFileName)
{
    if (Options.FixedThreeColumns)
        return SaveThreeColumnFile(aFileName);
    ui::TCheckListView* lv = FPresenter.ListView();
    const TCsvFormat format = TransactionFormat();
    const bool written = WriteLines(aFileName, [&](const std::function<void(const std::string&)>& put) {
        // The captions are fields like any other: one that holds the
        // separator would otherwise shift every column after it.
        if (Options.FirstRowColumnNames)
            put(PopulateTransactionLine(format, nullptr));
        // One set of cells and one line, written over for every row.
        std::vector<std::string> texts;
        std::string line;
        TParsedFilePresenter::TRowMemo memo;
        const TLineWriter writer(format);
        auto write = [&](ui::TListItem& item, TParsedTransaction* T) {
            if (Options.FixReferences && !T->Reference().empty() && T->Reference()[0] != 'R') {
                T->SetReference("R" + T->Reference());
                FPresenter.FillTransactionListItem(item);
            }
            FPresenter.PopulateHeaderOrRow(texts, T, Grouping(format), &memo);
            line.clear();
            writer.Append(line, texts);
            put(line);
        };
        // Each ticked transaction, then its ticked parts as the model orders
        // them: a part never appears without its transaction.
        std::vector<TTransactionRow> rows;
        rows.reserve(lv ? lv->ItemCount() : 0);
        for (std::size_t i = 0; lv && i < lv->ItemCount(); ++i)
            rows.push_back({lv->Item(i).Checked, lv->Item(i).DataAs<TParsedTransaction>()});
        for (std::size_t i : TransactionRowsToWrite(rows))
            write(lv->Item(i), lv->Item(i).DataAs<TParsedTransaction>());
    });
    if (lv)
        lv->Changed();
    return written;
}

bool TCsvExport::SaveThreeColumnFile(const std::string& aFileName)
{
    ui::TCheckListView* lv = FPresenter.ListView();
    // A fixed layout: comma-separated, "." in amounts and "/" in dates
    // whatever the locale.
    rtl::FormatSettings fs = FPresenter.FormatSettings();
    fs.DecimalSeparator = ".";
    fs.ThousandSeparator = ",";
    fs.DateSeparator = "/";
    TCsvFormat format;
    format.Separator = ",";
    format.Clean = Options.CleanValues;
    const TLineWriter writer(format);
    return WriteLines(aFileName, [&](const std::function<void(const std::string&)>& put) {
        put("tran_date,tran_amount,description");
        std::vector<std::string> cells(3);
        std::string line;
        for (std::size_t i = 0; lv && i < lv->ItemCount(); ++i) {
            const ui::TListItem& item = lv->Item(i);
            const TParsedTransaction* T = item.DataAs<TParsedTransaction>();
            if (!item.Checked || !T || T->SplitPart())
                continue;
            cells[0] = T->Date() == 0 ? std::string() : rtl::FormatDateTime("dd/mm/yyyy", T->Date(), fs);
            cells[1] = rtl::FormatFloat("0.00;-0.00", T->Amount(), fs);
            cells[2] = T->Notes();
            line.clear();
            writer.Append(line, cells);
            put(line);
        }
    });
}

template <class T>
bool TCsvExport::SaveList(const std::string& aFileName, ui::TCheckListView* lv, const TCsvFormat& format,
                          std::string (TCsvExport::*line)(const TCsvFormat&, const T*) const)
{
    return WriteLines(aFileName, [&](const std::function<void(const std::string&)>& put) {
        if (Options.FirstRowColumnNames)
            put((this->*line)(format, nullptr));
        for (std::size_t i = 0; lv && i < lv->ItemCount(); ++i) {
            const ui::TListItem& item = lv->Item(i);
            const T* object = item.DataAs<T>();
            if (item.Checked && object)
                put((this->*line)(format, object));
        }
    });
}

bool TCsvExport::SaveCSVFileCategories(const std::string& aFileName)
{
    return SaveList<TParsedCategory>(aFileName, FPresenter.ListViewCategories(), CategoryFormat(),
                                     &TCsvExport::PopulateCategoryLine);
}

bool TCsvExport::SaveCSVFileMemorized(const std::string& aFileName)
{
    return SaveList<TParsedTransaction>(aFileName, FPresenter.ListViewMemorized(), MemorizedFormat(),
                                        &TCsvExport::PopulateMemorizedLine);
}

bool TCsvExport::SaveCSVMintFile(const std::string& aFileName)
{
    ui::TCheckListView* lv = FPresenter.ListView();
    // This layout always uses "." and "," in numbers, whatever the locale.
    rtl::FormatSettings fs = FPresenter.FormatSettings();
    fs.DecimalSeparator = ".";
    fs.ThousandSeparator = ",";
    const TCsvFormat format = ListFormat();
    std::vector<std::string> lines;
    std::vector<std::string> fields = {"Date",     "Description",  "Original Description", "Amount", "Transaction Type",
                                       "Category", "Account Name", "Labels",               "Notes"};
    lines.push_back(format.Line(fields));
    try {
        for (std::size_t i = 0; lv && i < lv->ItemCount(); ++i) {
            const ui::TListItem& item = lv->Item(i);
            const TParsedTransaction* T = item.DataAs<TParsedTransaction>();
            if (!item.Checked || !T)
                continue;
            std::string description = rtl::Trim(T->Payee());
            if (description.empty())
                description = rtl::Trim(T->Memo());
            if (description.empty() && !T->RawCategory().empty())
                description = T->RawCategory();
            fields = {T->Date() == 0 ? std::string() : rtl::FormatDateTime("m/dd/yyyy", T->Date(), fs),
                      description,
                      description,
                      rtl::FormatFloat("0.00;-0.00", std::abs(T->Amount()), fs),
                      T->Amount() > 0 ? "credit" : "debit",
                      T->RawJustCategory(),
                      T->AccountName(),
                      T->RawClass(),
                      T->Memo()};
            lines.push_back(format.Line(fields));
        }
    } catch (const std::exception& e) {
        ShowCannotSave(aFileName, e.what());
        return false;
    }
    if (!WriteLines(aFileName, [&](const std::function<void(const std::string&)>& put) {
            for (const std::string& line : lines)
                put(line);
        }))
        return false;
    if (FMessages)
        FMessages->ShowMessage("CSV Mint file is saved. Copy the CSV file to your Mac and import it there "
                               "with the Mac edition of the personal-finance program (its menu for importing "
                               "CSV files).",
                               ui::TMessageKind::Information);
    return true;
}

bool TCsvExport::SaveXLSFile(const std::string& aFileName)
{
    ui::TCheckListView* lv = FPresenter.ListView();
    // The workbook library writes by name: into the atomic file's
    // temporary file, renamed over the target on success.
    std::unique_ptr<rtl::TAtomicFile> file;
    try {
        file = std::make_unique<rtl::TAtomicFile>(aFileName);
        file->HandOverToNamedWriter();
    } catch (const std::exception& e) {
        ShowCannotSave(aFileName, e.what());
        return false;
    }
    lxw_workbook* workbook = workbook_new(file->WritingPath().c_str());
    lxw_worksheet* sheet = workbook ? workbook_add_worksheet(workbook, nullptr) : nullptr;
    bool ok = sheet != nullptr;
    lxw_row_t row = 0;
    auto writeRow = [&](const std::vector<std::string>& texts) {
        for (std::size_t col = 0; ok && col < texts.size(); ++col)
            ok = worksheet_write_string(sheet, row, static_cast<lxw_col_t>(col), texts[col].c_str(), nullptr) ==
                 LXW_NO_ERROR;
    };
    std::vector<std::string> texts;
    if (ok && Options.FirstRowColumnNames) {
        FPresenter.PopulateHeaderOrRow(texts, nullptr);
        writeRow(texts);
        ++row;
    }
    for (std::size_t i = 0; ok && lv && i < lv->ItemCount(); ++i, ++row) {
        const ui::TListItem& item = lv->Item(i);
        const TParsedTransaction* T = item.DataAs<TParsedTransaction>();
        if (!item.Checked || !T)
            continue;
        FPresenter.PopulateHeaderOrRow(texts, T);
        writeRow(texts);
    }
    if (workbook && workbook_close(workbook) != LXW_NO_ERROR)
        ok = false;
    std::string reason;
    if (ok) {
        try {
            file->Commit();
        } catch (const std::exception& e) {
            ok = false;
            reason = e.what();
        }
    }
    if (!ok) {
        file->Abort();
        ShowCannotSave(aFileName, reason);
    }
    return ok;
}
