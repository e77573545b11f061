// The main window's widgets, offscreen: the layout the user sees and the
// menus with their fixed state.

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeView>

#include "tests/app/qt/MainWindowTestSupport.h"

namespace {

using mainwindowtest::MainWindowFixture;

TEST_F(MainWindowFixture, PagesButtonsAndMenus)
{
    auto w = Start();
    ASSERT_EQ(w->pcMain->count(), 3);
    EXPECT_EQ(w->pcMain->tabText(0), "Contents");
    EXPECT_EQ(w->pcMain->tabText(1), "Source");
    EXPECT_EQ(w->pcMain->tabText(2), "Settings");
    EXPECT_EQ(w->btReadFile->text(), "Browse and Load");
    EXPECT_EQ(w->btSave->text(), "Convert to PDF");
    // The transactions list fills the Contents page; the inner pages stay hidden.
    EXPECT_EQ(w->lvImport->parentWidget(), w->tsGrid);
    EXPECT_TRUE(w->pcContents->isHidden());
    EXPECT_FALSE(w->UndoLastLoad1->isEnabled());
    EXPECT_EQ(w->UndoLastLoad1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
    // The translation editor opens; only the user's own file can be sent.
    EXPECT_TRUE(w->mnAddEditTranslation->isEnabled());
    EXPECT_FALSE(w->Submitselectedtranslation1->isEnabled());
    EXPECT_TRUE(w->mnCheckForUpdates->isEnabled());
    // The language submenu starts with its two fixed items and a separator.
    ASSERT_EQ(w->mnLanguage->actions().size(), 3);
    EXPECT_TRUE(w->mnLanguage->actions()[2]->isSeparator());
}

} // namespace
