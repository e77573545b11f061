#pragma once
// Reading text files into lines, and writing files atomically.

#include <string>
#include <string_view>
#include <vector>

namespace rtl {

enum class TextEncoding { Utf8Bom, Utf16LE, Utf16BE, Utf8, Cp1252 };

// Bytes to UTF-8 text: a BOM chooses UTF-8 or UTF-16 (LE/BE) and is
// dropped; otherwise valid UTF-8 stays; otherwise Windows-1252.
std::string DecodeText(std::string_view bytes, TextEncoding* detected = nullptr);

// Split at CR, LF and CR LF. A final line end does not make an empty last
// line; an empty text gives no lines.
std::vector<std::string> SplitLines(std::string_view text);

// The whole file as bytes; raises EFileError naming the file.
std::string ReadFileBytes(const std::string& path);
// DecodeText of the file, then SplitLines.
std::vector<std::string> LoadTextFileLines(const std::string& path, TextEncoding* detected = nullptr);

// Writes to a temporary file in the same folder, flushes, and renames it
// over `path` only when every byte was written; raises EFileError and
// leaves any old file untouched on failure.
void WriteFileAtomic(const std::string& path, std::string_view bytes);

} // namespace rtl
