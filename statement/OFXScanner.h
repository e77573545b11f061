#pragma once
// The lexical layer of the OFX-family reader: turns the bytes of an OFX, QFX,
// QBO, OFC or ASO file into text, joins the body after the start tag, and
// reads it as a stream of tag and value pairs. It knows nothing of the
// statement model, so it can be tested and fuzzed alone.
//
// One scanner reads the SGML form of OFX 1.x (leaf elements not closed), the
// XML form of OFX 2.x and the older OFC form alike: a tag is the text from a
// "<" to the next ">", its value the text from there to the next "<".

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "statement/ParserCommons.h"

// One element as the scanner meets it. Both views point into the scanner's
// body or its own buffers: valid until the scanner's next call of Next.
struct TOFXToken {
    // The tag with its angle brackets, ASCII upper-cased: "<STMTTRN>",
    // "</STMTTRN>".
    std::string_view Tag;
    // The text between the tag's ">" and the next "<" (or the end of the
    // body), without leading and trailing characters up to U+0020, its
    // character references resolved (DecodeAmpEntity) and its CDATA sections
    // taken as written: every value is decoded once, here.
    std::string_view Value;
    // The value's bytes as they stand in the body, before any trim, join or
    // decoding: where a number's or date's damaged bytes are looked for.
    std::string_view Raw;
    // The value ran into the end of the body: no tag follows it, so it may
    // itself be cut.
    bool RunsToEnd = false;
    // The value held a NUL (a damaged byte), read as a blank in Value.
    bool HasNul = false;
    // The value ended at a lost block (below), which comes as the next
    // token: it may itself be cut.
    bool CutByLostBlock = false;
    // No element: a run of NUL bytes (a lost block, see FindNulRuns) stood
    // here; Tag and Value are empty. The scanner goes on after the run, from
    // the next "<".
    bool LostBlock = false;
};

// Reads tag and value pairs from a body held elsewhere. It keeps an offset
// into the body and never copies or trims the body itself, so a read is
// linear in the length of the body, also when the whole file is one line.
//
// The body may still hold its line ends: a line end drops out together with
// the characters up to U+0020 on either side of it, so the pairs are those of
// the body's lines trimmed and joined without a separator, read without
// making that copy.
class TOFXScanner {
public:
    // `body` is not owned and must outlive the scanner and its tokens.
    explicit TOFXScanner(std::string_view body);

    // The next pair; false at the end of the body. Text before the first "<"
    // and a ">" with no "<" before it are skipped. A tag that has no text at
    // all after it (the very end of the body) is not returned, nor is a "<"
    // that is never closed by a ">".
    bool Next(TOFXToken& token);

    // Bytes of the body consumed so far.
    std::size_t Offset() const { return FOffset; }
    std::size_t Size() const { return FBody.size(); }

private:
    static constexpr std::string_view kCdataOpen = "<![CDATA[";
    // The value from `valueStart` on, where a CDATA section begins at
    // `cdata`, into FValue; returns where the next tag begins.
    std::size_t ReadCdataValue(std::size_t valueStart, std::size_t cdata);

    std::string_view FBody;
    std::size_t FOffset = 0;
    bool FHasNul = false;         // the body holds a NUL
    std::vector<TNulRun> FRuns;   // its lost blocks
    std::size_t FNextRun = 0;
    std::string FTag;   // the upper-cased tag of the last token
    std::string FValue; // a value that spans lines, joined
};

// The body of an OFX file, as a view: the text after the first start tag
// "<OFX>" (or, in a file without one, "<OFC>"), found without regard to
// letter case, to the end of the text, trimmed, its line ends left for the
// scanner to drop (a value broken over two lines reads as its halves run
// together). Text before the start tag (file headers, the XML prologue) is
// skipped. Empty when the text holds no start tag.
std::string_view FindOFXBody(std::string_view text);
// Whether the text holds a start tag ("<OFX>" or "<OFC>", letter case aside).
bool HasOFXStartTag(std::string_view text);
// Whether the last tag of the text is the closing "</OFX>" or "</OFC>"
// (letter case and blanks aside): a text without it ended early.
bool HasOFXEndTag(std::string_view text);

// The text of an OFX-family file, as UTF-8. A byte-order mark decides first;
// then a UTF-16 file without one is recognised by its zero bytes; then the
// file's own declaration is honoured when it names UTF-8, UTF-16,
// Windows-1252 or ISO-8859-1 (the SGML header's ENCODING and CHARSET lines,
// or the XML declaration's encoding). Without a usable declaration the text
// is UTF-8 when it is valid UTF-8, else Windows-1252.
//
// Two guards keep characters from being lost or garbled: a file declared as
// UTF-8 that is not valid UTF-8 is read as Windows-1252 (no byte becomes
// U+FFFD), and a file declared as Windows-1252 or ISO-8859-1 whose bytes are
// valid UTF-8 with multi-byte sequences is read as UTF-8, since exporters
// often copy the 1252 header onto UTF-8 text and real single-byte text is
// practically never valid UTF-8.
std::string DecodeOFXText(std::string_view bytes);
// The same, giving the bytes up to the result: text that needs no conversion
// becomes the result without a copy.
std::string DecodeOFXOwnedText(std::string bytes);

// The declared encoding that DecodeOFXText found, for tests and messages.
enum class TOFXDeclaredEncoding { None, Utf8, Utf16, Cp1252, Latin1, Cp1250, Cp1255, Cp932 };
TOFXDeclaredEncoding FindOFXDeclaredEncoding(std::string_view bytes);

// The character references of OFX text decoded: the five XML entities
// ("&amp;", "&lt;", "&gt;", "&quot;", "&apos;", in any letter case) and
// numeric references ("&#233;", "&#xE9;"). Anything else, and a reference to
// no valid character, stays as written.
std::string DecodeAmpEntity(std::string_view text);
