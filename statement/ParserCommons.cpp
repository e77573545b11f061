/*
 * Helpers for reading statement text. They check that a number or date pattern formats without
 * error, rearrange which text fills a transaction's payee, memo, check number and category, and
 * strip lead-in phrases and dates from payee text. They also find and blank out runs of NUL bytes
 * and detect stray control bytes. They share no state, and their order of calls does not matter.
 */
#include "statement/ParserCommons.h"

#include <algorithm>
#include <cstring>

#include "platform/rtl/Clock.h"
#include "platform/rtl/Errors.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"
#include "statement/DateHelper.h"
#include "statement/ParsedTransaction.h"

// Returns false only when formatting throws EConvertError; any other exception passes through to
// the caller.
bool IsValidNumberFormat(std::string_view format, const rtl::FormatSettings& fs)
{
    try {
        // The three sections a pattern may carry: positive, negative, zero.
        for (double sample : {1234.5678, -1234.5678, 0.0})
            rtl::FormatFloat(format, sample, fs);
        return true;
    } catch (const rtl::EConvertError&) {
        return false;
    }
}

bool IsValidDateFormat(std::string_view format, const rtl::FormatSettings& fs)
{
    try {
        rtl::FormatDateTime(format, rtl::Now(), fs);
        return true;
    } catch (const rtl::EConvertError&) {
        return false;
    }
}

// A code the switch below does not list, including any code outside FieldSourceCheckNum to
// FieldSourceEmpty, leaves its field as it is; FieldSourceEmpty clears the field.
void RemapTransactionFields(TParsedTransaction& T, std::uint8_t PayeeAs, std::uint8_t MemoAs,
                            std::uint8_t CheckAs, std::uint8_t CategoryAs)
{
    // Nearly always every code keeps its field: then nothing is copied.
    auto keeps = [](std::uint8_t code) { return code < FieldSourceCheckNum || code > FieldSourceEmpty; };
    if (keeps(PayeeAs) && keeps(MemoAs) && keeps(CheckAs) && keeps(CategoryAs))
        return;
    // All four texts are copied before any setter runs, so a swap works: with PayeeAs naming the
    // memo and MemoAs naming the payee, each field ends with the other's old text, rather than
    // both ending with the memo.
    const std::string checkNum = T.CheckNum(), memo = T.Memo(), payee = T.Payee(),
                      category = T.RawCategory();
    // The text a code names, or null to leave the field alone.
    auto source = [&](std::uint8_t code) -> const std::string* {
        static const std::string empty;
        switch (code) {
        case FieldSourceCheckNum:
            return &checkNum;
        case FieldSourceMemo:
            return &memo;
        case FieldSourcePayee:
            return &payee;
        case FieldSourceCategory:
            return &category;
        case FieldSourceEmpty:
            return &empty;
        default:
            return nullptr;
        }
    };
    if (const std::string* s = source(PayeeAs))
        T.SetPayee(*s);
    if (const std::string* s = source(MemoAs))
        T.SetMemo(*s);
    if (const std::string* s = source(CheckAs))
        T.SetCheckNum(*s);
    if (const std::string* s = source(CategoryAs))
        T.SetRawCategory(*s);
}

std::string CleanPayee(std::string_view text)
{
    std::string r(text);
    for (std::string_view leadIn : {"On-line Banking bill payment to", "Direct Debit to", "Credit Payment to",
                                    "Debit Card Purchase at", "Debit Card Purchase,", "Online Bill Payment,", "^"})
        r = rtl::StringReplace(r, leadIn, "", true, true);
    r = rtl::Trim(rtl::StringReplace(r, "*", " "));

    // A date in front: "12/31/2017 ACME".
    const std::size_t blank = rtl::Pos(" ", r);
    // Positions are 1-based: in "12/31/2017 ACME" the blank is at 11, the first ten characters
    // test as a date, and "ACME" remains. A first word of eight or fewer characters is never
    // tested.
    if (blank > 8 && TDateHelper::IsDate(rtl::Copy(r, 1, blank - 1)))
        r = rtl::Copy(r, blank + 1, rtl::CharLength(r));

    // A ten-character date behind: "ACME 12/31/2017". Only a text that holds
    // a blank and ten characters after it can have one.
    const std::size_t length = rtl::CharLength(r);
    // For "ACME 12/31/2017" the length is 15, position 5 is the blank and positions 6 to 15 hold
    // the date, which leaves "ACME".
    if (rtl::CharLength(text) >= 12 && length >= 11 && rtl::Copy(r, length - 10, 1) == " " &&
        TDateHelper::IsDate(rtl::Copy(r, length - 9, 10)))
        r = rtl::Copy(r, 1, length - 11);
    return rtl::Trim(r);
}

// Offsets and lengths are in bytes. A run that reaches the end of the text is not reported, and a
// run shorter than kNulRunLength is skipped. For example, "ab\0\0\0cd" gives one run at offset 2
// with length 3 when kNulRunLength is at most 3.
std::vector<TNulRun> FindNulRuns(std::string_view text)
{
    std::vector<TNulRun> runs;
    if (text.empty())
        return runs;
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    for (const char* at = begin; (at = static_cast<const char*>(std::memchr(at, '\0', static_cast<std::size_t>(end - at))));) {
        const char* stop = at;
        while (stop < end && *stop == '\0')
            ++stop;
        if (stop == end)
            break;
        if (static_cast<std::size_t>(stop - at) >= kNulRunLength)
            runs.push_back({static_cast<std::size_t>(at - begin), static_cast<std::size_t>(stop - at)});
        at = stop;
    }
    return runs;
}

// The length is unchanged, so offsets from FindNulRuns still point at the same places in the
// result.
std::string NulsAsBlanks(std::string_view text)
{
    std::string s(text);
    std::replace(s.begin(), s.end(), '\0', ' ');
    return s;
}

// Flags control bytes below 0x20 except tab, line feed and carriage return, and flags DEL, so a
// NUL counts as damaged. Bytes from 0x80 up pass, which lets UTF-8 text through.
bool HasDamagedByte(std::string_view text)
{
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if ((b < 0x20 && b != '\t' && b != '\n' && b != '\r') || b == 0x7F) return true;
    }
    return false;
}
