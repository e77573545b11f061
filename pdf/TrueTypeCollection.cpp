/*
 * Turns a font file into TrueTypeFont faces by its signature and chooses among them for a PDF
 * font. Initialize rebuilds the face list on each call, leaving the faces unprepared and sharing
 * the file bytes. LoadFont prepares the faces it checks and records a substitution name on the one
 * it returns. PackFont hands the used glyphs to that face to rebuild, and get_Item finds only
 * faces that are already prepared.
 */
#include "pdf/TrueTypeCollection.h"

namespace pdf {

void TrueTypeCollection::Initialize(std::shared_ptr<const TFontFileBytes> file)
{
    // Cleared before any check, so a call that raises leaves no faces from an earlier file.
    FFaces.clear();
    FIsCollection = false;
    if (!file)
        throw ETrueTypeError(TrueTypeFormatError);
    const TFontData data(file->data(), file->size());
    const std::uint32_t signature = TTF_Helpers::ReadUInt32(data, 0);
    auto face = [&](std::uint32_t offset) {
        FFaces.push_back(std::make_unique<TrueTypeFont>(file, offset,
                                                        ChecksumFaultAction::ChecksumFaultAction_Warn, FWarning));
    };
    if (signature == 0x00010000 || signature == MakeTag("true")) {
        face(0);
    } else if (signature == MakeTag("ttcf")) {
        const std::uint32_t version = TTF_Helpers::ReadUInt32(data, 4);
        if (version != 0x00010000 && version != 0x00020000)
            throw ETrueTypeError("Unknown font collection version");
        FIsCollection = true;
        const std::uint32_t count = TTF_Helpers::ReadUInt32(data, 8);
        // With a count of 3, bytes 12 to 23 hold the three face offsets.
        TTF_Helpers::Slice(data, 12, static_cast<std::size_t>(count) * 4); // every offset is there
        for (std::uint32_t i = 0; i < count; ++i)
            face(TTF_Helpers::ReadUInt32(data, 12 + 4 * static_cast<std::size_t>(i)));
    } else if (signature == MakeTag("OTTO")) {
        // PostScript outlines: nothing we can rebuild.
    } else {
        throw ETrueTypeError(TrueTypeFormatError);
    }
}

std::string TrueTypeCollection::WantedFullName(const TFaceRequest& request)
{
    struct TSubstitute {
        const char* Name;
        const char* LookedUpAs;
    };
    // These request names map to a fixed looked-up name, and their style flags are then ignored.
    static constexpr TSubstitute FontNameSubstitutes[] = {
        {"\xEF\xBC\xAD\xEF\xBC\xB3 \xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF", "MS Gothic"},
        {"\xEF\xBC\xAD\xEF\xBC\xB3 \xEF\xBC\xB0\xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF", "MS PGothic"},
        {"\xEF\xBC\xAD\xEF\xBC\xB3 \xE6\x98\x8E\xE6\x9C\x9D", "MS Mincho"},
        {"\xEF\xBC\xAD\xEF\xBC\xB3 \xEF\xBC\xB0\xE6\x98\x8E\xE6\x9C\x9D", "MS PMincho"},
        {"\xE3\x83\xA1\xE3\x82\xA4\xE3\x83\xAA\xE3\x82\xAA", "Meiryo"},
        {"Tahoma Bold", "Tahoma Negreta"},
    };
    for (const auto& s : FontNameSubstitutes)
        if (request.Name == s.Name)
            return s.LookedUpAs;
    std::string wanted = request.Name;
    if (request.Bold)
        wanted += " Bold";
    if (request.Italic)
        wanted += " Italic";
    return wanted;
}

TrueTypeFont* TrueTypeCollection::LoadFont(const TFaceRequest& request)
{
    if (FFaces.empty())
        return nullptr;
    const std::string wanted = WantedFullName(request);
    TrueTypeFont* result = nullptr;
    if (request.FaceIndex) {
        if (*request.FaceIndex < 0 || static_cast<std::size_t>(*request.FaceIndex) >= FFaces.size())
            return nullptr;
        result = FFaces[static_cast<std::size_t>(*request.FaceIndex)].get();
        result->PrepareFont();
    } else {
        // Each face is prepared as it is checked; one whose preparation raises ends the search
        // with that error.
        for (const auto& f : FFaces) {
            f->PrepareFont();
            if (f->FullName() == wanted) {
                result = f.get();
                break;
            }
        }
        if (!result)
            result = FFaces.front().get();
    }
    const std::string full = result->FullName();
    // Requesting Arial in bold from a face named "Arial" gives "Arial Bold - Arial"; equal names
    // give an empty substitution name.
    result->SetSubstitutionName(full == wanted ? std::string() : wanted + " - " + full);
    return result;
}

std::vector<std::uint8_t> TrueTypeCollection::PackFont(TrueTypeFont& ttf, const std::vector<std::uint16_t>& usedAlphabet)
{
    // Glyphs from earlier calls on the same face stay in its keep list; the face's own PackFont
    // prepares it and adds the components of composite glyphs.
    for (std::uint16_t g : usedAlphabet)
        ttf.AddCharacterToKeepList(g);
    return ttf.PackFont();
}

TrueTypeFont& TrueTypeCollection::get_Item(const std::string& name)
{
    // Unprepared faces are passed over even when their name would match.
    for (const auto& f : FFaces)
        if (f->Prepared() && f->UniqueName() == name)
            return *f;
    throw ETrueTypeError("Font not found in collection");
}

} // namespace pdf
