#pragma once
// Reading text files into lines, and writing files atomically.

#include <string>
#include <string_view>
#include <vector>

namespace rtl {

enum class TextEncoding { Utf8Bom, Utf16LE, Utf16BE, Utf8, Cp1252 };

// Bytes to UTF-8 text: a BOM chooses UTF-8 or UTF-16 (LE/BE) and is
// dropped; otherwise valid UTF-8 stays; otherwise each valid UTF-8 sequence
// stays and each other byte is read as Windows-1252 (Cp1252 is reported).
std::string DecodeText(std::string_view bytes, TextEncoding* detected = nullptr);
// The same, giving the bytes up to the result: valid UTF-8 without a BOM
// (the usual file) becomes the text without a copy.
std::string DecodeOwnedText(std::string bytes, TextEncoding* detected = nullptr);

// The encoding a file's byte-order mark names (Utf8Bom, Utf16LE, Utf16BE),
// Utf8 when it begins with none; and the mark's length in bytes.
TextEncoding BomEncoding(std::string_view bytes);
std::size_t BomSize(TextEncoding encoding);
// A piece of a file (one line, say) that DecodeText reported as `encoding`,
// decoded the way DecodeText decodes the whole file, without looking for a
// mark: the pieces of a file, decoded one by one, give the file's text.
std::string DecodePiece(std::string_view bytes, TextEncoding encoding);
// UTF-8 text as bytes of a file in `encoding`: UTF-16 for Utf16LE/BE, the
// text itself for the others. No mark is added.
std::string EncodePiece(std::string_view text, TextEncoding encoding);

// Split at CR, LF and CR LF. A final line end does not make an empty last
// line; an empty text gives no lines.
std::vector<std::string> SplitLines(std::string_view text);

// The lines of a text as SplitLines has them, one view at a time, without
// copying: each view points into the text, which must outlive the reader.
class TLineReader {
public:
    explicit TLineReader(std::string_view text);
    // The next line; false when the lines have run out.
    bool Next(std::string_view& line);

private:
    const char* FPos;
    const char* FStop;
    // The next LF and CR at or after FPos once searched (FStop: none left;
    // null: not searched yet).
    const char* FNextLf = nullptr;
    const char* FNextCr = nullptr;
};

// The name part of a path: what follows its last "/" (the whole path when
// it has none).
std::string ExtractFileName(std::string_view path);
// The folder part of `path`: "." without one, "/" for a file at the root.
std::string FolderOf(const std::string& path);

// The whole file as bytes; raises EFileError naming the file.
std::string ReadFileBytes(const std::string& path);
// DecodeText of the file, then SplitLines.
std::vector<std::string> LoadTextFileLines(const std::string& path, TextEncoding* detected = nullptr);
// DecodeText of the file as one text.
std::string LoadTextFile(const std::string& path, TextEncoding* detected = nullptr);

// TAtomicFile (AtomicFile.h) in one call: writes to a temporary file in the
// same folder and renames it over `path` only when every byte was written;
// raises EFileError and leaves any old file untouched on failure (a target
// the user may not write included).
void WriteFileAtomic(const std::string& path, std::string_view bytes);

} // namespace rtl
