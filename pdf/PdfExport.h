#pragma once
// The PDF export filter: writes the pages the report engine laid out as one
// PDF 1.5 file. The filter owns the document while it is written: the
// output, the object numbering, the per-page content and the lists of
// fonts, pictures and links that the page-content code fills.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/report/ExportFilter.h"
#include "platform/report/ReportComponents.h"

namespace engine {
class TAtomicFileStream;
class TReportOutline;
}

namespace pdf {

class TPDFExport;
class TPdfOutput;

// One font of a document as the writer sees it. The font code derives the
// real font from it; the writer owns the fonts of a document and asks each
// to write its objects at the end.
class TPDFFontBase {
public:
    virtual ~TPDFFontBase() = default;
    std::string Name;   // resource name in page content: "/F0", "/F1", ...
    int Reference = 0;  // object number of the font dictionary pages refer to
    bool Saved = false; // Reference has been reserved
    // Writes every object of the font; the font dictionary goes under
    // Reference (writer.SetObjectOffset(Reference) before its header).
    virtual void WriteObjects(TPDFExport& writer) = 0;
};

struct TPDFPage {
    double Height = 0; // points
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

using TPDFXObjectHash = std::array<std::uint8_t, 16>;
struct TPDFXObject {
    int ObjId = 0;
    TPDFXObjectHash Hash{};
};

enum TPDFEncBit : std::uint8_t { ePrint = 1, eModify = 2, eCopy = 4, eAnnot = 8 };
using TPDFEncBits = std::uint8_t;

// The process-wide lock held while a text object is measured and written
// (after the engine's text-layout lock), since the measuring state is shared.
std::recursive_mutex& PdfExportLock();

// Font names written without a style suffix (their bold and italic are
// drawn); compared as a whole, without regard to case.
const std::vector<std::string>& NoStyleSuffixFonts();
bool IsNoStyleSuffixFont(std::string_view name);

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
    std::string Creator;
    std::string Producer;
    std::string UserPassword;  // bytes
    std::string OwnerPassword; // bytes
    bool HideToolbar = false, HideMenubar = false, HideWindowUI = false;
    bool FitWindow = false, CenterWindow = false, PrintScaling = false;
    bool PdfA = false;
    TPDFEncBits ProtectionFlags() const { return FProtectionFlags; }
    void SetProtectionFlags(TPDFEncBits flags);

    // Seams: the options dialog (ShowModal answers OK without one), opening
    // the written file when OpenAfterExport is on, and the source of the
    // document id (a new random GUID text without one).
    std::function<engine::TModalResult(TPDFExport&)> OptionsDialog;
    std::function<void(const std::string&)> OpenDocument;
    std::function<std::string()> DocumentIdSource;

    // Output operations. The file forms write to the document; the forms
    // with a target append to an in-memory stream (page content, the page's
    // annotation list). WriteLine and WriteText take text (written in
    // Windows-1252), WriteRaw and WriteRawLine bytes; the Line forms add
    // CR LF.
    int NewObjectNumber();
    // The cross-reference entry of an object numbered early becomes the
    // current offset, just before its header is written.
    void SetObjectOffset(int number);
    void WriteObjectHeader(int number);
    void WriteLine(std::string_view text);
    void WriteText(std::string_view text);
    void WriteRaw(std::string_view bytes);
    void WriteRawLine(std::string_view bytes);
    static void WriteLine(std::string& target, std::string_view text);
    static void WriteText(std::string& target, std::string_view text);
    static void WriteRaw(std::string& target, std::string_view bytes) { target.append(bytes); }
    static void WriteRawLine(std::string& target, std::string_view bytes);
    // Writes the stream part of object `number` (its header already
    // written): dictionary with /Length (and /Filter), the data, "endobj".
    void WriteStreamObject(std::string source, int number, bool compress, bool encrypt, bool openDict,
                           bool closeDict);
    TPDFPage& AddPdfPage(const engine::TReportPage& page);
    std::string NewDocumentId();
    // Document-information values and outline titles: UTF-16 hex text, or
    // in a protected document an encrypted literal.
    std::string ToTextString(std::string_view text, int number) const;
    std::uint64_t Offset() const;

    // Security (password protection with 128-bit RC4).
    void PrepareEncryption();
    std::string EncryptLiteralString(std::string_view bytes, int number) const;
    std::string EncryptBytes(std::string_view bytes, int number) const;

    // Page content: report pixels to points, colours, drawing paths.
    double PdfX(double x) const { return x * 0.75 + FMarginLeft; }
    double PdfY(double y) const { return FPdfTop - y * 0.75; }
    std::string ColorToPdfRgb(engine::TColor color);
    static std::string DashPattern(engine::TReportFrameStyle style, double width);
    void ExportReportObject(engine::TReportView& view);
    void AddHyperlink(const engine::TReportHyperlink& link);
    void AddUrlLink(const std::string& url);
    void AddUriAnnot(const std::string& address);
    void AddGoToAnnot(int page, double top);
    void DrawFrameLine(engine::TColor color, engine::TReportFrameStyle style, double width, double x1, double y1,
                       double x2, double y2);
    void DrawFrame(const engine::TReportView& view);
    void DrawLineObject(const engine::TReportLineView& view);
    void DrawArrow(const engine::TReportLineView& view, double tx, double ty, double ox, double oy);
    void DrawShape(const engine::TReportShapeView& view);
    void DrawRoundRect(const engine::TReportShapeView& view);
    void DrawCheckBox(const engine::TReportCheckBoxView& view);
    // The text and picture paths.
    void WriteMemo(engine::TReportMemoView& memo);
    void WritePicture(engine::TReportView& view);
    void WriteOperator(std::string_view operands, std::string_view op);
    void MoveTo(double x, double y);
    void LineTo(double x, double y);
    void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3);
    // "x y" of a point in report pixels.
    void AppendPoint(std::string& out, double x, double y) const;

    // Working state of the document being written, shared with the font,
    // picture, text and security code.
    std::vector<std::uint64_t> FXRef; // offset of object N at index N-1
    std::vector<TPDFPage> FPages;
    std::vector<int> FPagesRef;         // page object numbers in page order
    std::vector<int> FWrittenPages;     // report page index of each written page
    std::vector<std::unique_ptr<TPDFFontBase>> FFonts;
    std::vector<TPDFFontBase*> FPageFonts;
    std::vector<std::string> FSubstitutedFonts;
    int FPagesNumber = 1;
    std::uint64_t FStartXRef = 0;
    double FWidth = 0, FHeight = 0, FMarginLeft = 0, FMarginTop = 0;
    double FPdfTop = 0; // FHeight - FMarginTop, for the current object
    std::string OutStream; // the current page's content
    std::vector<TPDFXObject> FXObjects;
    std::vector<int> FUsedXObjects;
    std::string FPageAnnots;
    std::vector<TPDFAnnot> FAnnots;
    bool FProtection = false;
    bool FEmbedded = true; // embed font programs in this document
    std::array<std::uint8_t, 16> FEncKey{};
    std::string FOPass, FUPass; // 32 bytes each
    std::int32_t FEncBits = -4;
    std::string FFileID; // 32 lower-case hex digits
    engine::TColor FLastColor = 0;
    std::string FLastColorResult = "0 0 0";
    int FMetaFileId = 0, FStructId = 0, FColorProfileId = 0;
    // The edge texts of the object being exported.
    struct TEdges {
        std::string Left, Top, Right, Bottom, Width, Height;
    } FEdges;

private:
    TPDFEncBits FProtectionFlags = ePrint | eModify | eCopy | eAnnot;
    std::unique_ptr<engine::TAtomicFileStream> FOwnFile;
    std::unique_ptr<TPdfOutput> FOut;
    std::vector<int> FSelectedPages; // empty: every page
    bool FAllPagesSelected = true;

    void ResetDocument();
    void CloseOutput(bool commit);
    void PrepareEdges(const engine::TReportView& view);
    void DrawPageColor(const engine::TReportPage& page);
    void DrawPageFrame(const engine::TReportPage& page);
    void DrawPageFrameLine(const engine::TReportFrameLine& line, double x1, double y1, double x2, double y2);
    std::string CreationDate() const;
    void WriteInfo(int& infoNumber);
    int WriteEncryptionDict();
    int WriteOutline();
    void WriteLinkAnnotations();
    int WrittenPosition(int reportPageIndex) const;
};

} // namespace pdf
