/*
 * Shapes one line of UTF-16 text into glyphs in visual order. ShapeText decodes code points along
 * with their UTF-16 offsets, picks a fallback face per character when a chooser is given, and
 * resolves bidi levels and scripts. It cuts the text into runs wherever level, script or face
 * changes, puts the runs in visual order, and shapes each run with HarfBuzz using the whole line
 * as context. Each output glyph carries its advance in thousandths of the em, its cluster as a
 * UTF-16 offset into the line, its fallback face or null, and the cluster's visible text, which is
 * set on one glyph of the cluster only.
 */
#include "platform/fonts/TextShaper.h"

#include "platform/fonts/FontFace.h"

#include <fribidi.h>
#include <hb.h>

#include <algorithm>
#include <memory>

namespace fonts {
namespace {

struct TCodePoint {
    char32_t Char;
    std::uint32_t Unit; // index of its first UTF-16 unit
};

// Example: the pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, with Unit at the
// first of the two units. A surrogate without its partner becomes U+FFFD but keeps its own entry,
// so every unit is covered.
std::vector<TCodePoint> DecodeUtf16(std::u16string_view text)
{
    std::vector<TCodePoint> out;
    // There are never more code points than units.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t u = text[i];
        char32_t c = u;
        const auto unit = static_cast<std::uint32_t>(i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            c = 0xFFFD; // a lone surrogate
        }
        out.push_back({c, unit});
    }
    return out;
}

struct TRun {
    std::size_t First = 0, Last = 0; // code point range [First, Last)
    FriBidiLevel Level = 0;
    hb_script_t Script = HB_SCRIPT_COMMON;
    const TFontFace* Face = nullptr; // null: the face shaped with
};

// Scripts that take on the script of the text around them instead of starting a run of their own.
bool IsWeakScript(hb_script_t s)
{
    return s == HB_SCRIPT_COMMON || s == HB_SCRIPT_INHERITED || s == HB_SCRIPT_UNKNOWN;
}

// Common and inherited characters (spaces, digits, punctuation, combining
// marks) join the script of the text around them.
std::vector<hb_script_t> ResolveScripts(const std::vector<TCodePoint>& cps)
{
    hb_unicode_funcs_t* funcs = hb_unicode_funcs_get_default();
    std::vector<hb_script_t> scripts(cps.size(), HB_SCRIPT_COMMON);
    // INVALID marks weak characters that no strong character precedes; the backward pass gives
    // them the script that follows. Example: "1. αβ" gives Greek throughout, while text with no
    // strong character stays Common.
    hb_script_t last = HB_SCRIPT_INVALID;
    for (std::size_t i = 0; i < cps.size(); ++i) {
        const hb_script_t s = hb_unicode_script(funcs, cps[i].Char);
        if (!IsWeakScript(s))
            last = s;
        scripts[i] = IsWeakScript(s) ? last : s;
    }
    hb_script_t next = HB_SCRIPT_COMMON;
    for (std::size_t i = cps.size(); i-- > 0;) {
        if (scripts[i] == HB_SCRIPT_INVALID)
            scripts[i] = next;
        else
            next = scripts[i];
    }
    return scripts;
}

std::vector<FriBidiLevel> BidiLevels(const std::vector<TCodePoint>& cps, TParagraphDirection direction)
{
    // Left-to-right text without a character of a right-to-left script (the
    // first of which is at U+0590) or a bidi control stays at level 0.
    if (direction == TParagraphDirection::LeftToRight &&
        std::all_of(cps.begin(), cps.end(), [](const TCodePoint& cp) { return cp.Char < 0x0590; }))
        return std::vector<FriBidiLevel>(cps.size(), 0);

    const auto n = static_cast<FriBidiStrIndex>(cps.size());
    std::vector<FriBidiChar> chars(cps.size());
    for (std::size_t i = 0; i < cps.size(); ++i)
        chars[i] = cps[i].Char;
    std::vector<FriBidiCharType> types(cps.size());
    std::vector<FriBidiBracketType> brackets(cps.size());
    std::vector<FriBidiLevel> levels(cps.size());
    fribidi_get_bidi_types(chars.data(), n, types.data());
    fribidi_get_bracket_types(chars.data(), n, types.data(), brackets.data());
    // FriBidi may rewrite base with the direction it resolves. Both directions passed here are
    // strong, so base stays as asked.
    FriBidiParType base = direction == TParagraphDirection::RightToLeft ? FRIBIDI_PAR_RTL : FRIBIDI_PAR_LTR;
    const FriBidiLevel baseLevel = direction == TParagraphDirection::RightToLeft ? 1 : 0;
    // A return of 0 means FriBidi failed, and every character then takes the paragraph level: 1
    // for right-to-left, 0 otherwise.
    if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &base, levels.data()) == 0) {
        std::fill(levels.begin(), levels.end(), baseLevel);
        return levels;
    }
    // Trailing white space goes back to the paragraph level (rule L1); no
    // reordering is asked for here, only the levels.
    if (fribidi_reorder_line(0, types.data(), n, 0, base, levels.data(), nullptr, nullptr) == 0)
        std::fill(levels.begin(), levels.end(), baseLevel);
    return levels;
}

// A new run starts wherever level, script or face differs from the previous code point. Without a
// chooser, faces is empty and every run has a null face. Example: "ab אב" at levels 0,0,0,1,1
// gives a Latin run and a Hebrew run, with the space in the Latin one.
std::vector<TRun> ItemizeRuns(const std::vector<TCodePoint>& cps, const std::vector<FriBidiLevel>& levels,
                              const std::vector<hb_script_t>& scripts, const std::vector<const TFontFace*>& faces)
{
    std::vector<TRun> runs;
    for (std::size_t i = 0; i < cps.size(); ++i) {
        const TFontFace* face = faces.empty() ? nullptr : faces[i];
        if (runs.empty() || runs.back().Level != levels[i] || runs.back().Script != scripts[i] ||
            runs.back().Face != face)
            runs.push_back({i, i, levels[i], scripts[i], face});
        runs.back().Last = i + 1;
    }
    return runs;
}

// Characters that belong with the character before them: marks, controls
// and invisible characters.
bool FollowsItsBase(char32_t c)
{
    if (c < 0x20 || IsDefaultIgnorable(c))
        return true;
    switch (hb_unicode_general_category(hb_unicode_funcs_get_default(), c)) {
    case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK:
        return true;
    default:
        return false;
    }
}

// The fallback face of each code point; null where `face` draws it.
std::vector<const TFontFace*> FallbackFaces(const TFontFace& face, const std::vector<TCodePoint>& cps,
                                            const TFallbackChooser& fallback)
{
    // Null means the primary face, both where that face has the glyph and where the chooser
    // returns null.
    std::vector<const TFontFace*> faces(cps.size(), nullptr);
    for (std::size_t i = 0; i < cps.size(); ++i) {
        const char32_t c = cps[i].Char;
        // A mark copies the face of the character before it, so it shapes in the same run as its
        // base; a leading mark stays with the primary face. The chooser is asked only about
        // characters the primary face lacks.
        if (FollowsItsBase(c))
            faces[i] = i > 0 ? faces[i - 1] : nullptr;
        else if (face.GlyphForChar(c) == 0)
            faces[i] = fallback(c);
    }
    return faces;
}

// Rule L2 on whole runs: from the highest level down to the lowest odd one,
// reverse every stretch of runs at that level or above.
void OrderRunsVisually(std::vector<TRun>& runs)
{
    if (runs.empty())
        return;
    // lowestOdd stays 127 when no run is odd, which stops the loop before any reversal.
    int highest = 0, lowestOdd = 127; // FriBidi levels go up to 125
    for (const auto& r : runs) {
        highest = std::max<int>(highest, r.Level);
        if (r.Level % 2 == 1)
            lowestOdd = std::min<int>(lowestOdd, r.Level);
    }
    // Example: runs A to D at levels 0,1,2,1. Level 2 reverses C alone, then level 1 reverses B,
    // C, D, giving the order A, D, C, B.
    for (int level = highest; level >= lowestOdd && level > 0; --level) {
        for (std::size_t i = 0; i < runs.size();) {
            if (runs[i].Level < level) {
                ++i;
                continue;
            }
            std::size_t j = i;
            while (j < runs.size() && runs[j].Level >= level)
                ++j;
            std::reverse(runs.begin() + static_cast<std::ptrdiff_t>(i), runs.begin() + static_cast<std::ptrdiff_t>(j));
            i = j;
        }
    }
}

struct TBufferDeleter {
    void operator()(hb_buffer_t* b) const { hb_buffer_destroy(b); }
};

const std::vector<hb_feature_t>& ShapingFeatures()
{
    // Built once on first use. A string that HarfBuzz cannot parse is dropped instead of being
    // passed on.
    static const std::vector<hb_feature_t> features = [] {
        std::vector<hb_feature_t> f;
        // Switches off kerning and the standard, contextual, discretionary and historical
        // ligatures. The widths used below are GlyphAdvance's per-glyph advances, not HarfBuzz's
        // positions.
        for (const char* s : {"kern=0", "liga=0", "clig=0", "dlig=0", "hlig=0"}) {
            hb_feature_t feature;
            if (hb_feature_from_string(s, -1, &feature))
                f.push_back(feature);
        }
        return f;
    }();
    return features;
}

void ShapeRun(const TFontFace& primary, std::u16string_view text, const std::vector<TCodePoint>& cps,
              const TRun& run, std::vector<TShapedGlyph>& out)
{
    const TFontFace& face = run.Face ? *run.Face : primary;
    const std::uint32_t unitBegin = cps[run.First].Unit;
    // The first unit of the next code point, or the end of the line. Example: in "a", U+1F600, "b"
    // the units are 0, 1 to 2, and 3, so a run holding only U+1F600 covers units 1 up to 3.
    const std::uint32_t unitEnd = run.Last < cps.size() ? cps[run.Last].Unit : static_cast<std::uint32_t>(text.size());
    const bool rtl = run.Level % 2 == 1;

    // One buffer per thread, reset for each run.
    thread_local std::unique_ptr<hb_buffer_t, TBufferDeleter> buffer(hb_buffer_create());
    hb_buffer_reset(buffer.get());
    // The whole line goes in as context; only the run is shaped.
    hb_buffer_add_utf16(buffer.get(), reinterpret_cast<const std::uint16_t*>(text.data()),
                        static_cast<int>(text.size()), unitBegin, static_cast<int>(unitEnd - unitBegin));
    hb_buffer_set_direction(buffer.get(), rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    hb_buffer_set_script(buffer.get(), run.Script);
    // A fixed language: shaping must not depend on the process locale.
    static const hb_language_t language = hb_language_from_string("und", -1);
    hb_buffer_set_language(buffer.get(), language);
    // HarfBuzz drops the glyphs of default-ignorable characters instead of drawing them.
    hb_buffer_set_flags(buffer.get(), HB_BUFFER_FLAG_REMOVE_DEFAULT_IGNORABLES);
    const auto& features = ShapingFeatures();
    // The face is the run's fallback face or the primary one, so the glyph ids belong to that
    // face's bytes.
    hb_shape(face.HarfBuzzFont(), buffer.get(), features.data(), static_cast<unsigned>(features.size()));

    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer.get(), &count);
    if (count == 0)
        return;

    // Cluster extents: each cluster runs to the next cluster start. Indexed
    // by the cluster's first unit, relative to the run.
    struct TClusterText {
        bool Start = false;
        bool OnlyIgnorable = true;
        bool Assigned = false;
        std::u16string Text;
    };
    // Cluster values are UTF-16 offsets into the whole line, so subtracting unitBegin indexes this
    // run-sized table.
    std::vector<TClusterText> clusters(unitEnd - unitBegin);
    for (unsigned i = 0; i < count; ++i)
        clusters[infos[i].cluster - unitBegin].Start = true;
    // Gathers each cluster's text from its start unit up to the next start unit or the run's end,
    // decoding surrogate pairs inside that range. Default-ignorable characters are left out, and a
    // cluster with nothing else in it stays OnlyIgnorable.
    for (std::uint32_t at = unitBegin; at < unitEnd;) {
        std::uint32_t end = at + 1;
        while (end < unitEnd && !clusters[end - unitBegin].Start)
            ++end;
        TClusterText& ct = clusters[at - unitBegin];
        for (std::uint32_t u = at; u < end;) {
            char32_t c = text[u];
            std::uint32_t len = 1;
            if (c >= 0xD800 && c <= 0xDBFF && u + 1 < end && text[u + 1] >= 0xDC00 && text[u + 1] <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (text[u + 1] - 0xDC00);
                len = 2;
            }
            if (!IsDefaultIgnorable(c)) {
                ct.OnlyIgnorable = false;
                ct.Text.append(text.substr(u, len));
            }
            u += len;
        }
        at = end;
    }

    const std::size_t first = out.size();
    for (unsigned i = 0; i < count; ++i) {
        const hb_glyph_info_t& info = infos[i];
        // Glyphs of clusters made only of ignorable characters are left out of the output.
        if (clusters[info.cluster - unitBegin].OnlyIgnorable)
            continue;
        TShapedGlyph g;
        g.GlyphId = info.codepoint;
        // The advance comes from the face's own horizontal advance in thousandths, not from
        // HarfBuzz's positions.
        g.Advance = face.GlyphAdvance(info.codepoint);
        g.Cluster = info.cluster;
        // Null for the primary face, as in the run.
        g.Face = run.Face;
        out.push_back(std::move(g));
    }
    // The cluster's text goes to its first glyph in logical order: the
    // leftmost in a left-to-right run, the rightmost in a right-to-left one.
    auto assign = [&](TShapedGlyph& g) {
        TClusterText& ct = clusters[g.Cluster - unitBegin];
        if (!ct.Assigned) {
            g.Text = ct.Text;
            ct.Assigned = true;
        }
    };
    // Each cluster's text is handed out once; the cluster's other glyphs keep the Text they were
    // built with.
    if (rtl)
        for (std::size_t i = out.size(); i-- > first;)
            assign(out[i]);
    else
        for (std::size_t i = first; i < out.size(); ++i)
            assign(out[i]);
}

} // namespace

bool IsDefaultIgnorable(char32_t c)
{
    // The Default_Ignorable_Code_Point property of the Unicode standard.
    struct TRange {
        char32_t First, Last;
    };
    static constexpr TRange Ranges[] = {
        {0x00AD, 0x00AD}, {0x034F, 0x034F}, {0x061C, 0x061C}, {0x115F, 0x1160},
        {0x17B4, 0x17B5}, {0x180B, 0x180F}, {0x200B, 0x200F}, {0x202A, 0x202E},
        {0x2060, 0x206F}, {0x3164, 0x3164}, {0xFE00, 0xFE0F}, {0xFEFF, 0xFEFF},
        {0xFFA0, 0xFFA0}, {0xFFF0, 0xFFF8}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A},
        {0xE0000, 0xE0FFF},
    };
    for (const auto& r : Ranges)
        if (c >= r.First && c <= r.Last)
            return true;
    return false;
}

std::vector<TShapedGlyph> ShapeText(const TFontFace& face, std::u16string_view text,
                                    TParagraphDirection direction)
{
    // Without a chooser, every character is shaped with the given face.
    return ShapeText(face, text, direction, TFallbackChooser());
}

std::vector<TShapedGlyph> ShapeText(const TFontFace& face, std::u16string_view text, TParagraphDirection direction,
                                    const TFallbackChooser& fallback)
{
    std::vector<TShapedGlyph> out;
    // Empty text gives no glyphs and never reaches FriBidi or HarfBuzz.
    if (text.empty())
        return out;
    const std::vector<TCodePoint> cps = DecodeUtf16(text);
    const std::vector<const TFontFace*> faces =
        fallback ? FallbackFaces(face, cps, fallback) : std::vector<const TFontFace*>();
    // Levels, scripts and faces are per code point and line up with cps by index.
    std::vector<TRun> runs = ItemizeRuns(cps, BidiLevels(cps, direction), ResolveScripts(cps), faces);
    // Runs are ordered before shaping, so the output runs left to right across the line. HarfBuzz
    // emits each right-to-left run's glyphs already in visual order.
    OrderRunsVisually(runs);
    for (const TRun& run : runs)
        ShapeRun(face, text, cps, run, out);
    return out;
}

} // namespace fonts
