// The entry hands each file to the reader its extension names.
#include <gtest/gtest.h>

#include <string>

#include "ReaderCollector.h"
#include "platform/rtl/TextFile.h"
#include "statement/ParserHelper.h"
#include "statement/StatementModel.h"

namespace {

struct EntryCase {
    const char* fileName;
    const char* fixture;
    int records;
};

TEST(ReaderEntry, ExtensionPicksTheReader)
{
    const EntryCase cases[] = {
        {"/a/statement.ofx", "ofx-sgml-checking-three.ofx", 3},
        {"/a/STATEMENT.QFX", "ofx-xml-one-line-checking-three.ofx", 3},
        {"/a/statement.Qbo", "ofx-xml-checking-three.ofx", 3},
        {"/a/data.qmtf", "qif-bank-cp1252-two.qif", 2},
        {"/a/data.QIF", "qif-bank-cp1252-two.qif", 2},
        {"/a/statement.txt", "ofx-sgml-checking-three.ofx", 0},
        {"/a/bank.2017/statement", "qif-bank-cp1252-two.qif", 0},
    };
    for (const EntryCase& c : cases) {
        SCOPED_TRACE(c.fileName);
        TStatementImportScope scope;
        TReaderCollector r;
        const auto lines = rtl::LoadTextFileLines(TestDataPath(c.fixture));
        EXPECT_EQ(ParseStatementStrings(lines, c.fileName, "m/d/y", r.Load(), r.Item(), r.Category(),
                                        r.MemorizedItem(), {}, "EUR", rtl::FormatSettings::UsEnglish()),
                  c.records);
        EXPECT_EQ(r.Items.size(), static_cast<std::size_t>(c.records));
        if (c.records == 0) {
            EXPECT_TRUE(r.Loads.empty());
        } else {
            EXPECT_TRUE(r.ProtocolKept());
        }
    }
}

} // namespace
