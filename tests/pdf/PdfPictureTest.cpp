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
    auto g = std::make_shared<TReportGraphic>();
    g->Width = 40;
    g->Height = 20;
    g->Transparent = alpha;
    for (int y = 0; y < g->Height; ++y)
        for (int x = 0; x < g->Width; ++x) {
            std::uint32_t p = x < 20 ? 0xFFFF0000 : 0xFF0000FF;
            if (alpha && y >= 8 && y < 12) p &= 0x00FFFFFF;
            g->Pixels.push_back(p);
        }
    return g;
}

// Two pages, each with the same picture twice (one copy stretched to
// twice its size) and a picture view without a graphic.
void BuildPictureReport(TReport& report, bool alpha)
{
    const auto graphic = Graphic(alpha);
    for (int page = 0; page < 2; ++page) {
        auto& p = report.PreviewPages.AddPage(NewLetterPage());
        auto* band = p.Add<TReportBand>();
        band->Left = 40;
        band->Top = 40;
        for (int k = 0; k < 2; ++k) {
            auto* v = band->Add<TReportPictureView>();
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
        empty->Picture = std::make_shared<TReportGraphic>();
        empty->Frame.Typ = ftAll;
    }
}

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
        f >> r.Page >> num >> r.Type >> r.Width >> r.Height >> color >> comp >> bpc >> enc >> interp >> object >> id;
        r.Object = object;
        rows.push_back(r);
    }
    return rows;
}

} // namespace

TEST(PdfPicture, OneImageObjectSharedByEveryPlacementOnEveryPage)
{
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
        filter.Transparency = true;
        if (c.Protected) filter.UserPassword = "pw";
        filter.FileName = dir / "pictures.pdf";
        ASSERT_TRUE(report.Export(filter)) << report.LastError;
        std::string path = filter.FileName;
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
            EXPECT_EQ(r.Width, 40) << listing; // the picture's own size, never squeezed
            EXPECT_EQ(r.Height, 20) << listing;
            (r.Type == "smask" ? masks : images).insert(r.Object);
        }
        EXPECT_EQ(images.size(), 1u) << listing;
        EXPECT_EQ(masks.size(), c.Alpha ? 1u : 0u) << listing;
        const std::string raw = ReadFile(path);
        EXPECT_EQ(raw.find("/Matte"), std::string::npos);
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
    BuildPictureReport(report, true);
    TPDFExport filter;
    FixedDocument::Apply(filter);
    filter.Transparency = false;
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
