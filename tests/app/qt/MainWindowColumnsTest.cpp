// The transactions list's columns as the user sees them: every header shows
// its whole caption and the first column shows the tick box and the whole
// row number, in every language the program carries and for short and long
// lists.

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QPixmap>
#include <QStyleOptionViewItem>
#include <QAbstractItemDelegate>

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

} // namespace
