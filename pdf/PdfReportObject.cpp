// One report object into the current page's content: coordinates, edge
// texts, colours, links, and the choice of drawing path.

#include <cmath>

#include "pdf/PdfExport.h"
#include "pdf/PdfNumbers.h"
#include "pdf/PdfStrings.h"
#include "platform/report/Report.h"

namespace pdf {

using namespace engine;

namespace {

bool HasPlainBrush(const TReportView& view)
{
    return view.BrushStyle == TBrushStyle::bsSolid || view.BrushStyle == TBrushStyle::bsClear;
}

bool ShowsTags(const TReportMemoView& memo, bool htmlTags)
{
    if (!memo.AllowHTMLTags || !htmlTags) return false;
    for (const auto& line : memo.Memo)
        if (line.find('<') != std::string::npos) return true;
    return false;
}

// A whole page number from 1, or 0 when the text is not one.
int PageNumberOf(const std::string& text)
{
    if (text.empty() || text.size() > 9) return 0;
    int n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + (c - '0');
    }
    return n;
}

} // namespace

void TPDFExport::ExportReportObject(TReportView& view)
{
    FContent.SetObjectBox(view.AbsLeft(), view.AbsTop(), view.Width, view.Height);

    if (!view.Hyperlink.Value.empty()) AddHyperlink(view.Hyperlink);
    else if (!view.URL.empty()) AddUrlLink(view.URL);

    switch (view.Kind()) {
    case TViewKind::Memo: {
        auto& memo = static_cast<TReportMemoView&>(view);
        if (HasPlainBrush(memo) && !ShowsTags(memo, HTMLTags)) {
            WriteMemo(memo);
            return;
        }
        break;
    }
    case TViewKind::Line: DrawLineObject(static_cast<TReportLineView&>(view)); return;
    case TViewKind::Shape: DrawShape(static_cast<TReportShapeView&>(view)); return;
    case TViewKind::CheckBox: DrawCheckBox(static_cast<TReportCheckBoxView&>(view)); return;
    default: break;
    }
    if (view.Name == PageBackgroundName && !Background) return; // StartPage drew the page's colour and frame
    if (view.Height <= 0 || view.Width <= 0) return;
    if (view.Kind() == TViewKind::Memo) {
        // The engine here cannot paint a hatched brush or tags into a
        // bitmap: the text is written as a plain memo's instead of being
        // lost, its tags as they stand and without the hatch.
        auto& memo = static_cast<TReportMemoView&>(view);
        if (HasPlainBrush(memo)) {
            WriteMemo(memo);
            return;
        }
        const TColor color = memo.Color;
        memo.Color = clNone;
        try {
            WriteMemo(memo);
        } catch (...) {
            memo.Color = color;
            throw;
        }
        memo.Color = color;
        return;
    }
    WritePicture(view);
}

void TPDFExport::AddHyperlink(const TReportHyperlink& link)
{
    switch (link.Kind) {
    case THyperlinkKind::hkURL:
        if (!link.Value.empty()) AddUriAnnot(link.Value);
        break;
    case THyperlinkKind::hkAnchor:
        if (Report) {
            if (const TReportXMLItem* anchor = Report->PreviewPages.FindAnchor(link.Value)) {
                double top = 0;
                try {
                    top = std::stod(anchor->Prop("top"));
                } catch (...) {
                    top = 0;
                }
                AddGoToAnnot(std::atoi(anchor->Prop("page").c_str()), top);
            }
        }
        break;
    case THyperlinkKind::hkPageNumber: {
        // A page that is not a number, or that the report does not have,
        // gets no link rather than ending the export.
        const int n = PageNumberOf(link.Value);
        const int count = Report ? Report->PreviewPages.Count() : 0;
        if (n >= 1 && n <= count) AddGoToAnnot(n - 1, 0);
        break;
    }
    default:
        break;
    }
}

void TPDFExport::AddUrlLink(const std::string& url)
{
    if (url[0] == '#') AddHyperlink({THyperlinkKind::hkAnchor, url.substr(1)});
    else if (url[0] == '@') AddHyperlink({THyperlinkKind::hkPageNumber, url.substr(1)});
    else AddUriAnnot(url);
}

void TPDFExport::AddUriAnnot(const std::string& address)
{
    TPDFAnnot a;
    a.Number = FDocument.NewObjectNumber();
    TPdfDocumentWriter::WriteLine(FLinks.PageAnnots, std::to_string(a.Number) + " 0 R");
    const TPdfContentBuilder::TEdges& e = FContent.Edges();
    a.Rect = e.Left + " " + e.Bottom + " " + e.Right + " " + e.Top;
    // URIs are 7-bit: other bytes are percent-encoded, and the literal is
    // escaped so that any parenthesis or backslash survives.
    a.Uri = PercentEncodeUri(address);
    a.Hyperlink = "(" + EscapeLiteral(a.Uri) + ")";
    FLinks.All.push_back(std::move(a));
}

void TPDFExport::AddGoToAnnot(int page, double top)
{
    TPDFAnnot a;
    a.Number = FDocument.NewObjectNumber();
    TPdfDocumentWriter::WriteLine(FLinks.PageAnnots, std::to_string(a.Number) + " 0 R");
    const TPdfContentBuilder::TEdges& e = FContent.Edges();
    a.Rect = e.Left + " " + e.Bottom + " " + e.Right + " " + e.Top;
    a.DestPage = page;
    a.DestY = static_cast<int>(std::nearbyint(PdfY(top)));
    FLinks.All.push_back(std::move(a));
}

} // namespace pdf
