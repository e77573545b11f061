/*
 * Qt tests of TLinkLabel. Hovering underlines the label and can swap in a hover colour, and
 * leaving restores both. A left press and release on the label calls its click handler, and an
 * exception from that handler reaches the guard's error handler instead of leaving the event
 * dispatch. Events are sent straight to the widget, so no window needs to be shown.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QEvent>
#include <QPalette>
#include <QTest>
#include <QWidget>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/ui/Guard.h"

#include "platform/ui/qt/LinkLabel.h"

using ui::TLinkLabel;

namespace {

class LinkLabelTest : public ::testing::Test {
protected:
    // What the window system sends when the pointer comes and goes.
    static void Enter(QWidget& w)
    {
        QEnterEvent e(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QApplication::sendEvent(&w, &e);
    }
    static void Leave(QWidget& w)
    {
        QEvent e(QEvent::Leave);
        QApplication::sendEvent(&w, &e);
    }
    // Reads the colour in effect, whether it is the label's own or inherited from its parent.
    static QColor TextColor(const QWidget& w) { return w.palette().color(QPalette::WindowText); }
};

TEST_F(LinkLabelTest, UnderlinedOnlyWhileTheMouseIsOver)
{
    TLinkLabel label("https://www.quillmarsh.com/");
    EXPECT_EQ(label.cursor().shape(), Qt::PointingHandCursor);
    QFont bold = label.font();
    bold.setBold(true);
    // A bold font set before hovering must survive the underline being added and removed.
    label.setFont(bold);

    EXPECT_FALSE(label.font().underline());
    Enter(label);
    EXPECT_TRUE(label.Hovered());
    EXPECT_TRUE(label.font().underline());
    EXPECT_TRUE(label.font().bold());
    // Enters are not counted, so one leave undoes two enters.
    Enter(label); // a second enter changes nothing
    Leave(label);
    EXPECT_FALSE(label.Hovered());
    EXPECT_FALSE(label.font().underline());
    EXPECT_TRUE(label.font().bold());

    // Sent by code as a plain event, an enter still counts.
    QEvent plainEnter(QEvent::Enter);
    // A plain QEvent::Enter, not only a QEnterEvent, starts the hover.
    QApplication::sendEvent(&label, &plainEnter);
    EXPECT_TRUE(label.font().underline());
    Leave(label);

    // With underlining turned off, hovering leaves the font as it was.
    label.SetUnderlineOnHover(false);
    Enter(label);
    EXPECT_FALSE(label.font().underline());
    Leave(label);
}

TEST_F(LinkLabelTest, HoverColourComesAndGoesBackToTheWindowText)
{
    QWidget window;
    QPalette windowPalette = window.palette();
    windowPalette.setColor(QPalette::WindowText, QColor(0x20, 0x30, 0x40));
    window.setPalette(windowPalette);
    // The window owns the label as its parent, and the label inherits the window's WindowText
    // colour.
    auto* label = new TLinkLabel("\u00A9 2008\u20132026 Quillmarsh", &window);
    label->SetHoverColor(QColor(0, 0, 0xFF));
    ASSERT_EQ(TextColor(*label), QColor(0x20, 0x30, 0x40));

    Enter(*label);
    // The hover colour replaces the inherited colour only while the pointer is over the label.
    EXPECT_EQ(TextColor(*label), QColor(0, 0, 0xFF));
    EXPECT_TRUE(label->font().underline());
    Leave(*label);
    EXPECT_EQ(TextColor(*label), QColor(0x20, 0x30, 0x40));
    EXPECT_FALSE(label->font().underline());

    // Having no palette of its own again, the label follows its window.
    windowPalette.setColor(QPalette::WindowText, QColor(0x50, 0x50, 0x50));
    window.setPalette(windowPalette);
    EXPECT_EQ(TextColor(*label), QColor(0x50, 0x50, 0x50));
}

TEST_F(LinkLabelTest, OwnColourIsKeptWithoutHoverColourAndRestoredWithIt)
{
    TLinkLabel label("www");
    QPalette blue = label.palette();
    blue.setColor(QPalette::WindowText, QColor(0, 0, 0xFF));
    label.setPalette(blue);

    Enter(label);
    // Without a hover colour, the label keeps its own blue on enter.
    EXPECT_EQ(TextColor(label), QColor(0, 0, 0xFF));
    Leave(label);

    label.SetHoverColor(QColor(0xFF, 0, 0));
    Enter(label);
    EXPECT_EQ(TextColor(label), QColor(0xFF, 0, 0));
    Leave(label);
    // Leaving restores the label's own palette colour, not the window's.
    EXPECT_EQ(TextColor(label), QColor(0, 0, 0xFF));
}

TEST_F(LinkLabelTest, LeftClickOnTheLabelCallsTheHandler)
{
    TLinkLabel label("www");
    label.resize(100, 20);
    int clicks = 0;
    label.SetClickHandler([&clicks] { ++clicks; });

    // Only a left press and release both on the label count. Right clicks, releases outside the
    // label and releases with no press do not.
    QTest::mouseClick(&label, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(clicks, 1);
    QTest::mouseClick(&label, Qt::RightButton, {}, QPoint(10, 10));
    EXPECT_EQ(clicks, 1);
    // Pressed, then released off the label: no click.
    QTest::mousePress(&label, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseRelease(&label, Qt::LeftButton, {}, QPoint(150, 10));
    EXPECT_EQ(clicks, 1);
    // A release without a press on the label: no click.
    QTest::mouseRelease(&label, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(clicks, 1);

    // An empty handler turns clicks off without an error.
    label.SetClickHandler({});
    QTest::mouseClick(&label, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(clicks, 1);
}

TEST_F(LinkLabelTest, AnErrorInTheHandlerIsReportedThroughTheGuard)
{
    std::vector<std::string> errors;
    ui::SetGuardErrorHandler([&errors](const std::string& message) { errors.push_back(message); });
    TLinkLabel label("www");
    label.resize(100, 20);
    label.SetClickHandler([] { throw std::runtime_error("no browser"); });
    QTest::mouseClick(&label, Qt::LeftButton, {}, QPoint(10, 10));
    // The handler captures a local vector, so it is removed before the test's locals go out of
    // scope.
    ui::SetGuardErrorHandler({});
    // The runtime_error's message reaches the handler unchanged, and exactly once.
    EXPECT_EQ(errors, std::vector<std::string>{"no browser"});
}

} // namespace
