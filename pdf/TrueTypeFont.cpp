#include "pdf/TrueTypeFont.h"

#include "platform/fonts/FontFace.h"

#include <algorithm>
#include <numeric>

namespace pdf {
namespace {

[[noreturn]] void FormatError()
{
    throw ETrueTypeError(TrueTypeFormatError);
}

// Deeper nesting than any real font has; beyond it a face is malformed.
constexpr int MaxComponentDepth = 32;

constexpr std::uint32_t TrueTypeVersion = 0x00010000;
constexpr std::uint32_t AppleTrueTypeVersion = MakeTag("true");

// The metrics of the glyphs not kept, cleared in a copy of an hmtx or vmtx
// table: `longMetrics` four-byte pairs, then one two-byte side bearing per
// further glyph. The slots stay; zeros cost next to nothing once deflated,
// where a large face's metrics would cost more than its few outlines. The
// last pair stays whole: the glyphs after it take its advance.
std::vector<std::uint8_t> ClearedMetrics(TFontData table, std::size_t longMetrics, std::size_t numGlyphs,
                                         const std::vector<bool>& kept)
{
    std::vector<std::uint8_t> out(table.begin(), table.end());
    for (std::size_t g = 0; g < numGlyphs; ++g) {
        if (kept[g] || g + 1 == longMetrics)
            continue;
        const std::size_t at = g < longMetrics ? 4 * g : 4 * longMetrics + 2 * (g - longMetrics);
        const std::size_t size = g < longMetrics ? 4 : 2;
        if (at + size > out.size())
            break; // a short table: what lies past its end is not there to clear
        std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(at), size, std::uint8_t{0});
    }
    return out;
}

// Tables only text shaping and layout read: the text is shaped before it is
// written, and a PDF viewer draws glyph numbers with the widths the PDF
// gives, so a rebuilt face goes without them.
bool IsShapingTable(std::uint32_t tag)
{
    static constexpr std::uint32_t tags[] = {MakeTag("GDEF"), MakeTag("GPOS"), MakeTag("GSUB"), MakeTag("BASE"),
                                             MakeTag("JSTF"), MakeTag("MATH"), MakeTag("kern"), MakeTag("kerx"),
                                             MakeTag("morx"), MakeTag("mort"), MakeTag("feat"), MakeTag("trak"),
                                             MakeTag("FFTM"), MakeTag("LTSH")};
    return std::find(std::begin(tags), std::end(tags), tag) != std::end(tags);
}

template <typename T> T* FindTable(const std::vector<std::unique_ptr<TrueTypeTable>>& tables, std::uint32_t tag)
{
    for (const auto& t : tables)
        if (t->tag() == tag)
            return dynamic_cast<T*>(t.get());
    return nullptr;
}

} // namespace

TrueTypeFont::TrueTypeFont(std::shared_ptr<const TFontFileBytes> file, std::uint32_t selectorOffset,
                           ChecksumFaultAction action, TFontWarningCallback warning)
    : FFile(std::move(file)), FSelector(selectorOffset), FAction(action), FWarning(std::move(warning))
{
}

TrueTypeFont::~TrueTypeFont() = default;

bool TrueTypeFont::IsSkippedTable(std::uint32_t tag)
{
    return tag == MakeTag("EBLC") || tag == MakeTag("EBDT") || tag == MakeTag("EBSC") || tag == MakeTag("hdmx") ||
           tag == MakeTag("VDMX") || tag == MakeTag("DSIG");
}

void TrueTypeFont::PrepareFont()
{
    if (FPrepared)
        return;
    FTables.clear();
    ParseTableDirectory();
    LoadTables();
    VerifyTableChecksums();
    FPrepared = true;
}

void TrueTypeFont::ParseTableDirectory()
{
    const TFontData file = FileData();
    FSfntVersion = TTF_Helpers::ReadUInt32(file, FSelector);
    if (FSfntVersion != TrueTypeVersion && FSfntVersion != AppleTrueTypeVersion)
        FormatError();
    const std::uint16_t numTables = TTF_Helpers::ReadUInt16(file, FSelector + 4);
    for (std::size_t i = 0; i < numTables; ++i) {
        const std::size_t r = FSelector + 12 + 16 * i;
        TableEntry entry{TTF_Helpers::ReadUInt32(file, r), TTF_Helpers::ReadUInt32(file, r + 4),
                         TTF_Helpers::ReadUInt32(file, r + 8), TTF_Helpers::ReadUInt32(file, r + 12)};
        if (IsSkippedTable(entry.tag) || HasTable(entry.tag))
            continue; // a repeated tag: the first record counts
        auto table = MakeTable(entry);
        table->Data(file); // the table lies inside the file
        FTables.push_back(std::move(table));
    }
}

void TrueTypeFont::LoadTables()
{
    const TFontData file = FileData();
    font_header = FindTable<FontHeaderClass>(FTables, MakeTag("head"));
    horizontal_header = FindTable<HorizontalHeaderClass>(FTables, MakeTag("hhea"));
    profile = FindTable<MaximumProfileClass>(FTables, MakeTag("maxp"));
    horizontal_metrix_table = FindTable<HorizontalMetrixClass>(FTables, MakeTag("hmtx"));
    index_to_location = FindTable<IndexToLocationClass>(FTables, MakeTag("loca"));
    glyph_table = FindTable<GlyphTableClass>(FTables, MakeTag("glyf"));
    cmap_table = FindTable<CmapTableClass>(FTables, MakeTag("cmap"));
    name_table = FindTable<NameTableClass>(FTables, MakeTag("name"));
    windows_metrix = FindTable<OS2WindowsMetricsClass>(FTables, MakeTag("OS/2"));
    postscript = FindTable<PostScriptClass>(FTables, MakeTag("post"));
    // The tables every width and outline depends on.
    if (!font_header || !horizontal_header || !profile || !horizontal_metrix_table)
        FormatError();

    // Loaded in the order their dependencies need, whatever the directory's.
    font_header->Load(file);
    horizontal_header->Load(file);
    profile->Load(file);
    horizontal_metrix_table->LoadMetrics(file, horizontal_header->NumberOfHMetrics());
    if (glyph_table)
        glyph_table->Load(file);
    if (index_to_location) {
        index_to_location->LoadIndexToLocation(file, *font_header, profile->numGlyphs());
        const auto end = index_to_location->GetGlyph(profile->numGlyphs() - 1u);
        if (glyph_table && profile->numGlyphs() > 0 && end.Offset + end.Length > glyph_table->length())
            FormatError();
    }
    for (const auto& t : FTables) {
        if (t.get() == font_header || t.get() == horizontal_header || t.get() == profile ||
            t.get() == horizontal_metrix_table || t.get() == index_to_location || t.get() == glyph_table ||
            t.get() == cmap_table)
            continue;
        t->Load(file);
    }
    if (cmap_table) {
        // Shaping has its own character map and the rebuild works on glyph
        // numbers, so a character map we can't read costs nothing.
        try {
            cmap_table->LoadCmapTable(file);
        } catch (const ETrueTypeError&) {
            cmap_table = nullptr;
        }
    }
}

void TrueTypeFont::VerifyTableChecksums()
{
    if (FAction == ChecksumFaultAction::ChecksumFaultAction_IgnoreChecksum)
        return;
    const TFontData file = FileData();
    for (const auto& t : FTables) {
        const std::uint32_t computed = t->ComputeCheckSum(file);
        if (computed == t->checkSum())
            continue;
        const std::string text = "Table ID \"" + t->TAGLINE() + "\" checksum error." + std::to_string(computed) + " " +
                                 std::to_string(t->checkSum());
        if (FAction == ChecksumFaultAction::ChecksumFaultAction_ThrowException)
            throw ETrueTypeError(text);
        if (FWarning)
            FWarning(text);
    }
}

bool TrueTypeFont::HasTable(std::uint32_t tag) const
{
    return std::any_of(FTables.begin(), FTables.end(), [tag](const auto& t) { return t->tag() == tag; });
}

std::uint16_t TrueTypeFont::NumGlyphs() const
{
    return profile ? profile->numGlyphs() : 0;
}

std::uint16_t TrueTypeFont::UnitsPerEm() const
{
    return font_header ? font_header->unitsPerEm() : 0;
}

std::string TrueTypeFont::FamilyName() const
{
    return name_table ? name_table->get_Item(1) : std::string();
}

std::string TrueTypeFont::UniqueName() const
{
    return name_table ? name_table->get_Item(3) : std::string();
}

std::string TrueTypeFont::FullName() const
{
    return name_table ? name_table->get_Item(4) : std::string();
}

int TrueTypeFont::GlyphWidth(std::uint16_t glyph) const
{
    if (!horizontal_metrix_table || !font_header)
        return 0;
    return fonts::ScaleToThousandths(horizontal_metrix_table->GetItem(glyph).AdvanceWidth, font_header->unitsPerEm());
}

void TrueTypeFont::AddCharacterToKeepList(std::uint16_t glyph)
{
    if (std::find(FUsedGlyphs.begin(), FUsedGlyphs.end(), glyph) == FUsedGlyphs.end())
        FUsedGlyphs.push_back(glyph);
}

void TrueTypeFont::CollectComponents(std::uint16_t glyph, int depth, std::vector<std::uint16_t>& path,
                                     std::vector<bool>& kept) const
{
    kept[glyph] = true;
    if (!index_to_location || !glyph_table)
        return;
    const auto loc = index_to_location->GetGlyph(glyph);
    path.push_back(glyph);
    for (std::uint16_t c : glyph_table->CheckGlyph(FileData(), loc.Offset, loc.Length)) {
        // A component outside the font, a glyph that contains itself or
        // nesting without end makes the face unusable.
        if (c >= kept.size() || std::find(path.begin(), path.end(), c) != path.end() || depth + 1 > MaxComponentDepth)
            FormatError();
        if (!kept[c])
            CollectComponents(c, depth + 1, path, kept);
    }
    path.pop_back();
}

TSubsetPlan TrueTypeFont::PlanSubset() const
{
    TSubsetPlan plan;
    const std::uint16_t numGlyphs = NumGlyphs();
    for (std::uint16_t g : FUsedGlyphs)
        if (g < numGlyphs)
            plan.UsedGlyphs.push_back(g);
    std::sort(plan.UsedGlyphs.begin(), plan.UsedGlyphs.end());
    plan.UsedGlyphs.erase(std::unique(plan.UsedGlyphs.begin(), plan.UsedGlyphs.end()), plan.UsedGlyphs.end());
    std::vector<bool> kept(numGlyphs, false);
    std::vector<std::uint16_t> path;
    for (std::uint16_t g : plan.UsedGlyphs)
        if (!kept[g])
            CollectComponents(g, 0, path, kept);
    for (std::size_t g = 0; g < kept.size(); ++g)
        if (kept[g])
            plan.KeptGlyphs.push_back(static_cast<std::uint16_t>(g));
    return plan;
}

std::vector<std::uint8_t> TrueTypeFont::PackFont()
{
    PrepareFont();
    return PackFont(PlanSubset());
}

std::vector<std::uint8_t> TrueTypeFont::PackFont(const TSubsetPlan& plan) const
{
    if (!glyph_table || !index_to_location)
        throw ETrueTypeError("Glyph table not found");
    const TFontData file = FileData();
    const TFontData glyf = glyph_table->Data(file);
    const std::size_t numGlyphs = NumGlyphs();
    const bool longLoca = index_to_location->Long();

    // glyf and loca: every slot stays, only the kept glyphs have outlines.
    std::vector<std::uint8_t> newGlyf;
    std::vector<std::uint32_t> newOffsets(numGlyphs + 1, 0);
    std::size_t k = 0;
    for (std::size_t g = 0; g < numGlyphs; ++g) {
        newOffsets[g] = static_cast<std::uint32_t>(newGlyf.size());
        if (k < plan.KeptGlyphs.size() && plan.KeptGlyphs[k] == g) {
            ++k;
            const auto loc = index_to_location->GetGlyph(static_cast<std::uint32_t>(g));
            const TFontData bytes = TTF_Helpers::Slice(glyf, loc.Offset, loc.Length);
            newGlyf.insert(newGlyf.end(), bytes.begin(), bytes.end());
            // Short offsets count words; long ones are kept on 4-byte bounds.
            while (newGlyf.size() % (longLoca ? 4 : 2) != 0)
                newGlyf.push_back(0);
        }
    }
    newOffsets[numGlyphs] = static_cast<std::uint32_t>(newGlyf.size());
    std::vector<std::uint8_t> newLoca;
    for (std::uint32_t offset : newOffsets) {
        if (longLoca)
            TTF_Helpers::AppendUInt32(newLoca, offset);
        else
            TTF_Helpers::AppendUInt16(newLoca, static_cast<std::uint16_t>(offset / 2));
    }

    // hmtx and vmtx: every slot stays, only the kept glyphs have metrics.
    std::vector<bool> kept(numGlyphs, false);
    for (std::uint16_t g : plan.KeptGlyphs)
        if (g < numGlyphs)
            kept[g] = true;
    const std::vector<std::uint8_t> newHmtx =
        ClearedMetrics(horizontal_metrix_table->Data(file), horizontal_header->NumberOfHMetrics(), numGlyphs, kept);
    const TrueTypeTable* verticalMetrics = FindTable<TrueTypeTable>(FTables, MakeTag("vmtx"));
    const TrueTypeTable* verticalHeader = FindTable<TrueTypeTable>(FTables, MakeTag("vhea"));
    std::vector<std::uint8_t> newVmtx;
    if (verticalMetrics && verticalHeader && verticalHeader->length() >= 36)
        newVmtx = ClearedMetrics(verticalMetrics->Data(file),
                                 TTF_Helpers::ReadUInt16(verticalHeader->Data(file), 34), numGlyphs, kept);
    else
        verticalMetrics = nullptr;

    // The tables in their source order, each on a 4-byte boundary; every
    // table but glyf, loca, the metrics and post moves as the bytes it came
    // as.
    // post without glyph names (version 3): the glyphs are drawn by number.
    std::vector<std::uint8_t> newPost;
    if (postscript && postscript->length() >= 32) {
        const TFontData post = postscript->Data(file);
        newPost.assign(post.begin(), post.begin() + 32);
        TTF_Helpers::WriteUInt32(newPost, 0, 0x00030000);
    }

    std::vector<const TrueTypeTable*> order;
    for (const auto& t : FTables)
        if (!IsShapingTable(t->tag()))
            order.push_back(t.get());
    std::stable_sort(order.begin(), order.end(),
                     [](const TrueTypeTable* a, const TrueTypeTable* b) { return a->offset() < b->offset(); });

    const std::size_t numTables = order.size();
    std::vector<std::uint8_t> out(12 + 16 * numTables, 0);
    std::vector<TableEntry> directory;
    std::size_t headOffset = 0;
    for (const TrueTypeTable* t : order) {
        TFontData bytes = t->Data(file);
        if (t == glyph_table)
            bytes = TFontData(newGlyf.data(), newGlyf.size());
        else if (t == index_to_location)
            bytes = TFontData(newLoca.data(), newLoca.size());
        else if (t == horizontal_metrix_table)
            bytes = TFontData(newHmtx.data(), newHmtx.size());
        else if (t == verticalMetrics)
            bytes = TFontData(newVmtx.data(), newVmtx.size());
        else if (t == postscript && !newPost.empty())
            bytes = TFontData(newPost.data(), newPost.size());
        TableEntry entry{t->tag(), 0, static_cast<std::uint32_t>(out.size()), static_cast<std::uint32_t>(bytes.size())};
        out.insert(out.end(), bytes.begin(), bytes.end());
        if (t == font_header) {
            headOffset = entry.offset;
            TTF_Helpers::WriteUInt32(out, headOffset + FontHeaderClass::CheckSumAdjustmentOffset, 0);
        }
        entry.checkSum = TableCheckSum(TFontData(out.data() + entry.offset, entry.length));
        while (out.size() % 4 != 0)
            out.push_back(0);
        directory.push_back(entry);
    }

    // The offset table and the records, sorted by tag as the format asks.
    std::sort(directory.begin(), directory.end(),
              [](const TableEntry& a, const TableEntry& b) { return a.tag < b.tag; });
    std::uint16_t entrySelector = 0;
    while ((2u << entrySelector) <= numTables)
        ++entrySelector;
    const std::uint16_t searchRange = numTables == 0 ? 0 : static_cast<std::uint16_t>((1u << entrySelector) * 16);
    TTF_Helpers::WriteUInt32(out, 0, FSfntVersion);
    TTF_Helpers::WriteUInt16(out, 4, static_cast<std::uint16_t>(numTables));
    TTF_Helpers::WriteUInt16(out, 6, searchRange);
    TTF_Helpers::WriteUInt16(out, 8, numTables == 0 ? 0 : entrySelector);
    TTF_Helpers::WriteUInt16(out, 10, static_cast<std::uint16_t>(numTables * 16 - searchRange));
    for (std::size_t i = 0; i < directory.size(); ++i) {
        const std::size_t r = 12 + 16 * i;
        TTF_Helpers::WriteUInt32(out, r, directory[i].tag);
        TTF_Helpers::WriteUInt32(out, r + 4, directory[i].checkSum);
        TTF_Helpers::WriteUInt32(out, r + 8, directory[i].offset);
        TTF_Helpers::WriteUInt32(out, r + 12, directory[i].length);
    }

    // The whole-font checksum goes into head last.
    const std::uint32_t sum = TableCheckSum(TFontData(out.data(), out.size()));
    TTF_Helpers::WriteUInt32(out, headOffset + FontHeaderClass::CheckSumAdjustmentOffset, 0xB1B0AFBAu - sum);
    return out;
}

} // namespace pdf
