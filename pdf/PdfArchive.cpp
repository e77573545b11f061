// PDF/A: the XMP metadata and the output intent with its sRGB profile, both
// from the program's resources, and the dates they share with the document
// information.

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <stdexcept>

#include "pdf/PdfExport.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/DateTime.h"
#include "platform/sys/Resources.h"

namespace pdf {

namespace {

std::string Resource(const char* name)
{
    // The resource's bytes are copied into a string; a missing resource raises instead of writing
    // empty content.
    const auto data = sys::FindResource(name);
    if (!data) throw std::runtime_error(std::string("The program's resource ") + name + " is missing");
    return std::string(*data);
}

std::string XmlEscaped(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    // Replaces the five characters XML predefines entities for, so a value reads literally in
    // element text or quoted attributes.
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c;
        }
    }
    return out;
}

} // namespace

TPdfDates PdfDatesNow()
{
    // Date and time come from one clock reading, so both formats below name the same second.
    const rtl::TDateTime now = rtl::Now();
    int y, mo, d, h, mi, se, ms;
    rtl::DecodeDate(now, y, mo, d);
    rtl::DecodeTime(now, h, mi, se, ms);
    // The local zone's offset at that moment: the local fields read as UTC
    // minus the moment they stand for.
    std::tm local{};
    local.tm_year = y - 1900;
    local.tm_mon = mo - 1;
    local.tm_mday = d;
    local.tm_hour = h;
    local.tm_min = mi;
    local.tm_sec = se;
    local.tm_isdst = -1;
    std::tm asUtc = local;
    const std::time_t moment = std::mktime(&local);
    // At UTC+2, 14:00 local read as UTC is two hours after the true moment, giving 7200; a time
    // mktime cannot represent falls back to offset 0.
    const long offset = moment == static_cast<std::time_t>(-1) ? 0 : static_cast<long>(timegm(&asUtc) - moment);
    const char sign = offset < 0 ? '-' : '+';
    // The absolute offset split into hours and minutes: 7200 gives 02 and 00, with the sign kept
    // apart.
    const long oh = (offset < 0 ? -offset : offset) / 3600, om = (offset < 0 ? -offset : offset) / 60 % 60;
    char info[40], xmp[40];
    // The information dictionary's form writes the offset as +02'00'; the XMP form below writes it
    // as +02:00.
    std::snprintf(info, sizeof info, "D:%04d%02d%02d%02d%02d%02d%c%02ld'%02ld'", y, mo, d, h, mi, se, sign, oh, om);
    std::snprintf(xmp, sizeof xmp, "%04d-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld", y, mo, d, h, mi, se, sign, oh, om);
    return {info, xmp};
}

std::string FillXmpTemplate(std::string_view tmpl, const std::vector<std::pair<std::string, std::string>>& values)
{
    std::string out;
    out.reserve(tmpl.size() + 256);
    std::size_t start = 0;
    while (start < tmpl.size()) {
        std::size_t end = tmpl.find('\n', start);
        // Each line keeps its newline, so a dropped line leaves no blank line; a last line without
        // one runs to the end.
        end = end == std::string_view::npos ? tmpl.size() : end + 1;
        const std::string_view line = tmpl.substr(start, end - start);
        start = end;
        // One pass over the template: what a value holds is never read as
        // a placeholder. A line whose value is empty is left out.
        std::string filled;
        bool empty = false;
        for (std::size_t i = 0; i < line.size();) {
            // A placeholder is a brace pair on one line; a '{' with no '}' after it is copied as
            // text.
            const std::size_t close = line[i] == '{' ? line.find('}', i) : std::string_view::npos;
            if (close != std::string_view::npos) {
                const std::string_view name = line.substr(i + 1, close - i - 1);
                const auto it = std::find_if(values.begin(), values.end(),
                                             [&](const auto& v) { return v.first == name; });
                // A name not in values, as in {Other}, is copied unchanged character by character.
                if (it != values.end()) {
                    // One empty value drops the whole line, even if other placeholders on it have
                    // values.
                    if (it->second.empty()) empty = true;
                    filled += XmlEscaped(it->second);
                    i = close + 1;
                    continue;
                }
            }
            filled += line[i++];
        }
        if (!empty) out += filled;
    }
    return out;
}

void TPDFExport::WriteArchiveObjects(const TPdfDates& dates)
{
    TPdfDocumentWriter& w = FDocument;
    const std::string& id = w.FileId();
    // A 32-character file id becomes the 8-4-4-4-12 grouping of a UUID; any other length is used
    // as it stands.
    const std::string uuid = id.size() == 32 ? id.substr(0, 8) + "-" + id.substr(8, 4) + "-" + id.substr(12, 4) +
                                                   "-" + id.substr(16, 4) + "-" + id.substr(20)
                                             : id;
    // Every {Date} placeholder gets the one XMP date, and an empty title or author drops its line
    // from the metadata.
    const std::string xmp = FillXmpTemplate(Resource("METAFILE"), {{"Title", Title},
                                                                    {"Author", Author},
                                                                    {"Subject", Subject},
                                                                    {"Keywords", Keywords},
                                                                    {"Creator", Creator},
                                                                    {"Producer", Producer},
                                                                    {"Date", dates.Xmp},
                                                                    {"DocumentId", uuid}});
    // The metadata and output intent object numbers are kept in members; the profile's number is
    // needed only in this method.
    FMetadataObject = w.NewObjectNumber();
    w.WriteObjectHeader(FMetadataObject);
    w.WriteLine("<< /Type /Metadata /Subtype /XML");
    // Left plain, so that a reader of the file finds it without a filter.
    w.WriteStreamObject(xmp, FMetadataObject, {TStreamCompression::None, TStreamDictionary::Continued});

    const int profile = w.NewObjectNumber();
    w.WriteObjectHeader(profile);
    w.WriteLine("<<");
    // /N 3: the profile describes three colour components.
    w.WriteLine("/N 3");
    // Unlike the metadata, the profile uses the writer's usual stream options.
    w.WriteStreamObject(Resource("PROFILE"), profile, w.StreamOptions(TStreamDictionary::Continued));

    FOutputIntentObject = w.NewObjectNumber();
    w.WriteObjectHeader(FOutputIntentObject);
    w.WriteLine("<<");
    w.WriteLine("/Type /OutputIntent");
    w.WriteLine("/S /GTS_PDFA1");
    w.WriteLine("/OutputCondition (sRGB IEC61966-2.1)");
    w.WriteLine("/OutputConditionIdentifier (sRGB IEC61966-2.1)");
    w.WriteLine("/Info (sRGB IEC61966-2.1)");
    w.WriteLine("/DestOutputProfile " + std::to_string(profile) + " 0 R");
    w.WriteLine(">>");
    w.WriteLine("endobj");
}

} // namespace pdf
