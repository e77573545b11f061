#pragma once
// Font files the PDF font tests read: the installed Debian fonts and the
// small synthetic fonts under tests/data/fonts (see make_synthetic_fonts.py
// there for their glyphs).

#include <cstdint>
#include <fstream>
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

} // namespace fonttest
