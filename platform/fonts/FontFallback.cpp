/*
 * Keeps, for each aliased family and style, fontconfig's full sorted list of installed faces and a
 * map from each character to the face chosen for it, all under one mutex. FaceFor looks up or
 * builds that list, then returns the cached choice or walks the list in order. A font counts when
 * its fontconfig character set holds the character, it opens with TrueType outlines and no
 * variations, and its character map really gives a glyph. Opened faces are kept by file and index,
 * failures included as null, so each one is opened at most once. UnusableFaceFor repeats the walk
 * outside the caches to name a face that was passed over.
 */
#include "platform/fonts/FontFallback.h"

#include "platform/fonts/FontErrors.h"
#include "platform/fonts/FontFace.h"
#include "platform/fonts/FontLookup.h"

#include <fontconfig/fontconfig.h>

#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>

namespace fonts {
namespace {

// These deleters let unique_ptr free fontconfig's sets and patterns on every return path.
struct TFontSetDeleter {
    void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};
struct TPatternDeleter {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};

} // namespace

struct TFontFallback::TImpl {
    // The installed faces in fontconfig's order for one family and style.
    struct TSorted {
        // Null when fontconfig could not initialise or sort; Choose then finds no face.
        std::unique_ptr<FcFontSet, TFontSetDeleter> Set;
        // Null results are stored too, so a character that no face draws is searched only once per
        // family and style.
        std::unordered_map<char32_t, const TFontFace*> Chosen;
    };
    using TKey = std::tuple<std::string, bool, bool>;

    // Guards Sorted, Faces and every Chosen map. FaceFor holds it for the whole lookup, file
    // opening included.
    std::mutex Lock;
    // The key is the family after aliasing, then bold, then italic, so requests that alias to one
    // family share an entry.
    std::map<TKey, TSorted> Sorted;
    // Opened faces by file and index; null for one that can't be used.
    std::map<std::pair<std::string, int>, std::unique_ptr<TFontFace>> Faces;

    // Called with Lock held. std::map keeps references to its entries valid across later
    // insertions, so the returned reference stays usable.
    TSorted& SortedFor(const TFontStyleRequest& request)
    {
        const TKey key{AliasedFamily(request.Family), request.Bold, request.Italic};
        auto it = Sorted.find(key);
        if (it != Sorted.end()) return it->second;
        TSorted sorted;
        sorted.Set = Sort(key);
        return Sorted.emplace(key, std::move(sorted)).first->second;
    }

    // FcFontSort with trim set to false keeps every installed font in the list, ordered from the
    // best match of the pattern to the worst.
    static std::unique_ptr<FcFontSet, TFontSetDeleter> Sort(const TKey& key)
    {
        if (!FcInit()) return nullptr;
        std::unique_ptr<FcPattern, TPatternDeleter> pattern(FcPatternCreate());
        const std::string& family = std::get<0>(key);
        FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        FcPatternAddInteger(pattern.get(), FC_WEIGHT, std::get<1>(key) ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddInteger(pattern.get(), FC_SLANT, std::get<2>(key) ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
        // A fixed language keeps the choice independent of the locale.
        FcPatternAddString(pattern.get(), FC_LANG, reinterpret_cast<const FcChar8*>("en"));
        FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
        FcDefaultSubstitute(pattern.get());
        FcResult result = FcResultNoMatch;
        return std::unique_ptr<FcFontSet, TFontSetDeleter>(FcFontSort(nullptr, pattern.get(), FcFalse, nullptr, &result));
    }

    // The file and face index of a font of the set that lists `c`; false
    // for one that doesn't or isn't scalable.
    static bool Lists(FcPattern* font, char32_t c, std::string& file, int& index)
    {
        FcCharSet* charset = nullptr;
        if (FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) != FcResultMatch || !charset ||
            !FcCharSetHasChar(charset, c))
            return false;
        FcBool scalable = FcFalse;
        // A font that leaves FC_SCALABLE unset is still taken; only an explicit false rules it
        // out.
        if (FcPatternGetBool(font, FC_SCALABLE, 0, &scalable) == FcResultMatch && !scalable) return false;
        FcChar8* path = nullptr;
        if (FcPatternGetString(font, FC_FILE, 0, &path) != FcResultMatch || !path) return false;
        file = reinterpret_cast<const char*>(path);
        index = 0;
        // A missing FC_INDEX leaves 0. The mask drops the high bits, which name a variable
        // instance, and leaves the face index.
        FcPatternGetInteger(font, FC_INDEX, 0, &index);
        index &= 0xFFFF;
        return true;
    }

    // Called with Lock held. A face that fails to open, has PostScript outlines or has variations
    // is stored as null, so it is never tried again and Choose skips it.
    const TFontFace* Open(const std::string& file, int index)
    {
        const auto key = std::make_pair(file, index);
        auto it = Faces.find(key);
        if (it != Faces.end()) return it->second.get();
        std::unique_ptr<TFontFace> face;
        try {
            TFontLocation location;
            location.FilePath = file;
            location.FaceIndex = index;
            face = TFontFace::Open(location);
            if (!face->IsTrueTypeOutlines() || face->IsVariable()) face.reset();
        } catch (const EFontError&) {
            face.reset();
        }
        return Faces.emplace(key, std::move(face)).first->second.get();
    }

    // The first font in fontconfig's order wins. The GlyphForChar test catches fonts whose
    // character set lists the character but whose character map gives no glyph for it.
    const TFontFace* Choose(TSorted& sorted, char32_t c)
    {
        if (!sorted.Set) return nullptr;
        for (int i = 0; i < sorted.Set->nfont; ++i) {
            std::string file;
            int index = 0;
            if (!Lists(sorted.Set->fonts[i], c, file, index)) continue;
            const TFontFace* face = Open(file, index);
            if (face && face->GlyphForChar(c) != 0) return face;
        }
        return nullptr;
    }
};

// Uses only static members of TImpl and no cached state, so it takes no lock. Each face it opens
// is released at the end of its pass through the loop.
std::optional<TFontFallback::TUnusableFace> TFontFallback::UnusableFaceFor(char32_t c, const TFontStyleRequest& request)
{
    // Asked only when a document is refused, so the installed fonts are
    // looked at afresh rather than through the cached order.
    const auto set = TImpl::Sort({AliasedFamily(request.Family), request.Bold, request.Italic});
    if (!set) return std::nullopt;
    for (int i = 0; i < set->nfont; ++i) {
        std::string file;
        int index = 0;
        if (!TImpl::Lists(set->fonts[i], c, file, index)) continue;
        std::unique_ptr<TFontFace> face;
        try {
            face = TFontFace::Open({file, index, {}, false});
        } catch (const EFontError&) {
            continue;
        }
        if (face->GlyphForChar(c) == 0) continue;
        std::string name = face->FamilyName();
        const std::string& style = face->StyleName();
        // Example: family "DejaVu Sans" with style "Bold" gives "DejaVu Sans Bold"; a Regular
        // style adds nothing.
        if (!style.empty() && style != "Regular") name += " " + style;
        // A face with TrueType outlines and no variations falls through to the next font. The
        // first face that has the glyph but fails either test is the one returned.
        if (!face->IsTrueTypeOutlines()) return TUnusableFace{name, "it has PostScript outlines"};
        if (face->IsVariable()) return TUnusableFace{name, "it has variations"};
    }
    return std::nullopt;
}

TFontFallback::TFontFallback() : FImpl(std::make_unique<TImpl>()) {}
TFontFallback::~TFontFallback() = default;

const TFontFace* TFontFallback::FaceFor(char32_t c, const TFontStyleRequest& request)
{
    // The lock covers sorting, opening and the cache insertion, so concurrent callers get one
    // choice per character and share each opened face.
    std::lock_guard<std::mutex> guard(FImpl->Lock);
    TImpl::TSorted& sorted = FImpl->SortedFor(request);
    auto it = sorted.Chosen.find(c);
    if (it != sorted.Chosen.end()) return it->second;
    const TFontFace* face = FImpl->Choose(sorted, c);
    // A null choice is cached as well.
    sorted.Chosen.emplace(c, face);
    return face;
}

TFontFallback& FontFallback()
{
    // A function-local static is built once on first use, even across threads, and lives until
    // process exit, so face pointers handed out stay valid until then.
    static TFontFallback instance;
    return instance;
}

} // namespace fonts
