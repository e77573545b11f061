/*
 * Helpers that drive the main window the way a user does and build the files the window tests
 * read. Load and SetTick act through the window's own button and Qt model, then check that the
 * logic-side list followed. ColumnTexts reads back from that logic list. WriteStatement writes an
 * OFX file into the fixture's temporary folder. The free functions run pdftotext and qpdf on
 * output files and list the statement files of the test corpus.
 */
#include "tests/app/qt/MainWindowTestSupport.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QPushButton>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "tests/support/ExternalTool.h"

namespace mainwindowtest {

void MainWindowFixture::Load(TfmMainWindow& w, const std::vector<std::string>& files)
{
    // The answer is queued before the click because the button's handler asks the scripted
    // dialogs, which take answers in order and cancel once none are left.
    Dialogs.Opens.push_back(files);
    w.btReadFile->click();
}

void MainWindowFixture::SetTick(TfmMainWindow& w, std::size_t row, bool checked)
{
    // What a click on the tick box does: the view's model takes the new state.
    QAbstractItemModel* model = w.lvImport->model();
    ASSERT_TRUE(model->setData(model->index(static_cast<int>(row), 0), checked ? Qt::Checked : Qt::Unchecked,
                               Qt::CheckStateRole));
    // Checks that the change went through to the logic-side list, not only to the Qt model.
    ASSERT_EQ(w.Logic().lvImport.Item(row).Checked, checked);
}

std::vector<std::string> MainWindowFixture::ColumnTexts(TfmMainWindow& w, const std::string& caption)
{
    const ui::TCheckListView& list = w.Logic().lvImport;
    std::vector<std::string> texts;
    // Only the first column with a matching caption is read; an unknown caption gives an empty
    // vector.
    for (std::size_t c = 0; c < list.ColumnCount(); ++c)
        if (list.Column(c).Caption == caption) {
            for (std::size_t i = 0; i < list.ItemCount(); ++i)
                texts.emplace_back(list.Item(i).CellText(c));
            break;
        }
    return texts;
}

std::string OfxStatement(const std::string& transactions)
{
    return "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\nSECURITY:NONE\nENCODING:USASCII\nCHARSET:1252\n"
           "COMPRESSION:NONE\nOLDFILEUID:NONE\nNEWFILEUID:NONE\n\n<OFX>\n"
           "<BANKMSGSRSV1><STMTTRNRS><TRNUID>1<STATUS><CODE>0<SEVERITY>INFO</STATUS>\n"
           "<STMTRS><CURDEF>USD\n"
           "<BANKACCTFROM><BANKID>121000248<ACCTID>1234567890<ACCTTYPE>CHECKING</BANKACCTFROM>\n"
           "<BANKTRANLIST><DTSTART>20240101<DTEND>20240131\n" +
           transactions + "</BANKTRANLIST>\n</STMTRS></STMTTRNRS></BANKMSGSRSV1>\n</OFX>\n";
}

std::string MainWindowFixture::WriteStatement(const std::string& name, const std::vector<std::string>& payees)
{
    std::string ofx;
    for (std::size_t i = 0; i < payees.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        // The row number is both the day and the amount: i = 0 gives day "01" and amount -1.01,
        // and i = 11 gives day "12" and amount -12.12.
        const std::string day = (i + 1 < 10 ? "0" : "") + n;
        ofx += "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>202401" + day + "<TRNAMT>-" + n + "." + (n.size() < 2 ? "0" : "") + n +
               "<FITID>F" + n + "<NAME>" + payees[i] + "</STMTTRN>\n";
    }
    // The file goes into the fixture's temporary folder, so the folder's lifetime removes it.
    const std::string path = Dir / name;
    testsupport::WriteFile(path, OfxStatement(ofx));
    return path;
}

std::string PdfTextWithoutSpaces(const std::string& path)
{
    const testsupport::TToolResult r =
        testsupport::RunTool("pdftotext -enc UTF-8 " + testsupport::ShellQuote(path) + " - 2>/dev/null");
    std::string text = r.Output;
    // The cast to unsigned char keeps std::isspace defined for bytes above 127.
    text.erase(std::remove_if(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c); }), text.end());
    return text;
}

bool QpdfAccepts(const std::string& path, std::string& report)
{
    // Error output is merged in so the report carries qpdf's messages; only exit code 0 counts as
    // accepted.
    const testsupport::TToolResult r = testsupport::RunTool("qpdf --check " + testsupport::ShellQuote(path) + " 2>&1");
    report = r.Output;
    return r.ExitCode == 0;
}

std::vector<std::string> CorpusStatements()
{
    static const char* const kExtensions[] = {".ofx", ".qfx", ".qbo", ".ofc", ".aso", ".qif", ".qmtf"};
    std::vector<std::string> files;
    // The error_code form makes a missing corpus folder end the loop with an empty list rather
    // than throw.
    std::error_code ec;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(VESKORA_CORPUS_DIR, ec)) {
        if (!entry.is_regular_file())
            continue;
        std::string extension = entry.path().extension().string();
        // Lowercased so that a name such as "X.OFX" still matches the list.
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (std::find(std::begin(kExtensions), std::end(kExtensions), extension) != std::end(kExtensions))
            files.push_back(entry.path().string());
    }
    // Sorted because the directory walk's order depends on the file system.
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace mainwindowtest
