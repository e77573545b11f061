/*
 * Qt tests of TAboutDialog built from a TAboutWindowData. They check the fixed size and captions,
 * the bold blue link labels with a pointing cursor, and the embedded icon as picture. They also
 * check hover underlining, link clicks going to the data's OpenURL callback, and OK accepting the
 * dialog. The fixture fills the data with sample texts and records each opened URL instead of
 * starting a browser.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <string>
#include <vector>

#include "platform/sys/Resources.h"
#include "platform/ui/qt/AboutDialog.h"
#include "platform/ui/qt/LinkLabel.h"

using ui::TAboutDialog;

namespace {

class AboutDialogTest : public ::testing::Test {
protected:
    AboutDialogTest()
    {
        Data.ProductName = "Veskora";
        Data.VersionText = "Version 0.1.0-debian";
        Data.ProductURL = "https://www.quillmarsh.com/veskora/";
        Data.ProductHint = "https://www.quillmarsh.com/veskora/?version=0.1.0-debian";
        Data.Copyright = "\u00A9 2008\u20132026 Quillmarsh";
        Data.MakerURL = "https://www.quillmarsh.com/";
        // An absent resource gives empty icon data rather than an error here.
        Data.IconData = sys::FindResource("MAINICON").value_or("");
        // Never a real browser: clicks are only recorded.
        Data.OpenURL = [this](const std::string& url) { Opened.push_back(url); };
    }

    static std::string Text(const QLabel* label) { return label->text().toStdString(); }
    static void Click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(3, 3)); }

    ui::TAboutWindowData Data;
    std::vector<std::string> Opened;
};

TEST_F(AboutDialogTest, ShowsTheDataInAFixedWindow)
{
    TAboutDialog dialog(Data);
    EXPECT_EQ(dialog.windowTitle().toStdString(), "About");
    // Equal minimum and maximum sizes fix the window at 334 by 190.
    EXPECT_EQ(dialog.minimumSize(), QSize(334, 190));
    EXPECT_EQ(dialog.maximumSize(), QSize(334, 190));
    EXPECT_EQ(Text(dialog.laProductName), "Veskora");
    EXPECT_TRUE(dialog.laProductName->font().bold());
    EXPECT_EQ(Text(dialog.laVersion), "Version 0.1.0-debian");
    EXPECT_EQ(Text(dialog.laCopyright), "\u00A9 2008\u20132026 Quillmarsh");
    EXPECT_EQ(Text(dialog.www), "https://www.quillmarsh.com/veskora/");
    // The product link shows its URL and carries the longer hint as its tooltip.
    EXPECT_EQ(dialog.www->toolTip().toStdString(), "https://www.quillmarsh.com/veskora/?version=0.1.0-debian");
    EXPECT_EQ(Text(dialog.laQuillmarshURL), "https://www.quillmarsh.com/");
    for (const ui::TLinkLabel* link : {dialog.www, dialog.laQuillmarshURL}) {
        EXPECT_TRUE(link->font().bold());
        EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(0, 0, 0xFF));
        EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
    }
    EXPECT_EQ(dialog.OKButton->text().toStdString(), "OK");
    EXPECT_TRUE(dialog.OKButton->isDefault());

    // The embedded icon fills the 48 × 48 picture.
    ASSERT_EQ(dialog.Image1->size(), QSize(48, 48));
    const QImage icon = dialog.Image1->pixmap().toImage();
    ASSERT_FALSE(icon.isNull());
    // The pixmap may be larger than 48 pixels, so only a lower bound is checked.
    EXPECT_GE(icon.width(), 48);
    EXPECT_GE(icon.height(), 48);

    // Laid out at its fixed size, every text is shown whole.
    dialog.show();
    for (const QLabel* label : {dialog.laProductName, dialog.laVersion, static_cast<QLabel*>(dialog.laCopyright),
                                static_cast<QLabel*>(dialog.www), static_cast<QLabel*>(dialog.laQuillmarshURL)}) {
        // A label narrower than its size hint would clip its text, and one outside the dialog's
        // rectangle would be cut off.
        EXPECT_GE(label->width(), label->sizeHint().width()) << Text(label);
        EXPECT_TRUE(dialog.rect().contains(label->geometry())) << Text(label);
    }
    EXPECT_TRUE(dialog.rect().contains(dialog.OKButton->geometry()));
    dialog.hide();
}

TEST_F(AboutDialogTest, LinksOpenTheirTargetsThroughTheInjectedOpener)
{
    TAboutDialog dialog(Data);
    dialog.resize(334, 190);
    Click(dialog.www);
    Click(dialog.laQuillmarshURL);
    Click(dialog.laCopyright);
    EXPECT_EQ(Opened, (std::vector<std::string>{"https://www.quillmarsh.com/veskora/?version=0.1.0-debian",
                                                "https://www.quillmarsh.com/", "https://www.quillmarsh.com/"}));

    // Without a hint the product link opens its caption.
    Data.ProductHint.clear();
    TAboutDialog noHint(Data);
    Opened.clear();
    Click(noHint.www);
    EXPECT_EQ(Opened, (std::vector<std::string>{"https://www.quillmarsh.com/veskora/"}));
}

TEST_F(AboutDialogTest, LinksUnderlineWhileHovered)
{
    TAboutDialog dialog(Data);
    for (ui::TLinkLabel* link : {dialog.www, dialog.laQuillmarshURL}) {
        // An enter event with local, scene and global positions, as a real pointer move would
        // produce.
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QApplication::sendEvent(link, &enter);
        EXPECT_TRUE(link->font().underline()) << Text(link);
        // Hovering adds the underline without losing the bold the dialog set.
        EXPECT_TRUE(link->font().bold()) << Text(link);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(link, &leave);
        EXPECT_FALSE(link->font().underline()) << Text(link);
    }
}

TEST_F(AboutDialogTest, OkAcceptsTheDialog)
{
    TAboutDialog dialog(Data);
    dialog.show();
    QTest::mouseClick(dialog.OKButton, Qt::LeftButton);
    // Clicking OK closes the dialog with Accepted.
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(AboutDialogTest, UnreadableIconLeavesThePictureEmpty)
{
    Data.IconData = "not an image";
    TAboutDialog dialog(Data);
    // Icon bytes that do not decode as an image leave the pixmap empty, while the rest of the
    // dialog is still filled in.
    EXPECT_TRUE(dialog.Image1->pixmap().isNull());
    EXPECT_EQ(Text(dialog.laProductName), "Veskora");
}

} // namespace
