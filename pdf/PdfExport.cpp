/*
 * Drives one export from Start to Finish. Start resolves the file name, passwords and settings,
 * then opens the document writer on the caller's stream or on an atomic file of its own. Each
 * page's drawing goes into the content builder; FinishPage writes the content stream, reserves
 * numbers for fonts new to the document and writes the page object. Finish writes the fonts, page
 * tree, archive, information, encryption, outline, link and catalog objects and the trailer, then
 * commits or discards the output. An exception in Start or Finish discards the output before it is
 * rethrown, so a file of its own is removed.
 */
#include "pdf/PdfExport.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <stdexcept>

#include "pdf/PdfNumbers.h"
#include "pdf/PdfStrings.h"
#include "platform/report/OutputStream.h"
#include "platform/report/PageRange.h"
#include "platform/report/Report.h"
#include "platform/report/ReportViewGeometry.h"
#include "platform/report/ResourceTexts.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Md5.h"
#include "platform/rtl/Strings.h"

namespace pdf {

using namespace engine;

// A function-local static, created on the first call; C++ guarantees it is created once even with
// several threads, so every caller shares one mutex.
std::recursive_mutex& PdfExportLock()
{
    static std::recursive_mutex lock;
    return lock;
}

const std::vector<std::string>& NoStyleSuffixFonts()
{
    // Built once on the first call and shared after that.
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
    // Stops at the first name that rtl::AnsiSameText finds equal.
    for (const auto& n : NoStyleSuffixFonts())
        if (rtl::AnsiSameText(n, name)) return true;
    return false;
}

namespace {

// Wraps AppendRef to give a reference as a string for the catalog's lines.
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
        // For c = 128: 128*100/256 = 50, written "0.50". The division truncates, so c = 1 gives
        // "0.00" and c = 254 gives "0.99".
        const int v = c * 100 / 256;
        out += "0.";
        out += static_cast<char>('0' + v / 10);
        out += static_cast<char>('0' + v % 10);
    }
}

} // namespace

TPDFExport::TPDFExport()
{
    // A new writer takes its filter texts and the installed dialog seams here; assigning the seams
    // later replaces them.
    FilterDesc = ResourceText(rtPdfFilterDesc);
    DefaultExt = ResourceText(rtPdfDefaultExt);
    OptionsDialog = InstalledPdfOptionsDialog();
    SaveDialog = InstalledPdfSaveDialog();
}

TPDFExport::~TPDFExport()
{
    // Drops the font, link and picture state before the writer forgets the document.
    ResetDocument();
    FDocument.Close();
    FOwnFile.reset(); // removes an unfinished file
}

std::string TPDFExport::Description() { return ResourceText("PDFexport"); }

TModalResult TPDFExport::ShowModal()
{
    // With a caller's stream no dialog is shown and the settings stand as they are.
    if (Stream) return TModalResult::mrOk;
    if (SlaveExport) OpenAfterExport = false;
    TPDFExportDialogValues values = DialogValuesOf(*this);
    // The values reach the settings only after the options dialog returns mrOk, so a cancel leaves
    // them untouched.
    if (OptionsDialog && OptionsDialog(values) != TModalResult::mrOk) return TModalResult::mrCancel;
    ApplyDialogValues(values, *this);
    // A slave export, or one without a save dialog, keeps FileName as it is.
    if (SlaveExport || !SaveDialog) return TModalResult::mrOk;

    TPdfSaveRequest request;
    request.Title = SaveDialogTitle;
    request.InitialFolder = DefaultPath;
    request.Filter = FilterDesc;
    // A leading dot is dropped, so ".pdf" becomes "pdf"; a one-character extension is left as it
    // is.
    request.DefaultExtension = DefaultExt.size() > 1 && DefaultExt[0] == '.' ? DefaultExt.substr(1) : DefaultExt;
    // Without a FileName, the report's file name is offered with the extension replaced: with
    // DefaultExt ".pdf", "reports/sales.rep" becomes "sales.pdf".
    if (!FileName.empty()) request.DefaultName = FileName;
    else if (Report && !Report->FileName.empty())
        request.DefaultName = std::filesystem::path(Report->FileName).filename().replace_extension(DefaultExt).string();
    const std::optional<std::string> chosen = SaveDialog(request);
    // An empty choice counts as a cancel.
    if (!chosen || chosen->empty()) return TModalResult::mrCancel;
    FileName = *chosen;
    return TModalResult::mrOk;
}

void TPDFExport::SetProtectionFlags(TPDFEncBits flags) { FProtectionFlags = flags; }

void TPDFExport::ResetDocument()
{
    // FFonts.Substituted is not cleared here.
    FFonts.All.clear();
    FFonts.Page.clear();
    FLinks.All.clear();
    FLinks.PageAnnots.clear();
    FXObjects.clear();
}

void TPDFExport::CloseOutput(TOutputEnd end)
{
    const bool commit = end == TOutputEnd::Commit;
    // A caller's stream gets what was written, also after a failure (the
    // caller learns of it from Export); a file of our own only on success.
    if (FDocument.IsOpen() && (commit || (!FOwnFile && ExportFailed))) FDocument.Flush();
    // Close runs in every case, so the writer ends closed even when nothing was flushed.
    FDocument.Close();
    if (FOwnFile) {
        if (commit) FOwnFile->Commit();
        FOwnFile.reset(); // an uncommitted file is removed
    }
}

std::string TPDFExport::NewDocumentId()
{
    // A DocumentIdSource seam replaces the random id entirely.
    if (DocumentIdSource) return DocumentIdSource();
    std::random_device rd;
    std::uint8_t b[16];
    // Four 32-bit draws fill the 16 bytes, each spread low byte first.
    for (int i = 0; i < 16; i += 4) {
        const std::uint32_t v = rd();
        for (int k = 0; k < 4; ++k) b[i + k] = static_cast<std::uint8_t>(v >> (8 * k));
    }
    b[6] = static_cast<std::uint8_t>((b[6] & 0x0F) | 0x40); // a version-4 GUID
    // The top two bits of byte 8 become 10, the variant bits of such a GUID.
    b[8] = static_cast<std::uint8_t>((b[8] & 0x3F) | 0x80);
    // The braced text is 38 characters plus the terminator, which fits the 40-byte buffer.
    char text[40];
    std::snprintf(text, sizeof text, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", b[0],
                  b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    return text;
}

bool TPDFExport::Start()
{
    // A slave export without a name writes into the temp folder. The file is named after the
    // report's file or, when there is none, after two random numbers.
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
    // Without a file name or a caller's stream there is nowhere to write.
    if (FileName.empty() && !Stream) throw std::runtime_error("No file name was given for the PDF file");
    // A bare file name is placed in DefaultPath; a name that carries a folder is kept as it is.
    if (!FileName.empty() && !std::filesystem::path(FileName).has_parent_path() && !DefaultPath.empty())
        FileName = (std::filesystem::path(DefaultPath) / FileName).string();

    // PDF/A excludes encryption: passwords are then ignored.
    const bool protection = !PdfA && (!OwnerPassword.empty() || !UserPassword.empty());
    // A PDF/A file carries every font it uses.
    if (PdfA) EmbeddedFonts = true;
    // Passwords are checked before any file is touched.
    TPdfProtection passwords;
    if (protection) {
        // The owner password stands for the user's when it is not given;
        // the setting keeps it.
        if (OwnerPassword.empty()) OwnerPassword = UserPassword;
        // PasswordBytes runs before CloseOutput and before any file is created, so a password it
        // refuses throws with no file touched.
        passwords = {PasswordBytes(OwnerPassword), PasswordBytes(UserPassword), FProtectionFlags};
    }

    // Drops any document still open from an earlier Start.
    CloseOutput(TOutputEnd::Discard);
    try {
        TOutputStream* sink = Stream;
        if (!sink) {
            // Without a caller's stream the export writes to an atomic file of its own, which is
            // kept only when CloseOutput commits it.
            FOwnFile = std::make_unique<TAtomicFileStream>(FileName);
            sink = FOwnFile.get();
        }
        ResetDocument();

        // The id text, random or from DocumentIdSource, is hashed to the 32 hex digits the writer
        // expects.
        std::string fileId = rtl::Md5HexOfString(NewDocumentId());
        // With protection, EmbedFontsIfProtected replaces EmbeddedFonts. PdfA never has protection
        // here, so its forced embedding stands.
        if (protection) EmbeddedFonts = EmbedFontsIfProtected;
        TPdfDocumentSettings settings;
        settings.Compression = Compressed ? TStreamCompression::Deflate : TStreamCompression::None;
        // PdfA selects Required whatever EmbeddedFonts says; otherwise EmbeddedFonts chooses
        // between Embed and None.
        settings.Fonts = PdfA            ? TFontEmbedding::Required
                         : EmbeddedFonts ? TFontEmbedding::Embed
                                         : TFontEmbedding::None;
        // Cleared so that the catalog of a document without PDF/A refers to neither object.
        FMetadataObject = FOutputIntentObject = 0;

        // An empty PageNumbers, or one made only of spaces and tabs, selects every page.
        FAllPagesSelected = PageNumbers.find_first_not_of(" \t") == std::string::npos;
        FSelectedPages.clear();
        if (!FAllPagesSelected && Report)
            FSelectedPages = ParsePageNumbers(PageNumbers, Report->PreviewPages.Count());

        FDocument.Begin(*sink, settings, std::move(fileId), protection ? &passwords : nullptr);
    } catch (...) {
        CloseOutput(TOutputEnd::Discard); // no Finish follows a failed Start
        throw;
    }
    return true;
}

void TPDFExport::StartPage(TReportPage& page, int)
{
    TPdfPageGeometry geometry;
    // Width and height go from report pixels to points at 0.75: a width of 794 becomes 595.5.
    geometry.Width = page.Width * 0.75;
    geometry.Height = page.Height * 0.75;
    geometry.MarginLeft = page.LeftMargin * 0.05;
    geometry.MarginTop = page.TopMargin * 0.05;
    FContent.BeginPage(geometry);
    // clNone means no page colour, so nothing is filled.
    if (page.Color != clNone) DrawPageColor(page);
    // A frame is drawn only when it has a type other than 0 and a colour.
    if (page.Frame.Typ != 0 && page.Frame.Color != clNone) DrawPageFrame(page);
}

void TPDFExport::DrawPageColor(const TReportPage& page)
{
    constexpr double k = 2.8346456692913384;
    const TPdfPageGeometry& g = FContent.Geometry();
    // Placed from the paper's corner in points.
    const double x1 = FContent.PixelX(page.LeftMargin * k), y1 = FContent.PixelY(page.BottomMargin * k);
    const double x2 = FContent.PixelX(g.Width - page.RightMargin * k);
    const double y2 = FContent.PixelY(g.Height - page.TopMargin * k);
    const TRgb rgb = ColorToRgb(page.Color);
    std::string c;
    AppendPageColorComponent(c, rgb.Red);
    c += ' ';
    AppendPageColorComponent(c, rgb.Green);
    c += ' ';
    AppendPageColorComponent(c, rgb.Blue);
    // The same colour is set for stroking (RG) and for filling (rg), so the FillStroke path shows
    // one colour.
    FContent.SetLineWidth(0);
    FContent.Operator(c, "RG");
    FContent.Operator(c, "rg");
    FContent.MoveTo(x1, y1);
    FContent.LineTo(x2, y1);
    FContent.LineTo(x2, y2);
    FContent.LineTo(x1, y2);
    FContent.Paint(TPdfContentBuilder::TPaint::FillStroke);
}

void TPDFExport::DrawPageFrame(const TReportPage& page)
{
    // The strokes lie in report pixels from the paper's corner; the page's
    // objects are placed from a point moved in by the margins, so the
    // strokes go through points back to the builder's pixels.
    const double height = FContent.Geometry().Height;
    for (const TFrameStroke& s : PageFrameStrokes(page))
        FContent.StrokeLine(s.Line, FContent.PixelX(s.From.X * 0.75), FContent.PixelY(height - s.From.Y * 0.75),
                            FContent.PixelX(s.To.X * 0.75), FContent.PixelY(height - s.To.Y * 0.75));
    // With a page colour, the frame path is filled as well as stroked.
    FContent.Paint(page.Color == clNone ? TPdfContentBuilder::TPaint::Stroke : TPdfContentBuilder::TPaint::FillStroke);
}

void TPDFExport::ExportObject(TReportComponent& obj)
{
    auto* view = obj.AsView();
    // Components that are not views are skipped.
    if (!view) return;
    if ((ExportNotPrintable && !(view->Visibility & vsPrint)) || (view->Visibility & vsExport))
        ExportReportObject(*view);
}

void TPDFExport::FinishPage(TReportPage& page, int index)
{
    (void)page;
    // The content stream takes its number first and is written at once. Fonts new to the document
    // then reserve numbers, and the page object comes after them.
    const int c = FDocument.NewObjectNumber();
    FDocument.WriteObjectHeader(c);
    FDocument.WriteStreamObject(FContent.TakeData(), c, FDocument.StreamOptions());

    for (TPDFFontBase* font : FFonts.Page)
        if (!font->Saved) {
            // The offset recorded here is replaced by the font's SetObjectOffset when it writes
            // its dictionary in Finish. Saved keeps a font used on many pages from reserving a
            // second number.
            font->Reference = FDocument.NewObjectNumber();
            font->Saved = true;
        }
    WritePageObject(c, index);
}

// The page object of report page `index`, just finished, whose content
// stream is object `content`: its size, links and resources. Only a page
// written whole joins the page tree and can be a link's target.
void TPDFExport::WritePageObject(int content, int index)
{
    const int p = FDocument.NewObjectNumber();
    const TPdfPageGeometry& g = FContent.Geometry();
    std::string s;
    AppendInt(s, p);
    s += " 0 obj\r\n<<\r\n/Type /Page\r\n/Parent 1 0 R\r\n/MediaBox [0 0 ";
    AppendReal(s, g.Width);
    s += ' ';
    AppendReal(s, g.Height);
    s += " ]\r\n";
    // The current page's annotation references are used once and then cleared, so the next page
    // starts with none.
    if (!FLinks.PageAnnots.empty()) {
        s += "/Annots [\r\n";
        s += FLinks.PageAnnots;
        s += "]\r\n";
        FLinks.PageAnnots.clear();
    }
    s += "/Group << /Type /Group /S /Transparency /CS /DeviceRGB >>\r\n";
    s += "/Resources <<\r\n/Font << ";
    // FFonts.Page holds every font used so far, so a page also lists the fonts of earlier pages.
    for (TPDFFontBase* font : FFonts.Page) {
        s += font->Name;
        s += ' ';
        AppendRef(s, font->Reference);
        s += ' ';
    }
    s += ">>\r\n";
    const std::vector<int>& usedXObjects = FContent.UsedXObjects();
    if (!usedXObjects.empty()) {
        // Each image once: a name listed twice would repeat a dictionary key.
        std::vector<int> used;
        // Keeps the order of first use: indices 3, 1, 3 give /Im3 then /Im1.
        for (int k : usedXObjects)
            if (std::find(used.begin(), used.end(), k) == used.end()) used.push_back(k);
        s += "/XObject << ";
        for (int k : used) {
            s += "/Im";
            AppendInt(s, k);
            s += ' ';
            // at throws for an index outside the picture cache.
            AppendRef(s, FXObjects.at(static_cast<std::size_t>(k)).ObjId);
            s += ' ';
        }
        s += ">>\r\n";
    }
    s += "/ProcSet [/PDF /Text /ImageC ]\r\n>>\r\n/Contents ";
    AppendRef(s, content);
    s += "\r\n>>\r\nendobj\r\n";
    FDocument.WriteRaw(s);
    // Recorded only after the page object is written, so a page that fails earlier is missing from
    // the page tree and from WrittenPosition.
    FDocument.AddPage({index, g.Height, p});
}

int TPDFExport::WriteInfo(const TPdfDates& dates)
{
    TPdfDocumentWriter& w = FDocument;
    const int i = w.NewObjectNumber();
    w.WriteObjectHeader(i);
    w.WriteLine("<<");
    // Pointers to the settings, so each value is written as it stands at Finish.
    const std::pair<const char*, const std::string*> values[] = {
        {"/Title ", &Title},       {"/Author ", &Author},   {"/Subject ", &Subject},
        {"/Keywords ", &Keywords}, {"/Creator ", &Creator}, {"/Producer ", &Producer},
    };
    for (const auto& [key, value] : values) {
        // In PDF/A the information must equal the XMP, which leaves empty
        // values out.
        if (PdfA && value->empty()) continue;
        // Each value goes through ToTextString under object i's key: UTF-16 hex, or an encrypted
        // literal when protected.
        w.WriteRawLine(std::string(key) + w.ToTextString(*value, i));
    }
    // Without PDF/A the date stands without its zone ("D:" and 14 digits).
    const std::string d = PdfA ? dates.Info : dates.Info.substr(0, 16);
    // Every string of a protected document is encrypted, so the dates go through ToTextString as
    // well; otherwise they are plain literals.
    if (w.Protected()) {
        w.WriteRawLine("/CreationDate " + w.ToTextString(d, i));
        w.WriteRawLine("/ModDate " + w.ToTextString(d, i));
    } else {
        w.WriteLine("/CreationDate (" + d + ")");
        w.WriteLine("/ModDate (" + d + ")");
    }
    w.WriteLine(">>");
    w.WriteLine("endobj");
    return i;
}

int TPDFExport::WriteCatalog(int outline)
{
    TPdfDocumentWriter& w = FDocument;
    const int r = w.NewObjectNumber();
    w.WriteObjectHeader(r);
    w.WriteLine("<<");
    w.WriteLine("/Type /Catalog");
    w.WriteLine("/Version /1.5");
    // No /MarkInfo: the content carries no structure tags.
    w.WriteLine("/Pages " + Ref(1));
    w.WriteLine(std::string("/PageMode ") + (Outline ? "/UseOutlines" : "/UseNone"));
    // An outline number of 0 means there is no outline object.
    if (outline) w.WriteLine("/Outlines " + Ref(outline));
    if (FMetadataObject) w.WriteLine("/Metadata " + Ref(FMetadataObject));
    if (FOutputIntentObject) w.WriteLine("/OutputIntents [ " + Ref(FOutputIntentObject) + " ]");
    w.WriteLine("/ViewerPreferences <<");
    if (!Title.empty()) w.WriteLine("/DisplayDocTitle true");
    if (HideToolbar) w.WriteLine("/HideToolbar true");
    if (HideMenubar) w.WriteLine("/HideMenubar true");
    if (HideWindowUI) w.WriteLine("/HideWindowUI true");
    if (FitWindow) w.WriteLine("/FitWindow true");
    if (CenterWindow) w.WriteLine("/CenterWindow true");
    // A name, not a Boolean: /None is "no scaling"; with scaling on the
    // reader's own default (/AppDefault) holds and the key is left out.
    if (!PrintScaling) w.WriteLine("/PrintScaling /None");
    w.WriteLine(">>");
    w.WriteLine(">>");
    w.WriteLine("endobj");
    return r;
}

void TPDFExport::Finish()
{
    try {
        // Order matters here. The fonts fill the numbers that page objects already refer to, and
        // the page tree fills object 1. The archive objects and the outline are numbered before
        // the catalog that refers to them, and the encryption dictionary before the trailer.
        for (auto& font : FFonts.All) font->WriteObjects(FDocument);
        FDocument.WritePageTree();
        const TPdfDates dates = PdfDatesNow();
        if (PdfA) WriteArchiveObjects(dates);
        const int info = WriteInfo(dates);
        if (FDocument.Protected()) FDocument.WriteEncryptionDict();
        const int outline = Outline ? WriteOutline() : 0;
        if (!FLinks.All.empty()) WriteLinkAnnotations();
        const int root = WriteCatalog(outline);
        FDocument.WriteTrailer(root, info);

        ResetDocument();
        // Read before CloseOutput resets FOwnFile.
        const bool ownFile = FOwnFile != nullptr;
        CloseOutput(ExportFailed ? TOutputEnd::Discard : TOutputEnd::Commit);
        // Only a committed file of its own is opened; a caller's stream has no file to open.
        if (OpenAfterExport && ownFile && !ExportFailed && OpenDocument) OpenDocument(FileName);
    } catch (...) {
        // The output is discarded and the exception passes on to the caller.
        ResetDocument();
        CloseOutput(TOutputEnd::Discard);
        throw;
    }
}

} // namespace pdf
