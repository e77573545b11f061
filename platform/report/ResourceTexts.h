#pragma once
// The report engine's own texts (English), looked up by number or by name.

#include <string>
#include <string_view>

namespace engine {

inline constexpr int rtPdfFilterDesc = 8707; // the PDF filter's file-dialog description
inline constexpr int rtPdfDefaultExt = 8708; // the PDF filter's default extension

// The text, or an empty text for an unknown key.
std::string ResourceText(int id);
std::string ResourceText(std::string_view name);

} // namespace engine
