// The entry hands each file to the reader its extension names.
#include <gtest/gtest.h>

#include <string>

#include "ReaderCollector.h"
#include "platform/rtl/TextFile.h"
#include "statement/StatementReader.h"
#include "statement/StatementModel.h"

namespace {

// Holds the name the request carries, the fixture whose text is read whatever that name says, and
// the number of records expected; 0 means no reader is picked.
struct EntryCase {
    const char* fileName;
    const char* fixture;
    int records;
};

TEST(ReaderEntry, ExtensionPicksTheReader)
{
    // Extensions match in any case, .qmtf is read as QIF, and .txt or no extension picks nothing.
    // The dot in "bank.2017" belongs to a folder, not to the file's extension.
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
        // Forwards what the entry hands over into the collector's lists and always answers true to
        // progress, so reading is never stopped.
        struct TToCollector : IStatementReceiver {
            TReaderCollector& C;
            explicit TToCollector(TReaderCollector& c) : C(c) {}
            void Transaction(TParsedTransaction* T) override { C.Items.push_back(T); }
            void SplitPart(TParsedTransaction* part) override { C.Parts.push_back(part); }
            bool Progress(int count) override
            {
                C.Loads.emplace_back(LoadModeProgress, count);
                return true;
            }
        } receiver(r);
        TStatementRequest request;
        request.FileName = c.fileName;
        request.Currency = "EUR";
        const TStatementReport report = ReadStatementText(request, rtl::LoadTextFile(TestDataPath(c.fixture)), receiver);
        EXPECT_EQ(report.Count, c.records);
        EXPECT_EQ(r.Items.size(), static_cast<std::size_t>(c.records));
        EXPECT_EQ(report.Succeeded(), c.records > 0);
        // When no reader is picked, not even a progress call is made.
        if (c.records == 0) {
            EXPECT_TRUE(r.Loads.empty());
        }
    }
}

} // namespace
