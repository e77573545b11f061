#pragma once
// A report template: pages with their paper and margins, bands, and the
// text objects on the bands with their expressions and display formats.
// Loaded from our XML form (see resources/report/) and checked as it is
// read: an unknown band kind, expression or format is an error naming the
// object, never a silently empty cell.

#include <stdexcept>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/report/ReportComponents.h"

namespace engine {

class EReportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class TBandKind { bkReportTitle, bkPageHeader, bkPageFooter, bkMasterHeader, bkMasterData, bkMasterFooter };

enum class TStretchMode {
    smDontStretch, // keeps its height
    smActualHeight, // as tall as its text
    smMaxHeight     // as tall as its band
};

enum class TDisplayKind { dkText, dkNumeric, dkDateTime };

// One piece of a text: literal text or an expression in brackets.
enum class TTextPartKind { tpLiteral, tpField, tpDate, tpTime, tpPage, tpTotalPages, tpCount, tpSum };

struct TTextPart {
    TTextPartKind Kind = TTextPartKind::tpLiteral;
    std::string Text;      // literal text, or the expression as written
    std::string DataSet;   // fields and sums
    std::string FieldName; // fields and sums
};

struct TTemplateMemo {
    std::string Name;
    double Left = 0, Top = 0, Width = 0, Height = 0;
    std::string Text; // as stored, with its expressions
    std::vector<TTextPart> Parts;
    TReportFont Font;
    THAlign HAlign = THAlign::haLeft;
    TVAlign VAlign = TVAlign::vaTop;
    bool WordWrap = true;
    double GapX = 2, GapY = 1, LineSpacing = 2, CharSpacing = 0, ParagraphGap = 0;
    TColor Color = clNone;
    TReportFrame Frame;
    TDisplayKind DisplayKind = TDisplayKind::dkText;
    std::string DisplayFormat; // "%2.2n", "YYYY-MM-DD"; empty for the default
    bool HideZeros = false;
    TStretchMode Stretch = TStretchMode::smDontStretch;
    // One line, cut at its end with an ellipsis when it is too long.
    bool EndEllipsis = false;
    // In a data band with a part field: the memo as a part row prints it
    // (its own text, font colour and indent; "PartText", "PartFontColor",
    // "PartIndent"), and as the line of a row repeated at the top of a page
    // its parts continue on prints it ("ContinuedText"). Without the first a
    // part row prints the memo itself; without the second the repeated line
    // leaves the memo out.
    std::shared_ptr<const TTemplateMemo> PartVariant;
    std::shared_ptr<const TTemplateMemo> ContinuedVariant;
    bool HasExpressions() const;
};

struct TTemplateBand {
    std::string Name;
    TBandKind Kind = TBandKind::bkMasterData;
    double Left = 0, Top = 0, Width = 0, Height = 0;
    std::string DataSet;   // master data bands
    bool Stretched = false; // grows with objects that grow
    bool PrintIfDetailEmpty = false;
    // Master data: a row whose value in this field is not zero is a part of
    // the row before it; it is printed but neither counted nor summed.
    std::string PartField;
    std::vector<TTemplateMemo> Memos;
};

struct TTemplatePage {
    std::string Name;
    int PaperSize = 1;
    double PaperWidth = 215.9, PaperHeight = 279.4; // millimetres
    double LeftMargin = 10, TopMargin = 10, RightMargin = 10, BottomMargin = 10;
    int Columns = 1;
    TColor Color = clNone;
    std::vector<TTemplateBand> Bands;
    // The first band of that kind, or null.
    const TTemplateBand* FindBand(TBandKind kind) const;
};

class TReportTemplate {
public:
    std::string Description;
    std::string ScriptText;
    int PreviewButtons = 4095;
    double PreviewZoom = 1;
    std::string PrinterName = "Default";
    std::vector<TTemplatePage> Pages;

    // Raises EReportError for XML that is not a report template.
    static TReportTemplate LoadFromXml(std::string_view xml);
    // The template in the program's resources; EReportError when missing.
    static TReportTemplate LoadFromResource(std::string_view name);
};

// Splits a text into literal pieces and bracketed expressions; raises
// EReportError for an expression it does not know or a bracket left open.
std::vector<TTextPart> ParseTextParts(std::string_view text, std::string_view objectName);

} // namespace engine
