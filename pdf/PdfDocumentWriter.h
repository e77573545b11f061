#pragma once
// The document writer: the file's bytes, the object numbering and the
// cross-reference table, stream objects, the page tree, and the encryption
// of every string and stream it writes in a protected document. It knows
// nothing of reports: the export plug-in decides what to write, and the
// font code writes its objects through it.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/PdfSecurity.h"

namespace engine {
class TOutputStream;
}

namespace pdf {

class TPdfOutput;

enum class TStreamCompression { None, Deflate };
// Who opens a stream object's dictionary: the writer, which writes it whole
// ("<</Length ...>>"), or the caller, which has written "<<" and its own
// entries already and leaves the writer to add /Length and close it.
enum class TStreamDictionary { Whole, Continued };
// None leaves out only the font programs that text can be shown without: a
// font whose text is written as glyph numbers (Identity-H) is embedded in
// every mode. Required: a font that can't be embedded fails the document
// (PDF/A).
enum class TFontEmbedding { None, Embed, Required };

struct TPdfStreamOptions {
    TStreamCompression Compression = TStreamCompression::Deflate;
    TStreamDictionary Dictionary = TStreamDictionary::Whole;
};

// Settings of one document that the objects written into it follow.
struct TPdfDocumentSettings {
    TStreamCompression Compression = TStreamCompression::Deflate;
    TFontEmbedding Fonts = TFontEmbedding::Embed;
};

// The password protection of a document; no passwords: not protected.
struct TPdfProtection {
    std::string OwnerPassword; // bytes; empty: the user password stands in
    std::string UserPassword;  // bytes
    TPDFEncBits Permissions = ePrint | eModify | eCopy | eAnnot;
};

// A page written into the document.
struct TPdfWrittenPage {
    int Source = 0;     // the caller's index of the page (the report page)
    double Height = 0;  // points
    int Object = 0;     // the page object's number
};

class TPdfDocumentWriter {
public:
    TPdfDocumentWriter();
    ~TPdfDocumentWriter();
    TPdfDocumentWriter(const TPdfDocumentWriter&) = delete;
    TPdfDocumentWriter& operator=(const TPdfDocumentWriter&) = delete;

    // Starts a document on the sink: the header lines, and object 1
    // reserved for the page tree. The file id is 32 hexadecimal digits; a
    // protection with a password makes every string and stream encrypted.
    void Begin(engine::TOutputStream& sink, const TPdfDocumentSettings& settings, std::string fileId,
               const TPdfProtection* protection);
    // Writes the cross-reference table and the trailer.
    void WriteTrailer(int root, int info);
    // Hands what is buffered to the sink.
    void Flush();
    // Forgets the document (also one that failed half-way); the sink is
    // the caller's.
    void Close();
    bool IsOpen() const { return FOut != nullptr; }

    const TPdfDocumentSettings& Settings() const { return FSettings; }
    // Stream options with the document's compression.
    TPdfStreamOptions StreamOptions(TStreamDictionary dictionary = TStreamDictionary::Whole) const
    {
        return {FSettings.Compression, dictionary};
    }

    // Objects. NewObjectNumber numbers the next object at the current
    // offset; an object numbered early (to be referred to first) takes the
    // current offset with SetObjectOffset just before its header.
    int NewObjectNumber();
    void SetObjectOffset(int number);
    void WriteObjectHeader(int number);
    int ObjectCount() const { return static_cast<int>(FXRef.size()); }
    std::uint64_t Offset() const;

    // Output. WriteLine and WriteText take text (written in Windows-1252),
    // WriteRaw and WriteRawLine bytes; the Line forms add CR LF.
    void WriteLine(std::string_view text);
    void WriteText(std::string_view text);
    void WriteRaw(std::string_view bytes);
    void WriteRawLine(std::string_view bytes);
    // The same into an in-memory target.
    static void WriteLine(std::string& target, std::string_view text);
    static void WriteText(std::string& target, std::string_view text);
    // The stream part of object `number` (its header already written):
    // the dictionary's /Length (and /Filter), the data, "endobj". The data
    // is encrypted in a protected document.
    void WriteStreamObject(std::string source, int number, const TPdfStreamOptions& options);

    // Pages, in the order written, and the page tree (object 1).
    void AddPage(const TPdfWrittenPage& page) { FPages.push_back(page); }
    const std::vector<TPdfWrittenPage>& Pages() const { return FPages; }
    // The position among the written pages of the caller's page; -1 when
    // that page was not written.
    int WrittenPosition(int source) const;
    void WritePageTree();

    // Strings and encryption.
    bool Protected() const { return FProtected; }
    const std::string& FileId() const { return FFileID; }
    const TPdfSecurityHandler& Security() const { return FSecurity; }
    // The bytes encrypted under object `number`'s key (unchanged when the
    // document is not protected).
    std::string EncryptBytes(std::string_view bytes, int number) const;
    // The bytes, encrypted when protected, escaped for a literal string.
    std::string EncryptLiteralString(std::string_view bytes, int number) const;
    // Document-information values and outline titles: UTF-16 hex text, or
    // in a protected document an encrypted literal.
    std::string ToTextString(std::string_view text, int number) const;
    // The encryption dictionary; its number goes into the trailer.
    int WriteEncryptionDict();

private:
    TPdfDocumentSettings FSettings;
    std::unique_ptr<TPdfOutput> FOut;
    std::vector<std::uint64_t> FXRef; // offset of object N at index N-1
    std::vector<TPdfWrittenPage> FPages;
    std::string FFileID; // 32 lower-case hex digits
    bool FProtected = false;
    TPdfSecurityHandler FSecurity;
    int FEncryptObject = 0;
};

} // namespace pdf
