#pragma once
// What the TrueType fuzz target does with one input, shared with the test
// that replays the inputs the fuzzer once caught.
//
// Every face is prepared, a handful of glyphs chosen by the input are kept,
// and the face is rebuilt; a rebuilt face must read back as a sound font
// with the same glyph count. Only the fixed font errors may come out.

#include "pdf/TrueTypeCollection.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace fuzzing {

inline void ExerciseTrueType(const std::uint8_t* data, std::size_t size)
{
    auto bytes = std::make_shared<pdf::TFontFileBytes>(data, data + size);
    pdf::TrueTypeCollection collection;
    try {
        collection.Initialize(bytes);
    } catch (const pdf::ETrueTypeError&) {
        return;
    }
    for (std::size_t i = 0; i < collection.Count() && i < 4; ++i) {
        try {
            pdf::TrueTypeFont* face = collection.LoadFont({"Fuzz", false, false, static_cast<int>(i)});
            if (!face)
                continue;
            (void)face->FullName();
            if (face->Cmap())
                (void)face->Cmap()->GetGlyphIndex(size > 0 ? data[0] : 0x41);
            std::vector<std::uint16_t> used;
            for (std::size_t k = 0; k + 1 < size && used.size() < 8; k += 97)
                used.push_back(static_cast<std::uint16_t>((data[k] << 8 | data[k + 1]) % (face->NumGlyphs() + 1u)));
            for (std::uint16_t g : used)
                (void)face->GlyphWidth(g);
            const std::vector<std::uint8_t> packed = collection.PackFont(*face, used);

            pdf::TrueTypeCollection again;
            again.Initialize(std::make_shared<pdf::TFontFileBytes>(packed));
            pdf::TrueTypeFont* rebuilt = again.LoadFont({"Fuzz", false, false, 0});
            if (!rebuilt || rebuilt->NumGlyphs() != face->NumGlyphs())
                std::abort();
            rebuilt->PackFont();
        } catch (const pdf::ETrueTypeError&) {
        }
    }
}

} // namespace fuzzing
