// Every file of the shared statement corpus (real files gathered from other
// parsers' test suites, including files that crashed them) is read without a
// crash, a hang or a sanitizer report, and files holding statements yield
// their transactions. The files are found by walking the folder; each one is
// known here by the FNV-1a hash and size of its bytes. The counts were
// checked by hand against the files: transaction and investment aggregates
// inside statements for OFX, records closed by "^" for QIF.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/rtl/TextFile.h"
#include "statement/ParsedCategory.h"
#include "statement/ParsedTransaction.h"
#include "statement/ParserHelper.h"
#include "statement/StatementModel.h"
#include "statement/StatementReader.h"

namespace {

// A corpus file is known by the FNV-1a hash of its bytes together with its size. Records is the
// expected count, and What is printed when the count differs.
struct TPinned {
    std::uint32_t Fnv;
    std::size_t Size;
    int Records; // transactions (OFX); transactions and memorized items (QIF)
    const char* What;
};

// Files with the same bytes appear once.
const TPinned kPinned[] = {
    {0xc8de04c8, 1374, 1, "OFX XML, investment statement"},
    {0x4625fdc4, 144, 0, "OFX SGML, card statement"},
    {0xf3854079, 1095, 2, "OFX SGML, bank statement"},
    {0x84593d20, 1799, 2, "OFX SGML, bank statement"},
    {0x51e6b985, 32, 0, "OFX SGML, no statement"},
    {0x76269124, 94, 0, "OFX SGML, no statement"},
    {0x5130b3e8, 130, 0, "OFX SGML, card statement"},
    {0xc119d17d, 47, 0, "OFX SGML, no statement"},
    {0x5fdf5786, 87, 0, "OFX SGML, no statement"},
    {0xc405557b, 69, 0, "OFX SGML, no statement"},
    {0xe734a74b, 9469, 2, "OFX SGML, investment statement"},
    {0x85db025f, 5532, 3, "OFX SGML, investment statement"},
    {0xfe67f5d1, 1790, 3, "OFX XML, card/bank statement"},
    {0xfb561c2f, 1206, 1, "OFX SGML, bank statement"},
    {0xa29fd1b1, 1536, 1, "OFX SGML, investment statement"},
    {0x539f11b3, 1548, 1, "OFX XML, investment statement"},
    {0x83577b6a, 861, 0, "OFX SGML, no statement"},
    {0x7dc3a610, 3551, 2, "OFX SGML, bank statement"},
    {0x3ee1ae82, 4194, 2, "OFX SGML, bank statement"},
    {0x90dc9533, 99, 0, "OFX SGML, card statement"},
    {0x38d68a61, 1420, 0, "OFX SGML, no statement"},
    {0x014f8550, 828, 1, "OFX XML, card statement"},
    {0x3d16935c, 1330, 3, "OFX SGML, bank statement"},
    {0x019c7d87, 145, 0, "OFX SGML, no statement"},
    {0x52b49b10, 1758, 3, "OFX SGML, bank statement"},
    {0x81e4a95e, 1927, 3, "OFX SGML, bank statement"},
    {0x78b084f7, 1394, 1, "OFX SGML, bank statement"},
    {0x5245571d, 1436, 1, "OFX SGML, bank statement"},
    {0x6044aec1, 913, 0, "OFX XML, no statement"},
    {0x7242c260, 3112, 4, "OFX SGML, investment statement"},
    {0x10d12717, 14540, 17, "OFX SGML, investment statement"},
    {0x19f85812, 5233, 3, "OFX SGML, investment statement"},
    {0x7babe119, 3011, 3, "OFX SGML, investment statement"},
    {0xd17a4e64, 1590, 0, "OFX XML, bank statement"},
    {0x3000e8af, 1114, 1, "OFX SGML, bank statement"},
    {0x7fbec338, 510, 0, "OFX SGML, no statement"},
    {0xeedd9ce0, 403, 0, "OFX SGML, no statement"},
    {0x597de3c2, 378, 0, "OFX SGML, no statement"},
    {0x9f432c98, 1615, 1, "OFX XML, bank statement"},
    {0x1d9d0aa7, 6170, 0, "OFX SGML, investment statement"},
    {0xd082ba7d, 3274, 1, "OFX SGML, investment statement"},
    {0xeb4b0f63, 2133, 1, "OFX SGML, investment statement"},
    {0x808943a3, 3330, 5, "OFX SGML, investment statement"},
    {0x6b50e403, 1576, 6, "OFX SGML, card statement"},
    {0x01a56478, 7722, 2, "OFX XML, investment statement"},
    {0x1afd4213, 7616, 0, "OFX XML, no statement"},
    {0x78b88f49, 2149, 2, "OFX XML, bank statement"},
    {0x945ceef5, 2149, 2, "OFX XML, bank statement"},
    {0xf2f47bb5, 2573, 17, "QIF, CCard"},
    {0xfaf95292, 6171, 41, "QIF, CCard"},
    {0x492c5782, 4097, 27, "QIF, CCard"},
    {0x5a36764d, 2212, 16, "QIF, CCard"},
    {0x2ffe0a22, 4645, 31, "QIF, CCard"},
    {0x165bbb7b, 4561, 30, "QIF, CCard"},
    {0x96b9ac91, 4396, 29, "QIF, CCard"},
    {0x231c5066, 4548, 30, "QIF, CCard"},
    {0x0a22840a, 2853, 19, "QIF, CCard"},
    {0x4f215dba, 3963, 29, "QIF, CCard"},
    {0x32070e6a, 1784, 12, "QIF, CCard"},
    {0x38c62e5c, 3641, 24, "QIF, CCard"},
    {0x06a221f9, 1237, 8, "QIF, CCard"},
    {0x20b59fc6, 5849, 39, "QIF, CCard"},
    {0x56876d22, 2336, 16, "QIF, CCard"},
    {0xd0777649, 4318, 32, "QIF, CCard"},
    {0x0d5f9e3e, 3788, 25, "QIF, CCard"},
    {0x54bd32c4, 1080, 7, "QIF, CCard"},
    {0xbd1d402c, 1959, 13, "QIF, CCard"},
    {0x731516eb, 2115, 14, "QIF, CCard"},
    {0x24707a85, 318, 2, "QIF, CCard"},
    {0xe17be3e4, 1200, 8, "QIF, CCard"},
    {0x6bf193ef, 778, 5, "QIF, CCard"},
    {0x283d35ed, 2269, 15, "QIF, CCard"},
    {0x7e795735, 2422, 16, "QIF, CCard"},
    {0x6dfe79e4, 2571, 17, "QIF, CCard"},
    {0x887ff1ca, 1077, 7, "QIF, CCard"},
    {0x888dcab7, 1380, 10, "QIF, CCard"},
    {0x8f6dcc35, 585, 4, "QIF, CCard"},
    {0x5b5b88db, 3182, 21, "QIF, CCard"},
    {0x17f3391f, 584, 4, "QIF, CCard"},
    {0x7d86f432, 279, 2, "QIF, CCard"},
    {0xf21a2389, 471, 3, "QIF, CCard"},
    {0xeafee6d1, 1387, 9, "QIF, CCard"},
    {0xa624c53b, 4261, 30, "QIF, CCard"},
    {0xce3c0618, 534, 7, "QIF, Cash, Cat, Class, Invst, Memorized"},
    {0xed7649eb, 166, 3, "QIF, Cash"},
};

// 32-bit FNV-1a: starting from the standard offset basis, each byte is XORed into the hash and the
// hash is multiplied by the FNV prime. The unsigned 32-bit arithmetic wraps modulo 2^32, and the
// empty string hashes to 2166136261.
std::uint32_t Fnv1a(const std::string& bytes)
{
    std::uint32_t h = 2166136261u;
    // Bytes are read as unsigned char, so values above 127 are XORed as 128 to 255, not
    // sign-extended.
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

// Lists the regular files directly in one corpus subfolder, not below it, sorted by path; a
// missing folder gives an empty list.
std::vector<std::filesystem::path> CorpusFiles(const char* folder)
{
    std::vector<std::filesystem::path> files;
    const std::filesystem::path dir = std::filesystem::path(VESKORA_CORPUS_DIR) / folder;
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) return files;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// Keeps what the entry hands over.
struct TKeepAll : IStatementReceiver {
    // Transactions and memorized items are kept apart so the test can check the reported count
    // against their sum; categories are taken over and kept.
    std::vector<TParsedTransaction*> Items, MemorizedItems;
    std::vector<std::unique_ptr<TParsedCategory>> Categories;
    void Transaction(TParsedTransaction* T) override { Items.push_back(T); }
    void Category(std::unique_ptr<TParsedCategory> C) override { Categories.push_back(std::move(C)); }
    void Memorized(TParsedTransaction* M) override { MemorizedItems.push_back(M); }
};

// A file matches an entry only when both hash and size agree. The pointer into the table serves as
// the key of the seen map, and null means the file is not in the table.
const TPinned* Find(const std::string& bytes)
{
    const std::uint32_t h = Fnv1a(bytes);
    for (const TPinned& p : kPinned)
        if (p.Fnv == h && p.Size == bytes.size()) return &p;
    return nullptr;
}

TEST(StatementCorpus, EveryFileReadsWithItsPinnedCount)
{
    const auto ofx = CorpusFiles("ofx");
    const auto qif = CorpusFiles("qif");
    // Without either folder there is nothing to check, so the test is skipped rather than failed.
    if (ofx.empty() && qif.empty()) GTEST_SKIP() << "no corpus at " << VESKORA_CORPUS_DIR;

    // Counts, per table entry, how many files matched it.
    std::map<const TPinned*, int> seen;
    auto check = [&](const std::filesystem::path& path, bool isOfx) {
        SCOPED_TRACE(path.filename().string());
        // Each file gets its own import scope, so transactions and registered securities from one
        // file do not carry into the next.
        TStatementImportScope scope;
        TKeepAll c;
        const std::string bytes = rtl::ReadFileBytes(path.string());
        // Read as the program reads a file: through the one entry. A file
        // of its folder's family saved under another extension (.xml,
        // .sgml) is read as if named for that family.
        TStatementRequest request;
        request.FileName = path.string();
        // Every file is read with the same date order and format settings, so the pinned counts
        // rest on the bytes alone.
        request.DateOrder = "m/d/y";
        request.Format = rtl::FormatSettings::UsEnglish();
        const TStatementFamily family = isOfx ? TStatementFamily::OFX : TStatementFamily::QIF;
        TStatementReport report;
        // When the name already names the folder's family, the entry opens the file itself.
        // Otherwise the extension is appended, so "a.xml" in the ofx folder becomes "a.xml.ofx",
        // and the text is loaded for that family and handed to ReadStatementText.
        if (StatementFamilyOf(request.FileName) == family) {
            report = ReadStatementFile(request, c);
        } else {
            request.FileName += isOfx ? ".ofx" : ".qif";
            report = ReadStatementText(request, LoadStatementText(path.string(), family), c);
        }
        // Opening must succeed and the type must be known for every file, including those that
        // hold no statement.
        EXPECT_NE(report.Outcome, TStatementOutcome::CannotOpen) << report.Error;
        EXPECT_NE(report.Outcome, TStatementOutcome::UnknownType);
        const int n = report.Count;
        // The reported count covers transactions and memorized items; categories are not counted.
        EXPECT_EQ(static_cast<std::size_t>(n), c.Items.size() + c.MemorizedItems.size());
        for (const auto& T : c.Items) {
            ASSERT_NE(T->Account(), nullptr);
            // Every transaction carries its account and the file-name part of the request's name,
            // including any appended extension.
            EXPECT_EQ(T->FileName(), rtl::ExtractFileName(request.FileName));
        }
        const TPinned* pinned = Find(bytes);
        // ASSERT here returns only from the lambda. An unknown file fails the test but is not
        // counted in seen, and the next file is still checked.
        ASSERT_NE(pinned, nullptr) << "a corpus file not in the table";
        EXPECT_EQ(n, pinned->Records) << pinned->What;
        ++seen[pinned];
    };
    for (const auto& p : ofx) check(p, true);
    for (const auto& p : qif) check(p, false);
    // The table and the folder describe the same files.
    for (const TPinned& p : kPinned) EXPECT_EQ(seen.count(&p), 1u) << std::hex << p.Fnv;
}

} // namespace
