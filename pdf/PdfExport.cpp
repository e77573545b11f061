#include "pdf/PdfExport.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <zlib.h>

#include "pdf/PdfNumbers.h"
#include "pdf/PdfOutput.h"
#include "pdf/PdfStrings.h"
#include "platform/report/OutputStream.h"
#include "platform/report/PageRange.h"
#include "platform/report/Report.h"
#include "platform/report/ResourceTexts.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Md5.h"
#include "platform/rtl/Strings.h"

namespace pdf {

using namespace engine;

std::recursive_mutex& PdfExportLock()
{
    static std::recursive_mutex lock;
    return lock;
}

const std::vector<std::string>& NoStyleSuffixFonts()
{
    static const std::vector<std::string> names = {
        "\xEF\xBC\xAD\xEF\xBC\xB3 \xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF",                       // MS Gothic
        "\xEF\xBC\xAD\xEF\xBC\xB3 \xEF\xBC\xB0\xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF",           // MS PGothic
        "\xEF\xBC\xAD\xEF\xBC\xB3 \xE6\x98\x8E\xE6\x9C\x9D",                                               // MS Mincho
        "\xEF\xBC\xAD\xEF\xBC\xB3 \xEF\xBC\xB0\xE6\x98\x8E\xE6\x9C\x9D",                                   // MS PMincho
        "MS UI Gothic",
        "Arial Black",
        "Arial Narrow",
        "Arial Unicode MS",
    };
    return names;
}

bool IsNoStyleSuffixFont(std::string_view name)
{
    for (const auto& n : NoStyleSuffixFonts())
        if (rtl::AnsiSameText(n, name)) return true;
    return false;
}

namespace {

constexpr std::string_view CRLF = "\r\n";

void AppendRef(std::string& out, int number)
{
    AppendInt(out, number);
    out += " 0 R";
}

std::string Ref(int number)
{
    std::string s;
    AppendRef(s, number);
    return s;
}

// A colour byte of the page colour: 0 and 1 exactly, else "0." and two
// digits of c*100/256.
void AppendPageColorComponent(std::string& out, int c)
{
    if (c == 0) out += '0';
    else if (c == 255) out += '1';
    else {
        const int v = c * 100 / 256;
        out += "0.";
        out += static_cast<char>('0' + v / 10);
        out += static_cast<char>('0' + v % 10);
    }
}

std::string Deflate(std::string_view data)
{
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    const int rc = compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                             reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()), 1);
    if (rc != Z_OK) throw std::runtime_error("Compression of a PDF stream failed");
    out.resize(size);
    return out;
}

} // namespace

TPDFExport::TPDFExport()
{
    Creator = "Veskora";
    // The application object's component name, empty in this program.
    Creator.clear();
    FilterDesc = ResourceText(rtPdfFilterDesc);
    DefaultExt = ResourceText(rtPdfDefaultExt);
    SetProtectionFlags(FProtectionFlags);
}

TPDFExport::~TPDFExport()
{
    ResetDocument();
    FOut.reset();
    FOwnFile.reset(); // removes an unfinished file
}

std::string TPDFExport::Description() { return ResourceText("PDFexport"); }

TModalResult TPDFExport::ShowModal()
{
    return OptionsDialog ? OptionsDialog(*this) : TModalResult::mrOk;
}

void TPDFExport::SetProtectionFlags(TPDFEncBits flags)
{
    FProtectionFlags = flags;
    FEncBits = -64 + ((flags & ePrint) ? 4 : 0) + ((flags & eModify) ? 8 : 0) + ((flags & eCopy) ? 16 : 0) +
               ((flags & eAnnot) ? 32 : 0);
}

void TPDFExport::ResetDocument()
{
    FPages.clear();
    FFonts.clear();
    FPageFonts.clear();
    FXRef.clear();
    FPageAnnots.clear();
    FAnnots.clear();
    FPagesRef.clear();
    FWrittenPages.clear();
}

void TPDFExport::CloseOutput(bool commit)
{
    // A caller's stream gets what was written, also after a failure (the
    // caller learns of it from Export); a file of our own only on success.
    if (FOut && (commit || (!FOwnFile && ExportFailed))) FOut->Flush();
    FOut.reset();
    if (FOwnFile) {
        if (commit) FOwnFile->Commit();
        FOwnFile.reset(); // an uncommitted file is removed
    }
}

std::uint64_t TPDFExport::Offset() const { return FOut ? FOut->Offset() : 0; }

int TPDFExport::NewObjectNumber()
{
    FXRef.push_back(Offset());
    return static_cast<int>(FXRef.size());
}

void TPDFExport::SetObjectOffset(int number) { FXRef.at(static_cast<std::size_t>(number - 1)) = Offset(); }

void TPDFExport::WriteObjectHeader(int number)
{
    std::string s;
    AppendInt(s, number);
    s += " 0 obj";
    WriteLine(s);
}

void TPDFExport::WriteLine(std::string& target, std::string_view text)
{
    WriteText(target, text);
    target.append(CRLF);
}

void TPDFExport::WriteText(std::string& target, std::string_view text)
{
    bool ascii = true;
    for (unsigned char c : text)
        if (c >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii) target.append(text);
    else target.append(ToAnsi(text));
}

void TPDFExport::WriteRawLine(std::string& target, std::string_view bytes)
{
    target.append(bytes);
    target.append(CRLF);
}

void TPDFExport::WriteLine(std::string_view text)
{
    WriteText(text);
    FOut->Append(CRLF);
}

void TPDFExport::WriteText(std::string_view text)
{
    std::string s;
    WriteText(s, text);
    FOut->Append(s);
}

void TPDFExport::WriteRaw(std::string_view bytes) { FOut->Append(bytes); }

void TPDFExport::WriteRawLine(std::string_view bytes)
{
    FOut->Append(bytes);
    FOut->Append(CRLF);
}

void TPDFExport::WriteStreamObject(std::string source, int number, bool compress, bool encrypt, bool openDict,
                                   bool closeDict)
{
    std::string head;
    if (openDict) head += "<<";
    if (compress) source = Deflate(source);
    head += "/Length ";
    AppendInt(head, static_cast<long long>(source.size()));
    if (compress) head += "/Filter/FlateDecode";
    head += closeDict ? ">>\r\n" : "\r\n";
    head += "stream\r\n";
    FOut->Append(head);
    if (encrypt) source = EncryptBytes(source, number);
    FOut->Append(source);
    FOut->Append("\nendstream\r\nendobj\r\n");
}

TPDFPage& TPDFExport::AddPdfPage(const TReportPage& page)
{
    FPages.push_back(TPDFPage{page.Height * 0.75});
    return FPages.back();
}

std::string TPDFExport::NewDocumentId()
{
    if (DocumentIdSource) return DocumentIdSource();
    std::random_device rd;
    std::uint8_t b[16];
    for (int i = 0; i < 16; i += 4) {
        const std::uint32_t v = rd();
        for (int k = 0; k < 4; ++k) b[i + k] = static_cast<std::uint8_t>(v >> (8 * k));
    }
    b[6] = static_cast<std::uint8_t>((b[6] & 0x0F) | 0x40); // a version-4 GUID
    b[8] = static_cast<std::uint8_t>((b[8] & 0x3F) | 0x80);
    char text[40];
    std::snprintf(text, sizeof text, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", b[0],
                  b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    return text;
}

std::string TPDFExport::ToTextString(std::string_view text, int number) const
{
    if (FProtection) return "(" + EncryptLiteralString(ToUtf16BigEndianBytes(text), number) + ")";
    return "<" + ToUtf16HexText(text) + ">";
}

bool TPDFExport::Start()
{
    if (SlaveExport && FileName.empty()) {
        std::filesystem::path dir = std::filesystem::temp_directory_path();
        if (Report && !Report->FileName.empty()) {
            FileName = (dir / std::filesystem::path(Report->FileName).filename().replace_extension(DefaultExt)).string();
        } else {
            std::random_device rd;
            char name[40];
            std::snprintf(name, sizeof name, "veskora-%08x%08x", rd(), rd());
            FileName = (dir / (name + DefaultExt)).string();
        }
    }
    if (FileName.empty() && !Stream) return false;
    if (!FileName.empty() && !std::filesystem::path(FileName).has_parent_path() && !DefaultPath.empty())
        FileName = (std::filesystem::path(DefaultPath) / FileName).string();

    FProtection = !OwnerPassword.empty() || !UserPassword.empty();
    if (PdfA) {
        // The PDF/A objects (metadata, output intent) are not written by
        // this build; refuse rather than write a file that claims PDF/A.
        throw std::runtime_error("PDF/A output is not available");
    }

    CloseOutput(false);
    try {
        if (Stream) {
            FOut = std::make_unique<TPdfOutput>(*Stream);
        } else {
            FOwnFile = std::make_unique<TAtomicFileStream>(FileName);
            FOut = std::make_unique<TPdfOutput>(*FOwnFile);
        }
        ResetDocument();

        FFileID = rtl::Md5HexOfString(NewDocumentId());
        if (FProtection) {
            PrepareEncryption();
            EmbeddedFonts = EmbedFontsIfProtected;
        }
        FEmbedded = EmbeddedFonts;

        FAllPagesSelected = PageNumbers.find_first_not_of(" \t") == std::string::npos;
        FSelectedPages.clear();
        if (!FAllPagesSelected && Report)
            FSelectedPages = ParsePageNumbers(PageNumbers, Report->PreviewPages.Count());

        WriteLine("%PDF-1.5");
        WriteRaw("%\xE2\xE3\xCF\xD3\r\n");
        NewObjectNumber(); // the page tree, written last
    } catch (...) {
        CloseOutput(false); // no Finish follows a failed Start
        throw;
    }
    return true;
}

void TPDFExport::StartPage(TReportPage& page, int index)
{
    FUsedXObjects.clear();
    AddPdfPage(page);
    FWrittenPages.push_back(index);
    FWidth = page.Width * 0.75;
    FHeight = page.Height * 0.75;
    FMarginLeft = page.LeftMargin * 0.05;
    FMarginTop = page.TopMargin * 0.05;
    FPdfTop = FHeight - FMarginTop;
    OutStream.clear();
    if (page.Color != clNone) DrawPageColor(page);
    if (page.Frame.Typ != 0 && page.Frame.Color != clNone) DrawPageFrame(page);
}

void TPDFExport::DrawPageColor(const TReportPage& page)
{
    constexpr double k = 2.8346456692913384;
    const double x1 = page.LeftMargin * k, y1 = page.BottomMargin * k;
    const double x2 = FWidth - page.RightMargin * k, y2 = FHeight - page.TopMargin * k;
    const TRgb rgb = ColorToRgb(page.Color);
    std::string c;
    AppendPageColorComponent(c, rgb.Red);
    c += ' ';
    AppendPageColorComponent(c, rgb.Green);
    c += ' ';
    AppendPageColorComponent(c, rgb.Blue);
    std::string& o = OutStream;
    o += "0.00 w\r\n";
    o += c;
    o += " RG\r\n";
    o += c;
    o += " rg\r\n";
    auto pt = [&o](double x, double y, const char* op) {
        AppendReal(o, x);
        o += ' ';
        AppendReal(o, y);
        o += op;
    };
    pt(x1, y1, " m\r\n");
    pt(x2, y1, " l\r\n");
    pt(x2, y2, " l\r\n");
    pt(x1, y2, " l\r\n");
    o += "B\r\n";
}

void TPDFExport::DrawPageFrameLine(const TReportFrameLine& line, double x1, double y1, double x2, double y2)
{
    std::string& o = OutStream;
    o += ColorToPdfRgb(line.Color);
    o += " RG\r\n";
    o += DashPattern(line.Style, line.Width);
    o += CRLF;
    AppendReal(o, line.Width * 0.75);
    o += " w\r\n";
    AppendReal(o, x1);
    o += ' ';
    AppendReal(o, y1);
    o += " m\r\n";
    AppendReal(o, x2);
    o += ' ';
    AppendReal(o, y2);
    o += " l\r\nS\r\n";
}

void TPDFExport::DrawPageFrame(const TReportPage& page)
{
    const TReportFrame& fr = page.Frame;
    constexpr double f = 3.77953 * 0.75;
    const double L = page.LeftMargin * f, B = page.BottomMargin * f;
    const double T = (page.Height - page.TopMargin * 3.77953) * 0.75;
    const double R = (page.Width - page.RightMargin * 3.77953) * 0.75;
    const double wL = fr.LeftLine.Width * 0.75, wR = fr.RightLine.Width * 0.75;
    const double wT = fr.TopLine.Width * 0.75, wB = fr.BottomLine.Width * 0.75;
    using S = TReportFrameStyle;
    if (fr.Has(ftLeft)) {
        if (fr.LeftLine.Style == S::fsDouble) {
            DrawPageFrameLine(fr.LeftLine, L - wL, T + wT, L - wL, B - wB);
            DrawPageFrameLine(fr.LeftLine, L + wL, T - wT, L + wL, B + wB);
        } else DrawPageFrameLine(fr.LeftLine, L, T, L, B);
    }
    if (fr.Has(ftRight)) {
        if (fr.RightLine.Style == S::fsDouble) {
            DrawPageFrameLine(fr.RightLine, R - wR, T - wT, R - wR, B + wB);
            DrawPageFrameLine(fr.RightLine, R + wR, T + wT, R + wR, B - wB);
        } else DrawPageFrameLine(fr.RightLine, R, T, R, B);
    }
    if (fr.Has(ftTop)) {
        if (fr.TopLine.Style == S::fsDouble) {
            DrawPageFrameLine(fr.TopLine, L - 1.5 * wL, T + wT, R + 1.5 * wR, T + wT);
            DrawPageFrameLine(fr.TopLine, L + 0.5 * wL, T - wT, R - 0.5 * wR, T - wT);
        } else DrawPageFrameLine(fr.TopLine, L, T, R, T);
    }
    if (fr.Has(ftBottom)) {
        if (fr.BottomLine.Style == S::fsDouble) {
            DrawPageFrameLine(fr.BottomLine, L - 1.5 * wL, B - wB, R + 1.5 * wR, B - wB);
            DrawPageFrameLine(fr.BottomLine, L + 0.5 * wL, B + wB, R - 0.5 * wR, B + wB);
        } else DrawPageFrameLine(fr.BottomLine, L, B, R, B);
    }
    OutStream += page.Color == clNone ? "S\r\n" : "B\r\n";
}

void TPDFExport::ExportObject(TReportComponent& obj)
{
    auto* view = obj.AsView();
    if (!view) return;
    if ((ExportNotPrintable && !(view->Visibility & vsPrint)) || (view->Visibility & vsExport))
        ExportReportObject(*view);
}

void TPDFExport::FinishPage(TReportPage& page, int index)
{
    (void)page;
    (void)index;
    const int c = NewObjectNumber();
    WriteObjectHeader(c);
    WriteStreamObject(std::move(OutStream), c, Compressed, FProtection, true, true);
    OutStream = std::string();
    OutStream.reserve(1 << 16);

    for (TPDFFontBase* font : FPageFonts)
        if (!font->Saved) {
            font->Reference = NewObjectNumber();
            font->Saved = true;
        }

    const int p = NewObjectNumber();
    FPagesRef.push_back(p);
    std::string s;
    AppendInt(s, p);
    s += " 0 obj\r\n<<\r\n/Type /Page\r\n/Parent 1 0 R\r\n/MediaBox [0 0 ";
    AppendReal(s, FWidth);
    s += ' ';
    AppendReal(s, FHeight);
    s += " ]\r\n";
    if (!FPageAnnots.empty()) {
        s += "/Annots [\r\n";
        s += FPageAnnots;
        s += "]\r\n";
        FPageAnnots.clear();
    }
    s += "/Group << /Type /Group /S /Transparency /CS /DeviceRGB >>\r\n";
    s += "/Resources <<\r\n/Font << ";
    for (TPDFFontBase* font : FPageFonts) {
        s += font->Name;
        s += ' ';
        AppendRef(s, font->Reference);
        s += ' ';
    }
    s += ">>\r\n";
    if (!FUsedXObjects.empty()) {
        // Each image once: a name listed twice would repeat a dictionary key.
        std::vector<int> used;
        for (int k : FUsedXObjects)
            if (std::find(used.begin(), used.end(), k) == used.end()) used.push_back(k);
        s += "/XObject << ";
        for (int k : used) {
            s += "/Im";
            AppendInt(s, k);
            s += ' ';
            AppendRef(s, FXObjects.at(static_cast<std::size_t>(k)).ObjId);
            s += ' ';
        }
        s += ">>\r\n";
    }
    s += "/ProcSet [/PDF /Text /ImageC ]\r\n>>\r\n/Contents ";
    AppendRef(s, c);
    s += "\r\n>>\r\nendobj\r\n";
    FOut->Append(s);

    for (auto& x : FXObjects) x = TPDFXObject{};
}

std::string TPDFExport::CreationDate() const
{
    const rtl::TDateTime now = rtl::Now();
    int y, mo, d, h, mi, se, ms;
    rtl::DecodeDate(now, y, mo, d);
    rtl::DecodeTime(now, h, mi, se, ms);
    char text[32];
    std::snprintf(text, sizeof text, "D:%04d%02d%02d%02d%02d%02d", y, mo, d, h, mi, se);
    return text;
}

void TPDFExport::WriteInfo(int& i)
{
    i = NewObjectNumber();
    WriteObjectHeader(i);
    WriteLine("<<");
    const std::pair<const char*, const std::string*> values[] = {
        {"/Title ", &Title},       {"/Author ", &Author},   {"/Subject ", &Subject},
        {"/Keywords ", &Keywords}, {"/Creator ", &Creator}, {"/Producer ", &Producer},
    };
    for (const auto& [key, value] : values) WriteRawLine(std::string(key) + ToTextString(*value, i));
    const std::string d = CreationDate();
    if (FProtection) {
        WriteRawLine("/CreationDate " + ToTextString(d, i));
        WriteRawLine("/ModDate " + ToTextString(d, i));
    } else {
        WriteLine("/CreationDate (" + d + ")");
        WriteLine("/ModDate (" + d + ")");
    }
    WriteLine(">>");
    WriteLine("endobj");
}

void TPDFExport::Finish()
{
    try {
        for (auto& font : FFonts) font->WriteObjects(*this);

        FPagesNumber = 1;
        SetObjectOffset(1);
        std::string s = "1 0 obj\r\n<<\r\n/Type /Pages\r\n/Kids [";
        for (int ref : FPagesRef) {
            AppendRef(s, ref);
            s += ' ';
        }
        s += "]\r\n/Count ";
        AppendInt(s, static_cast<long long>(FPagesRef.size()));
        s += "\r\n>>\r\nendobj\r\n";
        FOut->Append(s);

        int info = 0;
        WriteInfo(info);
        const int encrypt = FProtection ? WriteEncryptionDict() : 0;
        const int outline = Outline ? WriteOutline() : 0;
        if (!FAnnots.empty()) WriteLinkAnnotations();

        const int r = NewObjectNumber();
        WriteObjectHeader(r);
        WriteLine("<<");
        WriteLine("/Type /Catalog");
        WriteLine("/Version /1.5");
        // No /MarkInfo: the content carries no structure tags.
        WriteLine("/Pages " + Ref(1));
        WriteLine(std::string("/PageMode ") + (Outline ? "/UseOutlines" : "/UseNone"));
        if (outline) WriteLine("/Outlines " + Ref(outline));
        WriteLine("/ViewerPreferences <<");
        if (!Title.empty()) WriteLine("/DisplayDocTitle true");
        if (HideToolbar) WriteLine("/HideToolbar true");
        if (HideMenubar) WriteLine("/HideMenubar true");
        if (HideWindowUI) WriteLine("/HideWindowUI true");
        if (FitWindow) WriteLine("/FitWindow true");
        if (CenterWindow) WriteLine("/CenterWindow true");
        if (!PrintScaling) WriteLine("/PrintScaling false");
        WriteLine(">>");
        WriteLine(">>");
        WriteLine("endobj");

        FStartXRef = Offset();
        s = "xref\r\n0 ";
        AppendInt(s, static_cast<long long>(FXRef.size() + 1));
        s += "\r\n0000000000 65535 f\r\n";
        s.reserve(s.size() + FXRef.size() * 20 + 256);
        for (std::uint64_t off : FXRef) {
            AppendOffset(s, off);
            s += " 00000 n\r\n";
        }
        s += "trailer\r\n<<\r\n/Size ";
        AppendInt(s, static_cast<long long>(FXRef.size() + 1));
        s += "\r\n/Root ";
        AppendRef(s, r);
        s += "\r\n/Info ";
        AppendRef(s, info);
        s += "\r\n/ID [<" + FFileID + "><" + FFileID + ">]\r\n";
        if (FProtection) {
            s += "/Encrypt ";
            AppendRef(s, encrypt);
            s += "\r\n";
        }
        s += ">>\r\nstartxref\r\n";
        AppendInt(s, static_cast<long long>(FStartXRef));
        s += "\r\n%%EOF\r\n";
        FOut->Append(s);

        ResetDocument();
        const bool ownFile = FOwnFile != nullptr;
        CloseOutput(!ExportFailed);
        if (OpenAfterExport && ownFile && !ExportFailed && OpenDocument) OpenDocument(FileName);
    } catch (...) {
        ResetDocument();
        CloseOutput(false);
        throw;
    }
}

int TPDFExport::WrittenPosition(int reportPageIndex) const
{
    for (std::size_t k = 0; k < FWrittenPages.size(); ++k)
        if (FWrittenPages[k] == reportPageIndex) return static_cast<int>(k);
    return -1;
}

} // namespace pdf
