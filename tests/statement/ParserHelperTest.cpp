#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/rtl/Errors.h"
#include "platform/rtl/TextFile.h"
#include "statement/ParsedCategory.h"
#include "statement/ParsedTransaction.h"
#include "statement/ParserHelper.h"
#include "statement/StatementModel.h"

namespace {

// Fake readers that note which one ran and with what.
class ParserHelperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TStatementReaders fakes;
        fakes.OFX = [this](const std::vector<std::string>& lines, const std::string& fileName,
                           const TLoadCallback& load, const TImportItemCallback& item,
                           const rtl::FormatSettings&) {
            FCalls.push_back("OFX " + fileName);
            TLoadProgress progress(load);
            if (FThrow)
                throw std::runtime_error("broken");
            for (std::size_t i = 0; i < lines.size(); ++i) {
                auto T = std::make_unique<TParsedTransaction>();
                T->SetPayee(lines[i]);
                item(std::move(T));
                progress.Progress(static_cast<int>(i + 1));
            }
            progress.Finish();
            return static_cast<int>(lines.size());
        };
        fakes.QIF = [this](const std::vector<std::string>& lines, const std::string& fileName,
                           const TLoadCallback& load, const TImportItemCallback&,
                           const TImportCategoryItemCallback& category, const TImportMemorizedItemCallback&,
                           const TImportResetCallback&, const std::string& dateOrder, const std::string& currency,
                           const rtl::FormatSettings&) {
            FCalls.push_back("QIF " + fileName + " " + dateOrder + " " + currency);
            TLoadProgress progress(load);
            if (category)
                category(std::make_unique<TParsedCategory>());
            progress.Finish();
            return static_cast<int>(lines.size()) * 2;
        };
        FPrevious = SetStatementReaders(std::move(fakes));
    }
    void TearDown() override { SetStatementReaders(std::move(FPrevious)); }

    int Parse(const std::string& fileName)
    {
        return ParseStatementStrings(
            FLines, fileName, "d/m/y",
            [this](int mode, int progress) {
                FLoads.emplace_back(mode, progress);
                return true;
            },
            [this](std::unique_ptr<TParsedTransaction> T) { FItems.push_back(std::move(T)); },
            [this](std::unique_ptr<TParsedCategory>) { ++FCategories; }, {}, {}, "EUR",
            rtl::FormatSettings::UsEnglish());
    }

    TStatementImportScope FScope;
    TStatementReaders FPrevious;
    std::vector<std::string> FLines{"one", "two"};
    std::vector<std::string> FCalls;
    std::vector<std::pair<int, int>> FLoads;
    std::vector<std::unique_ptr<TParsedTransaction>> FItems;
    int FCategories = 0;
    bool FThrow = false;
};

TEST_F(ParserHelperTest, ExtensionPicksTheReader)
{
    const struct {
        const char* FileName;
        const char* Reader; // "" for none
    } cases[] = {
        {"statement.ofx", "OFX"},
        {"STATEMENT.OFX", "OFX"},
        {"statement.Qbo", "OFX"},
        {"s.qfx", "OFX"},
        {"s.ofc", "OFX"},
        {"s.aso", "OFX"},
        {"/home/me/bank.2017/s.OfX", "OFX"},
        {"data.qmtf", "QIF"},
        {"data.QIF", "QIF"},
        {"statement.txt", ""},
        {"statement", ""},
        {"statement.fx", ""},
        {"statement.of", ""},
        {"statement.ofxx", ""},
        {"statement.qi", ""},
        {"statement.ofx.bak", ""},
        {"statement.", ""},
        {"OFX", ""},
        {"/data/bank.2017/statement", ""},
        {"/data/x.ofx/statement", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        FCalls.clear();
        FLoads.clear();
        FItems.clear();
        const int count = Parse(c.FileName);
        const std::string reader = c.Reader;
        if (reader.empty()) {
            EXPECT_EQ(count, 0) << c.FileName;
            EXPECT_TRUE(FCalls.empty()) << c.FileName;
            EXPECT_TRUE(FLoads.empty()) << c.FileName;
            EXPECT_TRUE(FItems.empty()) << c.FileName;
        } else {
            ASSERT_EQ(FCalls.size(), 1u) << c.FileName;
            EXPECT_EQ(FCalls[0].substr(0, 3), reader) << c.FileName;
            EXPECT_EQ(count, reader == "OFX" ? 2 : 4) << c.FileName;
        }
    }
}

TEST_F(ParserHelperTest, ArgumentsReachTheReaders)
{
    EXPECT_EQ(Parse("x/a.qif"), 4);
    EXPECT_EQ(FCalls, std::vector<std::string>{"QIF x/a.qif d/m/y EUR"});
    EXPECT_EQ(FCategories, 1);
    EXPECT_EQ(Parse("b.ofx"), 2);
    ASSERT_EQ(FItems.size(), 2u);
    EXPECT_EQ(FItems[1]->Payee(), "two");
    EXPECT_EQ(FLoads, (std::vector<std::pair<int, int>>{{0, 0}, {2, 0}, {0, 0}, {1, 1}, {1, 2}, {2, 0}}));
}

TEST_F(ParserHelperTest, ReaderExceptionsPassThroughAfterTheEndCall)
{
    FThrow = true;
    EXPECT_THROW(Parse("a.ofx"), std::runtime_error);
    EXPECT_EQ(FLoads, (std::vector<std::pair<int, int>>{{0, 0}, {2, 0}}));
}

TEST_F(ParserHelperTest, WithoutReadersNothingIsRead)
{
    SetStatementReaders({});
    EXPECT_EQ(Parse("a.ofx"), 0);
    EXPECT_EQ(Parse("a.qif"), 0);
    EXPECT_TRUE(FLoads.empty());
}

// Readers that take no text get the text's lines: the entry picks the same
// reader with the same arguments on both roads.
TEST_F(ParserHelperTest, TextGoesAsLinesToReadersThatTakeNoText)
{
    const int count = ParseStatementText(
        "one\r\ntwo\n", "b.ofx", "d/m/y", {}, [this](std::unique_ptr<TParsedTransaction> T) { FItems.push_back(std::move(T)); },
        {}, {}, {}, "EUR", rtl::FormatSettings::UsEnglish());
    EXPECT_EQ(count, 2);
    ASSERT_EQ(FItems.size(), 2u);
    EXPECT_EQ(FItems[1]->Payee(), "two");
    EXPECT_EQ(ParseStatementText("a\nb\nc", "x/a.qif", "d/m/y", {}, {}, {}, {}, {}, "EUR",
                                 rtl::FormatSettings::UsEnglish()),
              6);
    EXPECT_EQ(ParseStatementText("a", "a.txt", "d/m/y", {}, {}, {}, {}, {}, "EUR", rtl::FormatSettings::UsEnglish()),
              0);
    EXPECT_EQ(FCalls, (std::vector<std::string>{"OFX b.ofx", "QIF x/a.qif d/m/y EUR"}));
}

// The program's own readers read a file's text as they read its lines.
TEST(StatementText, OwnReadersReadTextAsLines)
{
    TStatementImportScope scope;
    const std::string text = "OFXHEADER:100\r\n<OFX>\r\n<STMTRS>\r\n<STMTTRN>\r\n<TRNAMT>-1.50\r\n"
                             "<NAME>Shop\r\n</STMTTRN>\r\n<STMTTRN>\r\n<TRNAMT>2\r\n</STMTTRN>\r\n"
                             "</STMTRS>\r\n</OFX>\r\n";
    std::vector<std::unique_ptr<TParsedTransaction>> items;
    auto keep = [&](std::unique_ptr<TParsedTransaction> T) { items.push_back(std::move(T)); };
    const auto fs = rtl::FormatSettings::UsEnglish();
    EXPECT_EQ(ParseStatementText(text, "s.ofx", "m/d/y", {}, keep, {}, {}, {}, "", fs), 2);
    EXPECT_EQ(ParseStatementText("!Type:Bank\nT-3\n^\nT4\n^\n", "s.qif", "m/d/y", {}, keep, {}, {}, {}, "", fs), 2);
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0]->Payee(), "Shop");
    EXPECT_DOUBLE_EQ(items[0]->AmountOut(), 1.5);
    EXPECT_DOUBLE_EQ(items[3]->AmountIn(), 4);
}

// An OFX file's own declaration decides its text; the same bytes under
// another name are read by the general rule.
TEST(StatementText, LoadHonoursTheOfxDeclaration)
{
    char pattern[] = "/tmp/veskora-entry-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    const std::string bytes = "OFXHEADER:100\r\nENCODING:USASCII\r\nCHARSET:ISO-8859-1\r\n\r\n<OFX><NAME>\x80</OFX>";
    rtl::WriteFileAtomic(folder + "/s.ofx", bytes);
    rtl::WriteFileAtomic(folder + "/s.qif", bytes);
    EXPECT_NE(LoadStatementText(folder + "/s.ofx").find("<NAME>\u0080<"), std::string::npos);
    EXPECT_NE(LoadStatementText(folder + "/s.qif").find("<NAME>\u20AC<"), std::string::npos);
    EXPECT_THROW(LoadStatementText(folder + "/missing.ofx"), rtl::EFileError);
    std::filesystem::remove_all(folder);
}

TEST(StatementFileExtensionTest, NamePartOnly)
{
    EXPECT_EQ(StatementFileExtension("a/b.c/d"), "");
    EXPECT_EQ(StatementFileExtension("a/b.c/d.qMtF"), "QMTF");
    EXPECT_EQ(StatementFileExtension(".ofx"), "OFX");
    EXPECT_EQ(StatementFamilyOf(".ofx"), TStatementFamily::OFX);
}

} // namespace
