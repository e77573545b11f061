#pragma once
// Writing the statement lists as delimited text (and, for the spreadsheet
// writer, as a workbook). The row texts are the presenter's, so the columns,
// their order and their number formats are those of the lists.
//
// Files are UTF-8 without a BOM, every line ended by CR LF, written to a
// temporary file beside the target and renamed over it on success.

#include <string>
#include <string_view>
#include <vector>

#include "statement/utils_cmd.h"

class TParsedFilePresenter;
class TParsedTransaction;
class TParsedCategory;

namespace ui {
class IMessageSink;
class TCheckListView;
}

// The field preparer's state: the clean flag (set only by quiet mode from
// the "Clean to avoid quotes" option) and the list separator it works with.
extern bool CleanCSVValues;
void SetCSVListSeparator(std::string separator);
const std::string& CSVListSeparator();

// One field as it goes into the file. Clean: quotes become ".", CR and LF
// blanks, the separator "." (a blank when the separator is "."), never
// quoted. Otherwise quotes are doubled and the field is quoted when it holds
// CR, LF, a quote or the separator, or is all digits and longer than 11.
std::string PrepareCSVValue(std::string_view s);
std::string PrepareCSVValue(std::string_view s, std::string_view separator, bool clean);

struct TCsvOptions {
    bool FirstRowColumnNames = true; // "&First Row Column Names"
    bool FixReferences = false;      // "Add R to references"
};

class TCsvExport {
public:
    // Neither is owned. Failures are shown through `messages` (null: stderr).
    TCsvExport(TParsedFilePresenter& presenter, ui::IMessageSink* messages);

    TCsvOptions Options;

    // The ticked rows of one list; true when the file was written, else the
    // presenter's "Cannot save to this file" is shown.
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

    // One line: the row texts (the captions without an object) joined by c,
    // each through prepare when one is given.
    std::string PopulateTransactionLine(const std::string& c, const TParsedTransaction* T,
                                        TPrepareFunction prepare) const;
    std::string PopulateCategoryLine(const std::string& c, const TParsedCategory* Category,
                                     TPrepareFunction prepare) const;
    std::string PopulateMemorizedLine(const std::string& c, const TParsedTransaction* M,
                                      TPrepareFunction prepare) const;

private:
    bool WriteLines(const std::string& aFileName, const std::vector<std::string>& lines);
    // The header and the ticked rows of a categories or memorized list.
    template <class T>
    bool SaveList(const std::string& aFileName, ui::TCheckListView* lv,
                  std::string (TCsvExport::*line)(const std::string&, const T*, TPrepareFunction) const);
    void ShowCannotSave(const std::string& aFileName, const std::string& reason);

    TParsedFilePresenter& FPresenter;
    ui::IMessageSink* FMessages;
};
