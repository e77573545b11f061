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
        std::unique_ptr<FcFontSet, TFontSetDeleter> Set;
        std::unordered_map<char32_t, const TFontFace*> Chosen;
    };
    using TKey = std::tuple<std::string, bool, bool>;

    std::mutex Lock;
    std::map<TKey, TSorted> Sorted;
    // Opened faces by file and index; null for one that can't be used.
    std::map<std::pair<std::string, int>, std::unique_ptr<TFontFace>> Faces;

    TSorted& SortedFor(const TFontStyleRequest& request)
    {
        const TKey key{AliasedFamily(request.Family), request.Bold, request.Italic};
        auto it = Sorted.find(key);
        if (it != Sorted.end()) return it->second;
        TSorted sorted;
        if (FcInit()) {
            std::unique_ptr<FcPattern, TPatternDeleter> pattern(FcPatternCreate());
            const std::string& family = std::get<0>(key);
            FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
            FcPatternAddInteger(pattern.get(), FC_WEIGHT, request.Bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
            FcPatternAddInteger(pattern.get(), FC_SLANT, request.Italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
            FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
            // A fixed language keeps the choice independent of the locale.
            FcPatternAddString(pattern.get(), FC_LANG, reinterpret_cast<const FcChar8*>("en"));
            FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
            FcDefaultSubstitute(pattern.get());
            FcResult result = FcResultNoMatch;
            sorted.Set.reset(FcFontSort(nullptr, pattern.get(), FcFalse, nullptr, &result));
        }
        return Sorted.emplace(key, std::move(sorted)).first->second;
    }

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

    const TFontFace* Choose(TSorted& sorted, char32_t c)
    {
        if (!sorted.Set) return nullptr;
        for (int i = 0; i < sorted.Set->nfont; ++i) {
            FcPattern* font = sorted.Set->fonts[i];
            FcCharSet* charset = nullptr;
            if (FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) != FcResultMatch || !charset ||
                !FcCharSetHasChar(charset, c))
                continue;
            FcBool scalable = FcFalse;
            if (FcPatternGetBool(font, FC_SCALABLE, 0, &scalable) == FcResultMatch && !scalable) continue;
            FcChar8* file = nullptr;
            if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || !file) continue;
            int index = 0;
            FcPatternGetInteger(font, FC_INDEX, 0, &index);
            const TFontFace* face = Open(reinterpret_cast<const char*>(file), index & 0xFFFF);
            if (face && face->GlyphForChar(c) != 0) return face;
        }
        return nullptr;
    }
};

TFontFallback::TFontFallback() : FImpl(std::make_unique<TImpl>()) {}
TFontFallback::~TFontFallback() = default;

const TFontFace* TFontFallback::FaceFor(char32_t c, const TFontStyleRequest& request)
{
    std::lock_guard<std::mutex> guard(FImpl->Lock);
    TImpl::TSorted& sorted = FImpl->SortedFor(request);
    auto it = sorted.Chosen.find(c);
    if (it != sorted.Chosen.end()) return it->second;
    const TFontFace* face = FImpl->Choose(sorted, c);
    sorted.Chosen.emplace(c, face);
    return face;
}

TFontFallback& FontFallback()
{
    static TFontFallback instance;
    return instance;
}

} // namespace fonts
