#pragma once
// The faces of a font file: one for a single TrueType font, several for a
// TrueType collection, none for an OpenType font with PostScript outlines.
//
// Owns its faces; shares the file bytes with them.

#include "pdf/TrueTypeFont.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pdf {

// The face a PDF font wants: the report font's name and style, and, when
// the font system has already chosen one, the face's index in the file.
struct TFaceRequest {
    std::string Name;
    bool Bold = false;
    bool Italic = false;
    std::optional<int> FaceIndex;
};

class TrueTypeCollection {
public:
    TrueTypeCollection() = default;
    TrueTypeCollection(const TrueTypeCollection&) = delete;
    TrueTypeCollection& operator=(const TrueTypeCollection&) = delete;

    void SetWarningCallback(TFontWarningCallback warning) { FWarning = std::move(warning); }

    // Finds the faces. Raises "TrueType font format error" for an unknown
    // signature and "Unknown font collection version" for a collection
    // other than versions 1 and 2.
    void Initialize(std::shared_ptr<const TFontFileBytes> file);

    // With a face index: that face, prepared, and no other (the face that
    // was shaped is the one embedded). Without: the first face whose full
    // name is the wanted name, preparing faces in order until one matches,
    // else the first face. Either way the face's substitution name is set
    // when its full name is not the wanted one. None when there are no
    // faces or the index is out of range.
    TrueTypeFont* LoadFont(const TFaceRequest& request);

    // Keeps the used glyphs and returns the rebuilt face.
    std::vector<std::uint8_t> PackFont(TrueTypeFont& ttf, const std::vector<std::uint16_t>& usedAlphabet);

    // The prepared face whose unique name (name id 3) is `name`; raises
    // "Font not found in collection".
    TrueTypeFont& get_Item(const std::string& name);

    std::size_t Count() const { return FFaces.size(); }
    TrueTypeFont& FontCollection(std::size_t i) { return *FFaces.at(i); }
    bool IsCollection() const { return FIsCollection; }

    // "Arial Bold Italic" for Arial in bold italic; the fixed substitutes
    // for the Japanese face names and "Tahoma Bold".
    static std::string WantedFullName(const TFaceRequest& request);

private:
    std::vector<std::unique_ptr<TrueTypeFont>> FFaces;
    TFontWarningCallback FWarning;
    bool FIsCollection = false;
};

} // namespace pdf
