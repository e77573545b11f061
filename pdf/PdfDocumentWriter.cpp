/*
 * Writes one PDF document's bytes to a sink and keeps what the trailer needs. Each object number
 * it hands out records the output offset at that moment, so the cross-reference table can be built
 * from FXRef at the end. Begin opens the output, prepares the security handler when passwords are
 * given and reserves object 1 for the page tree. Callers then number and write objects and add
 * pages, and end with WritePageTree and WriteTrailer before Flush and Close. In a protected
 * document, stream data and text strings are encrypted under the key of the object they belong to.
 */
#include "pdf/PdfDocumentWriter.h"

#include <stdexcept>
#include <zlib.h>

#include "pdf/PdfNumbers.h"
#include "pdf/PdfOutput.h"
#include "pdf/PdfStrings.h"

namespace pdf {

namespace {

constexpr std::string_view CRLF = "\r\n";

// Compresses at zlib level 1, the fastest. The buffer is sized by compressBound, the largest
// possible result, and then cut to the length compress2 reports; a failure throws
// std::runtime_error.
std::string Deflate(std::string_view data)
{
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    const int rc = compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                             reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()), 1);
    if (rc != Z_OK) throw std::runtime_error("Compression of a PDF stream failed");
    out.resize(size);
    return out;
}

} // namespace

TPdfDocumentWriter::TPdfDocumentWriter() = default;
TPdfDocumentWriter::~TPdfDocumentWriter() = default;

void TPdfDocumentWriter::Begin(engine::TOutputStream& sink, const TPdfDocumentSettings& settings, std::string fileId,
                               const TPdfProtection* protection)
{
    // Close comes first so that a document begun twice starts with an empty cross-reference table
    // and page list.
    Close();
    FSettings = settings;
    FOut = std::make_unique<TPdfOutput>(sink);
    FFileID = std::move(fileId);
    FProtected = protection != nullptr;
    if (protection) {
        // The owner password (or the user password when no owner password is given), the
        // permission value and the file id go into the handler before anything is written, so
        // every later stream and string can be encrypted.
        FSecurity.Prepare(protection->OwnerPassword.empty() ? protection->UserPassword : protection->OwnerPassword,
                          protection->UserPassword, TPdfSecurityHandler::PermissionValue(protection->Permissions),
                          FFileID);
    }
    WriteLine("%PDF-1.5");
    // Written raw so that its bytes at or above 0x80 reach the file as they stand, instead of
    // going through WriteText's conversion.
    WriteRaw("%\xE2\xE3\xCF\xD3\r\n");
    // Returns 1 here, because FXRef was just cleared. The offset recorded now is replaced by
    // SetObjectOffset(1) when WritePageTree writes the tree.
    NewObjectNumber(); // the page tree, written last
}

void TPdfDocumentWriter::Flush()
{
    if (FOut) FOut->Flush();
}

void TPdfDocumentWriter::Close()
{
    // Resetting FOut makes IsOpen false and Offset return 0. The file id, FProtected and the
    // security state stay until the next Begin sets them.
    FOut.reset();
    FXRef.clear();
    FPages.clear();
    FEncryptObject = 0;
}

std::uint64_t TPdfDocumentWriter::Offset() const { return FOut ? FOut->Offset() : 0; }

// Numbers start at 1 and follow FXRef's size: the Nth call records the current offset at index N-1
// and returns N.
int TPdfDocumentWriter::NewObjectNumber()
{
    FXRef.push_back(Offset());
    return static_cast<int>(FXRef.size());
}

// Throws std::out_of_range for a number never handed out, including 0.
void TPdfDocumentWriter::SetObjectOffset(int number) { FXRef.at(static_cast<std::size_t>(number - 1)) = Offset(); }

void TPdfDocumentWriter::WriteObjectHeader(int number)
{
    std::string s;
    AppendInt(s, number);
    s += " 0 obj";
    WriteLine(s);
}

void TPdfDocumentWriter::WriteLine(std::string& target, std::string_view text)
{
    WriteText(target, text);
    target.append(CRLF);
}

void TPdfDocumentWriter::WriteText(std::string& target, std::string_view text)
{
    // Text made only of 7-bit bytes is appended unchanged; a single byte of 0x80 or above sends
    // the whole text through ToAnsi.
    bool ascii = true;
    for (unsigned char c : text)
        if (c >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii) target.append(text);
    else target.append(ToAnsi(text));
}

void TPdfDocumentWriter::WriteLine(std::string_view text)
{
    WriteText(text);
    FOut->Append(CRLF);
}

void TPdfDocumentWriter::WriteText(std::string_view text)
{
    std::string s;
    WriteText(s, text);
    FOut->Append(s);
}

void TPdfDocumentWriter::WriteRaw(std::string_view bytes) { FOut->Append(bytes); }

void TPdfDocumentWriter::WriteRawLine(std::string_view bytes)
{
    FOut->Append(bytes);
    FOut->Append(CRLF);
}

void TPdfDocumentWriter::WriteStreamObject(std::string source, int number, const TPdfStreamOptions& options)
{
    const bool compress = options.Compression == TStreamCompression::Deflate;
    std::string head;
    if (options.Dictionary == TStreamDictionary::Whole) head += "<<";
    if (compress) source = Deflate(source);
    head += "/Length ";
    // /Length is taken after compression but before encryption; in a protected document the data
    // is encrypted under this object's number only after the head is written.
    AppendInt(head, static_cast<long long>(source.size()));
    if (compress) head += "/Filter/FlateDecode";
    head += ">>\r\nstream\r\n";
    FOut->Append(head);
    if (FProtected) source = FSecurity.EncryptBytes(source, number);
    FOut->Append(source);
    // The newline before endstream follows the data and is not counted in /Length.
    FOut->Append("\nendstream\r\nendobj\r\n");
}

int TPdfDocumentWriter::WrittenPosition(int source) const
{
    // A linear search that returns the first written page whose Source matches.
    for (std::size_t k = 0; k < FPages.size(); ++k)
        if (FPages[k].Source == source) return static_cast<int>(k);
    return -1;
}

void TPdfDocumentWriter::WritePageTree()
{
    // Object 1's offset becomes the current one just before its header; the kids follow the order
    // in which AddPage was called.
    SetObjectOffset(1);
    std::string s = "1 0 obj\r\n<<\r\n/Type /Pages\r\n/Kids [";
    for (const TPdfWrittenPage& page : FPages) {
        AppendRef(s, page.Object);
        s += ' ';
    }
    s += "]\r\n/Count ";
    AppendInt(s, static_cast<long long>(FPages.size()));
    s += "\r\n>>\r\nendobj\r\n";
    FOut->Append(s);
}

std::string TPdfDocumentWriter::EncryptBytes(std::string_view bytes, int number) const
{
    return FProtected ? FSecurity.EncryptBytes(bytes, number) : std::string(bytes);
}

std::string TPdfDocumentWriter::EncryptLiteralString(std::string_view bytes, int number) const
{
    return EscapeLiteral(FProtected ? FSecurity.EncryptBytes(bytes, number) : std::string(bytes));
}

std::string TPdfDocumentWriter::ToTextString(std::string_view text, int number) const
{
    // When protected, the text is converted to UTF-16 big-endian bytes, encrypted under object
    // `number`'s key and escaped as a literal; otherwise it is written as UTF-16 hex, unencrypted.
    if (FProtected) return "(" + EncryptLiteralString(ToUtf16BigEndianBytes(text), number) + ")";
    return "<" + ToUtf16HexText(text) + ">";
}

int TPdfDocumentWriter::WriteEncryptionDict()
{
    const int e = NewObjectNumber();
    WriteObjectHeader(e);
    WriteLine("<<");
    WriteLine("/Filter /Standard");
    WriteLine("/V 2");
    WriteLine("/R 3");
    WriteLine("/Length 128");
    std::string p = "/P ";
    AppendInt(p, FSecurity.Permissions());
    WriteLine(p);
    // O and U hold arbitrary bytes, so they are written raw, where WriteLine's conversion would
    // change them. They are escaped but not encrypted.
    WriteRawLine("/O (" + EscapeLiteral(FSecurity.OValue()) + ")");
    WriteRawLine("/U (" + EscapeLiteral(FSecurity.UValue()) + ")");
    WriteLine(">>");
    WriteLine("endobj");
    // Kept for the trailer's /Encrypt entry, so in a protected document this must run before
    // WriteTrailer.
    FEncryptObject = e;
    return e;
}

void TPdfDocumentWriter::WriteTrailer(int root, int info)
{
    // startxref must point at the "xref" keyword, so the offset is taken before anything is
    // appended.
    const std::uint64_t startXRef = Offset();
    std::string s = "xref\r\n0 ";
    // The count includes the free entry of object 0. With objects 1 to 5 the section reads "0 6"
    // and /Size is 6.
    AppendInt(s, static_cast<long long>(FXRef.size() + 1));
    s += "\r\n0000000000 65535 f\r\n";
    s.reserve(s.size() + FXRef.size() * 20 + 256);
    for (std::uint64_t off : FXRef) {
        AppendOffset(s, off);
        s += " 00000 n\r\n";
    }
    s += "trailer\r\n<<\r\n/Size ";
    AppendInt(s, static_cast<long long>(FXRef.size() + 1));
    s += "\r\n/Root ";
    AppendRef(s, root);
    s += "\r\n/Info ";
    AppendRef(s, info);
    // Both ID entries carry the same file id that the security handler was prepared with.
    s += "\r\n/ID [<" + FFileID + "><" + FFileID + ">]\r\n";
    if (FProtected) {
        s += "/Encrypt ";
        AppendRef(s, FEncryptObject);
        s += "\r\n";
    }
    s += ">>\r\nstartxref\r\n";
    AppendInt(s, static_cast<long long>(startXRef));
    s += "\r\n%%EOF\r\n";
    FOut->Append(s);
}

} // namespace pdf
