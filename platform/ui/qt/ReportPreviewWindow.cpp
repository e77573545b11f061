#include "platform/ui/qt/ReportPreviewWindow.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPageLayout>
#include <QPageSize>
#include <QPaintDevice>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "platform/fonts/FontErrors.h"
#include "platform/fonts/FontFace.h"
#include "platform/fonts/FontFallback.h"
#include "platform/fonts/FontLookup.h"
#include "platform/fonts/TextShaper.h"
#include "platform/report/Report.h"
#include "platform/report/ReportDrawText.h"
#include "platform/report/ReportPage.h"
#include "platform/report/ReportPreview.h"
#include "platform/report/ReportViewGeometry.h"
#include "platform/report/ResourceTexts.h"
#include "platform/rtl/AtomicFile.h"
#include "platform/rtl/Errors.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/qt/QtBusy.h"

namespace ui {

using namespace engine;

namespace {

QColor ToQColor(TColor color)
{
    const TRgb rgb = ColorToRgb(color);
    return QColor(rgb.Red, rgb.Green, rgb.Blue);
}

Qt::PenStyle ToPenStyle(TReportFrameStyle style)
{
    switch (style) {
    case TReportFrameStyle::fsDash: return Qt::DashLine;
    case TReportFrameStyle::fsDot:
    case TReportFrameStyle::fsAltDot:
    case TReportFrameStyle::fsSquare: return Qt::DotLine;
    case TReportFrameStyle::fsDashDot: return Qt::DashDotLine;
    case TReportFrameStyle::fsDashDotDot: return Qt::DashDotDotLine;
    default: return Qt::SolidLine;
    }
}

Qt::BrushStyle ToBrushStyle(TBrushStyle style)
{
    switch (style) {
    case TBrushStyle::bsClear: return Qt::NoBrush;
    case TBrushStyle::bsHorizontal: return Qt::HorPattern;
    case TBrushStyle::bsVertical: return Qt::VerPattern;
    case TBrushStyle::bsFDiagonal: return Qt::FDiagPattern;
    case TBrushStyle::bsBDiagonal: return Qt::BDiagPattern;
    case TBrushStyle::bsCross: return Qt::CrossPattern;
    case TBrushStyle::bsDiagCross: return Qt::DiagCrossPattern;
    default: return Qt::SolidPattern;
    }
}

QPen FramePen(TColor color, TReportFrameStyle style, double width)
{
    QPen pen(ToQColor(color));
    pen.setWidthF(std::max(width, 0.0));
    pen.setStyle(ToPenStyle(style));
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

// The brush a view fills with, or none for a clear or colourless fill.
QBrush FillBrush(const TReportView& view)
{
    if (view.Color == clNone || view.BrushStyle == TBrushStyle::bsClear) return Qt::NoBrush;
    return QBrush(ToQColor(view.Color), ToBrushStyle(view.BrushStyle));
}

QPointF ToQPoint(const TReportPoint& p) { return QPointF(p.X, p.Y); }

// Frame sides as the shared geometry gives them, each with its own pen.
void DrawStrokes(QPainter& p, const std::vector<TFrameStroke>& strokes)
{
    for (const TFrameStroke& stroke : strokes) {
        p.setPen(FramePen(stroke.Line.Color, stroke.Line.Style, stroke.Line.Width));
        p.drawLine(ToQPoint(stroke.From), ToQPoint(stroke.To));
    }
}

// A view's frame where the PDF draws it; a text object's shadow lies
// along its right and bottom sides, inside its box.
void DrawViewFrame(QPainter& p, const TReportView& view)
{
    const TReportFrame& f = view.Frame;
    if (f.DropShadow && f.Typ != 0 && f.Color != clNone && view.Kind() == TViewKind::Memo) {
        const double s = f.ShadowWidth;
        const double l = view.AbsLeft(), t = view.AbsTop(), w = view.Width - s, h = view.Height - s;
        p.fillRect(QRectF(l + w, t + s, s, h), ToQColor(f.ShadowColor));
        p.fillRect(QRectF(l + s, t + h, w, s), ToQColor(f.ShadowColor));
    }
    DrawStrokes(p, FrameStrokes(view));
}

// A font in the memo's style, without kerning as the PDF sets text.
QFont StyledFont(const TReportMemoView& memo)
{
    QFont font(QString::fromStdString(memo.Font.Name));
    font.setBold((memo.Font.Style & fsBold) != 0);
    font.setItalic((memo.Font.Style & fsItalic) != 0);
    font.setUnderline((memo.Font.Style & fsUnderline) != 0);
    font.setStrikeOut((memo.Font.Style & fsStrikeOut) != 0);
    font.setKerning(false);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// The font of a memo, `size` points at 96 painter units to the inch: its
// point size is given for the device's own resolution, so a text keeps its
// size on the screen and on a printer of any resolution alike.
QFont MemoFont(const QPainter& p, const TReportMemoView& memo, double size)
{
    QFont font = StyledFont(memo);
    const int dpi = p.device() ? std::max(p.device()->logicalDpiY(), 1) : PixelsPerInch;
    // No lower clamp: in report pixels at 1200 dpi an 8 pt text asks for
    // well under one point, and the painter's scale makes it 8 pt again.
    font.setPointSizeF(std::max(size, 0.01) * PixelsPerInch / dpi);
    return font;
}

// Rotated text turns about the box's centre, laid out by Qt in the box with
// width and height swapped for quarter turns.
void DrawRotatedMemo(QPainter& p, const TReportMemoView& memo, const QRectF& box)
{
    int flags = Qt::AlignVCenter;
    switch (memo.HAlign) {
    case THAlign::haRight: flags |= Qt::AlignRight; break;
    case THAlign::haCenter: flags |= Qt::AlignHCenter; break;
    default: flags |= Qt::AlignLeft; break;
    }
    if (memo.WordWrap) flags |= Qt::TextWordWrap;
    QString text;
    for (std::size_t i = 0; i < memo.Memo.size(); ++i) {
        if (i > 0) text += QLatin1Char('\n');
        text += QString::fromStdString(memo.Memo[i]);
    }
    const QRectF inner = box.adjusted(memo.GapX, memo.GapY, -memo.GapX, -memo.GapY);
    p.translate(box.center());
    p.rotate(-memo.Rotation);
    const bool quarter = (std::abs(memo.Rotation) / 90) % 2 == 1;
    const double w = quarter ? inner.height() : inner.width();
    const double h = quarter ? inner.width() : inner.height();
    p.drawText(QRectF(-w / 2, -h / 2, w, h), flags, text);
}

// The faces of the report's fonts, as the PDF text path finds them. The
// caller holds the text layout's lock (the preview paints on the window's
// thread, a printout on a worker).
const fonts::TFontFace* PreviewFace(const TReportFont& font)
{
    static std::map<std::tuple<std::string, bool, bool>, std::unique_ptr<fonts::TFontFace>> faces;
    const auto key = std::make_tuple(font.Name, (font.Style & fsBold) != 0, (font.Style & fsItalic) != 0);
    auto it = faces.find(key);
    if (it != faces.end()) return it->second.get();
    std::unique_ptr<fonts::TFontFace> face;
    try {
        face = fonts::TFontFace::Open(fonts::FindFontFile({font.Name, std::get<1>(key), std::get<2>(key)}));
    } catch (const fonts::EFontError&) {
        face.reset();
    }
    return faces.emplace(key, std::move(face)).first->second.get();
}

// Pixels to the em of the fonts texts are drawn in: whole pixels at this
// size are thousandths of the em, the unit of the PDF's advances, so Qt's
// layout of a stretch of text comes out as long as the PDF's.
constexpr int DrawEm = 1000;

// Draws the lines the engine's text layout gives, each where the PDF text
// path puts it and in the faces the PDF embeds: the preview, the printout
// and the PDF show one layout at any device resolution. Each stretch of one
// face starts where the PDF's advances put it.
void DrawMemo(QPainter& p, const TReportMemoView& memo, const QRectF& box)
{
    if (memo.Memo.empty()) return;
    // The faces and the shaper are shared with every other drawing thread.
    const TDrawTextLock lock(ReportDrawText());
    p.save();
    if (memo.Clipped) p.setClipRect(box, Qt::IntersectClip);
    p.setPen(ToQColor(memo.Font.Color == clNone ? clBlack : memo.Font.Color));
    const fonts::TFontFace* face = PreviewFace(memo.Font);
    if (memo.Rotation % 360 != 0 || !face) {
        p.setFont(MemoFont(p, memo, memo.Font.Size));
        DrawRotatedMemo(p, memo, box);
        p.restore();
        return;
    }
    // Report pixels to the em: the font's size in points at 96 to the inch.
    const double em = memo.Font.Size * PixelsPerInch / 72.0;
    const auto direction =
        memo.RTLReading ? fonts::TParagraphDirection::RightToLeft : fonts::TParagraphDirection::LeftToRight;
    // The faces the PDF sets the characters in that the font lacks.
    const fonts::TFontStyleRequest request{memo.Font.Name, (memo.Font.Style & fsBold) != 0,
                                           (memo.Font.Style & fsItalic) != 0};
    QFont font = StyledFont(memo);
    font.setPixelSize(DrawEm);
    font.setStyleStrategy(QFont::NoFontMerging); // the face chosen, not one Qt prefers
    for (const TMemoLine& line : LayOutMemoLines(memo)) {
        const std::vector<fonts::TShapedGlyph> glyphs =
            fonts::ShapeText(*face, rtl::Utf8ToUtf16(line.Text), direction,
                             [&request](char32_t c) { return fonts::FontFallback().FaceFor(c, request); });
        double x = line.X;
        for (std::size_t i = 0; i < glyphs.size();) {
            const fonts::TFontFace* runFace = glyphs[i].Face ? glyphs[i].Face : face;
            // The run's clusters in visual order; a run whose clusters go
            // backwards is right to left and is handed over in logical order.
            std::vector<const std::u16string*> texts;
            double width = 0;
            bool backwards = false;
            std::size_t j = i;
            for (; j < glyphs.size() && (glyphs[j].Face ? glyphs[j].Face : face) == runFace; ++j) {
                if (j > i && glyphs[j].Cluster < glyphs[j - 1].Cluster) backwards = true;
                if (!glyphs[j].Text.empty()) texts.push_back(&glyphs[j].Text);
                width += glyphs[j].Advance * em / 1000.0;
            }
            if (backwards) std::reverse(texts.begin(), texts.end());
            QString text;
            for (const std::u16string* t : texts)
                text += QString::fromUtf16(t->data(), static_cast<qsizetype>(t->size()));
            font.setFamily(QString::fromStdString(runFace->FamilyName()));
            p.setFont(font);
            p.save();
            p.translate(x, line.Baseline);
            p.scale(em / DrawEm, em / DrawEm);
            p.drawText(QPointF(0, 0), text);
            p.restore();
            x += width;
            i = j;
        }
    }
    p.restore();
}

void DrawShape(QPainter& p, const TReportShapeView& shape, const QRectF& r)
{
    const TReportFrame& f = shape.Frame;
    p.setPen(f.Color == clNone ? QPen(Qt::NoPen) : FramePen(f.Color, f.Style, f.Width));
    p.setBrush(FillBrush(shape));
    switch (shape.Shape) {
    case TReportShapeKind::skRectangle: p.drawRect(r); break;
    case TReportShapeKind::skRoundRectangle: {
        const double radius = shape.Curve > 0 ? shape.Curve : std::min(r.width(), r.height()) / 4;
        p.drawRoundedRect(r, radius, radius);
        break;
    }
    case TReportShapeKind::skEllipse: p.drawEllipse(r); break;
    case TReportShapeKind::skTriangle:
        p.drawPolygon(QPolygonF({QPointF(r.center().x(), r.top()), r.bottomRight(), r.bottomLeft()}));
        break;
    case TReportShapeKind::skDiamond:
        p.drawPolygon(QPolygonF({QPointF(r.center().x(), r.top()), QPointF(r.right(), r.center().y()),
                                 QPointF(r.center().x(), r.bottom()), QPointF(r.left(), r.center().y())}));
        break;
    case TReportShapeKind::skDiagonal1: p.drawLine(r.bottomLeft(), r.topRight()); break;
    case TReportShapeKind::skDiagonal2: p.drawLine(r.topLeft(), r.bottomRight()); break;
    }
    p.setBrush(Qt::NoBrush);
}

void DrawCheckBox(QPainter& p, const TReportCheckBoxView& box)
{
    const TCheckMark mark = CheckMarkOf(box);
    if (mark.Lines.empty()) return;
    QPen pen(ToQColor(box.CheckColor));
    pen.setWidthF(std::max(mark.Width, 0.0));
    pen.setCapStyle(mark.SquareCap ? Qt::SquareCap : Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
    for (const auto& line : mark.Lines) {
        QPolygonF polyline;
        for (const TReportPoint& point : line) polyline << ToQPoint(point);
        p.drawPolyline(polyline);
    }
}

QImage ToQImage(const TReportGraphic& g)
{
    QImage image(g.Width, g.Height, QImage::Format_ARGB32);
    const std::size_t needed = static_cast<std::size_t>(g.Width) * static_cast<std::size_t>(g.Height);
    if (g.Pixels.size() < needed) return {};
    for (int y = 0; y < g.Height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < g.Width; ++x) {
            const std::uint32_t px = g.Pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(g.Width) +
                                              static_cast<std::size_t>(x)];
            line[x] = g.Transparent ? px : (px | 0xFF000000u);
        }
    }
    return image;
}

void DrawPicture(QPainter& p, const TReportPictureView& view, const QRectF& r)
{
    if (!view.Picture || view.Picture->Empty()) return;
    const QImage image = ToQImage(*view.Picture);
    if (image.isNull()) return;
    QRectF target = r;
    if (!view.Stretched) {
        target.setSize(QSizeF(image.width(), image.height()));
        if (view.Center) target.moveCenter(r.center());
    } else if (view.KeepAspectRatio) {
        const QSizeF fitted = QSizeF(image.size()).scaled(r.size(), Qt::KeepAspectRatio);
        target.setSize(fitted);
        if (view.Center) target.moveCenter(r.center());
    }
    p.save();
    p.setClipRect(r, Qt::IntersectClip);
    p.drawImage(target, image);
    p.restore();
}

void DrawView(QPainter& p, const TReportView& view)
{
    const QRectF r(view.AbsLeft(), view.AbsTop(), view.Width, view.Height);
    if (view.Kind() == TViewKind::Line) {
        const TReportFrame& f = view.Frame;
        if (f.Color == clNone) return;
        p.setPen(FramePen(f.Color, f.Style, f.Width));
        p.drawLine(r.topLeft(), r.bottomRight());
        return;
    }
    if (view.Kind() != TViewKind::Shape) {
        const QBrush fill = FillBrush(view);
        if (fill.style() != Qt::NoBrush) p.fillRect(r, fill);
    }
    switch (view.Kind()) {
    case TViewKind::Memo: DrawMemo(p, static_cast<const TReportMemoView&>(view), r); break;
    case TViewKind::Shape: DrawShape(p, static_cast<const TReportShapeView&>(view), r); return;
    case TViewKind::CheckBox: DrawCheckBox(p, static_cast<const TReportCheckBoxView&>(view)); break;
    case TViewKind::Picture: DrawPicture(p, static_cast<const TReportPictureView&>(view), r); break;
    default: break;
    }
    DrawViewFrame(p, view);
}

void DrawObjects(QPainter& p, const TReportComponent& parent, unsigned visibility)
{
    for (const auto& child : parent.Objects()) {
        // AsView is not const; the drawing only reads the view.
        const TReportView* view = const_cast<TReportComponent&>(*child).AsView();
        if (view) {
            if ((view->Visibility & visibility) != 0) DrawView(p, *view);
        }
        DrawObjects(p, *child, visibility);
    }
}

// Whether the file a print wrote ends as a whole PDF does: the print
// engine does not tell of a write that failed (a full disk), so a file cut
// short must not replace the old one. Only a plain file is read back.
bool EndsLikeAPdf(const std::string& path)
{
    QFile file(QFile::decodeName(QByteArray::fromStdString(path)));
    if (!QFileInfo(file).isFile()) return true;
    if (!file.open(QIODevice::ReadOnly)) return false;
    const qint64 size = file.size();
    if (size > 1024) file.seek(size - 1024);
    return file.readAll().contains("%%EOF");
}

// "Page 3 of 12".
std::string PageOfText(int page, int pages)
{
    std::string text = ResourceText("PageOf");
    for (const int n : {page, pages}) {
        const std::size_t at = text.find("%d");
        if (at != std::string::npos) text.replace(at, 2, std::to_string(n));
    }
    return text;
}

} // namespace

void PaintReportPage(QPainter& painter, const TReportPage& page, double scale, unsigned visibility)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.scale(scale, scale);
    const QRectF paper(0, 0, page.Width, page.Height);
    painter.fillRect(paper, page.Color == clNone ? QColor(Qt::white) : ToQColor(page.Color));
    if (page.BackgroundPicture && !page.BackgroundPicture->Empty()) {
        const QImage image = ToQImage(*page.BackgroundPicture);
        if (!image.isNull()) painter.drawImage(paper, image);
    }
    // The page's frame where the PDF draws it, from the paper's corner.
    DrawStrokes(painter, PageFrameStrokes(page));
    // The PDF places the objects a twentieth of the margins (in points) in
    // from the paper's corner; the printout and preview follow it.
    painter.translate(page.LeftMargin * 0.05 / 0.75, page.TopMargin * 0.05 / 0.75);
    DrawObjects(painter, page.Objects(), visibility);
    painter.restore();
}

TReportPageWidget::TReportPageWidget(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TReportPageWidget::SetPage(const TReportPage* page, double zoom)
{
    FPage = page;
    FZoom = zoom;
    FFrozen = QPixmap();
    if (FPage)
        setFixedSize(static_cast<int>(std::ceil(FPage->Width * FZoom)), static_cast<int>(std::ceil(FPage->Height * FZoom)));
    else
        setFixedSize(1, 1);
    update();
}

void TReportPageWidget::Freeze()
{
    const QRect inSight = visibleRegion().boundingRect();
    FFrozen = inSight.isEmpty() ? QPixmap() : grab(inSight);
    FFrozenAt = inSight.topLeft();
    FPage = nullptr;
}

void TReportPageWidget::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), palette().color(QPalette::Dark));
    if (FPage) PaintReportPage(painter, *FPage, FZoom, vsPreview);
    else if (!FFrozen.isNull()) painter.drawPixmap(FFrozenAt, FFrozen);
}

TReportPreviewWindow::TReportPreviewWindow(TReport& report, QWidget* parent)
    : QDialog(parent), FReport(report), FPreview(std::make_unique<TReportPreview>(report))
{
    setWindowTitle(tr("Preview"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* toolbar = new QToolBar(this);
    layout->addWidget(toolbar);

    auto act = [&](const QString& text, const QKeySequence& key, auto handler) {
        QAction* a = toolbar->addAction(text);
        if (!key.isEmpty()) a->setShortcut(key);
        QObject::connect(a, &QAction::triggered, this, handler);
        return a;
    };
    PrintAction = act(tr("Print..."), QKeySequence::Print, [this] { PrintReport(); });

    const std::vector<std::string> labels = FPreview->ExportLabels();
    if (!labels.empty()) {
        auto* exportButton = new QToolButton(toolbar);
        exportButton->setText(tr("Export"));
        exportButton->setPopupMode(QToolButton::InstantPopup);
        auto* menu = new QMenu(exportButton);
        for (std::size_t i = 0; i < labels.size(); ++i) {
            QAction* a = menu->addAction(QString::fromStdString(labels[i]));
            const int index = static_cast<int>(i);
            QObject::connect(a, &QAction::triggered, this, [this, index] { ExportReport(index); });
        }
        exportButton->setMenu(menu);
        toolbar->addWidget(exportButton);
    }
    toolbar->addSeparator();
    FirstAction = act(tr("First"), QKeySequence(Qt::Key_Home), [this] { FPreview->First(); Refresh(); });
    PriorAction = act(tr("Previous"), QKeySequence(Qt::Key_PageUp), [this] { FPreview->Prior(); Refresh(); });
    FPageLabel = new QLabel(toolbar);
    FPageLabel->setObjectName(QStringLiteral("pageLabel"));
    toolbar->addWidget(FPageLabel);
    NextAction = act(tr("Next"), QKeySequence(Qt::Key_PageDown), [this] { FPreview->Next(); Refresh(); });
    LastAction = act(tr("Last"), QKeySequence(Qt::Key_End), [this] { FPreview->Last(); Refresh(); });
    toolbar->addSeparator();
    ZoomOutAction = act(tr("Zoom out"), QKeySequence::ZoomOut, [this] { FPreview->SetZoom(FPreview->Zoom() / 1.25); Refresh(); });
    ZoomInAction = act(tr("Zoom in"), QKeySequence::ZoomIn, [this] { FPreview->SetZoom(FPreview->Zoom() * 1.25); Refresh(); });
    toolbar->addSeparator();
    act(tr("Close"), QKeySequence(), [this] { reject(); });

    FScroll = new QScrollArea(this);
    FScroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    FScroll->setBackgroundRole(QPalette::Dark);
    FPageWidget = new TReportPageWidget;
    FScroll->setWidget(FPageWidget);
    layout->addWidget(FScroll, 1);

    FProgressLine = new QWidget(this);
    auto* progressLayout = new QHBoxLayout(FProgressLine);
    FProgressText = new QLabel(FProgressLine);
    // Room for large page numbers, so the bar keeps its place as they grow.
    FProgressText->setMinimumWidth(
        FProgressText->fontMetrics().horizontalAdvance(QString::fromStdString(PageOfText(88888, 88888))));
    FProgressBar = new QProgressBar(FProgressLine);
    FProgressBar->setTextVisible(false);
    FCancelButton = new QPushButton(QString::fromStdString(ResourceText(2)), FProgressLine);
    FCancelButton->setFocusPolicy(Qt::NoFocus); // a key must not reach it: only its click acts
    QObject::connect(FCancelButton, &QPushButton::clicked, this, [this] { FCancelRequested = true; });
    progressLayout->addWidget(FProgressText);
    progressLayout->addWidget(FProgressBar, 1);
    progressLayout->addWidget(FCancelButton);
    FProgressLine->hide();
    layout->addWidget(FProgressLine);

    FPrintDialog = [this](QPrinter& printer, std::string& range, int pageCount) {
        QPrintDialog dialog(&printer, this);
        dialog.setMinMax(1, pageCount);
        if (dialog.exec() != QDialog::Accepted) return false;
        range.clear();
        if (printer.printRange() == QPrinter::PageRange)
            range = std::to_string(printer.fromPage()) + "-" + std::to_string(printer.toPage());
        return true;
    };
    FShowError = [this](const std::string& message) {
        QMessageBox::warning(this, windowTitle(), QString::fromStdString(message));
    };
    FitToScreen();
    Refresh();
}

TReportPreviewWindow::~TReportPreviewWindow() = default;

void TReportPreviewWindow::FitToScreen()
{
    // 900 x 1000 where there is room; on a smaller screen the window with
    // its frame stays inside the screen's free area, centred on it.
    const QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        resize(900, 1000);
        return;
    }
    const QRect area = screen->availableGeometry();
    // The window manager's frame is not known before the window is shown;
    // leave room for a title bar, borders and a small gap.
    const QSize frame(32, 64);
    const QSize size = QSize(900, 1000).boundedTo(area.size() - frame);
    resize(size);
    move(area.center() - QPoint((size.width() + frame.width()) / 2, (size.height() + frame.height()) / 2) +
         QPoint(frame.width() / 4, frame.height() / 4));
}

void TReportPreviewWindow::Refresh()
{
    FReport.PreviewPageIndex = FPreview->PageIndex();
    FPageLabel->setText(QString::fromStdString(FPreview->PageCaption()));
    const bool any = FPreview->PageCount() > 0;
    FirstAction->setEnabled(FPreview->CanPrior());
    PriorAction->setEnabled(FPreview->CanPrior());
    NextAction->setEnabled(FPreview->CanNext());
    LastAction->setEnabled(FPreview->CanNext());
    PrintAction->setEnabled(any);
    FPageWidget->SetPage(FPreview->CurrentPage(), FPreview->Zoom());
}

bool TReportPreviewWindow::PrintReport()
{
    if (FPreview->PageCount() == 0) return false;
    QPrinter printer(QPrinter::HighResolution);
    std::string range;
    if (!FPrintDialog || !FPrintDialog(printer, range, FPreview->PageCount())) return false;
    const bool printed = PrintTo(printer, range);
    if (!printed && !FCancelRequested && FShowError)
        FShowError(FPrintError.empty() ? "The report could not be printed." : FPrintError);
    return printed;
}

bool TReportPreviewWindow::PrintTo(QPrinter& printer, const std::string& range)
{
    FPrintError.clear();
    // A print to a file fills a temporary file beside it, which replaces
    // the file only once every page is printed: a cancel or a failure
    // leaves no half file and an existing one as it was.
    const QString target = printer.outputFileName();
    std::unique_ptr<rtl::TAtomicFile> file;
    if (!target.isEmpty()) {
        try {
            file = std::make_unique<rtl::TAtomicFile>(QFile::encodeName(target).toStdString());
            file->HandOverToNamedWriter();
        } catch (const rtl::EFileError& e) {
            FPrintError = e.what();
            return false;
        }
        printer.setOutputFileName(QFile::decodeName(QByteArray::fromStdString(file->WritingPath())));
    }
    QPainter painter;
    bool started = false, failed = false;
    printer.setFullPage(true);
    const auto printPage = [&](const TReportPage& page, int) {
        const QPageSize size(QSizeF(page.PaperWidth, page.PaperHeight), QPageSize::Millimeter);
        // The size as it stands, so a wide page prints wide.
        printer.setPageLayout(QPageLayout(size, QPageLayout::Portrait, QMarginsF()));
        if (!started) {
            if (!painter.begin(&printer)) {
                failed = true;
                return false;
            }
            started = true;
        } else if (!printer.newPage()) {
            failed = true;
            return false;
        }
        PaintReportPage(painter, page, printer.resolution() / PixelsPerInch, vsPrint);
        return true;
    };
    // The caller's printer names the file it asked for again afterwards.
    const std::unique_ptr<QPrinter, std::function<void(QPrinter*)>> renamed(
        file ? &printer : nullptr, [&target](QPrinter* p) { p->setOutputFileName(target); });
    bool printed = RunWithProgress([&] {
        const bool all = FPreview->Print(range, printPage, [this](int done, int total) {
            return ReportProgress(done, total);
        });
        if (!all && started && FCancelRequested) printer.abort();
        // The last page reaches the device only here.
        if (started && !painter.end()) failed = true;
        return all;
    });
    printed = printed && started && !failed;
    if (file) {
        try {
            if (printed && !EndsLikeAPdf(file->WritingPath()))
                throw rtl::EFileError("Cannot write file \"" + file->Path() + "\": it was not written whole");
            if (printed) file->Commit();
            else file->Abort();
        } catch (const rtl::EFileError& e) {
            FPrintError = e.what();
            printed = false;
        }
    }
    return printed;
}

bool TReportPreviewWindow::ExportReport(int index)
{
    TExportRun run;
    run.Run = [this](const std::function<bool()>& work) { return RunWithProgress(work); };
    run.Progress = [this](int done, int total) { return ReportProgress(done, total); };
    const bool done = FPreview->Export(index, run);
    if (!done && !FReport.LastError.empty() && FShowError) FShowError(FReport.LastError);
    return done;
}

bool TReportPreviewWindow::RunWithProgress(const std::function<bool()>& work)
{
    FCancelRequested = false;
    FProgressDone = 0;
    FProgressTotal = 0;
    FProgressPosted = false;
    FProgressText->clear();
    FProgressBar->setRange(0, 0); // busy until the first page is done
    FProgressLine->show();
    FPageWidget->Freeze();
    const auto end = [this] {
        FProgressLine->hide();
        Refresh(); // the page in sight is read again
    };
    bool done = false;
    try {
        done = RunBusy(work, FCancelButton);
    } catch (...) {
        end();
        throw;
    }
    end();
    return done;
}

bool TReportPreviewWindow::ReportProgress(int done, int total)
{
    FProgressDone = done;
    FProgressTotal = total;
    // One update waits in the window's queue at a time; it shows the latest.
    if (!FProgressPosted.exchange(true)) QMetaObject::invokeMethod(this, [this] { ShowProgress(); }, Qt::QueuedConnection);
    return !FCancelRequested;
}

void TReportPreviewWindow::ShowProgress()
{
    FProgressPosted = false;
    const int done = FProgressDone, total = FProgressTotal;
    FProgressText->setText(QString::fromStdString(PageOfText(done, total)));
    FProgressBar->setRange(0, std::max(total, 1));
    FProgressBar->setValue(done);
}

} // namespace ui
