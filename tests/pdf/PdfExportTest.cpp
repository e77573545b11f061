/*
 * Runs the PDF export end to end on a hand-built two-page report, then checks the result with the
 * external qpdf and pdfinfo tools and by searching the raw and decompressed bytes. Most tests hold
 * a FixedDocument for their scope and call ExportTo, which applies FixedDocument to the filter,
 * sets the file name and runs report.Export. The failure tests cover a missing, non-folder or
 * read-only folder, /dev/full, a sink that throws after N bytes, and a drawing error. Each of
 * these expects Export to return false, LastError to carry the message, and no new or partial file
 * to be left. Other tests cover identical output under a comma locale, viewer preferences, page
 * ranges, unresolvable links, encryption, XMP and outlines.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <locale>
#include <unistd.h>

#include "PdfTestTools.h"
#include "pdf/PdfExport.h"
#include "platform/report/OutputStream.h"
#include "platform/report/Report.h"
#include "platform/rtl/Errors.h"

using namespace engine;
using namespace pdftest;
using pdf::TPDFExport;

namespace {

// Adds a child view of type T at left l and top t, sized w by h, and returns it for further
// settings.
template <class T>
T* AddView(TReportComponent& parent, double l, double t, double w, double h)
{
    T* v = parent.Add<T>();
    v->Left = l;
    v->Top = t;
    v->Width = w;
    v->Height = h;
    return v;
}

// Two Letter pages with every kind of vector object and links both ways.
void BuildSampleReport(TReport& report)
{
    auto& p1 = report.PreviewPages.AddPage(NewLetterPage());
    auto* band = p1.Add<TReportBand>();
    band->Left = 37.8;
    band->Top = 37.8;
    band->Width = 740;
    band->Height = 900;

    auto* rect = AddView<TReportShapeView>(*band, 0, 0, 100, 50);
    // Colours keep red in the low byte: 0x0000FF comes out as "1.00 0.00 0.00 rg", and the page
    // colour 0x0A1A80 below as red 0.50, green 0.10, blue 0.03.
    rect->Color = 0x0000FF;
    rect->Frame.SetColor(clBlack);
    // The space and the non-ASCII bytes in this address must appear percent-encoded in the /URI
    // entry.
    rect->URL = "https://example.com/a b/\xC3\xA9t\xC3\xA9";
    auto* round = AddView<TReportShapeView>(*band, 120, 0, 100, 50);
    round->Shape = TReportShapeKind::skRoundRectangle;
    auto* ellipse = AddView<TReportShapeView>(*band, 240, 0, 100, 50);
    ellipse->Shape = TReportShapeKind::skEllipse;
    ellipse->Color = 0x808080;
    auto* tri = AddView<TReportShapeView>(*band, 360, 0, 60, 50);
    tri->Shape = TReportShapeKind::skTriangle;
    auto* diamond = AddView<TReportShapeView>(*band, 440, 0, 60, 50);
    diamond->Shape = TReportShapeKind::skDiamond;
    auto* d1 = AddView<TReportShapeView>(*band, 520, 0, 60, 50);
    d1->Shape = TReportShapeKind::skDiagonal1;
    auto* d2 = AddView<TReportShapeView>(*band, 600, 0, 60, 50);
    d2->Shape = TReportShapeKind::skDiagonal2;

    auto* dashed = AddView<TReportLineView>(*band, 0, 80, 300, 0);
    dashed->Frame.SetStyle(TReportFrameStyle::fsDash);
    dashed->ArrowEnd = true;
    dashed->ArrowSolid = true;
    // "@" followed by a page number is a link to that page; with two pages, "@0" and "@3" are the
    // out-of-range forms tested further down.
    dashed->URL = "@2";
    auto* slanted = AddView<TReportLineView>(*band, 320, 80, 200, 60);
    slanted->ArrowStart = true;
    slanted->ArrowEnd = true;
    auto* vertical = AddView<TReportLineView>(*band, 560, 80, 0, 100);
    vertical->ArrowStart = true;

    auto* framed = AddView<TReportMemoView>(*band, 0, 200, 200, 40);
    framed->Memo = {"framed text"};
    framed->Frame.Typ = ftAll;
    framed->Frame.SetWidth(2);
    framed->Frame.LeftLine.Style = TReportFrameStyle::fsDouble;
    framed->Color = 0xE0E0E0;

    auto* box = AddView<TReportCheckBoxView>(*band, 240, 200, 20, 20);
    box->CheckStyle = TCheckStyle::csCross;
    box->Color = 0x00FFFF;
    box->Frame.Typ = ftAll;
    // The anchor is named "Total" here and added as "total" at the end of this function; the three
    // /XYZ targets expected later count this link among them.
    box->Hyperlink = {THyperlinkKind::hkAnchor, "Total"};
    auto* unchecked = AddView<TReportCheckBoxView>(*band, 280, 200, 20, 20);
    unchecked->Checked = false;
    unchecked->UncheckStyle = TUncheckStyle::usMinus;
    unchecked->Frame.Typ = ftTop | ftBottom;
    unchecked->Frame.TopLine.Style = TReportFrameStyle::fsDouble;

    auto& p2 = report.PreviewPages.AddPage(NewLetterPage());
    p2.Color = 0x0A1A80;
    p2.Frame.Typ = ftAll;
    p2.Frame.SetStyle(TReportFrameStyle::fsDouble);
    auto* back = AddView<TReportShapeView>(p2.Objects(), 100, 100, 50, 50);
    back->Hyperlink = {THyperlinkKind::hkPageNumber, "1"};
    report.PreviewPages.AddAnchor("total", 1, 100);
}

bool ExportTo(TReport& report, TPDFExport& filter, const std::string& path)
{
    FixedDocument::Apply(filter);
    filter.FileName = path;
    return report.Export(filter);
}

// Reads a pdfinfo line of the form "Key:   value" and returns the value without its leading
// spaces, or an empty string when the key is absent; for example, "Pages:           2" gives "2".
std::string Field(const std::string& info, const std::string& key)
{
    const auto p = info.find(key + ":");
    if (p == std::string::npos) return {};
    auto v = info.substr(p + key.size() + 1, info.find('\n', p) - p - key.size() - 1);
    return v.substr(v.find_first_not_of(' '));
}

} // namespace

TEST(PdfExport, HandBuiltPagesPassIndependentChecks)
{
    FixedDocument fixed;
    TempDir dir;
    TReport report;
    BuildSampleReport(report);
    TPDFExport filter;
    const std::string path = dir / "sample.pdf";
    ASSERT_TRUE(ExportTo(report, filter, path)) << report.LastError;

    const auto check = RunTool("qpdf --check " + Quote(path));
    EXPECT_EQ(check.Status, 0) << check.Output;
    EXPECT_NE(check.Output.find("No syntax or stream encoding errors found"), std::string::npos) << check.Output;

    const auto info = RunTool("pdfinfo " + Quote(path));
    ASSERT_EQ(info.Status, 0) << info.Output;
    EXPECT_EQ(Field(info.Output, "Pages"), "2");
    EXPECT_EQ(Field(info.Output, "Page size"), "612 x 792 pts (letter)");
    EXPECT_EQ(Field(info.Output, "PDF version"), "1.5");
    EXPECT_EQ(Field(info.Output, "Author"), "Veskora");
    EXPECT_EQ(Field(info.Output, "Subject"), "Veskora PDF export");
    EXPECT_EQ(Field(info.Output, "CreationDate").substr(0, 10), "Sat Mar 14");

    // Streams are read decompressed; the dictionaries as written.
    const std::string qdf = QdfText(path);
    // The raw file is searched for dictionary text, because the content streams in it may be
    // compressed.
    const std::string raw = ReadFile(path);
    struct Expect {
        const char* What;
        const char* Text;
    } expected[] = {
        {"rectangle fill, pure red", "1.00 0.00 0.00 rg"},
        {"rectangle path", " re\nB"},
        {"ellipse curve", " c\n"},
        {"ellipse fill colour", "0.50 0.50 0.50 rg"},
        {"dashed line", "[6.00 ] 0 d"},
        {"solid arrow head", "1 j\n"},
        {"page colour", "0.50 0.10 0.03 rg"},
        {"check box kept to itself", "q\n0 0 0 RG\n[] 0 d\n"},
        {"check box background", "re\nf\n"},
        {"cross mark cap", " w\n2 J\n"},
    };
    for (const auto& e : expected) EXPECT_NE(qdf.find(e.Text), std::string::npos) << e.What << ": " << e.Text;
    const Expect inDictionaries[] = {
        {"URI percent-encoded", "/URI (https://example.com/a%20b/%C3%A9t%C3%A9)"},
        {"link border", "/Border [16 16 0]"},
        {"viewer preferences", "/PrintScaling /None"},
        {"empty title", "/Title <FEFF>"},
        {"author", "/Author <FEFF005600650073006B006F00720061>"},
        {"fixed date", "/CreationDate (D:20260314150926)"},
        {"fixed id", "/ID [<"},
    };
    for (const auto& e : inDictionaries) EXPECT_NE(raw.find(e.Text), std::string::npos) << e.What << ": " << e.Text;
    // Neither /MarkInfo nor /DisplayDocTitle is written under these default settings.
    EXPECT_EQ(raw.find("/MarkInfo"), std::string::npos);
    EXPECT_EQ(raw.find("/DisplayDocTitle"), std::string::npos);
    // The anchor, the page number and the way back: three page links with
    // targets, plus the one URI.
    EXPECT_EQ(Count(raw, "/Subtype /Link"), 4);
    EXPECT_EQ(Count(raw, "/XYZ null"), 3);
}

TEST(PdfExport, SameBytesEveryTimeAndUnderACommaLocale)
{
    FixedDocument fixed;
    TempDir dir;
    // Each run builds a fresh report and filter, so two runs share nothing but the FixedDocument.
    auto exportOnce = [&](const std::string& name) {
        TReport report;
        BuildSampleReport(report);
        TPDFExport filter;
        EXPECT_TRUE(ExportTo(report, filter, dir / name)) << report.LastError;
        return ReadFile(dir / name);
    };
    const std::string first = exportOnce("a.pdf");
    EXPECT_EQ(exportOnce("b.pdf"), first);

    // A comma decimal separator, both in the C library and in C++ streams.
    struct Comma : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
        char do_thousands_sep() const override { return '.'; }
        std::string do_grouping() const override { return "\3"; }
    };
    // Installs a global C++ locale with a comma decimal point and dot grouping; the old locale it
    // returns is put back afterwards.
    const std::locale old = std::locale::global(std::locale(std::locale::classic(), new Comma));
    std::string cLocale;
    // A comma C locale is compiled into the temporary folder; if localedef or setlocale fails, the
    // C library stays in "C" and only the C++ side is tested.
    if (RunTool("localedef -i de_DE -f UTF-8 " + Quote(dir / "de_DE.UTF-8")).Status == 0 &&
        std::setlocale(LC_ALL, (dir / "de_DE.UTF-8").c_str())) {
        cLocale = "de_DE";
    }
    // Probes what printf now produces for 0.5; the result is checked only when the C locale
    // actually changed.
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.2f", 0.5);
    const std::string underComma = exportOnce("c.pdf");
    // Both locales are restored before the comparisons, so later tests run with a point decimal
    // separator.
    std::setlocale(LC_ALL, "C");
    std::locale::global(old);
    if (!cLocale.empty()) {
        EXPECT_STREQ(probe, "0,50") << "the C locale did not change";
    }
    // The output under the comma locale must match the first export byte for byte, and coordinates
    // must still use a point.
    EXPECT_EQ(underComma, first);
    EXPECT_NE(first.find("612.00 792.00"), std::string::npos);
}

TEST(PdfExport, UnwritableFolderFailsAndLeavesNothing)
{
    FixedDocument fixed;
    TempDir dir;
    WriteFile(dir / "plain-file", "x");
    std::vector<std::string> targets = {dir / "missing-folder/out.pdf", dir / "plain-file/out.pdf"};
    if (::geteuid() != 0) {
        // Root writes anywhere; a read-only folder only stops other users.
        std::filesystem::create_directory(dir / "locked");
        // Read and execute for the owner only, so no file can be created inside the folder.
        std::filesystem::permissions(dir / "locked", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        targets.push_back(dir / "locked/out.pdf");
    }
    for (const auto& target : targets) {
        SCOPED_TRACE(target);
        TReport report;
        BuildSampleReport(report);
        TPDFExport filter;
        std::string shown;
        report.OnError = [&](const std::string& m) { shown = m; };
        EXPECT_FALSE(ExportTo(report, filter, target));
        EXPECT_NE(report.LastError.find("out.pdf"), std::string::npos) << report.LastError;
        // The OnError handler gets the same message that LastError holds.
        EXPECT_EQ(shown, report.LastError);
        EXPECT_FALSE(std::filesystem::exists(target));
    }
    // Only the entries set up by the test may remain; the locked folder is listed only when it was
    // created.
    EXPECT_EQ(dir.Listing(), ::geteuid() != 0 ? "locked\nplain-file\n" : "plain-file\n");
}

TEST(PdfExport, FullDeviceFailsAndLeavesNothing)
{
    FixedDocument fixed;
    auto devEntries = [] {
        std::string s;
        // Collects the /dev entries whose names start with "full", so a temporary file left beside
        // /dev/full would show up as a difference.
        for (const auto& e : std::filesystem::directory_iterator("/dev"))
            if (e.path().filename().string().rfind("full", 0) == 0) s += e.path().filename().string() + " ";
        return s;
    };
    const std::string before = devEntries();
    TReport report;
    BuildSampleReport(report);
    TPDFExport filter;
    // /dev/full opens, but writes to it fail for lack of space, so the failure happens mid-write.
    EXPECT_FALSE(ExportTo(report, filter, "/dev/full"));
    EXPECT_NE(report.LastError.find("/dev/full"), std::string::npos) << report.LastError;
    EXPECT_EQ(devEntries(), before);
}

namespace {

// A sink that takes `limit` bytes and fails on the next write, as a full
// disk does.
class FailingSink : public TOutputStream {
public:
    explicit FailingSink(std::size_t limit) : FLimit(limit) {}
    void Write(const char* data, std::size_t size) override
    {
        // A write that would carry the total past the limit throws before anything is appended, so
        // FBytes never exceeds the limit; with a limit of 0, the first non-empty write fails.
        if (FBytes.size() + size > FLimit) throw rtl::EFileError("No space left on device");
        FBytes.append(data, size);
    }
    std::string FBytes;

private:
    std::size_t FLimit;
};

} // namespace

TEST(PdfExport, SinkFailingAfterNBytesFailsTheExport)
{
    FixedDocument fixed;
    TMemoryOutputStream whole;
    {
        TReport report;
        BuildSampleReport(report);
        TPDFExport filter;
        FixedDocument::Apply(filter);
        filter.Stream = &whole;
        // A complete export into memory first gives the full size that the limits are derived
        // from.
        ASSERT_TRUE(report.Export(filter));
    }
    const std::size_t size = whole.Bytes().size();
    // The limits fail at the first write, inside the header, halfway through, and only when the
    // last byte arrives.
    for (std::size_t limit : {std::size_t(0), std::size_t(15), size / 2, size - 1}) {
        SCOPED_TRACE(limit);
        TReport report;
        BuildSampleReport(report);
        TPDFExport filter;
        FixedDocument::Apply(filter);
        FailingSink sink(limit);
        filter.Stream = &sink;
        EXPECT_FALSE(report.Export(filter));
        // The sink's exception text becomes LastError unchanged.
        EXPECT_EQ(report.LastError, "No space left on device");
    }
    // The caller's stream is the caller's: it is not closed, and nothing
    // of the file layout depends on it being a file.
    EXPECT_EQ(whole.Bytes().substr(0, 9), "%PDF-1.5\r");
}

namespace {

// Fails on the object named "boom", as a drawing error would.
class FailingObjectExport : public TPDFExport {
public:
    // Throws for an object named "boom" and passes every other object to the base export.
    void ExportObject(TReportComponent& obj) override
    {
        if (obj.Name == "boom") throw std::runtime_error("drawing failed");
        TPDFExport::ExportObject(obj);
    }
};

} // namespace

TEST(PdfExport, FailedExportKeepsTheOldFileAndNoTemporary)
{
    FixedDocument fixed;
    TempDir dir;
    const std::string target = dir / "report.pdf";
    WriteFile(target, "old contents");
    TReport report;
    BuildSampleReport(report);
    // The first object on the second page is the shape added there, so the failure happens after
    // page one has been drawn.
    report.PreviewPages.Page(1).Objects().Objects().front()->Name = "boom";
    FailingObjectExport filter;
    EXPECT_FALSE(ExportTo(report, filter, target));
    EXPECT_EQ(report.LastError, "drawing failed");
    EXPECT_EQ(ReadFile(target), "old contents");
    // The old file is untouched, and no temporary file is left beside it.
    EXPECT_EQ(dir.Listing(), "report.pdf\n");

    // The same filter object writes the next export completely.
    report.PreviewPages.Page(1).Objects().Objects().front()->Name = "fine";
    EXPECT_TRUE(ExportTo(report, filter, target)) << report.LastError;
    EXPECT_EQ(RunTool("qpdf --check " + Quote(target)).Status, 0);
    EXPECT_EQ(dir.Listing(), "report.pdf\n");
}

// The viewer preferences as a reader finds them: print scaling off is the
// name /None; on is the reader's default, and the key is left out.
TEST(PdfExport, PrintScalingIsANameInTheViewerPreferences)
{
    FixedDocument fixed;
    TempDir dir;
    for (const bool scaling : {false, true}) {
        SCOPED_TRACE(scaling ? "scaling" : "no scaling");
        TReport report;
        BuildSampleReport(report);
        TPDFExport filter;
        filter.PrintScaling = scaling;
        filter.FitWindow = true;
        const std::string path = dir / "prefs.pdf";
        ASSERT_TRUE(ExportTo(report, filter, path)) << report.LastError;
        const std::string trailer = RunTool("qpdf --show-object=trailer " + Quote(path)).Output;
        const auto root = trailer.find("/Root ");
        ASSERT_NE(root, std::string::npos) << trailer;
        // The catalogue is found through the /Root number in the trailer, parsed from just after
        // "/Root ".
        const int catalog = std::stoi(trailer.substr(root + 6));
        const auto shown = RunTool("qpdf --show-object=" + std::to_string(catalog) + " " + Quote(path));
        ASSERT_EQ(shown.Status, 0) << shown.Output;
        const std::string& c = shown.Output;
        const auto prefs = c.find("/ViewerPreferences << ");
        ASSERT_NE(prefs, std::string::npos) << c;
        const std::string dict = c.substr(prefs, c.find(">>", prefs) - prefs);
        EXPECT_NE(dict.find("/FitWindow true"), std::string::npos) << dict;
        if (scaling) {
            EXPECT_EQ(dict.find("/PrintScaling"), std::string::npos) << dict;
        } else {
            // The trailing space makes the match require exactly the name /None, not a longer
            // name.
            EXPECT_NE(dict.find("/PrintScaling /None "), std::string::npos) << dict;
        }
        EXPECT_EQ(RunTool("qpdf --check " + Quote(path)).Status, 0);
    }
}

TEST(PdfExport, PageRangeAndEmptySelection)
{
    FixedDocument fixed;
    TempDir dir;
    struct Case {
        const char* Range;
        const char* Pages;
    } cases[] = {{"2", "1"}, {"1-2000000000", "2"}, {" 2 , 1 ", "2"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Range);
        TReport report;
        BuildSampleReport(report);
        TPDFExport filter;
        filter.PageNumbers = c.Range;
        const std::string path = dir / "range.pdf";
        ASSERT_TRUE(ExportTo(report, filter, path)) << report.LastError;
        const auto check = RunTool("qpdf --check " + Quote(path));
        EXPECT_EQ(check.Status, 0) << check.Output;
        EXPECT_EQ(Field(RunTool("pdfinfo " + Quote(path)).Output, "Pages"), c.Pages);
    }
    // A range of pages the report does not have writes no file.
    TReport report;
    BuildSampleReport(report);
    TPDFExport filter;
    filter.PageNumbers = "7";
    // A range that selects no existing page must fail with this message and must not create the
    // file.
    EXPECT_FALSE(ExportTo(report, filter, dir / "none.pdf"));
    EXPECT_EQ(report.LastError, "The page range \"7\" selects no page of the report");
    EXPECT_FALSE(std::filesystem::exists(dir / "none.pdf"));
}

TEST(PdfExport, LinksThatCannotResolveAreSkipped)
{
    FixedDocument fixed;
    TempDir dir;
    // "@0" and "@3" lie outside pages 1 to 2, "@x", "@" and "@-1" have no usable number, and
    // "#nowhere" is a target that is not defined.
    for (const char* url : {"@0", "@3", "@x", "@", "@-1", "#nowhere"}) {
        SCOPED_TRACE(url);
        TReport report;
        BuildSampleReport(report);
        auto& band = *report.PreviewPages.Page(0).Objects().Objects().front();
        // Every view on the first page's band gets the bad URL and loses its Hyperlink, and the
        // second page's back link is cleared, so any link left would have to come from the bad
        // URL.
        for (const auto& v : band.Objects()) {
            auto* view = static_cast<TReportView*>(v.get());
            view->URL = url;
            view->Hyperlink = {};
        }
        static_cast<TReportView&>(*report.PreviewPages.Page(1).Objects().Objects().front()).Hyperlink = {};
        TPDFExport filter;
        const std::string path = dir / "links.pdf";
        ASSERT_TRUE(ExportTo(report, filter, path)) << report.LastError;
        EXPECT_EQ(RunTool("qpdf --check " + Quote(path)).Status, 0);
        EXPECT_EQ(Count(QdfText(path), "/Subtype /Link"), 0);
    }
}

TEST(PdfExport, PasswordProtectedFileOpensWithItsPassword)
{
    FixedDocument fixed;
    TempDir dir;
    TReport report;
    BuildSampleReport(report);
    TPDFExport filter;
    filter.UserPassword = "user";
    filter.OwnerPassword = "owner";
    // Print only: P is -64 plus 4, which is the -60 that qpdf reports.
    filter.SetProtectionFlags(pdf::ePrint);
    filter.Outline = true;
    report.Outline.Add("Secret \xC3\xA9", 1, 0);
    const std::string path = dir / "locked.pdf";
    ASSERT_TRUE(ExportTo(report, filter, path)) << report.LastError;
    // qpdf exits with 0 here only because the file needs a password to open.
    EXPECT_EQ(RunTool("qpdf --requires-password " + Quote(path)).Status, 0);
    const auto check = RunTool("qpdf --password=user --check " + Quote(path));
    EXPECT_EQ(check.Status, 0) << check.Output;
    const auto enc = RunTool("qpdf --password=user --show-encryption " + Quote(path));
    EXPECT_NE(enc.Output.find("R = 3"), std::string::npos) << enc.Output;
    EXPECT_NE(enc.Output.find("P = -60"), std::string::npos) << enc.Output;
    EXPECT_NE(enc.Output.find("print low resolution: allowed"), std::string::npos) << enc.Output;
    EXPECT_NE(enc.Output.find("modify other: not allowed"), std::string::npos) << enc.Output;
    // Decrypting with the owner password exposes the content stream in clear, so the page colour
    // can be found.
    const std::string qdf = QdfText(path, "--password=owner --decrypt");
    EXPECT_NE(qdf.find("0.50 0.10 0.03 rg"), std::string::npos);
    // Strings come back as written: the link's address and the outline's.
    EXPECT_NE(qdf.find("/URI (https://example.com/a%20b/%C3%A9t%C3%A9)"), std::string::npos);
    const auto json = RunTool("qpdf --password=user --json --json-key=outlines " + Quote(path));
    EXPECT_NE(json.Output.find("\"Secret \xC3\xA9\""), std::string::npos) << json.Output;
    const auto info = RunTool("pdfinfo -upw user " + Quote(path));
    EXPECT_EQ(Field(info.Output, "Author"), "Veskora");
    // The file key we encrypted with is the one a reader derives.
    std::string key;
    // Formats the writer's file key as lowercase hex, to compare it with the key qpdf derives from
    // the owner password.
    for (std::uint8_t b : filter.Document().Security().FileKey()) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", b);
        key += hex;
    }
    const auto shown = RunTool("qpdf --password=owner --show-encryption-key --show-encryption " + Quote(path));
    EXPECT_NE(shown.Output.find("Encryption key = " + key + "\n"), std::string::npos) << shown.Output;
}

TEST(PdfExport, XmpValuesAreEscapedAndFilledInOnePass)
{
    // Every placeholder is filled with its value XML-escaped; a line whose value is empty is
    // dropped with its CR LF; an unknown name like {x} is left as is; and "{Date}" inside the
    // title stays literal because the template is filled in one pass.
    const std::string filled = pdf::FillXmpTemplate("<a>{Title}</a>\r\n<b>{Keywords}</b>\r\n<c>{Date}</c>\r\n{x}\r\n",
                                                    {{"Title", "A & B {Date} <\"x\">"}, {"Keywords", ""},
                                                     {"Date", "2026"}});
    EXPECT_EQ(filled, "<a>A &amp; B {Date} &lt;&quot;x&quot;&gt;</a>\r\n<c>2026</c>\r\n{x}\r\n");

    FixedDocument fixed;
    TempDir dir;
    TReport report;
    BuildSampleReport(report);
    TPDFExport filter;
    // Archive mode writes the XMP metadata, where the title's braces and "&" must come out escaped
    // correctly.
    filter.PdfA = true;
    filter.Title = "A & B {3} \xC3\xA9";
    // With no keywords, neither the XMP property nor the info entry is written.
    filter.Keywords.clear();
    const std::string path = dir / "archive.pdf";
    ASSERT_TRUE(ExportTo(report, filter, path)) << report.LastError;
    const std::string raw = ReadFile(path);
    EXPECT_NE(raw.find("<rdf:li xml:lang=\"x-default\">A &amp; B {3} \xC3\xA9</rdf:li>"), std::string::npos);
    EXPECT_EQ(raw.find("pdf:Keywords"), std::string::npos);
    EXPECT_EQ(raw.find("/Keywords"), std::string::npos);
    EXPECT_EQ(Field(RunTool("pdfinfo " + Quote(path)).Output, "Title"), "A & B {3} \xC3\xA9");
    // Links print with the page.
    EXPECT_EQ(Count(raw, "/Subtype /Link\r\n/F 4\r\n"), Count(raw, "/Subtype /Link"));
    EXPECT_GT(Count(raw, "/Subtype /Link"), 0);
    EXPECT_EQ(RunTool("qpdf --check " + Quote(path)).Status, 0);
}

TEST(PdfExport, OutlineItemsAndTheirTargets)
{
    FixedDocument fixed;
    TempDir dir;
    TReport report;
    BuildSampleReport(report);
    report.Outline.Add("One", 0, 0);
    report.Outline.Add("Two", 1, 200);
    // Items added after LevelDown and before LevelRoot become children of "Two", which the single
    // "/Count 2" check confirms.
    report.Outline.LevelDown(1);
    report.Outline.Add("Two.1", 1, 300);
    report.Outline.Add("Two.2 \xC3\xA9", 1, 400);
    report.Outline.LevelRoot();
    report.Outline.Add("Three", 1, 0);
    TPDFExport filter;
    filter.Outline = true;
    const std::string path = dir / "outline.pdf";
    ASSERT_TRUE(ExportTo(report, filter, path)) << report.LastError;
    const auto check = RunTool("qpdf --check " + Quote(path));
    EXPECT_EQ(check.Status, 0) << check.Output;
    const auto json = RunTool("qpdf --json --json-key=outlines " + Quote(path));
    for (const char* t : {"\"One\"", "\"Two\"", "\"Two.1\"", "\"Two.2 \xC3\xA9\"", "\"Three\""})
        EXPECT_NE(json.Output.find(t), std::string::npos) << t << json.Output;
    const std::string raw = ReadFile(path);
    EXPECT_NE(raw.find("/PageMode /UseOutlines"), std::string::npos);
    // The top level counts One, Two and Three.
    EXPECT_NE(raw.find("/Type /Outlines\r\n/Count 3\r\n"), std::string::npos);
    EXPECT_EQ(Count(raw, "0 R\r\n/Count 2\r\n"), 1); // the second item's children
    // An item at the top of a page points at the page height: 792.
    EXPECT_NE(raw.find("/XYZ 0 792 0]"), std::string::npos);
}
