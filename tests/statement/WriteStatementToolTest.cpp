// The write-statement tool run as a user runs it: a statement in, the file
// its extension names out, and clear refusals.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "../support/ExternalTool.h"
#include "ReaderCollector.h"
#include "platform/rtl/TextFile.h"
#include "statement/OFXParser.h"
#include "statement/QIFParser.h"
#include "statement/StatementModel.h"

namespace {

namespace fs = std::filesystem;

// The tool's exit status and everything it wrote to standard error.
struct TRun {
    int ExitCode;
    std::string Errors;
};

// Each test gets a fresh directory from mkdtemp that serves as the tool's working directory.
// Relative names like out.ofx land there, and TearDown removes them.
class WriteStatementTool : public testing::Test {
protected:
    fs::path FDir;

    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "veskora-write-statement-XXXXXX").string();
        FDir = ::mkdtemp(pattern.data());
    }
    void TearDown() override
    {
        std::error_code ec;
        // The error_code overload stops cleanup from throwing if the directory is already gone.
        fs::remove_all(FDir, ec);
    }

    fs::path Write(const std::string& name, const std::string& text)
    {
        std::ofstream(FDir / name, std::ios::binary) << text;
        return FDir / name;
    }

    // Runs the tool through the shell from FDir with LC_ALL=C. Standard error is redirected to a
    // file, which is read back once the command returns.
    TRun Run(const std::string& args)
    {
        const fs::path errors = FDir / "stderr.txt";
        const auto r = testsupport::RunTool("cd " + testsupport::ShellQuote(FDir.string()) + " && LC_ALL=C " +
                                            VESKORA_WRITE_STATEMENT + std::string(" ") + args + " 2>stderr.txt");
        return {r.ExitCode, rtl::LoadTextFile(errors.string())};
    }
};

// Two month-first bank records. The first has a non-ASCII payee and a check number; the second has
// a memo.
const char* const kQif = "!Type:Bank\nD03/08/2017\nT-12.50\nPŁódź market\nN101\n^\n"
                         "D03/09/2017\nT100\nPSalary\nMMarch\n^\n";

TEST_F(WriteStatementTool, WritesAnOFXFileThatReadsBack)
{
    Write("in.qif", kQif);
    const TRun run = Run("--encoding UTF8 --target YNAB --deterministic out.ofx in.qif");
    ASSERT_EQ(run.ExitCode, 0) << run.Errors;
    TStatementImportScope scope;
    TReaderCollector c;
    // The project's own OFX reader parses the written file, and its result is compared with the
    // two records put in.
    EXPECT_EQ(TOFXParser::ParseFile((FDir / "out.ofx").string(), c.Load(), c.Item(), rtl::FormatSettings::UsEnglish()), 2);
    ASSERT_EQ(c.Items.size(), 2u);
    EXPECT_EQ(c.Items[0]->Payee(), "Łódź market");
    EXPECT_EQ(c.Items[0]->CheckNum(), "101");
    EXPECT_DOUBLE_EQ(c.Items[1]->Amount(), 100);
    EXPECT_EQ(c.Items[1]->Memo(), "March");
}

TEST_F(WriteStatementTool, WritesAQIFFileForTheTarget)
{
    Write("in.qif", kQif);
    const TRun run = Run("--target MYOB out.qif in.qif");
    ASSERT_EQ(run.ExitCode, 0) << run.Errors;
    const std::string text = rtl::LoadTextFile((FDir / "out.qif").string());
    // For this target the dates are day-first and lines end in CRLF. So 03/08/2017, read
    // month-first, is written D08/03/2017, and the N line comes before T.
    EXPECT_NE(text.find("D08/03/2017\r\nN101\r\nT-12.50\r\nPŁódź market\r\n^\r\n"), std::string::npos) << text;
}

TEST_F(WriteStatementTool, RefusesWhatItCannotDo)
{
    Write("in.qif", kQif);
    const struct {
        const char* Args;
        int ExitCode;
        const char* Message;
    } cases[] = {
        {"--target Nope out.ofx in.qif", 2, "unknown OFX target \"Nope\""},
        {"--target Nope out.qif in.qif", 2, "unknown QIF target \"Nope\""},
        {"--encoding Klingon out.ofx in.qif", 2, "unknown encoding \"Klingon\""},
        {"out.txt in.qif", 2, "the extension names no writer"},
        {"out.ofx missing.qif", 1, "missing.qif"},
        {"--encoding Hebrew out.ofx in.qif", 1, "can't be written in code page 1255"},
        {"out.ofx", 2, "usage:"},
    };
    // Exit code 2 marks a refused option or usage, and 1 a failure while reading or encoding. Each
    // message only has to appear somewhere in standard error.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Args);
        const TRun run = Run(c.Args);
        EXPECT_EQ(run.ExitCode, c.ExitCode);
        EXPECT_NE(run.Errors.find(c.Message), std::string::npos) << run.Errors;
        // All cases share one directory, so this check after each case catches an out.ofx left by
        // any of them.
        EXPECT_FALSE(fs::exists(FDir / "out.ofx")) << "nothing is written on failure";
    }
}

} // namespace
