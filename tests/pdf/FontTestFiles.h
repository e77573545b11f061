#pragma once
// Font files the PDF font tests read: the installed Debian fonts and the
// small synthetic fonts under tests/data/fonts (see make_synthetic_fonts.py
// there for their glyphs).

#include <cstdint>
#include <fstream>
#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace fonttest {

inline const std::string LiberationSans = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
inline const std::string LiberationSansBold = "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf";
inline const std::string DejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline const std::string SyntheticComposites = VESKORA_TEST_DATA_DIR "/fonts/synthetic-composites.ttf";
inline const std::string SyntheticOs2V1 = VESKORA_TEST_DATA_DIR "/fonts/synthetic-os2-v1-mac-name.ttf";
inline const std::string SyntheticCollection = VESKORA_TEST_DATA_DIR "/fonts/synthetic-three-faces.ttc";
inline const std::string SyntheticCff = VESKORA_TEST_DATA_DIR "/fonts/synthetic-cff-outlines.otf";
inline const std::string SyntheticVariable = VESKORA_TEST_DATA_DIR "/fonts/synthetic-variable.ttf";

// Glyph numbers of the synthetic fonts.
enum : std::uint16_t { GNotdef, GSpace, GA, GB, GAcute, GAacute, GRing, GAringAcute, GC, GD, GE, GCount };

inline std::shared_ptr<std::vector<std::uint8_t>> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::make_shared<std::vector<std::uint8_t>>(std::istreambuf_iterator<char>(in),
                                                       std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Damaging font files by hand.

using TBytes = std::vector<std::uint8_t>;

// The test's own reading of the directory, to find where to damage a table.
inline std::size_t TableOffset(const TBytes& f, const char* tag)
{
    const std::size_t n = (f[4] << 8) | f[5];
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t r = 12 + 16 * i;
        if (std::equal(tag, tag + 4, f.begin() + static_cast<std::ptrdiff_t>(r)))
            return (static_cast<std::size_t>(f[r + 8]) << 24) | (f[r + 9] << 16) | (f[r + 10] << 8) | f[r + 11];
    }
    return 0;
}

inline std::size_t RecordOffset(const TBytes& f, const char* tag)
{
    const std::size_t n = (f[4] << 8) | f[5];
    for (std::size_t i = 0; i < n; ++i)
        if (std::equal(tag, tag + 4, f.begin() + static_cast<std::ptrdiff_t>(12 + 16 * i)))
            return 12 + 16 * i;
    return 0;
}

inline void Put16(TBytes& f, std::size_t at, std::uint16_t v)
{
    f.at(at) = static_cast<std::uint8_t>(v >> 8);
    f.at(at + 1) = static_cast<std::uint8_t>(v);
}

inline void Put32(TBytes& f, std::size_t at, std::uint32_t v)
{
    Put16(f, at, static_cast<std::uint16_t>(v >> 16));
    Put16(f, at + 2, static_cast<std::uint16_t>(v));
}

// Where glyph g's data starts in the synthetic font (short loca).
inline std::size_t GlyphData(const TBytes& f, std::uint16_t g)
{
    const std::size_t loca = TableOffset(f, "loca");
    return TableOffset(f, "glyf") + 2 * ((f[loca + 2 * g] << 8) | f[loca + 2 * g + 1]);
}

} // namespace fonttest
