// What the main window looks like, read from offscreen grabs: the striped
// rows of the transactions list, and the picture of the window the
// documentation shows (written to docs/ when VESKORA_SCREENSHOT_DIR names a
// folder).

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QColor>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QTabWidget>

#include <cstdlib>
#include <string>
#include <sys/stat.h>

#include "tests/app/qt/MainWindowTestSupport.h"

namespace {

using mainwindowtest::MainWindowFixture;

// The share of the pixels of `rect` (in the image) that have `color`.
double ShareOf(const QImage& image, const QRect& rect, const QColor& color)
{
    int hits = 0, all = 0;
    const QRect r = rect.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            ++all;
            hits += image.pixelColor(x, y).rgb() == color.rgb();
        }
    return all ? static_cast<double>(hits) / all : 0;
}

TEST_F(MainWindowFixture, EvenDisplayRowsAreStripedLightCyanAcrossTheWidth)
{
    auto w = Start();
    Load(*w, {WriteStatement("stripes.ofx", {"Alpha", "Bravo", "Charlie", "Delta"})});
    w->show();
    QApplication::processEvents();

    QWidget* viewport = w->lvImport->viewport();
    const QImage image = viewport->grab().toImage();
    const QColor cyan(0xE0, 0xFF, 0xFF);
    const QAbstractItemModel* model = w->lvImport->model();
    for (int row = 0; row < 4; ++row) {
        QRect band = w->lvImport->visualRect(model->index(row, 0));
        band.setLeft(0);
        band.setRight(viewport->width() - 1);
        const double share = ShareOf(image, band, cyan);
        if (row % 2 == 1) {
            // Text and grid lines take a few pixels; the rest is cyan, to the
            // very right edge.
            EXPECT_GT(share, 0.6) << "row " << row;
            EXPECT_EQ(image.pixelColor(viewport->width() - 1, band.center().y()).rgb(), cyan.rgb()) << "row " << row;
        } else {
            EXPECT_EQ(share, 0.0) << "row " << row;
        }
    }
    // Below the last row nothing is striped.
    const QRect last = w->lvImport->visualRect(model->index(3, 0));
    EXPECT_EQ(ShareOf(image, QRect(0, last.bottom() + 2, viewport->width(), 20), cyan), 0.0);
}

TEST_F(MainWindowFixture, PictureOfTheWindowWithASampleStatement)
{
    const std::string folder = Dir / "Statements";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    const std::string sample = folder + "/checking.ofx";
    testsupport::WriteFile(sample, testsupport::ReadFile(std::string(VESKORA_SOURCE_DIR) + "/samples/checking.ofx"));

    auto w = Start();
    Load(*w, {sample});
    ASSERT_GT(w->Logic().lvImport.ItemCount(), 5u);
    w->resize(900, 560);
    w->show();
    QApplication::processEvents();

    const QImage picture = w->grab().toImage();
    ASSERT_EQ(picture.size(), QSize(900, 560) * picture.devicePixelRatio());
    // The stripes show in the picture too.
    EXPECT_GT(ShareOf(picture, picture.rect(), QColor(0xE0, 0xFF, 0xFF)), 0.05);
    const std::string path = Dir / "main-window.png";
    ASSERT_TRUE(picture.save(QString::fromStdString(path), "PNG"));

    if (const char* target = std::getenv("VESKORA_SCREENSHOT_DIR"); target && *target) {
        ASSERT_TRUE(picture.save(QString::fromStdString(std::string(target) + "/main-window.png"), "PNG"));
    }
}

} // namespace
