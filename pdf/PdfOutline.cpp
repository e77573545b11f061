// The document outline (bookmarks) and the link annotations, written at
// the end of the document.

#include <cmath>
#include <memory>

#include "pdf/PdfExport.h"
#include "pdf/PdfNumbers.h"
#include "platform/report/Report.h"

namespace pdf {

namespace {

// One outline item, or the root. Dest is a 0-based page index. Top is multiplied by 0.75 when the
// item is written. Count counts direct children, CountTree every descendant, so a root with
// CountTree 0 has no item to write.
struct TPDFOutlineNode {
    int Number = 0;
    int Dest = -1;
    double Top = 0;
    int CountTree = 0;
    int Count = 0;
    std::string Title;
    std::vector<std::unique_ptr<TPDFOutlineNode>> Children;
    TPDFOutlineNode* Parent = nullptr;
};

} // namespace

int TPDFExport::WriteOutline()
{
    if (!Report) return 0;
    engine::TReportOutline& outline = Report->Outline;
    // FSelectedPages holds 1-based page numbers and the outline 0-based indexes, hence pageIndex +
    // 1.
    auto selected = [this](int pageIndex) {
        if (FAllPagesSelected) return true;
        for (int n : FSelectedPages)
            if (n == pageIndex + 1) return true;
        return false;
    };

    // Numbers are handed out in the order the items are then written: an
    // item, its children, then its next sibling.
    TPdfDocumentWriter& w = FDocument;
    // This leaves ObjectCount()+1 for the /Outlines object, and items count on from
    // ObjectCount()+2. /First, /Last, /Prev and /Next read these numbers before write gives each
    // node its own from NewObjectNumber, so both must come out in the same depth-first order.
    int number = w.ObjectCount() + 1;
    TPDFOutlineNode root;
    // This walks the outline through its cursor. LevelDown(i) enters item i's children and LevelUp
    // comes back, so i still indexes the parent's level afterwards. An item on an unselected page
    // is skipped with its whole subtree.
    auto build = [&](auto&& self, TPDFOutlineNode& parent) -> void {
        for (int i = 0; i < outline.Count(); ++i) {
            std::string text;
            int page = 0;
            double top = 0;
            outline.GetItem(i, text, page, top);
            if (!selected(page)) continue;
            auto node = std::make_unique<TPDFOutlineNode>();
            node->Title = text;
            node->Dest = page;
            node->Top = top;
            node->Number = ++number;
            node->Parent = &parent;
            outline.LevelDown(i);
            self(self, *node);
            outline.LevelUp();
            parent.Count += 1;
            parent.CountTree += node->CountTree + 1;
            parent.Children.push_back(std::move(node));
        }
    };
    outline.LevelRoot();
    build(build, root);
    // With no item on a selected page, no outline object is written and 0 is returned.
    if (root.CountTree == 0) return 0;

    const int o = w.NewObjectNumber();
    root.Number = o;
    w.WriteObjectHeader(o);
    w.WriteLine("<<");
    w.WriteLine("/Type /Outlines");
    w.WriteLine("/Count " + std::to_string(root.Count));
    w.WriteLine("/First " + std::to_string(root.Children.front()->Number) + " 0 R");
    w.WriteLine("/Last " + std::to_string(root.Children.back()->Number) + " 0 R");
    w.WriteLine(">>");
    w.WriteLine("endobj");

    auto write = [&](auto&& self, TPDFOutlineNode& parent) -> void {
        for (std::size_t k = 0; k < parent.Children.size(); ++k) {
            TPDFOutlineNode& node = *parent.Children[k];
            node.Number = w.NewObjectNumber();
            w.WriteObjectHeader(node.Number);
            w.WriteLine("<<");
            w.WriteRawLine("/Title " + w.ToTextString(node.Title, node.Number));
            w.WriteLine("/Parent " + std::to_string(parent.Number) + " 0 R");
            if (k > 0) w.WriteLine("/Prev " + std::to_string(parent.Children[k - 1]->Number) + " 0 R");
            if (k + 1 < parent.Children.size())
                w.WriteLine("/Next " + std::to_string(parent.Children[k + 1]->Number) + " 0 R");
            if (!node.Children.empty()) {
                w.WriteLine("/First " + std::to_string(node.Children.front()->Number) + " 0 R");
                w.WriteLine("/Last " + std::to_string(node.Children.back()->Number) + " 0 R");
                w.WriteLine("/Count " + std::to_string(node.Count));
            }
            // A page that was not written (position below 0) leaves the item without a target. The
            // y value counts up from the bottom, so Top*0.75 is taken from the page height: for
            // height 842 and Top 100, y is 767.
            const int pos = w.WrittenPosition(node.Dest);
            if (pos >= 0) {
                const TPdfWrittenPage& page = w.Pages()[static_cast<std::size_t>(pos)];
                const long y = std::lrint(page.Height - node.Top * 0.75);
                w.WriteLine("/Dest [" + std::to_string(page.Object) + " 0 R /XYZ 0 " + std::to_string(y) + " 0]");
            }
            w.WriteLine(">>");
            w.WriteLine("endobj");
            // Children are written right after their parent, in the order build numbered them.
            self(self, node);
        }
    };
    write(write, root);
    return o;
}

// Each annotation's number was reserved while its page was built, so SetObjectOffset records the
// place where the object is written now.
void TPDFExport::WriteLinkAnnotations()
{
    TPdfDocumentWriter& w = FDocument;
    for (const TPDFAnnot& a : FLinks.All) {
        w.SetObjectOffset(a.Number);
        w.WriteObjectHeader(a.Number);
        w.WriteLine("<<");
        w.WriteLine("/Type /Annot");
        w.WriteLine("/Subtype /Link");
        w.WriteLine("/F 4"); // printed with the page
        w.WriteLine("/Rect [" + a.Rect + "]");
        if (!a.Hyperlink.empty()) {
            w.WriteLine("/BS << /W 0 >>");
            w.WriteLine("/A <<");
            // In a protected document every string is read decrypted, the
            // link's address too.
            w.WriteRawLine("/URI " + (w.Protected() ? "(" + w.EncryptLiteralString(a.Uri, a.Number) + ")" : a.Hyperlink));
            w.WriteLine("/Type /Action");
            w.WriteLine("/S /URI");
            w.WriteLine(">>");
        } else {
            // Corner radii 16 with border width 0, so no border is drawn.
            w.WriteLine("/Border [16 16 0]");
            // A link to a page that was not written keeps no target.
            const int pos = w.WrittenPosition(a.DestPage);
            if (pos >= 0)
                w.WriteLine("/Dest [" + std::to_string(w.Pages()[static_cast<std::size_t>(pos)].Object) +
                            " 0 R /XYZ null " + std::to_string(a.DestY) + " null]");
        }
        w.WriteLine(">>");
        w.WriteLine("endobj");
    }
}

} // namespace pdf
