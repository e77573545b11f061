#pragma once
// The objects of a prepared page. A component owns its children; bands are
// containers whose children are the views. Positions are report pixels (96
// to the inch) relative to the parent; a component without a parent is
// placed from the paper's top left corner, margins included.

#include <memory>
#include <string>
#include <vector>

#include "platform/report/ReportTypes.h"

namespace engine {

class TReportView;

// What a view is, for code that picks a drawing path per object without a
// chain of dynamic casts. A class derived from one of the views keeps its
// base's kind, as a cast to the base would find it.
enum class TViewKind { View, Memo, Line, Shape, CheckBox, Picture };

class TReportComponent {
public:
    virtual ~TReportComponent();
    TReportComponent() = default;
    TReportComponent(const TReportComponent&) = delete;
    TReportComponent& operator=(const TReportComponent&) = delete;

    // The engine's class name, for the few places that test it by name.
    virtual const char* ClassName() const { return "TReportComponent"; }
    // The component as a view, or null for containers.
    virtual TReportView* AsView() { return nullptr; }

    std::string Name;
    double Left = 0, Top = 0, Width = 0, Height = 0;

    double AbsLeft() const { return FParent ? FParent->AbsLeft() + Left : Left; }
    double AbsTop() const { return FParent ? FParent->AbsTop() + Top : Top; }

    TReportComponent* Parent() const { return FParent; }
    const std::vector<std::unique_ptr<TReportComponent>>& Objects() const { return FObjects; }

    // Takes ownership of `child` and returns it, typed as given.
    template <class T>
    T* Add(std::unique_ptr<T> child) {
        T* raw = child.get();
        raw->FParent = this;
        FObjects.push_back(std::move(child));
        return raw;
    }
    template <class T>
    T* Add() { return Add(std::make_unique<T>()); }

private:
    TReportComponent* FParent = nullptr;
    std::vector<std::unique_ptr<TReportComponent>> FObjects;
};

// A band of the prepared page: a container, never drawn itself.
class TReportBand : public TReportComponent {
public:
    const char* ClassName() const override { return "TReportBand"; }
};

struct TRealBounds {
    double Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// Anything that paints: the base of every drawn object.
class TReportView : public TReportComponent {
public:
    const char* ClassName() const override { return "TReportView"; }
    TReportView* AsView() override { return this; }
    virtual TViewKind Kind() const { return TViewKind::View; }
    TColor Color = clNone; // fill
    TBrushStyle BrushStyle = TBrushStyle::bsSolid;
    TReportFrame Frame;
    TReportHyperlink Hyperlink;
    std::string URL;
    std::uint8_t Visibility = vsAll;
    // The area the view paints, which the views here keep to their own box.
    virtual TRealBounds GetRealBounds() const;
};

enum class THAlign { haLeft, haRight, haCenter, haBlock };
enum class TVAlign { vaTop, vaBottom, vaCenter };

struct TReportHighlight {
    bool Active = false;
    bool HasFont = false;
    TReportFont Font;
    TColor Color = clNone;
};

class TReportMemoView : public TReportView {
public:
    const char* ClassName() const override { return "TReportMemoView"; }
    TViewKind Kind() const override { return TViewKind::Memo; }
    std::vector<std::string> Memo; // the text lines
    TReportFont Font;
    THAlign HAlign = THAlign::haLeft;
    TVAlign VAlign = TVAlign::vaTop;
    int Rotation = 0; // degrees
    bool RTLReading = false;
    bool WordWrap = true;
    bool WordBreak = false;
    bool Clipped = true;
    bool Wysiwyg = true;
    bool AllowHTMLTags = false;
    double CharSpacing = 0, GapX = 2, GapY = 1, LineSpacing = 2, ParagraphGap = 0;
    bool Underlines = false;
    TReportHighlight Highlight;
    // The lines joined by CR LF.
    std::string Text() const;
};

class TReportLineView : public TReportView {
public:
    const char* ClassName() const override { return "TReportLineView"; }
    TViewKind Kind() const override { return TViewKind::Line; }
    TReportLineView() { Frame.Typ = ftLeft; }
    bool ArrowStart = false, ArrowEnd = false;
    int ArrowLength = 20, ArrowWidth = 5;
    bool ArrowSolid = false;
};

enum class TReportShapeKind { skRectangle, skRoundRectangle, skEllipse, skTriangle, skDiamond, skDiagonal1, skDiagonal2 };

class TReportShapeView : public TReportView {
public:
    const char* ClassName() const override { return "TReportShapeView"; }
    TViewKind Kind() const override { return TViewKind::Shape; }
    TReportShapeKind Shape = TReportShapeKind::skRectangle;
    int Curve = 0;
};

enum class TCheckStyle { csCross, csCheck, csLineCross, csPlus };
enum class TUncheckStyle { usEmpty, usCross, usLineCross, usMinus };

class TReportCheckBoxView : public TReportView {
public:
    const char* ClassName() const override { return "TReportCheckBoxView"; }
    TViewKind Kind() const override { return TViewKind::CheckBox; }
    bool Checked = true;
    TCheckStyle CheckStyle = TCheckStyle::csCheck;
    TUncheckStyle UncheckStyle = TUncheckStyle::usEmpty;
    TColor CheckColor = clBlack;
};

// A raster picture: 32-bit pixels, rows top to bottom, 0xAARRGGBB.
struct TReportGraphic {
    int Width = 0, Height = 0;
    bool Transparent = false;
    std::vector<std::uint32_t> Pixels;
    bool Empty() const { return Width <= 0 || Height <= 0; }
};

class TReportPictureView : public TReportView {
public:
    const char* ClassName() const override { return "TReportPictureView"; }
    TViewKind Kind() const override { return TViewKind::Picture; }
    std::shared_ptr<TReportGraphic> Picture; // null: no graphic
    bool Stretched = true, Center = false, KeepAspectRatio = true, Transparent = false;
    TColor TransparentColor = clWhite;
};

} // namespace engine
