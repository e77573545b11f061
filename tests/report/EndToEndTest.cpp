// From statement files to the PDF report through render-report, checked
// with independent tools.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <regex>
#include <sstream>

#include "tests/support/ExternalTool.h"
#include "tests/support/PdfWords.h"

using testsupport::RunTool;
using testsupport::ShellQuote;

namespace {

const std::string Fixture = std::string(VESKORA_TEST_DATA_DIR) + "/report/checking-70-transactions-cyrillic-accents.qif";

struct Rendered {
    std::filesystem::path Dir;
    std::string Pdf;
    int Status = -1;
    std::string Errors; // what the tool wrote to standard error
    Rendered(const std::vector<std::string>& inputs, const std::string& name = "report.pdf",
             const std::vector<std::string>& options = {})
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "veskora-e2e-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        Dir = tmpl;
        Pdf = (Dir / name).string();
        std::string cmd = ShellQuote(VESKORA_RENDER_REPORT);
        for (const std::string& o : options) cmd += " " + ShellQuote(o);
        cmd += " " + ShellQuote(Pdf);
        for (const std::string& in : inputs) cmd += " " + ShellQuote(in);
        const auto run = RunTool(cmd + " 2>&1 >/dev/null");
        Status = run.ExitCode;
        Errors = run.Output;
    }
    ~Rendered()
    {
        std::error_code ec;
        std::filesystem::remove_all(Dir, ec);
    }
};

// A small statement of its own in a fresh folder: one row per payee, with
// its check number when one is given.
struct TStatement {
    std::filesystem::path Dir;
    std::string File;
    struct TRow {
        std::string Payee, Check, Memo;
    };
    struct TWithMemos {};
    explicit TStatement(const std::vector<std::pair<std::string, std::string>>& rows)
        : TStatement(TWithMemos{}, WithoutMemos(rows))
    {
    }
    TStatement(TWithMemos, const std::vector<TRow>& rows)
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "veskora-e2e-qif-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        Dir = tmpl;
        File = (Dir / "statement.qif").string();
        std::ofstream out(File, std::ios::binary);
        out << "!Type:Bank\n";
        int day = 1;
        for (const auto& [payee, check, memo] : rows) {
            out << "D01/" << (day < 10 ? "0" : "") << day << "/2023\nT-" << 10 + day << ".50\nP" << payee << "\n";
            if (!check.empty()) out << "N" << check << "\n";
            if (!memo.empty()) out << "M" << memo << "\n";
            out << "^\n";
            ++day;
        }
    }
    ~TStatement()
    {
        std::error_code ec;
        std::filesystem::remove_all(Dir, ec);
    }

private:
    static std::vector<TRow> WithoutMemos(const std::vector<std::pair<std::string, std::string>>& rows)
    {
        std::vector<TRow> out;
        for (const auto& [payee, check] : rows) out.push_back({payee, check, ""});
        return out;
    }
};

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

} // namespace

TEST(EndToEnd, StatementFileToReport)
{
    Rendered r({Fixture});
    ASSERT_EQ(r.Status, 0);
    const auto check = RunTool("qpdf --check " + ShellQuote(r.Pdf) + " 2>&1");
    EXPECT_EQ(check.ExitCode, 0) << check.Output;
    EXPECT_NE(check.Output.find("No syntax or stream encoding errors"), std::string::npos) << check.Output;

    const std::string text = RunTool("pdftotext -layout " + ShellQuote(r.Pdf) + " -").Output;
    for (const char* s : {"Transactions", "checking-70-transactions-cyrillic-accents.qif", "Date", "Payee", "Memo",
                          "Check #", "In", "Out", "Balance", "70 transaction(s)", "Total:", "Page 1 of 3",
                          "Page 2 of 3", "Page 3 of 3", "Café Zoë 00", "Ёлка и Ко 01", "Магазин «Берёзка» 05",
                          "Müller GmbH 04", "Crème brûlée 02"})
        EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text;
    EXPECT_EQ(text.find("Page 4"), std::string::npos);
    EXPECT_EQ(text.find('?'), std::string::npos);

    // Rows in list order, with their cells.
    const std::map<int, std::string> cells = {
        // Zero In and Out: both cells empty; a zero balance shown.
        {0, "Café Zoë 00 +0.00$"},
        {1, "Ёлка и Ко 01 +1,234.50 +1,234.50$"},
        {2, "Crème brûlée 02 +12.14 +1,222.36$"},
        {5, "Магазин «Берёзка» 05 +1005 +15.35 +1,295.76$"},
    };
    int next = 0;
    for (const std::string& line : Lines(text)) {
        std::smatch m;
        if (!std::regex_search(line, m, std::regex("^(2023-\\d\\d-\\d\\d) +\\S.*? (\\d\\d)(?: |$)"))) continue;
        const int row = std::stoi(m[2]);
        EXPECT_EQ(row, next) << line;
        ++next;
        const auto expected = cells.find(row);
        if (expected == cells.end()) continue;
        EXPECT_TRUE(std::regex_search(line, std::regex(expected->second))) << line;
    }
    EXPECT_EQ(next, 70);

    // Two embedded subset fonts: the regular and the bold face.
    const std::string fonts = RunTool("pdffonts " + ShellQuote(r.Pdf)).Output;
    int embedded = 0;
    for (const std::string& line : Lines(fonts))
        if (std::regex_search(line, std::regex("^[A-Z]{6}\\+\\S.* +CID TrueType +Identity-H +yes yes yes"))) ++embedded;
    EXPECT_EQ(embedded, 2) << fonts;

    // The money columns end where the template puts their right edges
    // (less the text gap), within a pixel.
    const std::string bbox = RunTool("pdftotext -bbox -f 1 -l 1 " + ShellQuote(r.Pdf) + " -").Output;
    const double margin = 10 * 96 / 25.4;
    struct Column {
        const char* Word;
        double Right; // report pixels from the band's left edge
    } columns[] = {{"1,234.50", 449.76407 + 96.22047}, {"15.35", 545.74799 + 96.22047}, {"0.00", 642.5201 + 96.22047}};
    for (const Column& c : columns) {
        std::smatch m;
        const std::string escaped = std::regex_replace(std::string(c.Word), std::regex("\\."), "\\.");
        ASSERT_TRUE(std::regex_search(bbox, m, std::regex("xMax=\"([0-9.]+)\"[^>]*>" + escaped + "<"))) << c.Word;
        EXPECT_NEAR(std::stod(m[1]), (margin + c.Right - 2) * 0.75, 0.75) << c.Word;
    }
}

TEST(EndToEnd, FailuresExitNonZeroWithoutAFile)
{
    struct Case {
        const char* Name;
        std::vector<std::string> Inputs;
        std::string Out;
    } cases[] = {
        {"missing statement", {"/nonexistent/statement.qif"}, "report.pdf"},
        {"no folder for the PDF", {Fixture}, "missing/report.pdf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Rendered r(c.Inputs, c.Out);
        EXPECT_NE(r.Status, 0);
        EXPECT_FALSE(std::filesystem::exists(r.Pdf));
    }
}

TEST(EndToEnd, PasswordProtectedReports)
{
    // Passwords go in as UTF-8 text and are written as Latin-1 bytes, the
    // bytes a reader is given ("caf\xE9" for "café").
    struct Case {
        const char* Name;
        std::string User, Owner;
        std::string OpenWith; // shell word for the password that opens the text
        bool NeedsPassword;
    } cases[] = {
        {"user only", "user", "", "user", true},
        {"owner only", "", "owner", "''", false},
        {"both, Latin-1 user", "caf\xC3\xA9", "owner", "\"$(printf 'caf\\351')\"", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::string> options;
        if (!c.User.empty()) options.push_back("--user-password=" + c.User);
        if (!c.Owner.empty()) options.push_back("--owner-password=" + c.Owner);
        options.push_back("--no-copy");
        Rendered r({Fixture}, "report.pdf", options);
        ASSERT_EQ(r.Status, 0) << r.Errors;
        const std::string pdf = ShellQuote(r.Pdf);
        // 0: a password is needed; 3: encrypted, opens without one.
        EXPECT_EQ(RunTool("qpdf --requires-password " + pdf).ExitCode, c.NeedsPassword ? 0 : 3);
        const std::string password = c.Owner.empty() ? c.User : c.Owner;
        const auto enc = RunTool("qpdf --show-encryption " + ShellQuote("--password=" + password) + " " + pdf);
        EXPECT_EQ(enc.ExitCode, 0) << enc.Output;
        EXPECT_NE(enc.Output.find("R = 3"), std::string::npos) << enc.Output;
        EXPECT_NE(enc.Output.find("extract for any purpose: not allowed"), std::string::npos) << enc.Output;
        const auto check = RunTool("qpdf --check " + ShellQuote("--password=" + password) + " " + pdf + " 2>&1");
        EXPECT_EQ(check.ExitCode, 0) << check.Output;
        const auto text = RunTool("pdftotext -upw " + c.OpenWith + " " + pdf + " - 2>&1");
        EXPECT_EQ(text.ExitCode, 0) << text.Output;
        EXPECT_NE(text.Output.find("Transactions"), std::string::npos) << text.Output;
        // The font's system-info strings are encrypted like all others, so
        // they read back as written once decrypted.
        const std::string plain = (r.Dir / "plain.pdf").string();
        ASSERT_EQ(RunTool("qpdf --qdf --decrypt " + ShellQuote("--password=" + password) + " " + pdf + " " +
                          ShellQuote(plain)).ExitCode,
                  0);
        const std::string qdf = RunTool("cat " + ShellQuote(plain)).Output;
        EXPECT_NE(qdf.find("/Registry (Adobe)"), std::string::npos);
        EXPECT_NE(qdf.find("/Ordering (Identity)"), std::string::npos);
    }
}

TEST(EndToEnd, PasswordOutsideLatin1IsRefusedByName)
{
    for (const char* option : {"--user-password=\xCE\xA9mega", "--owner-password=a\xCE\xA9"}) {
        SCOPED_TRACE(option);
        Rendered r({Fixture}, "report.pdf", {option});
        EXPECT_NE(r.Status, 0);
        EXPECT_FALSE(std::filesystem::exists(r.Pdf));
        EXPECT_NE(r.Errors.find("\"\xCE\xA9\""), std::string::npos) << r.Errors;
        EXPECT_NE(r.Errors.find("Latin-1"), std::string::npos) << r.Errors;
    }
}

TEST(EndToEnd, WriterOptionsReachTheFile)
{
    Rendered r({Fixture}, "report.pdf", {"--pages=1", "--no-compress", "--no-embed-fonts"});
    ASSERT_EQ(r.Status, 0) << r.Errors;
    const std::string pdf = ShellQuote(r.Pdf);
    EXPECT_EQ(RunTool("qpdf --show-npages " + pdf).Output, "1\n");
    const std::string raw = RunTool("cat " + pdf).Output;
    EXPECT_EQ(raw.find("/FlateDecode"), std::string::npos);
    Rendered bad({Fixture}, "report.pdf", {"--no-such-option"});
    EXPECT_EQ(bad.Status, 2);
    EXPECT_FALSE(std::filesystem::exists(bad.Pdf));
}

TEST(EndToEnd, PdfAReportIsSelfContainedAndItsInformationMatchesTheXmp)
{
    // A password with PDF/A is ignored: an archived file can't be encrypted.
    Rendered r({Fixture}, "report.pdf", {"--pdfa", "--user-password=secret", "--no-embed-fonts"});
    ASSERT_EQ(r.Status, 0) << r.Errors;
    const std::string pdf = ShellQuote(r.Pdf);
    const auto check = RunTool("qpdf --check " + pdf + " 2>&1");
    EXPECT_EQ(check.ExitCode, 0) << check.Output;
    EXPECT_EQ(RunTool("qpdf --requires-password " + pdf).ExitCode, 2); // not encrypted
    const std::string raw = RunTool("cat " + pdf).Output;
    EXPECT_EQ(raw.find("/Encrypt"), std::string::npos);

    // Every font embedded.
    const auto fonts = Lines(RunTool("pdffonts " + pdf).Output);
    ASSERT_GT(fonts.size(), 2u);
    for (std::size_t i = 2; i < fonts.size(); ++i)
        EXPECT_NE(fonts[i].find(" yes yes yes "), std::string::npos) << fonts[i];

    // The XMP parses, claims PDF/A-2B and says what the information says.
    const std::string script = R"PY(
import re, subprocess, sys
from xml.dom import minidom
raw = open(sys.argv[1], 'rb').read()
xmp = re.search(rb'<\?xpacket begin.*?<\?xpacket end="w"\?>', raw, re.S).group(0)
open(sys.argv[2], 'wb').write(xmp)
doc = minidom.parseString(xmp)
def text(tag):
    nodes = doc.getElementsByTagName(tag)
    return nodes[0].getElementsByTagName('rdf:li')[0].firstChild.data if nodes and nodes[0].getElementsByTagName('rdf:li') else (nodes[0].firstChild.data if nodes else '')
info = subprocess.run(['pdfinfo', '-isodates', sys.argv[1]], capture_output=True, text=True).stdout
field = lambda k: next((l.split(':', 1)[1].strip() for l in info.splitlines() if l.startswith(k + ':')), '')
pairs = [('Title', 'dc:title'), ('Author', 'dc:creator'), ('Subject', 'dc:description'),
         ('Keywords', 'pdf:Keywords'), ('Creator', 'xmp:CreatorTool'), ('Producer', 'pdf:Producer'),
         ('CreationDate', 'xmp:CreateDate'), ('ModDate', 'xmp:ModifyDate')]
import datetime
same = lambda k, a, b: datetime.datetime.fromisoformat(a) == datetime.datetime.fromisoformat(b) if k.endswith('Date') else a == b
bad = [(k, field(k), text(t)) for k, t in pairs if not same(k, field(k), text(t))]
print('part', text('pdfaid:part'), text('pdfaid:conformance'))
print('mismatch', bad)
)PY";
    const std::string scriptFile = (r.Dir / "xmp.py").string();
    const std::string xmpFile = (r.Dir / "report.xmp").string();
    {
        std::ofstream out(scriptFile);
        out << script;
    }
    const auto compared = RunTool("/usr/bin/python3 " + ShellQuote(scriptFile) + " " + pdf + " " + ShellQuote(xmpFile));
    EXPECT_NE(compared.Output.find("part 2 B"), std::string::npos) << compared.Output;
    EXPECT_NE(compared.Output.find("mismatch []"), std::string::npos) << compared.Output;
    EXPECT_EQ(RunTool("xmllint --noout " + ShellQuote(xmpFile) + " 2>&1").ExitCode, 0);

    // The output intent carries an RGB display profile of version 2.
    std::smatch m;
    ASSERT_TRUE(std::regex_search(raw, m, std::regex("/DestOutputProfile ([0-9]+) 0 R")));
    const std::string profile =
        RunTool("qpdf --show-object=" + m[1].str() + " --filtered-stream-data " + pdf).Output;
    ASSERT_GT(profile.size(), 40u);
    EXPECT_EQ(profile[8], '\x02');
    EXPECT_EQ(profile.substr(12, 8), "mntrRGB ");
    EXPECT_EQ(profile.substr(36, 4), "acsp");
}

TEST(EndToEnd, PdfADatesCarryTheRealZoneOffset)
{
    // TZ=XYZ5 is five hours west of UTC all year.
    const char* old = std::getenv("TZ");
    const std::string saved = old ? old : "";
    ::setenv("TZ", "XYZ5", 1);
    Rendered r({Fixture}, "report.pdf", {"--pdfa", "--no-compress"});
    if (old) ::setenv("TZ", saved.c_str(), 1);
    else ::unsetenv("TZ");
    ASSERT_EQ(r.Status, 0) << r.Errors;
    const std::string raw = RunTool("cat " + ShellQuote(r.Pdf)).Output;
    EXPECT_TRUE(std::regex_search(raw, std::regex("<xmp:CreateDate>[-0-9T:]+-05:00</xmp:CreateDate>")));
    EXPECT_TRUE(std::regex_search(raw, std::regex("/CreationDate \\(D:[0-9]{14}-05'00'\\)")));
}

TEST(EndToEnd, CheckNumbersOfABankExportPrintWholeInsideTheirCell)
{
    const std::string file = std::string(VESKORA_CORPUS_DIR) + "/qif/bankexport-report.qif";
    if (!std::filesystem::exists(file)) GTEST_SKIP() << "no corpus at " << VESKORA_CORPUS_DIR;
    std::vector<std::string> checks;
    {
        std::ifstream in(file);
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.size() > 1 && line[0] == 'N') checks.push_back(line.substr(1));
        }
    }
    ASSERT_GT(checks.size(), 30u);
    Rendered r({file});
    ASSERT_EQ(r.Status, 0);
    // The "Check #" cell: 335.92 to 443.70 report pixels right of the 10 mm
    // margin, in points; its text keeps a gap of 2 pixels on each side, and
    // the writer places objects a twentieth of the margin further in.
    const double margin = 10 * 96 / 25.4, shift = 10 * 0.05;
    const double left = (margin + 335.92115 + 2) * 0.75 + shift;
    const double right = (margin + 335.92115 + 107.77953 - 2) * 0.75 + shift;
    std::multiset<std::string> found;
    for (const testsupport::TPdfWord& w : testsupport::PdfWords(r.Pdf)) {
        if (w.Text.find_first_not_of("0123456789") != std::string::npos || w.Text.size() < 10) continue;
        found.insert(w.Text);
        EXPECT_GE(w.XMin, left - 0.01) << w.Text;
        EXPECT_LE(w.XMax, right + 0.01) << w.Text;
    }
    EXPECT_EQ(found, std::multiset<std::string>(checks.begin(), checks.end()));
}

// Payees in scripts the report font lacks are set in installed fallback
// faces: an archival file of them can be made, and every face whose text is
// written as glyph numbers is embedded also when embedding is switched off,
// so the payee shows on any computer and is given back as text.
TEST(EndToEnd, PayeesInEveryScriptAreEmbeddedAndGivenBack)
{
    const struct {
        const char* Script;
        const char* Payee;
    } payees[] = {
        {"Arabic", "مطعم الطيب"},
        {"Chinese", "北京烤鸭店"},
        {"Hebrew", "שלום חברים"},
        {"Symbols", "Café ☕♥✓€"},
    };
    for (const auto& p : payees)
        for (const char* option : {"--pdfa", "--no-embed-fonts"}) {
            SCOPED_TRACE(std::string(p.Script) + " " + option);
            TStatement statement({{p.Payee, ""}, {"Grocery Mart", ""}});
            Rendered r({statement.File}, "report.pdf", {option});
            ASSERT_EQ(r.Status, 0) << r.Errors;
            const std::string pdf = ShellQuote(r.Pdf);
            const auto check = RunTool("qpdf --check " + pdf + " 2>&1");
            EXPECT_EQ(check.ExitCode, 0) << check.Output;
            const auto fonts = Lines(RunTool("pdffonts " + pdf).Output);
            ASSERT_GT(fonts.size(), 3u); // the report's two faces, and its fallback faces
            for (std::size_t i = 2; i < fonts.size(); ++i) {
                EXPECT_NE(fonts[i].find("Identity-H"), std::string::npos) << fonts[i];
                EXPECT_NE(fonts[i].find(" yes yes yes "), std::string::npos) << fonts[i];
            }
            // pdftotext gives right-to-left words back in reading order or
            // drawn order, depending on its version: either is the payee.
            const std::string text = RunTool("pdftotext " + pdf + " -").Output;
            std::vector<std::string> words;
            std::istringstream in(p.Payee);
            for (std::string w; in >> w;) words.push_back(w);
            for (const std::string& w : words) EXPECT_NE(text.find(w), std::string::npos) << w << "\n" << text;
        }
}

// A character no installed face has keeps an archival file from being made,
// and the message names it.
TEST(EndToEnd, PdfANamesTheCharacterNoInstalledFontHas)
{
    TStatement statement({{"Runes \xF0\x9D\x88\x80 here", ""}, {"Shop", ""}}); // U+1D200, Greek vocal notation
    Rendered r({statement.File}, "report.pdf", {"--pdfa"});
    EXPECT_NE(r.Status, 0);
    EXPECT_NE(r.Errors.find("No installed font has \"\xF0\x9D\x88\x80\""), std::string::npos) << r.Errors;
    Rendered plain({statement.File});
    EXPECT_EQ(plain.Status, 0) << plain.Errors;
}

namespace {

// Payees in scripts no face installed by scripts/setup has (checked below):
// Thai with a tone mark over its first letter, Devanagari with a conjunct,
// and an emoji with a skin-tone modifier.
const struct {
    const char* Script;
    const char* Payee;
    char32_t Probe; // a character of it that decides whether a face has it
} UndrawablePayees[] = {
    {"Thai", "\u0E23\u0E49\u0E32\u0E19\u0E01\u0E32\u0E41\u0E1F", U'\u0E23'}, // ร้านกาแฟ
    {"Devanagari", "\u0928\u092E\u0938\u094D\u0924\u0947 \u0926\u0941\u0915\u093E\u0928", U'\u0928'},
    {"Emoji", "Caf\u00E9 \U0001F44D\U0001F3FD", U'\U0001F44D'},
};

// Whether an installed face with TrueType outlines (one the program can
// embed) has the character, as fontconfig sees it.
bool InstalledTrueTypeFaceHas(char32_t c, const std::string& env = "")
{
    char pattern[32];
    std::snprintf(pattern, sizeof pattern, ":charset=%X", static_cast<unsigned>(c));
    const std::string out = RunTool(env + "fc-list " + ShellQuote(pattern) + " fontformat").Output;
    return out.find("TrueType") != std::string::npos;
}

// The text pdftotext gives back, with its page breaks and line ends gone.
std::string PdfText(const std::string& pdf)
{
    return RunTool("pdftotext " + ShellQuote(pdf) + " -").Output;
}

// A fontconfig set-up with the installed fonts and those of one more folder,
// for the processes started while it lives.
struct TExtraFontFolder {
    std::filesystem::path Dir;
    std::string Saved;
    bool HadOld = false;
    explicit TExtraFontFolder(const std::string& folder)
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "veskora-fc-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        Dir = tmpl;
        std::ofstream((Dir / "fonts.conf").string())
            << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
            << "  <include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>\n"
            << "  <dir>" << folder << "</dir>\n  <cachedir>" << (Dir / "cache").string() << "</cachedir>\n"
            << "</fontconfig>\n";
        const char* old = std::getenv("FONTCONFIG_FILE");
        HadOld = old != nullptr;
        if (old) Saved = old;
        ::setenv("FONTCONFIG_FILE", (Dir / "fonts.conf").c_str(), 1);
    }
    ~TExtraFontFolder()
    {
        if (HadOld) ::setenv("FONTCONFIG_FILE", Saved.c_str(), 1);
        else ::unsetenv("FONTCONFIG_FILE");
        std::error_code ec;
        std::filesystem::remove_all(Dir, ec);
    }
};

} // namespace

// A payee that no installed face can draw is drawn with the missing-glyph
// box, but its text layer gives the payee back as it is, with no break
// inside a word, so a search for it finds it; with every setting of fonts
// and protection. An archival file of it is refused, naming the character.
TEST(EndToEnd, PayeesNoInstalledFaceDrawsAreGivenBackWhole)
{
    for (const auto& p : UndrawablePayees) {
        const bool drawable = InstalledTrueTypeFaceHas(p.Probe);
        TStatement statement({{p.Payee, ""}, {"Grocery Mart", ""}});
        for (const std::vector<std::string>& options :
             {std::vector<std::string>{}, {"--no-embed-fonts"}, {"--no-compress"}, {"--user-password=secret"}}) {
            SCOPED_TRACE(std::string(p.Script) + " " + (options.empty() ? "" : options[0]));
            Rendered r({statement.File}, "report.pdf", options);
            ASSERT_EQ(r.Status, 0) << r.Errors;
            const bool locked = !options.empty() && options[0] == "--user-password=secret";
            const std::string pdf = ShellQuote(r.Pdf);
            EXPECT_EQ(RunTool("qpdf --check" + std::string(locked ? " --password=secret " : " ") + pdf).ExitCode, 0);
            const std::string text = RunTool("pdftotext" + std::string(locked ? " -upw secret " : " ") + pdf + " -").Output;
            EXPECT_NE(text.find(p.Payee), std::string::npos) << text;
        }
        SCOPED_TRACE(std::string(p.Script) + " --pdfa");
        Rendered archive({statement.File}, "report.pdf", {"--pdfa"});
        if (drawable) {
            EXPECT_EQ(archive.Status, 0) << archive.Errors;
            continue;
        }
        EXPECT_NE(archive.Status, 0);
        char code[16];
        std::snprintf(code, sizeof code, "(U+%04X)", static_cast<unsigned>(p.Probe));
        EXPECT_NE(archive.Errors.find("No installed font has \""), std::string::npos) << archive.Errors;
        EXPECT_NE(archive.Errors.find(code), std::string::npos) << archive.Errors;
        EXPECT_FALSE(std::filesystem::exists(archive.Pdf));
    }
}

// A face that has the character but can't be embedded (PostScript outlines)
// is named as the reason an archival file can't be made; outside PDF/A it
// is passed over, and the text layer still gives the payee back.
TEST(EndToEnd, PdfANamesTheFaceThatHasTheCharacterButCannotBeEmbedded)
{
    const auto& thai = UndrawablePayees[0];
    if (InstalledTrueTypeFaceHas(thai.Probe)) GTEST_SKIP() << "an installed TrueType face has Thai";
    TExtraFontFolder fonts(std::string(VESKORA_TEST_DATA_DIR) + "/fonts/cff-only");
    ASSERT_NE(RunTool("fc-list :charset=E23 family").Output.find("Veskora Test CFF Thai"), std::string::npos);
    TStatement statement({{thai.Payee, ""}, {"Grocery Mart", ""}});
    Rendered archive({statement.File}, "report.pdf", {"--pdfa"});
    EXPECT_NE(archive.Status, 0);
    EXPECT_NE(archive.Errors.find("The font \"Veskora Test CFF Thai\" has \"\u0E23\" (U+0E23) but can't be "
                                  "embedded (it has PostScript outlines)"),
              std::string::npos)
        << archive.Errors;
    EXPECT_EQ(archive.Errors.find("No installed font"), std::string::npos) << archive.Errors;
    Rendered plain({statement.File});
    ASSERT_EQ(plain.Status, 0) << plain.Errors;
    EXPECT_NE(PdfText(plain.Pdf).find(thai.Payee), std::string::npos);
    EXPECT_EQ(RunTool("pdffonts " + ShellQuote(plain.Pdf)).Output.find("CFF"), std::string::npos);
}

// A check number too wide for its cell even at half its size is broken
// onto more lines of the cell, and a check number of several words is
// wrapped between them; the row grows with it. Every word stays inside its
// cell, the page and above the next row, and the pieces give every
// character back. Payees and memos of long words do the same in theirs.
TEST(EndToEnd, OverlongCheckNumbersBreakInsideTheirCell)
{
    std::string hundred, twoHundred, longWord;
    for (int i = 0; i < 100; ++i) hundred += static_cast<char>('0' + i % 10);
    for (int i = 0; i < 200; ++i) twoHundred += static_cast<char>('0' + (9 - i % 10));
    for (int i = 0; i < 90; ++i) longWord += static_cast<char>('a' + i % 26);
    // Each row's payee starts with its own first word, found by it.
    const std::vector<TStatement::TRow> rows = {
        {"Landlord", hundred, ""},
        {"Utility", twoHundred, ""},
        {"Broker", "REF 12345678901234567890", ""},
        {"Savings", "ONLINE TRANSFER REF 12345 TO SAVINGS", ""},
        {"Longpayee " + longWord, "7", "Longmemo " + longWord},
        {"Shop", "42", ""},
    };
    TStatement statement(TStatement::TWithMemos{}, rows);
    Rendered r({statement.File});
    ASSERT_EQ(r.Status, 0) << r.Errors;
    // Cells in points: report pixels right of the 10 mm margin, the text
    // keeping a gap of 2 pixels on each side, and the writer placing
    // objects a twentieth of the margin further in.
    const double margin = 10 * 96 / 25.4, shift = 10 * 0.05;
    auto x = [&](double pixels) { return (margin + pixels) * 0.75 + shift; };
    struct TCell {
        const char* Name;
        double Left, Right; // where its text may lie
        std::string TStatement::TRow::*Field;
    };
    const TCell cells[] = {
        {"Check #", x(335.92115 + 2), x(335.92115 + 107.77953 - 2), &TStatement::TRow::Check},
        {"Payee", x(79.32282 + 2), x(79.32282 + 254.70872 - 2), &TStatement::TRow::Payee},
    };
    const double pageWidth = 215.9 / 25.4 * 72, pageHeight = 279.4 / 25.4 * 72; // Letter
    const std::vector<testsupport::TPdfWord> words = testsupport::PdfWords(r.Pdf);
    // Where each row starts and where the totals start.
    std::vector<double> rowTops;
    for (const TStatement::TRow& row : rows) {
        const std::string first = row.Payee.substr(0, row.Payee.find(' '));
        for (const testsupport::TPdfWord& w : words)
            if (w.Text == first) rowTops.push_back(w.YMin);
    }
    ASSERT_EQ(rowTops.size(), rows.size());
    for (const testsupport::TPdfWord& w : words)
        if (w.Text == "transaction(s)") rowTops.push_back(w.YMin);
    ASSERT_EQ(rowTops.size(), rows.size() + 1);
    ASSERT_TRUE(std::is_sorted(rowTops.begin(), rowTops.end()));
    for (const testsupport::TPdfWord& w : words) {
        EXPECT_EQ(w.Page, 0) << w.Text;
        EXPECT_GE(w.XMin, 0) << w.Text;
        EXPECT_LE(w.XMax, pageWidth) << w.Text;
        EXPECT_GE(w.YMin, 0) << w.Text;
        EXPECT_LE(w.YMax, pageHeight) << w.Text;
    }
    for (const TCell& cell : cells)
        for (std::size_t i = 0; i < rows.size(); ++i) {
            SCOPED_TRACE(std::string(cell.Name) + " of row " + std::to_string(i));
            // The cell's words: those whose middle lies in its column and
            // whose top lies between this row's and the next one's (a
            // smaller text's box starts a little higher than a payee's).
            std::vector<testsupport::TPdfWord> in;
            for (const testsupport::TPdfWord& w : words) {
                const double mid = (w.XMin + w.XMax) / 2;
                if (mid > cell.Left - 4 && mid < cell.Right + 4 && w.YMin >= rowTops[i] - 2 &&
                    w.YMin < rowTops[i + 1] - 2)
                    in.push_back(w);
            }
            std::string got, expected;
            for (const testsupport::TPdfWord& w : in) {
                got += w.Text;
                EXPECT_GE(w.XMin, cell.Left - 0.01) << w.Text;
                EXPECT_LE(w.XMax, cell.Right + 0.01) << w.Text;
                EXPECT_LT(w.YMax, rowTops[i + 1]) << w.Text << " runs into the next row";
            }
            for (const char c : rows[i].*cell.Field)
                if (c != ' ') expected += c;
            if (cell.Field == &TStatement::TRow::Payee && !rows[i].Memo.empty())
                for (const char c : rows[i].Memo)
                    if (c != ' ') expected += c;
            EXPECT_EQ(got, expected);
        }
}

// A fallback face carries only the outlines and metrics of its few glyphs:
// three Chinese payees cost a few kilobytes, not the face.
TEST(EndToEnd, AFewChineseCharactersAddAFewKilobytes)
{
    std::vector<std::pair<std::string, std::string>> chinese = {
        {"北京烤鸭店", "101"}, {"上海小笼包", "102"}, {"广州早茶楼", "103"}};
    std::vector<std::pair<std::string, std::string>> latin = {
        {"Grocery Store A", "101"}, {"Grocery Store B", "102"}, {"Grocery Store C", "103"}};
    for (int i = 0; i < 20; ++i) {
        chinese.push_back({"Grocery Mart " + std::to_string(i), ""});
        latin.push_back({"Grocery Mart " + std::to_string(i), ""});
    }
    TStatement withChinese(chinese), without(latin);
    Rendered a({withChinese.File}), b({without.File});
    ASSERT_EQ(a.Status, 0) << a.Errors;
    ASSERT_EQ(b.Status, 0) << b.Errors;
    EXPECT_EQ(RunTool("qpdf --show-npages " + ShellQuote(a.Pdf)).Output, "1\n");
    const auto sizeA = std::filesystem::file_size(a.Pdf), sizeB = std::filesystem::file_size(b.Pdf);
    EXPECT_LT(sizeA, sizeB + 12000) << sizeA << " against " << sizeB;
}
