#include "app/MainWindow.h"

#include "app/ParsedFilePresenter.h"
#include "report/TransactionPrinter.h"

namespace {

const char* const kStatementFilter =
    "Statement files (OFX, QFX, QBO, OFC, ASO, QIF, QMTF)|*.ofx;*.qfx;*.qbo;*.ofc;*.aso;*.qif;*.qmtf";

} // namespace

std::string TfmMain::OpenDialogFilter(const std::string& allFiles)
{
    return std::string(kStatementFilter) + "|" + allFiles + " (*.*)|*.*";
}

TfmMain::TfmMain(TMainWindowDeps deps) : FDeps(std::move(deps))
{
    FPresenter = FDeps.Presenter ? FDeps.Presenter : &GetParsedFilePresenter();

    // The layout's texts and states before any translation.
    btReadFile.Caption = "Browse and Load";
    btSave.Caption = "Convert to PDF";
    btPrint.Caption = "Print";
    btCopyToClipboard.Caption = "Copy to Clipboard";
    ckSelectAll = {{"Select &All"}, true};
    ckOpenAfterSave = {{"Open After Save"}, true};
    ckClean = {{"Clean to avoid quotes"}, false};
    ckFixReferences = {{"Add R to references"}, false};
    ckFirstRowColumnNames = {{"&First Row Column Names"}, true};
    cbQIFDateFormat = {{"MM/DD/YYYY", "DD/MM/YYYY", "YYYY/MM/DD"}, "MM/DD/YYYY", 0};
    cbCurrencyFormat = {{"0.00;-0.00", "0.00;(0.00)", "#.00;-#.00", ",0.00;,0.00", ",#.00;,#.00", "0;-0", "#;-#"},
                        "0.00;-0.00", 0};
    cbSharesFormat = {{"0.0000;-0.0000", "0.0000;(0.0000)", "#.0000;-#.0000", ",0.0000;,0.0000", ",#.0000;,#.0000",
                       "0;-0", "#;-#"},
                      "0.0000;-0.0000", 0};
    cbDateFormat = {{"YYYY-MM-DD", "#YYYY-MM-DD#"}, "YYYY-MM-DD", 0};
    laQIFDateFormat.Caption = "QIF Dates:";
    Label2.Caption = "Currency Format:";
    laSharesFormat.Caption = "Shares Format:";
    Label3.Caption = "Date Format:";
    laCurrencyFormatTest.Caption = " ";
    laSharesFormatTest.Caption = " ";
    laDateFormatTest.Caption = " ";
    grBoxInputSettings.Caption = "Input Settings";
    grBoxOutputSettings.Caption = "Output Settings";
    paCSVOUT.Visible = false;
    tsGrid.Caption = "Contents";
    tsFile.Caption = "Source";
    tsSettings.Caption = "Settings";
    tsTransactions.Caption = "Transactions";
    tsCategories.Caption = "Categories";
    tsMemorized.Caption = "Memorized";
    mnFile.Caption = "File";
    mnLoad.Caption = "Load...";
    mnSave.Caption = "Save...";
    mnExit.Caption = "Exit";
    mnEdit.Caption = "Edit";
    mnCopyToClipboard.Caption = "Copy To Clipboard";
    UndoLastLoad1 = {"Undo Last Load", false};
    mnSettings.Caption = "Settings";
    mnLanguage.Caption = "Language";
    mnAddEditTranslation = {"Add/Edit translation...", false};
    Submitselectedtranslation1 = {"Submit selected translation", false};
    mnHelp.Caption = "Help";
    mnOnlineHelp.Caption = "Online Help";
    mnCheckForUpdates = {"Check For Updates...", false};
    mnAbout.Caption = "About";
    OpenDialog1.Title = "Select a transaction file(s)";
    OpenDialog1.DefaultExt = "QFX";
    OpenDialog1.Filter = OpenDialogFilter(FTexts.AllFiles);
    SaveDialog1.Title = "Save data to...";
    SaveDialog1.DefaultExt = "pdf";
    SaveDialog1.Filter = "(*.pdf)|*.pdf";
    Bounds = {0, 0, 608, 354, false};
}

TfmMain::~TfmMain()
{
    FormDestroy();
}

void TfmMain::FormCreate() {}
void TfmMain::ApplicationEvents1Idle() {}
void TfmMain::btReadFileClick() {}
void TfmMain::edFileNameKeyPress(char) {}
void TfmMain::btSaveClick() {}
void TfmMain::btPrintClick() {}
bool TfmMain::FormCloseQuery() { return true; }
void TfmMain::FormDestroy() {}
bool TfmMain::LoadFromCommandLine() { return false; }
void TfmMain::mnLoadClick() { btReadFileClick(); }
void TfmMain::mnSaveClick() { btSaveClick(); }
void TfmMain::mnExitClick() {}
void TfmMain::mnEditClick() {}
void TfmMain::mnCopyToClipboardClick() { btCopyToClipboardClick(); }
void TfmMain::UndoLastLoad1Click() {}
void TfmMain::mnLanguageClick() {}
void TfmMain::mnLanguageItemClick(std::size_t) {}
void TfmMain::mnAddEditTranslationClick() {}
void TfmMain::Submitselectedtranslation1Click() {}
void TfmMain::mnCheckForUpdatesClick() {}
void TfmMain::mnOnlineHelpClick() {}
void TfmMain::mnAboutClick() {}
void TfmMain::btCopyToClipboardClick() {}
void TfmMain::laCopyrightClick() {}
void TfmMain::ckSelectAllClick() {}
void TfmMain::cbCurrencyFormatChange() {}
void TfmMain::cbSharesFormatChange() {}
void TfmMain::cbDateFormatChange() {}
void TfmMain::cbCurrencyFormatExit(TComboBox&) {}
void TfmMain::cbDateFormatExit() {}
void TfmMain::pcMainChange() {}
void TfmMain::FormatChanged(const std::string&, TControl&) {}
void TfmMain::SetStatusBar(const std::string&) {}
void TfmMain::Translate(std::uint16_t, const std::string&) {}
void TfmMain::PostTranslate() {}
void TfmMain::Changed() {}
void TfmMain::UpdateUndoState() {}
void TfmMain::TakeFormats() {}
void TfmMain::LoadOne(const std::string&) {}
void TfmMain::CaptionContentsPages() {}
void TfmMain::AfterLoad() {}
void TfmMain::RunPrinter(const std::function<void(TTransactionPrinter&)>&) {}
