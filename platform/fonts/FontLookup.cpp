/*
 * Resolves a family and style request to a font file and face index through fontconfig.
 * FindFontFile aliases the family and asks fontconfig for it. If the best match does not carry
 * that family name, it asks once more for the fallback family. A genuine match of either is
 * preferred; only then does it take whatever fontconfig offered first. Fontconfig is initialised
 * once per process, before the first match.
 */
#include "platform/fonts/FontLookup.h"

#include "platform/fonts/FontErrors.h"

#include <fontconfig/fontconfig.h>

#include <memory>
#include <mutex>
#include <optional>

namespace fonts {
namespace {

struct TPatternDeleter {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using TPattern = std::unique_ptr<FcPattern, TPatternDeleter>;

// Folds case only for A to Z; every other byte, UTF-8 ones included, must match exactly. Example:
// "arial" and "ARIAL" match, "Arial" and "Arial " do not.
bool SameAscii(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

void InitFontconfigOnce()
{
    // If FcInit fails, the exception leaves call_once without setting the flag, so the next lookup
    // tries again.
    static std::once_flag once;
    std::call_once(once, [] {
        if (!FcInit())
            throw EFontError("The font configuration could not be loaded");
    });
}

// One fontconfig match; the result names its file, face and families.
std::optional<TFontLocation> Match(const std::string& family, bool bold, bool italic)
{
    TPattern pattern(FcPatternCreate());
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern.get(), FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
    // A fixed language keeps the choice independent of the process locale.
    FcPatternAddString(pattern.get(), FC_LANG, reinterpret_cast<const FcChar8*>("en"));
    // Configuration substitutions run first, then the defaults fill the properties still unset.
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());

    FcResult result = FcResultNoMatch;
    TPattern match(FcFontMatch(nullptr, pattern.get(), &result));
    // A null result, or any result other than a match, counts as nothing found.
    if (!match || result != FcResultMatch)
        return std::nullopt;

    FcChar8* file = nullptr;
    if (FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch || !file)
        return std::nullopt;
    TFontLocation location;
    location.FilePath = reinterpret_cast<const char*>(file);
    int index = 0;
    if (FcPatternGetInteger(match.get(), FC_INDEX, 0, &index) == FcResultMatch)
        location.FaceIndex = index & 0xFFFF; // the high bits name a variable instance
    // The match may list several family names (localized ones too); the
    // request counts as found when any of them is the requested family.
    location.Substituted = true;
    FcChar8* name = nullptr;
    for (int i = 0; FcPatternGetString(match.get(), FC_FAMILY, i, &name) == FcResultMatch; ++i) {
        const std::string_view n(reinterpret_cast<const char*>(name));
        // The first listed name stands when no name matches, so FamilyName then names the family
        // that fontconfig substituted.
        if (i == 0)
            location.FamilyName = std::string(n);
        // Example: a request for "Liberation Sans" whose match lists "Liberation Sans" clears
        // Substituted; a match that lists only "DejaVu Sans" leaves it set.
        if (SameAscii(n, family)) {
            location.FamilyName = std::string(n);
            location.Substituted = false;
            break;
        }
    }
    return location;
}

} // namespace

// Case-insensitive, so "arial" also becomes "Liberation Sans". An unlisted name is returned as
// given.
std::string AliasedFamily(std::string_view family)
{
    struct TAlias {
        std::string_view From, To;
    };
    static constexpr TAlias Aliases[] = {
        {"Arial", "Liberation Sans"},
        {"Helvetica", "Liberation Sans"},
        {"Times New Roman", "Liberation Serif"},
        {"Courier New", "Liberation Mono"},
    };
    for (const auto& a : Aliases)
        if (SameAscii(a.From, family))
            return std::string(a.To);
    return std::string(family);
}

TFontLocation FindFontFile(const TFontStyleRequest& request)
{
    InitFontconfigOnce();
    const std::string family = AliasedFamily(request.Family);
    std::optional<TFontLocation> found = Match(family, request.Bold, request.Italic);
    if (found && !found->Substituted) {
        // Found under its own name, but still marked substituted when aliasing changed it: "Arial"
        // found as "Liberation Sans" is marked, while "Liberation Sans" asked for directly is not.
        found->Substituted = family != request.Family;
        return *found;
    }
    // Reached when the family matched nothing or fontconfig offered another family in its place.
    std::optional<TFontLocation> fallback = Match(FallbackFamily, request.Bold, request.Italic);
    if (fallback && !fallback->Substituted) {
        fallback->Substituted = true;
        return *fallback;
    }
    // Neither the family nor the fallback was genuinely found, so fontconfig's own pick for the
    // family is used, with Substituted left true.
    if (found)
        return *found; // whatever the system offers beats no text at all
    throw EFontError("No font file found for \"" + request.Family + "\"");
}

} // namespace fonts
