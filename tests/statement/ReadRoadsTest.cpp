// The readers' two roads, the file's whole text and its lines, hand over the
// same records with the same load calls: over every corpus file and fixture,
// and over small texts with every kind of line end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "ReaderCollector.h"
#include "platform/rtl/TextFile.h"
#include "statement/OFXParser.h"
#include "statement/OFXScanner.h"
#include "statement/ParsedAccount.h"
#include "statement/QIFParser.h"
#include "statement/StatementModel.h"

namespace {

// Everything a receiver can see of a transaction, as one text.
std::string Fingerprint(const TParsedTransaction& T)
{
    // All numeric fields go into one fixed buffer, dates with nine decimals and amounts with six,
    // so a difference between the two roads far below a cent still changes the text.
    char numbers[512];
    // The fields come in this order: row, four dates, eight amounts, the number of split parts,
    // then the split-parent and split-part flags as two adjacent digits. A split parent with two
    // parts ends in "|2|10".
    std::snprintf(numbers, sizeof numbers, "%d|%.9f|%.9f|%.9f|%.9f|%.6f|%.6f|%.6f|%.6f|%.6f|%.6f|%.6f|%.6f|%zu|%d%d",
                  T.Row(), T.Date(), T.InitiatedDate(), T.SettleDate(), T.TradeDate(), T.AmountIn(),
                  T.AmountOut(), T.Balance(), T.Quantity(), T.Price(), T.Commission(), T.Fees(), T.Markup(),
                  T.Split().size(), T.SplitParent() ? 1 : 0, T.SplitPart() ? 1 : 0);
    std::string s = numbers;
    // Text fields are walked through pointers in a fixed order and joined with "|". An empty field
    // still holds its place, and a value moved into another field changes the fingerprint.
    for (const std::string* text :
         {&T.Payee(), &T.Memo(), &T.Reference(), &T.CheckNum(), &T.TransType(), &T.InvestmentAction(),
          &T.SecurityID(), &T.SecurityType(), &T.SecurityName(), &T.Ticker(), &T.RawCategory(),
          &T.Cleared(), &T.Address(), &T.OptionSellType(), &T.OptionBuyType(), &T.FileName(),
          &T.AccountName(), &T.BankID(), &T.BranchID(), &T.AccountRawType(), &T.Currency(),
          &T.IntuBID(), &T.FinancialOrganization(), &T.FinancialOrganizationID()})
        s += "|" + *text;
    // The account type is appended as its number.
    s += "|" + T.AccountID() + "|" + std::to_string(T.AccountType());
    // Only a transaction with an account adds the account's raw balance; without one the
    // fingerprint is just shorter.
    if (T.Account()) s += "|" + T.Account()->RawBalance;
    return s;
}

// One road's outcome, kept as plain values so it outlives the import scope: the parser's result,
// one fingerprint per record, every (mode, progress) load call in order, and the number of
// categories, which are compared only by count.
struct TRead {
    int Result = 0;
    std::vector<std::string> Items;
    std::vector<std::pair<int, int>> Loads;
    std::size_t Categories = 0;
};

// Text hands the whole string to ParseText; Lines first splits it with Lines and hands the pieces
// to ParseStrings.
enum class TRoad { Text, Lines };

TRead Read(const std::string& text, bool ofx, TRoad road)
{
    // The collected transactions are valid only while this scope lasts, so everything needed is
    // turned into strings before Read returns.
    TStatementImportScope scope;
    TReaderCollector c;
    TRead r;
    // Both roads get the same format settings and the same file name, and that name is part of
    // every fingerprint.
    const auto fs = rtl::FormatSettings::UsEnglish();
    if (ofx) {
        r.Result = road == TRoad::Text
                       ? TOFXParser::ParseText(text, "s.ofx", c.Load(), c.Item(), fs)
                       : TOFXParser::ParseStrings(Lines(text), "s.ofx", c.Load(), c.Item(), fs);
    } else {
        // QIF takes extra callbacks for categories and memorized items, plus the date order
        // "m/d/y" and the currency "USD". The text and lines calls differ only in their input.
        r.Result = road == TRoad::Text
                       ? TQIFParser::ParseText(text, "s.qif", c.Load(), c.Item(), c.Category(),
                                               c.MemorizedItem(), {}, "m/d/y", "USD", fs)
                       : TQIFParser::ParseStrings(Lines(text), "s.qif", c.Load(), c.Item(), c.Category(),
                                                  c.MemorizedItem(), {}, "m/d/y", "USD", fs);
    }
    // Items come first, then memorized items with a prefix, so a record moved from one list to the
    // other shows as a difference.
    for (const auto& T : c.Items) r.Items.push_back(Fingerprint(*T));
    for (const auto& T : c.Memorized) r.Items.push_back("memorized " + Fingerprint(*T));
    // The whole sequence of load calls is compared, so both roads must report progress at the same
    // counts, not just start and end.
    r.Loads = c.Loads;
    r.Categories = c.Categories.size();
    return r;
}

// EXPECT rather than ASSERT, so one text reports every part in which the roads differ.
void ExpectSameRead(const std::string& text, bool ofx)
{
    const TRead a = Read(text, ofx, TRoad::Text);
    const TRead b = Read(text, ofx, TRoad::Lines);
    EXPECT_EQ(a.Result, b.Result);
    EXPECT_EQ(a.Items, b.Items);
    EXPECT_EQ(a.Loads, b.Loads);
    EXPECT_EQ(a.Categories, b.Categories);
}

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Collects every tag and value the scanner yields, in order, until Next returns false.
Pairs Scan(std::string_view body)
{
    Pairs out;
    TOFXScanner scanner(body);
    TOFXToken token;
    while (scanner.Next(token)) out.emplace_back(token.Tag, token.Value);
    return out;
}

// The extension is lower-cased first, so STATEMENT.QFX counts as OFX.
bool IsOfxName(const std::filesystem::path& p)
{
    std::string ext = p.extension().string();
    // The character goes through unsigned char, as tolower needs for bytes above 127.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".ofx" || ext == ".qfx" || ext == ".qbo" || ext == ".ofc" || ext == ".aso";
}

// Returns regular files at any depth, sorted so the order and the traced names stay the same from
// run to run.
std::vector<std::filesystem::path> FilesUnder(const std::filesystem::path& dir)
{
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    // A missing folder gives an empty list instead of an exception; the error code only keeps
    // is_directory from throwing.
    if (!std::filesystem::is_directory(dir, ec)) return files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
        if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// Texts whose line ends fall everywhere a scanner can meet them.
const char* const kLineEndTexts[] = {
    "OFXHEADER:100\r\n\r\n<OFX>\r\n<STMTRS>\r\n<STMTTRN>\r\n<TRNAMT>-1.50\r\n<NAME>A\r\n</STMTTRN>\r\n",
    "<OFX>\n<STMTRS>\n<STMTTRN>\n<NAME>first half\nsecond half\n<MEMO>  m  \n\n  <TRNAMT>2\n",
    "<OFX>\r<STMTRS>\r<STMTTRN>\r<NAME>\r\r  on the next line  \r</STMTTRN>\r",
    "<OFX><STMTRS><STMT\r\nTRN><NA\n  ME>split tag<TRNAMT>\n  3.25  \n</STMT\nTRN>",
    "  <ofx>  \n <STMTRS>\t\n<STMTTRN><NAME>a  \t b<TRNAMT>1<MEMO>three\n\npieces\r\nhere </STMTTRN>  \n \n",
    "<OFC>x<OFX>\n<STMTRS><STMTTRN><TRNAMT>4<NAME>after both start tags</STMTTRN>",
    "<OFC>\n<OFX>\n<STMTRS><STMTTRN><TRNAMT>5<NAME>first line's start tag wins\n</STMTTRN>",
    "<OFX><STMTRS><STMTTRN><TRNAMT>6<NAME>tag at the end\n<MEMO>\n \r\n",
    "<OFX><STMTRS><STMTTRN><TRNAMT>7<NAME>tag at the end without line end<MEMO>  ",
    "<OFX>\n>stray\n<STMTRS>\n<STMTTRN>\n<TRNAMT>8\n<NAME>x>y\n<",
    "no start tag\n<STMTTRN><TRNAMT>9",
    "",
    "\n\r\n",
};

// For each line-end text, the scanner must see the same pairs in the body found in the whole text
// as in the body joined from its lines, and the two full reads must agree.
TEST(ReadRoads, ScannerReadsTheTextAsItsJoinedLines)
{
    for (const char* text : kLineEndTexts) {
        SCOPED_TRACE(testing::PrintToString(std::string(text)));
        const std::string joined = JoinOFXBody(rtl::SplitLines(text));
        EXPECT_EQ(Scan(FindOFXBody(text)), Scan(joined));
        ExpectSameRead(text, true);
    }
}

// Each line end is removed together with the blanks on both sides, and nothing is put in its
// place: "first half  \r\n  second half" becomes "first halfsecond half".
TEST(ReadRoads, ScannerDropsLineEndsWithTheBlanksAroundThem)
{
    const Pairs expected = {{"<NAME>", "first halfsecond half"}, {"<MEMO>", "m"}, {"<TRNAMT>", "2"}};
    EXPECT_EQ(Scan("<NAME>first half  \r\n  second half\n<MEMO>  m  \n\n  <TRNAMT>2\n"), expected);
    // A tag broken over a line is rejoined and upper-cased, so "<na\n  me>" reads as "<NAME>". The
    // final "<A>" has no text after it and yields no pair.
    EXPECT_EQ(Scan("<STMT\r\nTRN><na\n  me>x<A>"), (Pairs{{"<STMTTRN>", ""}, {"<NAME>", "x"}}));
    // A tag followed only by line ends and blanks has no text after it.
    EXPECT_EQ(Scan("<A>1<B>\r\n  \n"), (Pairs{{"<A>", "1"}}));
}

// QIF texts with CRLF ends, with lone CRs and a last record left open, with category and memorized
// sections followed by blank lines, and an empty text.
TEST(ReadRoads, QifTextAndLinesAgree)
{
    const char* const texts[] = {
        "!Type:Bank\r\nD01/02/2024\r\nT-1.50\r\nPA\r\n^\r\nD01/03/2024\r\nT2\r\n^\r\n",
        "!Type:Bank\rD1/2/24\rT3\r\rPnot closed",
        "!Type:Cat\nNFood\nE\n^\n!Type:Memorized\nKC\nPShop\nT-4\n^\n\n\n",
        "",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(testing::PrintToString(std::string(text)));
        ExpectSameRead(text, false);
    }
}

// Every corpus file and every statement fixture must decode the same through both decoders and
// read the same on both roads.
TEST(ReadRoads, EveryCorpusFileAndFixtureReadsTheSameOnBothRoads)
{
    std::vector<std::filesystem::path> files = FilesUnder(VESKORA_CORPUS_DIR);
    const auto fixtures = FilesUnder(std::string(VESKORA_TEST_DATA_DIR) + "/statement");
    files.insert(files.end(), fixtures.begin(), fixtures.end());
    int compared = 0;
    for (const auto& path : files) {
        // A file counts as OFX by its extension or by lying in a folder named ofx; anything else
        // is read as QIF.
        const bool ofx = IsOfxName(path) || path.parent_path().filename() == "ofx";
        const std::string bytes = rtl::ReadFileBytes(path.string());
        SCOPED_TRACE(path.filename().string());
        // OFX bytes go through the OFX decoder and others through the generic one; the owned-text
        // variant must give the same text.
        const std::string text = ofx ? DecodeOFXText(bytes) : rtl::DecodeText(bytes);
        EXPECT_EQ(ofx ? DecodeOFXOwnedText(bytes) : rtl::DecodeOwnedText(bytes), text);
        if (ofx) {
            // As in the first test, the scanner must see the same pairs in the found body and in
            // the body rebuilt from lines.
            EXPECT_EQ(Scan(FindOFXBody(text)), Scan(JoinOFXBody(Lines(text))));
        }
        ExpectSameRead(text, ofx);
        ++compared;
    }
    EXPECT_GE(compared, static_cast<int>(fixtures.size()));
}

} // namespace
