#include "app/CsvExport.h"

#include <cmath>
#include <cstdio>
#include <exception>
#include <stdexcept>

#include <unistd.h>
#include <xlsxwriter.h>

#include "app/ParsedFilePresenter.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/TextFile.h"
#include "platform/ui/CheckListView.h"
#include "platform/ui/MessageSink.h"
#include "statement/ParsedCategory.h"
#include "statement/ParsedTransaction.h"

bool CleanCSVValues = false;

namespace {

std::string& ListSeparatorSlot()
{
    static std::string separator = ",";
    return separator;
}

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

std::string JoinPrepared(const std::string& c, std::vector<std::string>& texts, TPrepareFunction prepare)
{
    if (prepare)
        for (std::string& t : texts)
            t = prepare(t);
    return JoinStrings(c, texts);
}

TDigitGrouping Grouping()
{
    // A cleaned field turns separators into points, so grouped amounts would
    // read "1.234.50"; clean output has no grouping.
    return CleanCSVValues ? TDigitGrouping::Drop : TDigitGrouping::Keep;
}

} // namespace

void SetCSVListSeparator(std::string separator)
{
    ListSeparatorSlot() = std::move(separator);
}

const std::string& CSVListSeparator()
{
    return ListSeparatorSlot();
}

std::string PrepareCSVValue(std::string_view s, std::string_view sep, bool clean)
{
    if (clean) {
        std::string r(s);
        ReplaceAll(r, "\"", ".");
        ReplaceAll(r, "\r", " ");
        ReplaceAll(r, "\n", " ");
        ReplaceAll(r, sep, sep == "." ? " " : ".");
        return r;
    }
    std::string r;
    r.reserve(s.size() + 2);
    for (char ch : s) {
        r += ch;
        if (ch == '"')
            r += '"';
    }
    const bool quote = s.find_first_of("\r\n\"") != std::string_view::npos ||
                       (!sep.empty() && s.find(sep) != std::string_view::npos) || (s.size() > 11 && AllDigits(s));
    if (quote)
        r = "\"" + r + "\"";
    return r;
}

std::string PrepareCSVValue(std::string_view s)
{
    return PrepareCSVValue(s, CSVListSeparator(), CleanCSVValues);
}

TCsvExport::TCsvExport(TParsedFilePresenter& presenter, ui::IMessageSink* messages)
    : FPresenter(presenter), FMessages(messages)
{
}

std::string TCsvExport::PopulateTransactionLine(const std::string& c, const TParsedTransaction* T,
                                                TPrepareFunction prepare) const
{
    std::vector<std::string> texts;
    FPresenter.PopulateHeaderOrRow(texts, T, Grouping());
    return JoinPrepared(c, texts, prepare);
}

std::string TCsvExport::PopulateCategoryLine(const std::string& c, const TParsedCategory* Category,
                                             TPrepareFunction prepare) const
{
    std::vector<std::string> texts;
    FPresenter.PopulateHeaderOrRowCategory(texts, Category, Grouping());
    return JoinPrepared(c, texts, prepare);
}

std::string TCsvExport::PopulateMemorizedLine(const std::string& c, const TParsedTransaction* M,
                                              TPrepareFunction prepare) const
{
    std::vector<std::string> texts;
    FPresenter.PopulateHeaderOrRowMemorized(texts, M, Grouping());
    return JoinPrepared(c, texts, prepare);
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

bool TCsvExport::WriteLines(const std::string& aFileName, const std::vector<std::string>& lines)
{
    std::string bytes;
    for (const std::string& line : lines) {
        bytes += line;
        bytes += "\r\n";
    }
    try {
        rtl::WriteFileAtomic(aFileName, bytes);
        return true;
    } catch (const std::exception& e) {
        ShowCannotSave(aFileName, e.what());
        return false;
    }
}

bool TCsvExport::SaveCSVFile(const std::string& aFileName)
{
    ui::TCheckListView* lv = FPresenter.ListView();
    const std::string c = FPresenter.FormatSettings().ListSeparator;
    SetCSVListSeparator(c);
    std::vector<std::string> lines;
    // The captions are fields like any other: one that holds the separator
    // would otherwise shift every column after it.
    if (Options.FirstRowColumnNames)
        lines.push_back(PopulateTransactionLine(c, nullptr, PrepareCSVValue));
    for (std::size_t i = 0; lv && i < lv->ItemCount(); ++i) {
        ui::TListItem& item = lv->Item(i);
        TParsedTransaction* T = item.DataAs<TParsedTransaction>();
        if (!item.Checked || !T)
            continue;
        if (Options.FixReferences && !T->Reference().empty() && T->Reference()[0] != 'R') {
            T->SetReference("R" + T->Reference());
            FPresenter.FillTransactionListItem(item);
        }
        lines.push_back(PopulateTransactionLine(c, T, PrepareCSVValue));
    }
    if (lv)
        lv->Changed();
    return WriteLines(aFileName, lines);
}

template <class T>
bool TCsvExport::SaveList(const std::string& aFileName, ui::TCheckListView* lv,
                          std::string (TCsvExport::*line)(const std::string&, const T*, TPrepareFunction) const)
{
    const std::string c = FPresenter.FormatSettings().ListSeparator;
    SetCSVListSeparator(c);
    std::vector<std::string> lines;
    if (Options.FirstRowColumnNames)
        lines.push_back((this->*line)(c, nullptr, PrepareCSVValue));
    for (std::size_t i = 0; lv && i < lv->ItemCount(); ++i) {
        const ui::TListItem& item = lv->Item(i);
        const T* object = item.DataAs<T>();
        if (item.Checked && object)
            lines.push_back((this->*line)(c, object, PrepareCSVValue));
    }
    return WriteLines(aFileName, lines);
}

bool TCsvExport::SaveCSVFileCategories(const std::string& aFileName)
{
    return SaveList<TParsedCategory>(aFileName, FPresenter.ListViewCategories(), &TCsvExport::PopulateCategoryLine);
}

bool TCsvExport::SaveCSVFileMemorized(const std::string& aFileName)
{
    return SaveList<TParsedTransaction>(aFileName, FPresenter.ListViewMemorized(),
                                        &TCsvExport::PopulateMemorizedLine);
}

bool TCsvExport::SaveCSVMintFile(const std::string& aFileName)
{
    ui::TCheckListView* lv = FPresenter.ListView();
    // This layout always uses "." and "," in numbers, whatever the locale.
    rtl::FormatSettings fs = FPresenter.FormatSettings();
    fs.DecimalSeparator = ".";
    fs.ThousandSeparator = ",";
    const std::string c = fs.ListSeparator;
    SetCSVListSeparator(c);
    std::vector<std::string> lines;
    std::vector<std::string> fields = {"Date",     "Description",  "Original Description", "Amount", "Transaction Type",
                                       "Category", "Account Name", "Labels",               "Notes"};
    lines.push_back(JoinPrepared(c, fields, PrepareCSVValue));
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
            lines.push_back(JoinPrepared(c, fields, PrepareCSVValue));
        }
    } catch (const std::exception& e) {
        ShowCannotSave(aFileName, e.what());
        return false;
    }
    if (!WriteLines(aFileName, lines))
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
    // The workbook is written beside the target and renamed over it.
    std::string temp = aFileName + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) {
        ShowCannotSave(aFileName, "cannot create a file beside it");
        return false;
    }
    close(fd);
    lxw_workbook* workbook = workbook_new(temp.c_str());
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
    if (ok && std::rename(temp.c_str(), aFileName.c_str()) != 0)
        ok = false;
    if (!ok) {
        std::remove(temp.c_str());
        ShowCannotSave(aFileName, std::string());
    }
    return ok;
}
