#pragma once
// One face of a TrueType font or collection file: its table directory, its
// tables, and the rebuild of the face as a single font file that keeps
// every glyph slot but only the outlines of the glyphs a document uses.
//
// The rebuild is planned first (TSubsetPlan: which glyphs keep their
// outlines) and then written into a new buffer; the file bytes are never
// changed, so a face can be read again after a rebuild. The face shares
// the file bytes with whoever loaded them.

#include "pdf/TrueTypeTables.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pdf {

enum class ChecksumFaultAction { ChecksumFaultAction_IgnoreChecksum, ChecksumFaultAction_ThrowException,
                                 ChecksumFaultAction_Warn };

// Receives the text of a table checksum mismatch; loading goes on.
using TFontWarningCallback = std::function<void(const std::string&)>;

using TFontFileBytes = std::vector<std::uint8_t>;

struct TSubsetPlan {
    std::vector<std::uint16_t> UsedGlyphs; // the glyphs asked for, ascending, each once
    // The glyphs whose outlines are kept: the used glyphs and, followed
    // through every level, the components of composite ones; ascending.
    std::vector<std::uint16_t> KeptGlyphs;
};

class TrueTypeFont {
public:
    // `selectorOffset` is where the face's offset table lies in the file
    // (0 for a single font).
    TrueTypeFont(std::shared_ptr<const TFontFileBytes> file, std::uint32_t selectorOffset,
                 ChecksumFaultAction action, TFontWarningCallback warning = {});
    ~TrueTypeFont();
    TrueTypeFont(const TrueTypeFont&) = delete;
    TrueTypeFont& operator=(const TrueTypeFont&) = delete;

    // Reads the directory, loads the tables and checks their checksums.
    // Raises ETrueTypeError for a malformed face.
    void PrepareFont();
    bool Prepared() const { return FPrepared; }

    void AddCharacterToKeepList(std::uint16_t glyph); // a glyph index, despite the name
    const std::vector<std::uint16_t>& ListOfUsedGlyphs() const { return FUsedGlyphs; }

    TSubsetPlan PlanSubset() const;
    // The rebuilt face as a single font file, from the keep list.
    std::vector<std::uint8_t> PackFont();
    std::vector<std::uint8_t> PackFont(const TSubsetPlan& plan) const;

    // round(advance * 1000 / unitsPerEm); glyphs past the metrics take the
    // last advance. The same width the shaping gives the glyph.
    int GlyphWidth(std::uint16_t glyph) const;

    std::string FamilyName() const;   // name id 1
    std::string UniqueName() const;   // name id 3
    std::string FullName() const;     // name id 4
    const std::string& SubstitutionName() const { return FSubstitutionName; }
    void SetSubstitutionName(std::string name) { FSubstitutionName = std::move(name); }

    std::uint16_t NumGlyphs() const;
    std::uint16_t UnitsPerEm() const;
    std::uint32_t SfntVersion() const { return FSfntVersion; }
    bool HasTable(std::uint32_t tag) const;
    const std::vector<std::unique_ptr<TrueTypeTable>>& ListOfTables() const { return FTables; }
    const CmapTableClass* Cmap() const { return cmap_table; }
    const HorizontalMetrixClass* Metrics() const { return horizontal_metrix_table; }
    TFontData FileData() const { return {FFile->data(), FFile->size()}; }

    // Tags that are never loaded nor written: a rebuilt font has no
    // embedded bitmaps, device metrics or digital signature.
    static bool IsSkippedTable(std::uint32_t tag);

private:
    void ParseTableDirectory();
    void LoadTables();
    void VerifyTableChecksums();
    void CollectComponents(std::uint16_t glyph, int depth, std::vector<std::uint16_t>& path,
                           std::vector<bool>& kept) const;

    std::shared_ptr<const TFontFileBytes> FFile;
    std::uint32_t FSelector = 0;
    ChecksumFaultAction FAction;
    TFontWarningCallback FWarning;
    bool FPrepared = false;
    std::uint32_t FSfntVersion = 0;
    std::vector<std::unique_ptr<TrueTypeTable>> FTables; // directory order, skipped tags left out
    std::vector<std::uint16_t> FUsedGlyphs;
    std::string FSubstitutionName;

    // Point into FTables; empty when the face has no such table.
    FontHeaderClass* font_header = nullptr;
    HorizontalHeaderClass* horizontal_header = nullptr;
    MaximumProfileClass* profile = nullptr;
    HorizontalMetrixClass* horizontal_metrix_table = nullptr;
    IndexToLocationClass* index_to_location = nullptr;
    GlyphTableClass* glyph_table = nullptr;
    CmapTableClass* cmap_table = nullptr;
    NameTableClass* name_table = nullptr;
    OS2WindowsMetricsClass* windows_metrix = nullptr;
    PostScriptClass* postscript = nullptr;
};

} // namespace pdf
