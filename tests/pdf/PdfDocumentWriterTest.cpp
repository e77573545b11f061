// The document writer and the content builder on their own, without the
// export plug-in: what the plug-in and the font and picture code rely on.

#include <gtest/gtest.h>

#include <stdexcept>
#include <zlib.h>

#include "PdfTestTools.h"
#include "pdf/PdfContentBuilder.h"
#include "pdf/PdfDocumentWriter.h"
#include "pdf/PdfStrings.h"
#include "platform/report/OutputStream.h"

using namespace pdftest;
using pdf::TPdfDocumentWriter;
using pdf::TStreamCompression;
using pdf::TStreamDictionary;

namespace {

const std::string FileId = "00112233445566778899aabbccddeeff";

std::string Inflate(const std::string& data, std::size_t size)
{
    std::string out(size, '\0');
    uLongf n = static_cast<uLongf>(size);
    if (uncompress(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(data.data()),
                   static_cast<uLong>(data.size())) != Z_OK)
        return "<not deflate data>";
    out.resize(n);
    return out;
}

// The bytes between "stream\r\n" and "\nendstream" of the last stream.
std::string StreamData(const std::string& bytes)
{
    // Searches back from the last "\nendstream" for the "stream\r\n" keyword that opens the same
    // stream; the 8 skips that keyword and its CR LF, so start is the first data byte.
    const auto start = bytes.rfind("stream\r\n", bytes.rfind("\nendstream")) + 8;
    // The length runs up to the newline before "endstream", so that newline is not counted as
    // data.
    return bytes.substr(start, bytes.rfind("\nendstream") - start);
}

// A one-page document written with the writer alone: content stream, page
// object, page tree, information, catalogue, trailer.
std::string OnePageDocument(const pdf::TPdfDocumentSettings& settings, const pdf::TPdfProtection* protection)
{
    engine::TMemoryOutputStream sink;
    TPdfDocumentWriter w;
    w.Begin(sink, settings, FileId, protection);
    // The page and the catalogue both refer to the page tree as object 1, and the qpdf checks
    // below rely on WritePageTree writing it under that number.
    const int content = w.NewObjectNumber();
    w.WriteObjectHeader(content);
    // The content stream takes the writer's own options, so compression and encryption follow the
    // settings and the protection passed to Begin.
    w.WriteStreamObject("BT /F0 12 Tf ET\r\n0 0 m 10 10 l S\r\n", content, w.StreamOptions());
    const int page = w.NewObjectNumber();
    w.WriteObjectHeader(page);
    w.WriteLine("<< /Type /Page /Parent 1 0 R /MediaBox [0 0 200 200] /Contents " + std::to_string(content) +
                " 0 R >>");
    w.WriteLine("endobj");
    // The values are the caller's index 7, a value equal to the MediaBox height, and the page
    // object's number; AddPage collects them for the page tree.
    w.AddPage({7, 200, page});
    // The page tree can only be written after every AddPage, since it lists what AddPage
    // collected.
    w.WritePageTree();
    const int info = w.NewObjectNumber();
    w.WriteObjectHeader(info);
    // ToTextString takes the info object's number because a protected writer encrypts the string
    // under that object's key; the tests below show a literal string when protected and a UTF-16
    // hex string when not.
    w.WriteRawLine("<< /Title " + w.ToTextString("Caf\xC3\xA9 (1)", info) + " >>");
    w.WriteLine("endobj");
    // The encryption dictionary is written only for a protected writer, and before the trailer
    // that must point at it.
    if (w.Protected()) w.WriteEncryptionDict();
    const int root = w.NewObjectNumber();
    w.WriteObjectHeader(root);
    w.WriteLine("<< /Type /Catalog /Pages 1 0 R >>");
    w.WriteLine("endobj");
    w.WriteTrailer(root, info);
    // Flush comes before reading the sink, so the returned bytes hold everything the writer
    // produced.
    w.Flush();
    return sink.Bytes();
}

} // namespace

TEST(PdfDocumentWriter, StreamObjectsFollowTheirOptions)
{
    // The data is 7 + 9 + 3 = 19 bytes, which is the "/Length 19" expected in the uncompressed
    // cases.
    const std::string data = "0 0 m\r\n10 10 l\r\nS\r\n";
    struct Case {
        TStreamCompression Compression;
        TStreamDictionary Dictionary;
        const char* Head; // what the writer puts before the data
    } cases[] = {
        {TStreamCompression::None, TStreamDictionary::Whole, "<</Length 19>>\r\nstream\r\n"},
        {TStreamCompression::None, TStreamDictionary::Continued, "/Length 19>>\r\nstream\r\n"},
        {TStreamCompression::Deflate, TStreamDictionary::Whole, "/Filter/FlateDecode>>\r\nstream\r\n"},
        {TStreamCompression::Deflate, TStreamDictionary::Continued, "/Filter/FlateDecode>>\r\nstream\r\n"},
    };
    for (const Case& c : cases) {
        engine::TMemoryOutputStream sink;
        TPdfDocumentWriter w;
        w.Begin(sink, {}, FileId, nullptr);
        // The offset is taken after Begin, so only this stream object's bytes are examined, not
        // the file header.
        const std::size_t before = w.Offset();
        const int n = w.NewObjectNumber();
        w.WriteStreamObject(data, n, {c.Compression, c.Dictionary});
        w.Flush();
        const std::string written = sink.Bytes().substr(before);
        EXPECT_NE(written.find(c.Head), std::string::npos) << written;
        // Only the Whole form opens its own dictionary with "<<"; the Continued form starts
        // straight with the keys, for a caller that has already opened the dictionary.
        EXPECT_EQ(written.rfind("<<", 0) == 0, c.Dictionary == TStreamDictionary::Whole) << written;
        const std::string stored = StreamData(written);
        const bool deflated = c.Compression == TStreamCompression::Deflate;
        EXPECT_EQ(deflated ? Inflate(stored, 1000) : stored, data);
        // /Length must count the stored bytes, the compressed ones when deflated; for example, the
        // plain case needs "/Length 19>>" and a deflated one "/Length n/Filter".
        const std::string length = "/Length " + std::to_string(stored.size()) + (deflated ? "/Filter" : ">>");
        EXPECT_NE(written.find(length), std::string::npos) << written;
        EXPECT_TRUE(written.ends_with("\nendstream\r\nendobj\r\n"));
    }
}

TEST(PdfDocumentWriter, AProtectedDocumentEncryptsWhatItWrites)
{
    pdf::TPdfProtection protection;
    protection.UserPassword = "user";
    protection.OwnerPassword = "owner";
    engine::TMemoryOutputStream sink;
    TPdfDocumentWriter w;
    // Compression is off, so the stored bytes can differ from the plain text only through
    // encryption.
    w.Begin(sink, {TStreamCompression::None, pdf::TFontEmbedding::None}, FileId, &protection);
    ASSERT_TRUE(w.Protected());
    const int n = w.NewObjectNumber();
    w.WriteStreamObject("plain content", n, w.StreamOptions());
    w.Flush();
    const std::string stored = StreamData(sink.Bytes());
    EXPECT_NE(stored, "plain content");
    // RC4 undoes itself under the same object key, and only under that one.
    EXPECT_EQ(w.EncryptBytes(stored, n), "plain content");
    EXPECT_NE(w.EncryptBytes(stored, n + 1), "plain content");
    // A protected writer emits text strings as literal strings in parentheses.
    EXPECT_EQ(w.ToTextString("A", n).front(), '(');

    // A writer begun without protection passes bytes through unchanged, escapes parentheses and
    // backslashes in literal strings, and writes text strings as UTF-16BE hex with a byte order
    // mark.
    TPdfDocumentWriter open;
    open.Begin(sink, {}, FileId, nullptr);
    EXPECT_EQ(open.EncryptBytes("bytes", 3), "bytes");
    EXPECT_EQ(open.EncryptLiteralString("a(b)\\", 3), "a\\(b\\)\\\\");
    EXPECT_EQ(open.ToTextString("A", 3), "<FEFF0041>");
}

// The writer alone makes a document the independent tools accept, plain,
// compressed and protected; the page tree holds the pages added to it.
TEST(PdfDocumentWriter, ADocumentFromTheWriterAlonePassesTheChecks)
{
    TempDir dir;
    pdf::TPdfProtection protection;
    protection.UserPassword = "u";
    struct Case {
        const char* Name;
        pdf::TPdfDocumentSettings Settings;
        const pdf::TPdfProtection* Protection;
    } cases[] = {
        {"plain", {TStreamCompression::None, pdf::TFontEmbedding::None}, nullptr},
        {"compressed", {}, nullptr},
        {"protected", {}, &protection},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path = dir / (std::string(c.Name) + ".pdf");
        WriteFile(path, OnePageDocument(c.Settings, c.Protection));
        // Only the protected case needs the user password for qpdf and pdfinfo.
        const std::string password = c.Protection ? " --password=u" : "";
        const auto check = RunTool("qpdf" + password + " --check " + Quote(path));
        EXPECT_EQ(check.Status, 0) << check.Output;
        EXPECT_NE(check.Output.find("No syntax or stream encoding errors"), std::string::npos) << check.Output;
        const auto info = RunTool("pdfinfo" + std::string(c.Protection ? " -upw u " : " ") + Quote(path));
        // The title is compared as decoded text, so the non-ASCII bytes must survive ToTextString
        // and, in the protected case, encryption.
        EXPECT_NE(info.Output.find("Caf\xC3\xA9 (1)"), std::string::npos) << info.Output;
        EXPECT_NE(info.Output.find("Pages:           1"), std::string::npos) << info.Output;
    }
}

TEST(PdfDocumentWriter, PagesAreFoundByTheCallersIndex)
{
    engine::TMemoryOutputStream sink;
    TPdfDocumentWriter w;
    w.Begin(sink, {}, FileId, nullptr);
    // Pages are looked up by the caller's index, which WrittenPosition maps to the order of
    // AddPage calls: 4 gives 0 and 9 gives 1.
    w.AddPage({4, 792, 3});
    w.AddPage({9, 612, 5});
    EXPECT_EQ(w.WrittenPosition(4), 0);
    EXPECT_EQ(w.WrittenPosition(9), 1);
    // 5 is only the second page's object number, not an index.
    EXPECT_EQ(w.WrittenPosition(5), -1); // never written
    w.Close();
    EXPECT_TRUE(w.Pages().empty());
    EXPECT_FALSE(w.IsOpen());
}

TEST(PdfContentBuilder, AGroupReachesThePageOnlyWhenCommitted)
{
    pdf::TPdfContentBuilder b;
    b.BeginPage({612, 792, 10, 20});
    b.Operator("0 0 0", "rg");
    // A group left by an exception without Commit drops what was written inside it, so only the
    // colour set before the group remains.
    try {
        pdf::TPdfContentBuilder::TGroup group(b);
        b.Operator("", "q");
        b.MoveTo(0, 0);
        throw std::runtime_error("failed half-way");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(b.Data(), "0 0 0 rg\r\n");
    {
        pdf::TPdfContentBuilder::TGroup group(b);
        b.MoveTo(0, 0);
        // Pixels scale by 0.75 before the margin shift: LineTo(100, 40) gives x = 10 + 75 = 85 and
        // y = 772 - 30 = 742.
        b.LineTo(100, 40);
        group.Commit();
    }
    // Report pixels from the margins: x + 10, 772 - y, in points.
    EXPECT_EQ(b.Data(), "0 0 0 rg\r\n10.00 772.00 m\r\n85.00 742.00 l\r\n");
    // TakeData returns the content and leaves the builder empty.
    EXPECT_EQ(b.TakeData(), "0 0 0 rg\r\n10.00 772.00 m\r\n85.00 742.00 l\r\n");
    EXPECT_EQ(b.Data(), "");
}
