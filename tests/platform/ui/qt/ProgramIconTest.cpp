/*
 * Checks the program's embedded icon and the decoder behind it: the icon renders at 48 by 48 as a
 * tile with see-through corners and an opaque middle, and bytes that are not a whole image decode
 * to a null pixmap.
 */
#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>

#include "platform/ui/qt/ProgramIcon.h"

namespace {

TEST(ProgramIcon, TheEmbeddedIconIsA48PixelImageWithTransparentCorners)
{
    const QIcon icon = ui::ProgramIcon();
    ASSERT_FALSE(icon.isNull());
    const QImage image = icon.pixmap(48, 48).toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(image.size(), QSize(48, 48));
    // A rounded tile: the corners show what lies behind, the middle is solid.
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(image.pixel(47, 47)), 0);
    EXPECT_EQ(qAlpha(image.pixel(24, 24)), 255);
}

TEST(ProgramIcon, BytesThatAreNoImageGiveANullPixmap)
{
    EXPECT_TRUE(ui::PixmapFromBytes("").isNull());
    EXPECT_TRUE(ui::PixmapFromBytes("\x89PNG\r\n\x1a\n truncated").isNull());
}

} // namespace
