/*
 * Builds the PDF objects for one report font, which is written as a Type0 composite font with
 * two-byte glyph codes. Text passes through RemapString, which shapes it into glyph ids and
 * records each new glyph with its width and source text; the first such call also loads the
 * TrueType tables. WriteObjects runs once the text is written. It cuts the face down to the
 * recorded glyphs, then emits the font file, descriptor, ToUnicode map, CID system info,
 * descendant CIDFontType2 and Type0 dictionary in that order. UsedAlphabet, Widths and
 * UsedAlphabetUnicode are parallel vectors that FGlyphIndex indexes by glyph id.
 */
#include "pdf/PdfFont.h"

#include "pdf/TrueTypeCollection.h"
#include "platform/fonts/FontErrors.h"
#include "platform/fonts/FontFace.h"
#include "platform/fonts/FontFallback.h"
#include "platform/fonts/FontLookup.h"
#include "platform/fonts/TextShaper.h"
#include "platform/rtl/Strings.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace pdf {
namespace {

// PDF CMap syntax allows at most 100 entries per beginbfchar block, so ToUnicodeMap splits longer
// lists.
constexpr std::size_t BfCharBlockSize = 100; // the most entries one bfchar block may hold

// Four upper-case hex digits, filled from the right, e.g. 0x4A3 gives "04A3".
std::string Hex4(std::uint16_t v)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string s(4, '0');
    for (int i = 3; i >= 0; --i, v >>= 4)
        s[static_cast<std::size_t>(i)] = digits[v & 0xF];
    return s;
}

// An indirect reference with generation 0, e.g. 12 gives "12 0 R".
std::string Ref(int number)
{
    return std::to_string(number) + " 0 R";
}

// When this holds, the style bits are not passed to the face lookup and no ",Bold" or ",Italic"
// suffix is added to the PDF name.
bool DrawsStyle(const engine::TReportFont& font)
{
    return IsNoStyleSuffixFont(font.Name);
}

// (weight / 65)^2 to the nearest integer, halves to the even neighbour.
int StemV(int weight)
{
    // The result is 50 plus the rounded square, e.g. weight 400: (400/65)^2 is about 37.87,
    // rounded to 38, giving 88; weight 700 gives 166.
    const double q = (weight / 65.0) * (weight / 65.0);
    const double f = std::floor(q);
    const double diff = q - f;
    long r = static_cast<long>(f);
    if (diff > 0.5 || (diff == 0.5 && r % 2 != 0))
        ++r;
    return 50 + static_cast<int>(r);
}

// A character as the messages name it: itself and its code point, which
// shows also where the character itself is invisible or unreadable.
std::string NamedCharacter(char32_t c)
{
    static const char digits[] = "0123456789ABCDEF";
    std::u16string utf16;
    // Above the BMP the character is split into a surrogate pair, so the UTF-8 conversion gets a
    // proper UTF-16 sequence.
    if (c >= 0x10000) {
        utf16 += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
        utf16 += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
        utf16 += static_cast<char16_t>(c);
    }
    std::string hex;
    // Digits are prepended until the value is used up and at least four are written, e.g. 0xE9
    // gives 00E9 and 0x1F600 gives 1F600.
    for (char32_t v = c; v != 0 || hex.size() < 4; v >>= 4)
        hex.insert(hex.begin(), digits[v & 0xF]);
    return "\"" + rtl::Utf16ToUtf8(utf16) + "\" (U+" + hex + ")";
}

} // namespace

fonts::TFontStyleRequest TPDFFont::StyleRequest() const
{
    // Bold and italic are requested only when the font's name doesn't already select the style.
    const bool drawn = DrawsStyle(SourceFont);
    return {SourceFont.Name, !drawn && (SourceFont.Style & engine::fsBold),
            !drawn && (SourceFont.Style & engine::fsItalic)};
}

std::string MissingGlyphMessage(std::u16string_view text, const TPDFFont& font)
{
    const std::string refusal = ", and a PDF/A file can't show a character without its glyph";
    const fonts::TFontFace* face = font.Face();
    const fonts::TFontStyleRequest request = font.StyleRequest();
    std::optional<char32_t> lacking; // the first character the font's own face lacks
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // A high surrogate followed by a low one is combined into one code point and the low one
        // is skipped; an unpaired surrogate is checked as it stands.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        // Default-ignorable characters, and those the font's own face maps to a non-zero glyph,
        // need no message.
        if (fonts::IsDefaultIgnorable(c) || (face && face->GlyphForChar(c) != 0))
            continue;
        if (!lacking)
            lacking = c;
        // Characters a fallback face can draw are skipped but remembered in lacking; the first one
        // with no usable face decides the message at once.
        if (fonts::FontFallback().FaceFor(c, request))
            continue; // an installed face draws it
        if (const auto unusable = fonts::FontFallback().UnusableFaceFor(c, request))
            return "The font \"" + unusable->Name + "\" has " + NamedCharacter(c) + " but can't be embedded (" +
                   unusable->Reason + "), and a PDF/A file must carry every font it uses";
        return "No installed font has " + NamedCharacter(c) + refusal;
    }
    // Every character has a face somewhere, but not the one the text was
    // set in (a mark stays in the face of the letter it sits on).
    const std::string named = lacking ? NamedCharacter(*lacking) : "\"" + rtl::Utf16ToUtf8(text) + "\"";
    // If no character was found lacking, the whole text is quoted instead.
    return "The font \"" + font.SourceFont.Name + "\" has no glyph for " + named + refusal;
}

// Bytes outside printable ASCII 0x21..0x7E and the name delimiters become #XX, e.g. "Times New"
// becomes "Times#20New".
std::string EscapeNameBytes(std::string_view name)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : name) {
        const bool delimiter = c == '#' || c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' ||
                               c == '{' || c == '}' || c == '/' || c == '%';
        if (c < 0x21 || c > 0x7E || delimiter) {
            out += '#';
            out += digits[c >> 4];
            out += digits[c & 0xF];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

TPDFFont::TPDFFont(const engine::TReportFont& font) : SourceFont(font)
{
    // If the lookup or open fails, FFace stays empty and EmbedProblem holds the reason.
    OpenFace();
}

// Takes an already opened face and skips the file lookup, so EmbedProblem stays unset.
TPDFFont::TPDFFont(const engine::TReportFont& font, std::unique_ptr<fonts::TFontFace> face)
    : SourceFont(font), FFace(std::move(face))
{
}

TPDFFont::~TPDFFont() = default;

void TPDFFont::OpenFace()
{
    try {
        FFace = fonts::TFontFace::Open(fonts::FindFontFile(StyleRequest()));
    } catch (const fonts::EFontError& e) {
        EmbedProblem = e.what();
    }
}

// If even the Arial fallback fails, TextMetric is empty and WriteObjects writes
// default-constructed metrics.
void TPDFFont::FillOutlineTextMetrix()
{
    if (FFace) {
        TextMetric = FFace->Metrics();
        return;
    }
    // No face of its own: the metrics of Arial in the same style.
    try {
        const fonts::TFontStyleRequest arial{"Arial", (SourceFont.Style & engine::fsBold) != 0,
                                             (SourceFont.Style & engine::fsItalic) != 0};
        TextMetric = fonts::TFontFace::Open(fonts::FindFontFile(arial))->Metrics();
    } catch (const fonts::EFontError&) {
        TextMetric.reset();
    }
}

// Records each glyph once, at the next index of the parallel vectors; a later sighting only fills
// in text that was empty, so the first sighting's width and index are kept.
void TPDFFont::RecordGlyph(std::uint16_t glyph, int width, const std::u16string& text)
{
    const auto found = FGlyphIndex.find(glyph);
    if (found == FGlyphIndex.end()) {
        FGlyphIndex.emplace(glyph, UsedAlphabet.size());
        UsedAlphabet.push_back(glyph);
        Widths.push_back(width);
        UsedAlphabetUnicode.push_back(text);
    } else if (UsedAlphabetUnicode[found->second].empty() && !text.empty()) {
        // First met as the second glyph of a cluster; now it has text.
        UsedAlphabetUnicode[found->second] = text;
    }
}

std::u16string TPDFFont::RemapString(std::u16string_view str, bool rtl, bool recordMissing)
{
    // The Last* results describe only this call, so they are reset even when nothing is shaped.
    LastRemappedStrWidth = 0;
    LastRemappedStrSpacesCount = 0;
    LastRemappedSpaces.clear();
    std::u16string result;
    if (!FFace || str.empty())
        return result;
    const auto glyphs = fonts::ShapeText(*FFace, str,
                                         rtl ? fonts::TParagraphDirection::RightToLeft
                                             : fonts::TParagraphDirection::LeftToRight);
    // Unless recordMissing is set, a string that has any glyph 0 records none of its glyphs,
    // though the codes are still returned.
    const bool record = recordMissing || std::none_of(glyphs.begin(), glyphs.end(), [](const fonts::TShapedGlyph& g) {
                            return g.GlyphId == 0;
                        });
    result.reserve(glyphs.size());
    for (const fonts::TShapedGlyph& g : glyphs) {
        if (g.GlyphId > 0xFFFF)
            continue; // not addressable with two-byte codes
        const auto glyph = static_cast<std::uint16_t>(g.GlyphId);
        // Only a cluster whose text is exactly one space counts as a space; LastRemappedSpaces
        // holds one flag per emitted glyph.
        const bool space = g.Text == u" ";
        LastRemappedStrWidth += g.Advance;
        if (space)
            ++LastRemappedStrSpacesCount;
        LastRemappedSpaces.push_back(space);
        result.push_back(static_cast<char16_t>(glyph));
        if (!record)
            continue;
        // Glyph 0 stands for every character the font lacks; no one text
        // is right for it.
        RecordGlyph(glyph, g.Advance, glyph == 0 ? std::u16string() : g.Text);
        // Only the first text mapped to glyph 0 is kept, for the PDF/A error message.
        if (glyph == 0 && Missing.empty()) Missing = g.Text;
    }
    // Loads the TrueType tables once the face is in use; later calls return at once.
    GetFontFile();
    return result;
}

void TPDFFont::GetFontFile()
{
    // FFileTried limits this to one attempt per font, even after a failure.
    if (FFileTried || !FFace)
        return;
    FFileTried = true;
    // Only a non-variable face with TrueType outlines is loaded; otherwise EmbedProblem says why
    // and ttf stays null.
    if (!FFace->IsTrueTypeOutlines()) {
        EmbedProblem = "the font has PostScript outlines";
        return;
    }
    if (FFace->IsVariable()) {
        EmbedProblem = "the font has variations";
        return;
    }
    TrueTypeTables = std::make_unique<TrueTypeCollection>();
    // Warnings are forwarded only if OnWarning is set when they occur; capturing this holds
    // because the font owns the tables.
    TrueTypeTables->SetWarningCallback([this](const std::string& w) {
        if (OnWarning)
            OnWarning(w);
    });
    try {
        TrueTypeTables->Initialize(FFace->SharedFileBytes());
        const bool drawn = DrawsStyle(SourceFont);
        ttf = TrueTypeTables->LoadFont({SourceFont.Name, !drawn && (SourceFont.Style & engine::fsBold),
                                        !drawn && (SourceFont.Style & engine::fsItalic), FFace->FaceIndex()});
        // Kept so GetFontName can switch to the substituted family name.
        if (ttf && !ttf->SubstitutionName().empty())
            FSubstitutedFont = ttf->SubstitutionName();
        if (!ttf)
            EmbedProblem = "the font file holds no TrueType face";
    } catch (const ETrueTypeError& e) {
        ttf = nullptr;
        EmbedProblem = e.what();
    }
}

// Rebuilds FontData from the glyphs recorded so far; any failure leaves it empty with EmbedProblem
// set, which WriteObjects treats as not embedded.
void TPDFFont::PackTTFFont()
{
    FontData.clear();
    GetFontFile();
    if (!ttf)
        return;
    try {
        FontData = TrueTypeTables->PackFont(*ttf, UsedAlphabet);
    } catch (const ETrueTypeError& e) {
        FontData.clear();
        EmbedProblem = e.what();
    }
}

std::string TPDFFont::GetFontName() const
{
    std::string name = SourceFont.Name;
    // The loaded face's family name replaces the report's font name only when the file substituted
    // another font.
    if (ttf && !ttf->SubstitutionName().empty() && !ttf->FamilyName().empty())
        name = ttf->FamilyName();
    // E.g. bold italic "Arial" becomes "Arial,BoldItalic" before escaping.
    if (!DrawsStyle(SourceFont)) {
        std::string suffix;
        if (SourceFont.Style & engine::fsBold)
            suffix += "Bold";
        if (SourceFont.Style & engine::fsItalic)
            suffix += "Italic";
        if (!suffix.empty())
            name += "," + suffix;
    }
    return EscapeNameBytes(name);
}

std::string TPDFFont::SubsetTag() const
{
    // FNV-1a over the name and the glyphs: the same document gives the same
    // tag, different subsets of one font almost surely different ones.
    std::uint64_t h = 0xCBF29CE484222325ull;
    auto mix = [&h](std::uint8_t b) {
        h ^= b;
        h *= 0x100000001B3ull;
    };
    for (char c : SourceFont.Name)
        mix(static_cast<std::uint8_t>(c));
    mix(SourceFont.Style);
    for (std::uint16_t g : UsedAlphabet) {
        mix(static_cast<std::uint8_t>(g >> 8));
        mix(static_cast<std::uint8_t>(g));
    }
    // Six base-26 digits of the hash become the letters A to Z of the subset prefix.
    std::string tag(6, 'A');
    for (char& c : tag) {
        c = static_cast<char>('A' + h % 26);
        h /= 26;
    }
    return tag;
}

std::string TPDFFont::ToUnicodeMap(const std::string& cmapName) const
{
    std::string m;
    auto line = [&m](const std::string& s) { m += s + "\r\n"; };
    line("/CIDInit /ProcSet findresource begin");
    line("12 dict begin");
    line("begincmap");
    line("/CIDSystemInfo");
    line("<< /Registry (Adobe)");
    line("/Ordering (UCS)");
    line("/Supplement 0");
    line(">> def");
    line("/CMapName /" + cmapName + " def");
    line("/CMapType 2 def");
    line("1 begincodespacerange");
    line("<0000> <FFFF>");
    line("endcodespacerange");
    // Glyphs recorded without text, such as glyph 0, get no entry.
    std::vector<std::size_t> entries;
    for (std::size_t j = 0; j < UsedAlphabet.size(); ++j)
        if (!UsedAlphabetUnicode[j].empty())
            entries.push_back(j);
    for (std::size_t first = 0; first < entries.size(); first += BfCharBlockSize) {
        const std::size_t n = std::min(BfCharBlockSize, entries.size() - first);
        line(std::to_string(n) + " beginbfchar");
        for (std::size_t k = first; k < first + n; ++k) {
            const std::size_t j = entries[k];
            std::string text;
            // Each UTF-16 unit becomes four hex digits, so a surrogate pair gives eight, e.g.
            // glyph 36 for "A" gives <0024> <0041>.
            for (char16_t u : UsedAlphabetUnicode[j])
                text += Hex4(u);
            line("<" + Hex4(UsedAlphabet[j]) + "> <" + text + ">");
        }
        line("endbfchar");
    }
    line("endcmap");
    line("CMapName currentdict /CMap defineresource pop");
    line("end");
    line("end");
    return m;
}

void TPDFFont::WriteObjects(TPdfDocumentWriter& writer)
{
    const std::string baseName = GetFontName();
    // The CMap name is the escaped font name with commas turned into plus signs, e.g. "Arial,Bold"
    // gives "Arial+Bold".
    std::string cmapName = baseName;
    for (char& c : cmapName)
        if (c == ',')
            c = '+';

    // The cut-down face is made before any object number is taken, so a
    // face that can't be cut down leaves no object behind. Text is written
    // as glyph numbers (Identity-H), which no viewer can show without the
    // font program: the font is embedded whatever the embedding setting.
    PackTTFFont();
    const bool embedded = !FontData.empty();
    // These checks throw before any object is written, so a rejected PDF/A font leaves nothing
    // half-written.
    if (writer.Settings().Fonts == TFontEmbedding::Required) {
        // A PDF/A file may not show the missing-glyph box either.
        if (FGlyphIndex.count(0))
            throw std::runtime_error(MissingGlyphMessage(Missing, *this));
        if (!embedded)
            throw std::runtime_error("The font \"" + SourceFont.Name +
                                     "\" can't be embedded, and a PDF/A file must carry every font it uses");
    }
    // An embedded font gets the six-letter subset prefix, e.g. "ABCDEF+Arial".
    const std::string name = embedded ? SubsetTag() + "+" + baseName : baseName;

    int fontFile = 0;
    if (embedded) {
        // The font file dictionary is opened here with /Length1, the raw byte count of the font
        // program, and the stream object continues that dictionary.
        fontFile = writer.NewObjectNumber();
        writer.WriteObjectHeader(fontFile);
        writer.WriteLine("<<");
        writer.WriteLine("/Length1 " + std::to_string(FontData.size()));
        writer.WriteStreamObject(std::string(FontData.begin(), FontData.end()), fontFile,
                                 writer.StreamOptions(TStreamDictionary::Continued));
    }

    const fonts::TOutlineMetrics m = TextMetric.value_or(fonts::TOutlineMetrics{});
    const int descriptor = writer.NewObjectNumber();
    writer.WriteObjectHeader(descriptor);
    writer.WriteLine("<<");
    writer.WriteLine("/Type /FontDescriptor");
    writer.WriteLine("/FontName /" + name);
    // Flags 32 is the Nonsymbolic bit.
    writer.WriteLine("/Flags 32");
    writer.WriteLine("/FontBBox [" + std::to_string(m.BBoxLeft) + " " + std::to_string(m.BBoxBottom) + " " +
                     std::to_string(m.BBoxRight) + " " + std::to_string(m.BBoxTop) + " ]");
    writer.WriteLine("/ItalicAngle " + std::to_string(m.ItalicAngle));
    writer.WriteLine("/Ascent " + std::to_string(m.Ascent));
    writer.WriteLine("/Descent " + std::to_string(m.Descent));
    writer.WriteLine("/Leading " + std::to_string(m.InternalLeading));
    writer.WriteLine("/CapHeight " + std::to_string(m.CapHeight));
    writer.WriteLine("/StemV " + std::to_string(StemV(m.Weight)));
    writer.WriteLine("/AvgWidth " + std::to_string(m.AvgCharWidth));
    writer.WriteLine("/MxWidth " + std::to_string(m.MaxCharWidth));
    // A glyph without a /W entry is given the average width.
    writer.WriteLine("/MissingWidth " + std::to_string(m.AvgCharWidth));
    if (embedded)
        writer.WriteLine("/FontFile2 " + Ref(fontFile));
    writer.WriteLine(">>");
    writer.WriteLine("endobj");

    const int toUnicode = writer.NewObjectNumber();
    writer.WriteObjectHeader(toUnicode);
    writer.WriteStreamObject(ToUnicodeMap(cmapName), toUnicode, writer.StreamOptions());

    const int systemInfo = writer.NewObjectNumber();
    writer.WriteObjectHeader(systemInfo);
    writer.WriteLine("<<");
    // Strings like any other: encrypted in a protected document.
    writer.WriteRawLine("/Registry (" + writer.EncryptLiteralString("Adobe", systemInfo) + ") /Ordering (" +
                        writer.EncryptLiteralString("Identity", systemInfo) + ") /Supplement 0");
    writer.WriteLine(">>");
    writer.WriteLine("endobj");

    const int descendant = writer.NewObjectNumber();
    writer.WriteObjectHeader(descendant);
    writer.WriteLine("<<");
    writer.WriteLine("/Type /Font");
    writer.WriteLine("/Subtype /CIDFontType2");
    writer.WriteLine("/BaseFont /" + name);
    writer.WriteLine("/CIDToGIDMap /Identity");
    writer.WriteLine("/CIDSystemInfo " + Ref(systemInfo));
    writer.WriteLine("/FontDescriptor " + Ref(descriptor));
    // Each used glyph gets its own one-element width array, e.g. glyph 36 with width 667 gives "36
    // [667]"; with the Identity CIDToGIDMap the CID is the glyph id.
    std::string w = "/W [ ";
    for (std::size_t j = 0; j < UsedAlphabet.size(); ++j)
        w += std::to_string(UsedAlphabet[j]) + " [" + std::to_string(Widths[j]) + "] ";
    writer.WriteText(w);
    writer.WriteLine("]");
    writer.WriteLine(">>");
    writer.WriteLine("endobj");

    // Pages refer to the font dictionary under the number reserved when the
    // first page using it was finished; a font never used on a written
    // page gets its number here.
    if (!Saved) {
        Reference = writer.NewObjectNumber();
        Saved = true;
    }
    writer.SetObjectOffset(Reference);
    writer.WriteObjectHeader(Reference);
    writer.WriteLine("<<");
    writer.WriteLine("/Type /Font");
    writer.WriteLine("/Subtype /Type0");
    writer.WriteLine("/BaseFont /" + name);
    writer.WriteLine("/Encoding /Identity-H");
    writer.WriteLine("/DescendantFonts [" + Ref(descendant) + "]");
    writer.WriteLine("/ToUnicode " + Ref(toUnicode));
    writer.WriteLine(">>");
    writer.WriteLine("endobj");
}

} // namespace pdf
