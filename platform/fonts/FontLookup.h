#pragma once
// Finding the font file and face for a family and style with fontconfig.
//
// The report names Windows families; "Arial", "Times New Roman" and
// "Courier New" resolve to the metric-compatible Liberation families, and a
// family that is not installed falls back to DejaVu Sans, so a lookup always
// names a face when either of those is installed.

#include <string>
#include <string_view>

namespace fonts {

struct TFontStyleRequest {
    std::string Family;
    bool Bold = false;
    bool Italic = false;
};

struct TFontLocation {
    std::string FilePath;
    int FaceIndex = 0;       // the face inside a collection file; 0 for a single font
    std::string FamilyName;  // the family that fontconfig matched
    bool Substituted = false; // the requested family is not the one found
};

// The family that `family` is looked up as ("Arial" -> "Liberation Sans");
// other names unchanged.
std::string AliasedFamily(std::string_view family);

// Raises EFontError when neither the family nor the fallback is installed.
TFontLocation FindFontFile(const TFontStyleRequest& request);

inline constexpr const char* FallbackFamily = "DejaVu Sans";

} // namespace fonts
