// The transactions list's columns as the user sees them: every header shows
// its whole caption and the first column shows the tick box and the whole
// row number, in every language the program carries and for short and long
// lists.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QStyleOptionViewItem>
#include <QAbstractItemDelegate>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/ui/qt/QtListView.h"
#include "services/Translator.h"
#include "tests/app/qt/MainWindowTestSupport.h"

namespace {

using mainwindowtest::MainWindowFixture;

const char* const kLanguages[] = {"en", "en-ca", "de", "es", "fr", "it", "pl", "pt", "ru", "uk"};

// An OFX statement of `rows` transactions (all on one day).
std::string BigStatement(const std::string& path, int rows)
{
    std::string ofx;
    ofx.reserve(static_cast<std::size_t>(rows) * 100);
    for (int i = 1; i <= rows; ++i) {
        const std::string n = std::to_string(i);
        ofx += "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240115<TRNAMT>-1.25<FITID>F" + n + "<NAME>Shop " + n +
               "</STMTTRN>\n";
    }
    testsupport::WriteFile(path, mainwindowtest::OfxStatement(ofx));
    return path;
}

// Every section at least as wide as the header asks for its caption; the
// first column at least as wide as the cell of the last row (the widest
// number) asks for, its tick box included.
void ExpectColumnsFit(ui::TQtListView& view, const std::string& language)
{
    QApplication::processEvents();
    const QHeaderView* h = view.header();
    ASSERT_GT(h->count(), 20);
    for (int c = 0; c < h->count(); ++c) {
        const std::string caption = view.model()->headerData(c, Qt::Horizontal).toString().toStdString();
        EXPECT_GE(h->sectionSize(c), h->sectionSizeHint(c)) << language << ": \"" << caption << "\"";
    }
    QStyleOptionViewItem option;
    option.initFrom(view.viewport());
    option.font = view.font();
    option.fontMetrics = view.fontMetrics();
    const QModelIndex last = view.model()->index(view.model()->rowCount() - 1, 0);
    EXPECT_GE(h->sectionSize(0), view.itemDelegate()->sizeHint(option, last).width())
        << language << ": row " << last.data().toString().toStdString();
}

TEST_F(MainWindowFixture, EveryColumnFitsItsCaptionInEveryLanguageForShortAndLongLists)
{
    for (const int rows : {10, 100000}) {
        SCOPED_TRACE(rows);
        auto w = Start();
        Load(*w, {BigStatement(Dir / ("rows" + std::to_string(rows) + ".ofx"), rows)});
        ASSERT_EQ(w->Logic().lvImport.ItemCount(), static_cast<std::size_t>(rows));
        w->resize(900, 500);
        w->show();
        ExpectColumnsFit(*w->lvImport, "as loaded");
        for (const char* language : kLanguages) {
            services::GetTranslator().SetLanguage(language);
            ExpectColumnsFit(*w->lvImport, language);
        }
        if (rows > 10) {
            // A picture of the last rows in the last language, for a look.
            const std::string picture = Dir / "columns-uk.png";
            EXPECT_TRUE(w->grab().save(QString::fromStdString(picture), "PNG"));
            if (const char* target = std::getenv("VESKORA_SCREENSHOT_DIR"); target && *target)
                w->grab().save(QString::fromStdString(std::string(target) + "/columns-uk.png"), "PNG");
        }
        services::GetTranslator().SetLanguage("default");
    }
}

// The main window, shown, with one debit a payee loaded from an OFX file.
class MainWindowColumns : public MainWindowFixture {
protected:
    std::unique_ptr<TfmMainWindow> ShowPayees(const std::string& name, const std::vector<QString>& payees)
    {
        std::string ofx;
        for (std::size_t i = 0; i < payees.size(); ++i)
            ofx += "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240115<TRNAMT>-" + std::to_string(i + 1) + ".25<FITID>F" +
                   std::to_string(i) + "<NAME>" + payees[i].toStdString() + "</STMTTRN>\n";
        const std::string path = Dir / name;
        testsupport::WriteFile(path, mainwindowtest::OfxStatement(ofx));
        auto w = Start();
        Load(*w, {path});
        w->resize(900, 500);
        w->show();
        QApplication::processEvents();
        return w;
    }
    // The view's column captioned "Payee"; -1 when none is.
    static int PayeeColumn(TfmMainWindow& w)
    {
        for (int c = 0; c < w.lvImport->header()->count(); ++c)
            if (w.lvImport->model()->headerData(c, Qt::Horizontal).toString() == QStringLiteral("Payee"))
                return c;
        return -1;
    }
};

// A Cyrillic payee and a Latin one of about the same width on screen, the
// Cyrillic one with many more bytes: the column shows both whole. The sort
// mark stays on its column through a change of language.
TEST_F(MainWindowColumns, ColumnsFitTheirTextsOnScreenAndKeepTheSortMark)
{
    const QString latin = QStringLiteral("Wholesale Market Warehouse Mmm");
    const QString cyrillic = QString::fromUtf8("Жилищно-коммунальные ус");
    std::vector<QString> payees;
    for (int i = 1; i <= 3; ++i)
        payees.insert(payees.end(), {cyrillic, latin});
    auto w = ShowPayees("scripts.ofx", payees);
    const QFontMetrics metrics = w->lvImport->fontMetrics();
    const int latinWidth = metrics.horizontalAdvance(latin), cyrillicWidth = metrics.horizontalAdvance(cyrillic);
    // The two are of similar width on screen; the Cyrillic one has more bytes.
    ASSERT_LT(std::abs(latinWidth - cyrillicWidth), latinWidth / 4) << latinWidth << " " << cyrillicWidth;
    ASSERT_GT(cyrillic.toUtf8().size(), latin.toUtf8().size());
    const QHeaderView* h = w->lvImport->header();
    const int payee = PayeeColumn(*w);
    ASSERT_GE(payee, 0);
    EXPECT_GE(h->sectionSize(payee), std::max(latinWidth, cyrillicWidth));

    // Sorted by Amount descending, then the language changes.
    w->lvImport->header()->sectionClicked(3);
    w->lvImport->header()->sectionClicked(3);
    ASSERT_EQ(h->sortIndicatorSection(), 3);
    ASSERT_EQ(h->sortIndicatorOrder(), Qt::DescendingOrder);
    services::GetTranslator().SetLanguage("de");
    QApplication::processEvents();
    EXPECT_EQ(h->sortIndicatorSection(), 3);
    EXPECT_EQ(h->sortIndicatorOrder(), Qt::DescendingOrder);
    services::GetTranslator().SetLanguage("default");
}

// A text in wide letters among many longer ones in narrow letters: the
// column is as wide as the widest on screen, not as the one of most
// letters, however many narrow ones there are.
TEST_F(MainWindowColumns, AShortTextInWideLettersIsNotCutAmongManyLongNarrowOnes)
{
    struct Case {
        const char* name;
        QString narrow; // "%1": the row's number
        int narrowRows;
        QString wide;
    };
    const Case cases[] = {
        {"capitals among 40 lower-case rows", QStringLiteral("amazon marketplace purchase ref 000%1 il"), 40,
         QStringLiteral("WWW MEGAMART HARDWARE WAREHOUSE MW")},
        {"capitals among 3000 lower-case rows", QStringLiteral("illicit little lilies fill it %1 lil"), 3000,
         QStringLiteral("MMMMW WWWMM MWMWM WWMW")},
        {"Latin capitals among Cyrillic rows", QString::fromUtf8("\u0438\u043b\u0438 \u0441\u0447\u0435\u0442 %1 \u0438\u043b\u0438"),
         500, QStringLiteral("WWMMWMWM WMWM")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<QString> payees;
        for (int i = 0; i < c.narrowRows / 2; ++i)
            payees.push_back(c.narrow.arg(i, 2, 10, QLatin1Char('0')));
        payees.push_back(c.wide);
        for (int i = c.narrowRows / 2; i < c.narrowRows; ++i)
            payees.push_back(c.narrow.arg(i, 2, 10, QLatin1Char('0')));
        auto w = ShowPayees("wide.ofx", payees);
        ASSERT_LT(c.wide.size(), payees.front().size()) << "the wide text has fewer letters";
        const QHeaderView* h = w->lvImport->header();
        const int payee = PayeeColumn(*w);
        ASSERT_GE(payee, 0);
        // Every payee cell fits as the view lays it out.
        QStyleOptionViewItem option;
        option.initFrom(w->lvImport->viewport());
        option.font = w->lvImport->font();
        option.fontMetrics = w->lvImport->fontMetrics();
        int widest = 0;
        QString widestText;
        for (int row = 0; row < w->lvImport->model()->rowCount(); ++row) {
            const QModelIndex cell = w->lvImport->model()->index(row, payee);
            const int need = w->lvImport->itemDelegate()->sizeHint(option, cell).width();
            if (need > widest) {
                widest = need;
                widestText = cell.data().toString();
            }
        }
        EXPECT_EQ(widestText, c.wide) << "the case shows what it means to";
        EXPECT_GE(h->sectionSize(payee), widest) << widestText.toStdString();
        if (const char* target = std::getenv("VESKORA_SCREENSHOT_DIR"); target && *target)
            w->lvImport->grab().save(QString::fromStdString(std::string(target) + "/wide-" +
                                                            std::to_string(&c - cases) + ".png"),
                                     "PNG");
    }
}

// Rows of Chinese and Japanese text are tall enough for the fallback face
// that draws them: nothing below the baseline is cut off.
TEST_F(MainWindowColumns, RowsAreTallEnoughForChineseAndJapanese)
{
    const QString cjk = QString::fromUtf8("銀行振込 ぎょうざ 東京都 gjpqy");
    // The first row, which sets every row's height, has Latin text only.
    auto w = ShowPayees("cjk.ofx", {QStringLiteral("Shop"), cjk, cjk, cjk});
    // The text's ink in its cell is as tall as the same text drawn with
    // room to spare: a row cut to the list font's height loses the bottoms
    // of the letters.
    const auto inkHeight = [](const QImage& image, const QRect& area) {
        int top = -1, bottom = -1;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x < area.right(); ++x)
                if (QColor(image.pixel(x, y)).lightness() < 128) {
                    top = top < 0 ? y : top;
                    bottom = y;
                }
        return top < 0 ? 0 : bottom - top + 1;
    };
    QImage free(800, 100, QImage::Format_RGB32);
    free.fill(Qt::white);
    {
        QPainter painter(&free);
        painter.setFont(w->lvImport->font());
        painter.setPen(Qt::black);
        painter.drawText(QPoint(4, 60), cjk);
    }
    const QRect cell = w->lvImport->visualRect(w->lvImport->model()->index(1, 2));
    const int shown = inkHeight(w->lvImport->viewport()->grab().toImage(), cell);
    const int whole = inkHeight(free, free.rect());
    ASSERT_GT(whole, 0);
    EXPECT_GE(shown, whole) << "a row of " << cell.height() << " pixels";
    if (const char* target = std::getenv("VESKORA_SCREENSHOT_DIR"); target && *target)
        w->lvImport->grab().save(QString::fromStdString(std::string(target) + "/cjk-rows.png"), "PNG");
}

} // namespace
