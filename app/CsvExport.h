#pragma once
// Writing the statement lists as delimited text (and, for the spreadsheet
// writer, as a workbook). The row texts are the presenter's, so the columns,
// their order and their number formats are those of the lists.
//
// Files are UTF-8 without a BOM, every line ended by CR LF, written to a
// temporary file beside the target and renamed over it on success.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class TParsedFilePresenter;
class TParsedTransaction;
class TParsedCategory;

namespace ui {
class IMessageSink;
class TCheckListView;
}

// Whether a text cell is guarded against being run as a formula.
enum class TFormulaGuard { Off, On };

// One field as it goes into the file. Guarded: a text beginning with "=",
// "@", a tab or a CR, or with "+" or "-" unless it is a plain signed number
// (the sign, then digits, points and commas, with a digit), gets a leading
// apostrophe, so a spreadsheet shows it instead of running it. Clean:
// quotes become ".", CR and LF blanks, the separator "." (a blank when the
// separator is "."), never quoted. Otherwise quotes are doubled and the
// field is quoted when it holds CR, LF, a quote or the separator, or is all
// digits and longer than 11.
std::string PrepareCSVValue(std::string_view s, std::string_view separator, bool clean,
                            TFormulaGuard guard = TFormulaGuard::Off);

// How the cells of one file are written: a value handed to the writer.
struct TCsvFormat {
    std::string Separator = ",";
    bool Clean = false; // "Clean to avoid quotes"
    // Every cell of every column is guarded (PrepareCSVValue). These marks
    // (the locale's decimal and thousand separators) may stand in a plain
    // signed number besides points and commas: "-1 234,50" is no formula.
    std::vector<std::string> NumberMarks;

    std::string Line(const std::vector<std::string>& cells) const;
};

struct TCsvOptions {
    bool FirstRowColumnNames = true; // "&First Row Column Names"
    bool FixReferences = false;      // "Add R to references"
    bool CleanValues = false;        // "Clean to avoid quotes" (quiet mode's option)
    // The output-format choice rbCSVOUTPOSH: SaveCSVFile writes the fixed
    // three-column layout instead of the list's columns. It sits on the
    // output panel the main window hides, so no user reaches it.
    bool FixedThreeColumns = false;
};

class TCsvExport {
public:
    // Neither is owned. Failures are shown through `messages` (null: stderr).
    TCsvExport(TParsedFilePresenter& presenter, ui::IMessageSink* messages);

    TCsvOptions Options;

    // The ticked rows of one list; true when the file was written, else the
    // presenter's "Cannot save to this file" is shown. SaveCSVFile writes
    // the fixed three-column layout under Options.FixedThreeColumns.
    bool SaveCSVFile(const std::string& aFileName);
    bool SaveCSVFileCategories(const std::string& aFileName);
    bool SaveCSVFileMemorized(const std::string& aFileName);
    // A layout for a personal-finance program's import (Date, Description,
    // Original Description, Amount, Transaction Type, Category, Account Name,
    // Labels, Notes).
    bool SaveCSVMintFile(const std::string& aFileName);
    // The transactions as a workbook with one sheet; an unticked row leaves
    // an empty sheet row.
    bool SaveXLSFile(const std::string& aFileName);

    // The format of each list's file under the presenter's settings and
    // Options: separator, clean flag and the number marks.
    TCsvFormat TransactionFormat() const;
    TCsvFormat CategoryFormat() const;
    TCsvFormat MemorizedFormat() const;

    // One line: the row texts (the captions without an object) as `format`
    // writes them.
    std::string PopulateTransactionLine(const TCsvFormat& format, const TParsedTransaction* T) const;
    std::string PopulateCategoryLine(const TCsvFormat& format, const TParsedCategory* Category) const;
    std::string PopulateMemorizedLine(const TCsvFormat& format, const TParsedTransaction* M) const;

private:
    // The fixed three-column layout: the line "tran_date,tran_amount,description",
    // then for each ticked whole transaction (never a split part) its date
    // as dd/mm/yyyy, its amount as 0.00;-0.00 (a point, whatever the locale)
    // and its notes, the notes prepared and guarded like any field; always
    // separated by commas. No reference rule.
    bool SaveThreeColumnFile(const std::string& aFileName);
    // The format with the list separator, the clean option and the
    // locale's number marks.
    TCsvFormat ListFormat() const;
    // Streams the lines that `each` gives (it calls its argument once per
    // line) into the file; false, with the user told, when it can't be written.
    bool WriteLines(const std::string& aFileName,
                    const std::function<void(const std::function<void(const std::string&)>&)>& each);
    // The header and the ticked rows of a categories or memorized list.
    template <class T>
    bool SaveList(const std::string& aFileName, ui::TCheckListView* lv, const TCsvFormat& format,
                  std::string (TCsvExport::*line)(const TCsvFormat&, const T*) const);
    void ShowCannotSave(const std::string& aFileName, const std::string& reason);

    TParsedFilePresenter& FPresenter;
    ui::IMessageSink* FMessages;
};
