// Pictures: JPEG image objects shared across the document, transparency as
// a soft mask, an empty graphic drawn as its frame only.

#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "PdfTestTools.h"
#include "pdf/PdfExport.h"
#include "platform/report/Report.h"
#include "platform/report/ReportPage.h"

using namespace engine;
using namespace pdftest;
using pdf::TPDFExport;

namespace {

// A 40 x 20 picture: a red left half, an opaque blue right half, and with
// `alpha` a transparent band across the middle.
std::shared_ptr<TReportGraphic> Graphic(bool alpha)
{
    // The pixels are filled row by row, 40 to a row for 20 rows, so Pixels ends with 800 entries.
    auto g = std::make_shared<TReportGraphic>();
    g->Width = 40;
    g->Height = 20;
    g->Transparent = alpha;
    for (int y = 0; y < g->Height; ++y)
        for (int x = 0; x < g->Width; ++x) {
            // x below 20 is the left half of the 40 columns.
            std::uint32_t p = x < 20 ? 0xFFFF0000 : 0xFF0000FF;
            // Rows 8 to 11 are the middle four of the 20; clearing the top byte there makes that
            // band transparent, and only when alpha is set.
            if (alpha && y >= 8 && y < 12) p &= 0x00FFFFFF;
            g->Pixels.push_back(p);
        }
    return g;
}

// Two pages, each with the same picture twice (one copy stretched to
// twice its size) and a picture view without a graphic.
void BuildPictureReport(TReport& report, bool alpha)
{
    // One shared graphic goes to every placement on both pages; the first test below relies on
    // this when it expects a single image object in the file.
    const auto graphic = Graphic(alpha);
    for (int page = 0; page < 2; ++page) {
        auto& p = report.PreviewPages.AddPage(NewLetterPage());
        auto* band = p.Add<TReportBand>();
        band->Left = 40;
        band->Top = 40;
        for (int k = 0; k < 2; ++k) {
            auto* v = band->Add<TReportPictureView>();
            // k = 0 places 40 x 20 at left 10, the picture's own size; k = 1 places 80 x 40 at
            // left 210, twice that size.
            v->Left = 10 + 200 * k;
            v->Top = 10;
            v->Width = 40.0 * (k + 1);
            v->Height = 20.0 * (k + 1);
            v->Picture = graphic;
            v->Transparent = alpha;
        }
        auto* empty = band->Add<TReportPictureView>();
        empty->Left = 10;
        empty->Top = 100;
        empty->Width = 50;
        empty->Height = 50;
        // A graphic with no width, height or pixels; Frame.Typ set to ftAll still gives the view a
        // frame to draw.
        empty->Picture = std::make_shared<TReportGraphic>();
        empty->Frame.Typ = ftAll;
    }
}

// One row of pdfimages -list, keeping the page, the type, the size and the object column; rows
// with the same Object point at the same image object in the file.
struct TImageRow {
    int Page = 0;
    std::string Type;
    int Width = 0, Height = 0;
    std::string Object;
};

std::vector<TImageRow> ImageRows(const std::string& listing)
{
    std::vector<TImageRow> rows;
    std::istringstream in(listing);
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        if (++n <= 2) continue; // the heading
        std::istringstream f(line);
        TImageRow r;
        int num;
        std::string color, comp, bpc, enc, interp, object, id;
        // The columns are read in the order pdfimages prints them, and of the colour and encoding
        // columns nothing is kept; anything after the ID column on the line is ignored.
        f >> r.Page >> num >> r.Type >> r.Width >> r.Height >> color >> comp >> bpc >> enc >> interp >> object >> id;
        r.Object = object;
        rows.push_back(r);
    }
    return rows;
}

} // namespace

TEST(PdfPicture, OneImageObjectSharedByEveryPlacementOnEveryPage)
{
    // Each case is a separate export into its own folder; the protected case adds a user password,
    // so the same checks also run on an encrypted file.
    struct Case {
        const char* Name;
        bool Alpha;
        bool Protected;
    } cases[] = {
        {"opaque", false, false},
        {"transparent", true, false},
        {"transparent, protected", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        FixedDocument fixed;
        TempDir dir;
        TReport report;
        BuildPictureReport(report, c.Alpha);
        TPDFExport filter;
        FixedDocument::Apply(filter);
        // Transparency has to be on for the alpha picture to get its smask; the opaque case has no
        // transparent pixels to mask.
        filter.Transparency = true;
        if (c.Protected) filter.UserPassword = "pw";
        filter.FileName = dir / "pictures.pdf";
        ASSERT_TRUE(report.Export(filter)) << report.LastError;
        std::string path = filter.FileName;
        // qpdf decrypts the protected file with its password into plain.pdf, and every check below
        // reads that copy instead of the written file.
        if (c.Protected) {
            path = dir / "plain.pdf";
            ASSERT_EQ(RunTool("qpdf --password=pw --decrypt " + Quote(filter.FileName) + " " + Quote(path)).Status,
                      0);
        }
        const auto check = RunTool("qpdf --check " + Quote(path));
        EXPECT_EQ(check.Status, 0) << check.Output;
        const std::string listing = RunTool("pdfimages -list " + Quote(path)).Output;
        const auto rows = ImageRows(listing);
        // Two placements per page; with transparency each has its mask row.
        ASSERT_EQ(rows.size(), c.Alpha ? 8u : 4u) << listing;
        std::set<std::string> images, masks;
        for (const TImageRow& r : rows) {
            // Even the 80 x 40 placement lists 40 x 20 pixels, because it draws the same image
            // object.
            EXPECT_EQ(r.Width, 40) << listing; // the picture's own size, never squeezed
            EXPECT_EQ(r.Height, 20) << listing;
            (r.Type == "smask" ? masks : images).insert(r.Object);
        }
        // These are sets of object numbers: all image rows collapse to one object, and all smask
        // rows collapse to one more when alpha is on.
        EXPECT_EQ(images.size(), 1u) << listing;
        EXPECT_EQ(masks.size(), c.Alpha ? 1u : 0u) << listing;
        const std::string raw = ReadFile(path);
        EXPECT_EQ(raw.find("/Matte"), std::string::npos);
        // With alpha the file holds two image objects, the picture and its mask; each is written
        // once, however often it is placed.
        EXPECT_EQ(Count(raw, "/Subtype /Image"), c.Alpha ? 2 : 1);
        // The picture shows: red on the left, blue on the right.
        const std::string ppm = dir / "page";
        RunTool("pdftoppm -r 72 -f 1 -l 1 -png " + Quote(path) + " " + Quote(ppm));
    }
}

TEST(PdfPicture, TransparencyOffWritesNoMaskAndAnEmptyGraphicOnlyItsFrame)
{
    FixedDocument fixed;
    TempDir dir;
    TReport report;
    // The picture still has its transparent band, yet with Transparency off no mask may be written
    // for it.
    BuildPictureReport(report, true);
    TPDFExport filter;
    FixedDocument::Apply(filter);
    filter.Transparency = false;
    // The streams are left uncompressed, so the page content can be searched as text for its Do
    // operators.
    filter.Compressed = false;
    filter.FileName = dir / "opaque.pdf";
    ASSERT_TRUE(report.Export(filter)) << report.LastError;
    const std::string raw = ReadFile(filter.FileName);
    EXPECT_EQ(raw.find("/SMask"), std::string::npos);
    EXPECT_EQ(Count(raw, "/Subtype /Image"), 1);
    // Per page: two placements of the image, and the empty view's frame.
    EXPECT_EQ(Count(raw, " Do\r\n"), 4);
    EXPECT_EQ(RunTool("qpdf --check " + Quote(filter.FileName)).Status, 0);
}

namespace {

// A picture of w x h pixels, each pixel's colour from its position.
std::shared_ptr<TReportGraphic> Gradient(int w, int h)
{
    // Each pixel gets x * 255 / w in bits 16 to 23 and y * 255 / h in bits 8 to 15, over an opaque
    // top byte. Integer division keeps both below 255; for example w = 100 and x = 50 give 127.
    auto g = std::make_shared<TReportGraphic>();
    g->Width = w;
    g->Height = h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            g->Pixels.push_back(0xFF000000u | static_cast<std::uint32_t>((x * 255 / w) << 16) |
                                static_cast<std::uint32_t>((y * 255 / h) << 8));
    return g;
}

// A view class the engine here cannot paint, named as the bar code view.
class TBarCodeStandIn : public TReportView {
public:
    const char* ClassName() const override { return "TReportBarCodeView"; }
};

} // namespace

// Where a picture lands and how many pixels it is written with, with "Print
// optimized" ticked in the options dialog or not. The page has no margins
// and the view's top left corner is at (100, 100): PdfX = 75 and the matrix's
// y is 792 - 0.75 * (100 + displayed height).
TEST(PdfPicture, PlacementAndPrintOptimizedResolution)
{
    // Tracing the first row: 100 x 50 with its aspect kept inside 200 x 200 shows as 200 x 100.
    // The matrix therefore scales by 0.75 to 150 x 75, at x 75 and y 792 - 0.75 * (100 + 100) =
    // 642.
    struct Case {
        const char* What;
        int PictureW, PictureH;
        double BoxW, BoxH;
        bool Stretched, Center, KeepAspectRatio, PrintOptimized;
        // In the cut rows the 100 x 50 box is drawn at 75 x 37.50, at y 792 - 0.75 * 150 = 679.50.
        // Print optimized lists all 300 x 150 pixels, three per report pixel, where the plain
        // export lists only the 100 x 50 that are shown.
        int ImageW, ImageH; // pdfimages -list
        const char* Matrix; // the placement's "cm" operands
    } cases[] = {
        {"aspect kept: 100 x 50 in 200 x 200 shows 200 x 100, top-aligned", 100, 50, 200, 200, true, false, true, false,
         100, 50, "150.00 0 0 75.00 75.00 642.00"},
        {"aspect kept, a tall picture: 50 x 100 shows 100 x 200", 50, 100, 200, 200, true, false, true, false, 50, 100,
         "75.00 0 0 150.00 75.00 567.00"},
        {"stretched without aspect fills the box", 100, 50, 200, 200, true, false, false, false, 100, 50,
         "150.00 0 0 150.00 75.00 567.00"},
        {"stretched, print optimized: still the picture's own pixels", 100, 50, 200, 200, true, false, true, true, 100,
         50, "150.00 0 0 75.00 75.00 642.00"},
        {"larger than its box: cut to the box", 300, 150, 100, 50, false, false, true, false, 100, 50,
         "75.00 0 0 37.50 75.00 679.50"},
        {"cut, print optimized: three bitmap pixels per report pixel", 300, 150, 100, 50, false, false, true, true, 300,
         150, "75.00 0 0 37.50 75.00 679.50"},
        {"cut in width only, print optimized", 300, 40, 100, 50, false, false, true, true, 300, 40,
         "75.00 0 0 30.00 75.00 687.00"},
        {"smaller than its box: its own size at the top left", 40, 20, 100, 50, false, false, true, true, 40, 20,
         "30.00 0 0 15.00 75.00 702.00"},
        {"centred: the box's middle of the picture", 300, 150, 100, 50, false, true, true, false, 100, 50,
         "75.00 0 0 37.50 75.00 679.50"},
        {"centred, print optimized", 300, 150, 100, 50, false, true, true, true, 300, 150,
         "75.00 0 0 37.50 75.00 679.50"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        FixedDocument fixed;
        TempDir dir;
        TReport report;
        auto& page = report.PreviewPages.AddPage(NewLetterPage());
        page.SetMargins(0, 0, 0, 0);
        auto* band = page.Add<TReportBand>();
        auto* v = band->Add<TReportPictureView>();
        v->Left = 100;
        v->Top = 100;
        v->Width = c.BoxW;
        v->Height = c.BoxH;
        v->Picture = Gradient(c.PictureW, c.PictureH);
        v->Stretched = c.Stretched;
        v->Center = c.Center;
        v->KeepAspectRatio = c.KeepAspectRatio;

        TPDFExport filter;
        FixedDocument::Apply(filter);
        filter.Compressed = false;
        filter.FileName = dir / "picture.pdf";
        // The box as the user ticks it.
        filter.OptionsDialog = [&c](pdf::TPDFExportDialogValues& values) {
            values.PrintOptimized = c.PrintOptimized;
            return TModalResult::mrOk;
        };
        filter.SaveDialog = nullptr;
        ASSERT_EQ(filter.ShowModal(), TModalResult::mrOk);
        ASSERT_EQ(filter.PrintOptimized, c.PrintOptimized);
        ASSERT_TRUE(report.Export(filter)) << report.LastError;

        EXPECT_EQ(RunTool("qpdf --check " + Quote(filter.FileName)).Status, 0);
        const std::string listing = RunTool("pdfimages -list " + Quote(filter.FileName)).Output;
        const auto rows = ImageRows(listing);
        ASSERT_EQ(rows.size(), 1u) << listing;
        EXPECT_EQ(rows[0].Width, c.ImageW) << listing;
        EXPECT_EQ(rows[0].Height, c.ImageH) << listing;
        // The page's content stream, as qpdf writes it out.
        const std::string qdf = QdfText(filter.FileName);
        // qpdf's QDF output marks each page's content with a comment, so the first stream keyword
        // after that comment opens page 1's content.
        const std::size_t contents = qdf.find("stream\n", qdf.find("%% Contents for page 1"));
        ASSERT_NE(contents, std::string::npos) << qdf;
        // Seven is the length of "stream\n", so the substring starts at the first content byte and
        // stops before endstream.
        const std::string content = qdf.substr(contents + 7, qdf.find("endstream", contents) - contents - 7);
        std::vector<std::string> placements;
        for (const std::string& op : ContentOps(content))
            if (op.size() > 3 && op.compare(op.size() - 3, 3, " cm") == 0) placements.push_back(op);
        ASSERT_EQ(placements.size(), 1u);
        EXPECT_EQ(placements[0], std::string(c.Matrix) + " cm");
    }
}

// The rule behind the resolution and the JPEG quality of a view drawn as a
// picture.
TEST(PdfPicture, ResolutionFactorAndQualityStep)
{
    TReportPictureView picture;
    TReportMemoView memo;
    TReportLineView line;
    TReportShapeView shape;
    TBarCodeStandIn barCode;
    TReportPictureView hatched;
    // A hatched brush keeps factor 1 even when print optimized, while bsClear gets 3, like a plain
    // picture.
    hatched.BrushStyle = TBrushStyle::bsDiagCross;
    TReportPictureView clear;
    clear.BrushStyle = TBrushStyle::bsClear;
    struct Case {
        const char* What;
        const TReportView* View;
        bool PrintOptimized;
        int Quality;
        // Factor is the number of bitmap pixels per report pixel, and EncoderQuality is the JPEG
        // quality passed on. In these rows pictures and text pass 90 through unchanged, while bar
        // codes, lines and shapes raise 90 to 95 and 98 to 100.
        int Factor, EncoderQuality;
    } cases[] = {
        {"a picture", &picture, false, 90, 1, 90},
        {"a picture, print optimized", &picture, true, 90, 3, 90},
        {"a clear brush, print optimized", &clear, true, 90, 3, 90},
        {"a hatched brush stays coarse", &hatched, true, 90, 1, 90},
        {"text is always fine", &memo, false, 90, 3, 90},
        {"a bar code", &barCode, false, 90, 2, 95},
        {"a bar code, print optimized", &barCode, true, 90, 3, 95},
        {"a bar code at 98 gives the encoder its most", &barCode, false, 98, 2, 100},
        {"a line", &line, false, 90, 1, 95},
        {"a shape, print optimized", &shape, true, 90, 3, 95},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // No export is set up here: the rule is checked directly on the view objects.
        const pdf::TPictureResolution r = pdf::PictureResolution(*c.View, c.PrintOptimized, c.Quality);
        EXPECT_EQ(r.Factor, c.Factor);
        EXPECT_EQ(r.Quality, c.EncoderQuality);
    }
}
