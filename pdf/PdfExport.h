#pragma once
// The PDF export plug-in: the report engine drives it page by page, and it
// holds the export's options. It writes through two parts of its own: the
// document writer (objects, cross-reference table, streams, encryption) and
// the content builder of the page being exported; the drawing of each kind
// of report object lives in the plug-in's object files.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/PdfContentBuilder.h"
#include "pdf/PdfDocumentWriter.h"
#include "pdf/PdfExportOptions.h"
#include "pdf/PdfSecurity.h"
#include "platform/report/ExportFilter.h"
#include "platform/report/ReportComponents.h"

namespace engine {
class TAtomicFileStream;
}

namespace pdf {

// One font of a document as the writer sees it. The font code derives the
// real font from it; the plug-in owns the fonts of a document and asks each
// to write its objects at the end.
class TPDFFontBase {
public:
    virtual ~TPDFFontBase() = default;
    std::string Name;   // resource name in page content: "/F0", "/F1", ...
    int Reference = 0;  // object number of the font dictionary pages refer to
    bool Saved = false; // Reference has been reserved
    // Writes every object of the font; the font dictionary goes under
    // Reference (writer.SetObjectOffset(Reference) before its header).
    virtual void WriteObjects(TPdfDocumentWriter& writer) = 0;
};

// The fonts of the document being written.
struct TPdfDocumentFonts {
    std::vector<std::unique_ptr<TPDFFontBase>> All; // owned, in order of first use
    // The fonts used so far: every font of the current page or an earlier
    // one, emptied only when a document starts or ends.
    std::vector<TPDFFontBase*> Page;
    std::vector<std::string> Substituted; // "wanted - used" of fonts that stood in
};

// One link annotation, collected while a page is exported and written at
// the end of the document.
struct TPDFAnnot {
    int Number = 0;
    std::string Rect;      // "left bottom right top"
    std::string Hyperlink; // the URI as a PDF string; empty for a page link
    std::string Uri;       // the URI's bytes (7-bit), for encryption
    int DestPage = 0;      // report page index of a page link
    int DestY = 0;         // points from the bottom of that page
};

// The link annotations of the document and the current page's list of them.
struct TPdfLinks {
    std::vector<TPDFAnnot> All;
    std::string PageAnnots; // one reference line per annotation of the current page
};

using TPDFXObjectHash = std::array<std::uint8_t, 16>;
struct TPDFXObject {
    int ObjId = 0;
    TPDFXObjectHash Hash{};
};

// How a view drawn as a picture is rasterised and compressed: bitmap pixels
// per report pixel (3 for print-optimised output and for text, 2 for bar
// codes otherwise, else 1; a hatched brush keeps 1) and the JPEG quality (a step finer for bar codes, lines and shapes, whose
// edges show every artefact; at most 100).
struct TPictureResolution {
    int Factor = 1;
    int Quality = 0;
};
TPictureResolution PictureResolution(const engine::TReportView& view, bool printOptimized, int quality);

// The process-wide lock held while a text object is measured and written
// (after the engine's text-layout lock), since the measuring state is shared.
std::recursive_mutex& PdfExportLock();

// Font names written without a style suffix (their bold and italic are
// drawn); compared as a whole, without regard to case.
const std::vector<std::string>& NoStyleSuffixFonts();
bool IsNoStyleSuffixFont(std::string_view name);

// The moment a document is written, in the document information's form and
// in the XMP's, both with the local zone's offset.
struct TPdfDates {
    std::string Info; // D:YYYYMMDDHHmmSS+HH'mm'
    std::string Xmp;  // YYYY-MM-DDTHH:mm:SS+HH:mm
};
TPdfDates PdfDatesNow();

// The XMP template with each "{Name}" of `values` put in XML-escaped, in one
// pass; a line holding a placeholder whose value is empty is left out.
std::string FillXmpTemplate(std::string_view tmpl, const std::vector<std::pair<std::string, std::string>>& values);

class TPDFExport : public engine::TReportExportFilter {
public:
    TPDFExport();
    ~TPDFExport() override;

    static std::string Description();
    std::string GetDescription() const override { return Description(); }
    engine::TModalResult ShowModal() override;
    bool Start() override;
    void StartPage(engine::TReportPage& page, int index) override;
    void ExportObject(engine::TReportComponent& obj) override;
    void FinishPage(engine::TReportPage& page, int index) override;
    void Finish() override;

    // Settings.
    bool Compressed = true;
    bool EmbeddedFonts = true;
    bool EmbedFontsIfProtected = true;
    bool OpenAfterExport = false;
    bool PrintOptimized = false;
    bool Outline = false;
    bool Background = false;
    bool HTMLTags = true;
    int Quality = 95;
    bool Transparency = false;
    std::string Title;
    std::string Author = "Veskora";
    std::string Subject = "Veskora PDF export";
    std::string Keywords;
    std::string Creator; // the application's component name: none in this program
    std::string Producer;
    // Passwords as text (UTF-8); Start turns them into Latin-1 bytes and
    // refuses one that holds another character.
    std::string UserPassword;
    std::string OwnerPassword;
    bool HideToolbar = false, HideMenubar = false, HideWindowUI = false;
    bool FitWindow = false, CenterWindow = false, PrintScaling = false;
    bool PdfA = false;
    TPDFEncBits ProtectionFlags() const { return FProtectionFlags; }
    void SetProtectionFlags(TPDFEncBits flags);
    // The permission value P that ProtectionFlags give.
    std::int32_t PermissionValue() const { return TPdfSecurityHandler::PermissionValue(FProtectionFlags); }

    // Seams: the options dialog and the save dialog (a new writer takes
    // the installed ones; without an options dialog the settings stand,
    // without a save dialog FileName does), opening the written file when
    // OpenAfterExport is on, and the source of the document id (a new
    // random GUID text without one).
    TPdfOptionsDialog OptionsDialog;
    TPdfSaveDialog SaveDialog;
    std::string SaveDialogTitle; // the save dialog's title, in the user's language
    std::function<void(const std::string&)> OpenDocument;
    std::function<std::string()> DocumentIdSource;

    std::string NewDocumentId();

    // The parts the export writes through, for the object and font code.
    TPdfDocumentWriter& Document() { return FDocument; }
    TPdfContentBuilder& Content() { return FContent; }
    TPdfDocumentFonts& Fonts() { return FFonts; }
    TPdfLinks& Links() { return FLinks; }
    // The document's picture cache (index = the "/Im" number); each
    // distinct image is written once per document.
    std::vector<TPDFXObject>& XObjects() { return FXObjects; }

    // Page content: report pixels to points, colours, drawing paths.
    double PdfX(double x) const { return FContent.PdfX(x); }
    double PdfY(double y) const { return FContent.PdfY(y); }
    std::string ColorToPdfRgb(engine::TColor color) { return FContent.ColorToPdfRgb(color); }
    static std::string DashPattern(engine::TReportFrameStyle style, double width)
    {
        return TPdfContentBuilder::DashPattern(style, width);
    }
    void ExportReportObject(engine::TReportView& view);
    void AddHyperlink(const engine::TReportHyperlink& link);
    void AddUrlLink(const std::string& url);
    void AddUriAnnot(const std::string& address);
    void AddGoToAnnot(int page, double top);
    void DrawFrame(const engine::TReportView& view);
    void DrawLineObject(const engine::TReportLineView& view);
    void DrawArrow(const engine::TReportLineView& view, double tx, double ty, double ox, double oy);
    void DrawShape(const engine::TReportShapeView& view);
    void DrawRoundRect(const engine::TReportShapeView& view);
    void DrawCheckBox(const engine::TReportCheckBoxView& view);
    // The text and picture paths.
    void WriteMemo(engine::TReportMemoView& memo);
    void WritePicture(engine::TReportView& view);
    // The index in XObjects() of the image or mask written with that
    // digest in this document, or -1.
    int SharedXObject(const TPDFXObjectHash& hash);

private:
    TPDFEncBits FProtectionFlags = ePrint | eModify | eCopy | eAnnot;
    TPdfDocumentWriter FDocument;
    TPdfContentBuilder FContent;
    TPdfDocumentFonts FFonts;
    TPdfLinks FLinks;
    std::vector<TPDFXObject> FXObjects;
    std::unique_ptr<engine::TAtomicFileStream> FOwnFile;
    std::vector<int> FSelectedPages; // empty: every page
    bool FAllPagesSelected = true;

    void ResetDocument();
    // Commit: the document is complete; a file of our own is kept.
    // Discard: a file of our own is removed.
    enum class TOutputEnd { Commit, Discard };
    void CloseOutput(TOutputEnd end);
    void DrawPageColor(const engine::TReportPage& page);
    void DrawPageFrame(const engine::TReportPage& page);
    void WritePageObject(int content, int index);
    int WriteInfo(const TPdfDates& dates);
    // PDF/A: the metadata stream and the output intent.
    void WriteArchiveObjects(const TPdfDates& dates);
    int FMetadataObject = 0;
    int FOutputIntentObject = 0;
    int WriteCatalog(int outline);
    int WriteOutline();
    void WriteLinkAnnotations();
};

// Offers the PDF export in the preview's export menu for as long as it
// lives: a writer is registered with the report engine while it exists. Its
// writer holds the settings a user's export from the preview starts with.
class TPdfExportRegistration {
public:
    TPDFExport& Writer() { return FWriter; }

private:
    TPDFExport FWriter;
};

} // namespace pdf
