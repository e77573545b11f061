/*
 * Checks the Qt loading window that the factory builds over a parent widget. It should show its
 * caption, cancel text and label on a dialog that doesn't block the parent, and report a cancel
 * whether it comes from the button, Escape or closing. It should also outlive its dialog when the
 * parent deletes it. The event pump should run events already queued. Widgets are reached through
 * the Dialog, CancelButton and Label accessors.
 */
#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <memory>

#include "platform/ui/qt/QtLoadingWindow.h"

namespace {

TEST(QtLoadingWindowTest, ShowsItsTextsOverTheMainWindowWithoutBlockingIt)
{
    QWidget main;
    main.resize(608, 354);
    main.show();
    ui::TQtLoadingWindowFactory factory(&main);
    std::unique_ptr<ui::ILoadingWindow> window = factory.CreateLoadingWindow();
    // The cast reaches the Qt accessors, and the ASSERT stops the test if the factory returned
    // some other implementation.
    auto* qt = dynamic_cast<ui::TQtLoadingWindow*>(window.get());
    ASSERT_NE(qt, nullptr);
    ASSERT_NE(qt->Dialog(), nullptr);
    EXPECT_EQ(qt->Dialog()->parentWidget(), &main);
    EXPECT_EQ(qt->Dialog()->size(), QSize(365, 88));
    EXPECT_EQ(qt->Dialog()->windowTitle(), "Loading the file...");
    EXPECT_EQ(qt->CancelButton()->text(), "Cancel");
    EXPECT_EQ(qt->Label()->font().pixelSize(), 13);

    window->SetCaption("Chargement...");
    window->SetCancelCaption("Annuler");
    window->SetLabel("Loaded so far: 1200");
    EXPECT_EQ(qt->Dialog()->windowTitle(), "Chargement...");
    EXPECT_EQ(qt->CancelButton()->text(), "Annuler");
    EXPECT_EQ(qt->Label()->text(), "Loaded so far: 1200");

    window->Show();
    EXPECT_TRUE(qt->Dialog()->isVisible());
    // A dialog that isn't modal leaves the main window taking input while the load runs.
    EXPECT_FALSE(qt->Dialog()->isModal());
    EXPECT_FALSE(window->CancelRequested());

    // QPointer turns null once the QDialog is destroyed, so resetting the window must delete the
    // dialog itself.
    QPointer<QDialog> dialog = qt->Dialog();
    window.reset();
    EXPECT_TRUE(dialog.isNull());
}

TEST(QtLoadingWindowTest, CancelEscapeAndClosingAllAskTheLoadToStop)
{
    enum class How { Button, Escape, Close };
    // A fresh window for each way keeps a cancel from one way from carrying into the next.
    for (How how : {How::Button, How::Escape, How::Close}) {
        ui::TQtLoadingWindow window;
        window.Show();
        EXPECT_FALSE(window.CancelRequested());
        switch (how) {
        case How::Button: QTest::mouseClick(window.CancelButton(), Qt::LeftButton); break;
        case How::Escape: QTest::keyClick(window.Dialog(), Qt::Key_Escape); break;
        case How::Close: window.Dialog()->close(); break;
        }
        // The streamed number tells which way failed: 0 Button, 1 Escape, 2 Close.
        EXPECT_TRUE(window.CancelRequested()) << static_cast<int>(how);
        // The window stays the loader's to free; texts still go somewhere.
        ASSERT_NE(window.Dialog(), nullptr);
        window.SetLabel("Loaded so far: 5");
    }
}

TEST(QtLoadingWindowTest, WindowOutlivedByItsObjectWhenTheParentGoes)
{
    auto main = std::make_unique<QWidget>();
    ui::TQtLoadingWindow window(main.get());
    window.Show();
    // The dialog is a child of main and goes with it; the calls after it must not touch the
    // deleted dialog.
    main.reset();
    EXPECT_EQ(window.Dialog(), nullptr);
    window.SetCaption("x");
    window.SetLabel("y");
    window.Show();
    EXPECT_FALSE(window.CancelRequested());
}

TEST(QtLoadingWindowTest, EventPumpRunsPendingEvents)
{
    bool ran = false;
    // A zero timeout only queues the lambda, so ran becomes true only if ProcessMessages
    // dispatched pending events.
    QTimer::singleShot(0, [&] { ran = true; });
    ui::TQtEventPump pump;
    pump.ProcessMessages();
    EXPECT_TRUE(ran);
}

} // namespace
