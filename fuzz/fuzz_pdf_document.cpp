// Small PDF documents built from fuzzed settings, passwords, document
// information and texts, through the export plug-in into memory: the
// document writer, the security handler, the fonts and the text path. A
// document that is written must be whole: the cross-reference table gives
// every object's place ("N 0 obj" there), every stream holds the bytes its
// /Length gives, and the trailer and startxref agree with the table. A
// document that is refused (a password character outside Latin-1, a
// character a PDF/A file can't show) says why.
//
// Input: two bytes of settings, then fields separated by NUL bytes: the user
// password, the owner password, the title, the author, then one memo text
// per field (each split into lines at line feeds).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/PdfExport.h"
#include "platform/report/OutputStream.h"
#include "platform/report/Report.h"
#include "platform/report/ReportPage.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/DateTime.h"

namespace {

[[noreturn]] void Broken(const char* what, const std::string& detail = {})
{
    std::fprintf(stderr, "document is not whole: %s %s\n", what, detail.c_str());
    std::abort();
}

std::vector<std::string> Fields(std::string_view bytes)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= bytes.size()) {
        const std::size_t end = std::min(bytes.find('\0', start), bytes.size());
        out.emplace_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('\n', start);
        out.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return out;
        start = end + 1;
    }
}

// The decimal number at `at`, or -1.
long long NumberAt(const std::string& pdf, std::size_t at)
{
    long long n = -1;
    for (; at < pdf.size() && pdf[at] >= '0' && pdf[at] <= '9'; ++at) n = (n < 0 ? 0 : n * 10) + (pdf[at] - '0');
    return n;
}

void CheckWhole(const std::string& pdf, bool expectEncrypted)
{
    if (pdf.rfind("%PDF-1.", 0) != 0) Broken("header");
    const std::string tail = "\r\n%%EOF\r\n";
    if (pdf.size() < tail.size() || pdf.compare(pdf.size() - tail.size(), tail.size(), tail) != 0) Broken("end");
    const std::size_t sx = pdf.rfind("startxref\r\n");
    if (sx == std::string::npos) Broken("startxref");
    const long long xref = NumberAt(pdf, sx + 11);
    if (xref < 0 || static_cast<std::size_t>(xref) >= pdf.size() || pdf.compare(xref, 6, "xref\r\n") != 0)
        Broken("startxref does not point at the table");
    std::size_t at = static_cast<std::size_t>(xref) + 6;
    if (pdf.compare(at, 2, "0 ") != 0) Broken("xref subsection");
    const long long count = NumberAt(pdf, at + 2);
    if (count < 2) Broken("xref count");
    at = pdf.find("\r\n", at) + 2;
    if (pdf.compare(at, 20, "0000000000 65535 f\r\n") != 0) Broken("free entry");
    at += 20;
    std::vector<std::size_t> offsets;
    for (long long n = 1; n < count; ++n, at += 20) {
        if (at + 20 > pdf.size() || pdf.compare(at + 10, 10, " 00000 n\r\n") != 0) Broken("xref entry");
        const long long off = NumberAt(pdf, at);
        const std::string header = std::to_string(n) + " 0 obj\r\n";
        if (off < 0 || static_cast<std::size_t>(off) >= static_cast<std::size_t>(xref) ||
            pdf.compare(static_cast<std::size_t>(off), header.size(), header) != 0)
            Broken("xref offset", std::to_string(n));
        offsets.push_back(static_cast<std::size_t>(off));
    }
    if (pdf.compare(at, 9, "trailer\r\n") != 0) Broken("trailer");
    const std::string trailer = pdf.substr(at, sx - at);
    const std::size_t size = trailer.find("/Size ");
    if (size == std::string::npos || NumberAt(trailer, size + 6) != count) Broken("trailer /Size");
    for (const char* key : {"/Root ", "/Info "}) {
        const std::size_t k = trailer.find(key);
        const long long ref = k == std::string::npos ? -1 : NumberAt(trailer, k + std::strlen(key));
        if (ref < 1 || ref >= count) Broken("trailer reference", key);
    }
    if ((trailer.find("/Encrypt ") != std::string::npos) != expectEncrypted) Broken("/Encrypt");

    // Each stream's data runs exactly as long as its /Length says.
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        const std::size_t begin = offsets[i];
        const std::size_t stream = pdf.find(">>\r\nstream\r\n", begin);
        const std::size_t end = pdf.find(" 0 obj\r\n", begin + 1);
        if (stream == std::string::npos || (end != std::string::npos && stream > end)) continue;
        const std::size_t length = pdf.rfind("/Length ", stream);
        if (length == std::string::npos || length < begin) Broken("stream /Length", std::to_string(i + 1));
        const long long n = NumberAt(pdf, length + 8);
        const std::size_t data = stream + 12;
        if (n < 0 || data + static_cast<std::size_t>(n) + 10 > pdf.size() ||
            pdf.compare(data + static_cast<std::size_t>(n), 10, "\nendstream") != 0)
            Broken("stream length", std::to_string(i + 1));
    }
}

const char* const FontNames[] = {"Arial", "Times New Roman", "Courier New", "Arial Black", "DejaVu Sans"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2 || size > 4096) return 0;
    static const rtl::FixedClock clock(rtl::EncodeDate(2026, 3, 14) + rtl::EncodeTime(15, 9, 26, 0));
    rtl::SetClock(&clock);
    const std::uint8_t a = data[0], b = data[1];
    std::vector<std::string> fields =
        Fields(std::string_view(reinterpret_cast<const char*>(data) + 2, size - 2));
    fields.resize(std::max<std::size_t>(fields.size(), 5));

    engine::TReport report;
    auto& page = report.PreviewPages.AddPage(engine::NewLetterPage());
    double top = 40;
    for (std::size_t i = 4; i < fields.size() && i < 12; ++i, top += 60) {
        auto* memo = page.Add<engine::TReportMemoView>();
        memo->Left = 40;
        memo->Top = top;
        memo->Width = 200 + 40 * static_cast<double>(i);
        memo->Height = 50;
        memo->Memo = Lines(fields[i]);
        memo->Font.Name = FontNames[(b + i) % std::size(FontNames)];
        memo->Font.Style = static_cast<std::uint8_t>((b >> 4) & 0x0F);
        memo->HAlign = static_cast<engine::THAlign>((a >> 6) & 3);
        memo->RTLReading = (b & 8) != 0;
        memo->Rotation = (b & 4) ? 90 : 0;
    }
    report.PreviewPages.AddAnchor("fuzz", 0, 100);

    engine::TMemoryOutputStream sink;
    pdf::TPDFExport filter;
    filter.ShowDialog = false;
    filter.DocumentIdSource = [] { return std::string("{00000000-1111-2222-3333-444444444444}"); };
    filter.Stream = &sink;
    filter.Compressed = a & 1;
    filter.EmbeddedFonts = a & 2;
    filter.EmbedFontsIfProtected = a & 4;
    filter.PdfA = a & 8;
    filter.Outline = a & 16;
    filter.SetProtectionFlags(static_cast<pdf::TPDFEncBits>(b & 0x0F));
    filter.UserPassword = fields[0];
    filter.OwnerPassword = fields[1];
    filter.Title = fields[2];
    filter.Author = fields[3];
    const bool encrypted = !filter.PdfA && (!fields[0].empty() || !fields[1].empty());

    const bool written = report.Export(filter);
    rtl::SetClock(nullptr);
    if (!written) {
        if (report.LastError.empty()) Broken("a refused document gives no reason");
        return 0;
    }
    CheckWhole(sink.Bytes(), encrypted);
    return 0;
}
