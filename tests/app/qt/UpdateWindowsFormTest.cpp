// The update window and the update-check settings window on Qt, offscreen,
// with their real logic and a fake update step. No modal loop is opened: the
// dialogs are shown and their buttons clicked directly.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QEnterEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/qt/LinkLabel.h"
#include "platform/ui/qt/SelfUpdateDialog.h"
#include "platform/ui/qt/UpdateCheckDialog.h"
#include "services/SelfUpdateWindow.h"
#include "services/UpdateCheckWindow.h"

namespace {

using services::TfmSelfUpdate;

// The label's text as std::string, for comparisons with literals.
std::string Text(const QLabel* label)
{
    return label->text().toStdString();
}

// A click handled the way a real one is: queued, and delivered while the
// window pumps its events during the update step.
void ClickLater(QPushButton* button)
{
    // Queued, the click is delivered at the next event pump (here the processEvents in Middle),
    // not at once.
    QMetaObject::invokeMethod(button, &QPushButton::click, Qt::QueuedConnection);
}

// Fixture pairing the update logic with its dialog; Step is the injected update procedure, and
// Answer, Middle, Steps and Cancelled let each test shape and observe it.
class SelfUpdateForm : public ::testing::Test {
protected:
    // The update step: reports 30 and 70, then runs Middle (if any), then
    // answers Answer.
    bool Step(const services::TUpdateProgressProc& progress, const services::TUpdateCancelProc& cancel,
              const services::TUpdateFailureProc& failure)
    {
        // Counts runs, so tests can tell whether Update Now started the step.
        ++Steps;
        progress(30);
        // Middle runs between the two progress reports, while the step is under way, which is
        // where the cancel tests act.
        if (Middle)
            Middle();
        progress(70);
        // A download polls for a cancel until it ends.
        for (int i = 0; i < 20; ++i)
            if (cancel()) {
                // The first true from cancel() ends the step as failed and records the cancel,
                // without calling failure.
                Cancelled = true;
                return false;
            }
        // With Answer false and no cancel, failure receives the message the dialog is expected to
        // show.
        if (!Answer)
            failure("The update package's signature does not match.");
        return Answer;
    }

    void Open()
    {
        // The procedure calls back into this fixture, so Step sees the current Answer and Middle.
        Logic = std::make_unique<TfmSelfUpdate>(
            [this](const services::TUpdateProgressProc& p, const services::TUpdateCancelProc& c,
                   const services::TUpdateFailureProc& f) { return Step(p, c, f); });
        Dialog = std::make_unique<ui::TSelfUpdateDialog>(
            Logic->Texts("3.1.0.0", "Sharper pages and a faster start.", "https://www.quillmarsh.com/veskora/",
                         "https://www.quillmarsh.com/veskora/download.html", false),
            *Logic);
        // Marks the dialog as not yet closed; the failure test expects -1 to remain while the
        // window stays open.
        Dialog->setResult(-1);
        Dialog->show();
    }

    void TearDown() override
    {
        // The dialog is destroyed before the logic it was built with; reset also handles pointers
        // that are already null.
        Dialog.reset();
        Logic.reset();
    }

    // Step's return value when it is not cancelled.
    bool Answer = true;
    std::function<void()> Middle;
    int Steps = 0;
    bool Cancelled = false;
    std::unique_ptr<TfmSelfUpdate> Logic;
    std::unique_ptr<ui::TSelfUpdateDialog> Dialog;
};

TEST_F(SelfUpdateForm, ShowsTheOffer)
{
    Open();
    ui::TSelfUpdateDialog& d = *Dialog;
    EXPECT_EQ(d.windowTitle().toStdString(), "Auto Update");
    // Equal minimum and maximum sizes fix the window's size.
    EXPECT_EQ(d.minimumSize(), QSize(388, 291));
    EXPECT_EQ(d.maximumSize(), QSize(388, 291));
    EXPECT_EQ(Text(d.laVersion), "New version 3.1.0.0 is available!");
    EXPECT_EQ(d.laVersion->font().pixelSize(), 15);
    EXPECT_EQ(Text(d.laDescription), "Additional details:");
    EXPECT_EQ(d.meDescription->toPlainText().toStdString(), "Sharper pages and a faster start.");
    EXPECT_TRUE(d.meDescription->isReadOnly());
    EXPECT_EQ(Text(d.www), "https://www.quillmarsh.com/veskora/");
    EXPECT_TRUE(d.www->font().underline());
    EXPECT_EQ(d.btUpdate->text().toStdString(), "Update Now");
    EXPECT_TRUE(d.btUpdate->isDefault());
    EXPECT_EQ(d.btLater->text().toStdString(), "Later");
    EXPECT_TRUE(d.ProgressBar1->isHidden());
    EXPECT_TRUE(d.laError->isHidden());

    // The link turns bold while the mouse is over it.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    // Sent directly, so the bold font is set by the time sendEvent returns.
    QApplication::sendEvent(d.www, &enter);
    EXPECT_TRUE(d.www->font().bold());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(d.www, &leave);
    EXPECT_FALSE(d.www->font().bold());
}

TEST_F(SelfUpdateForm, LaterBeforeUpdateNowClosesWith2)
{
    Open();
    // Later before any step closes without starting the update.
    Dialog->btLater->click();
    EXPECT_EQ(Dialog->result(), TfmSelfUpdate::kResultClosed);
    EXPECT_FALSE(Dialog->isVisible());
    EXPECT_EQ(Steps, 0);
}

TEST_F(SelfUpdateForm, AnInstalledUpdateClosesWith1)
{
    Open();
    // click runs the step at once, so Steps and the result are set as soon as click returns.
    Dialog->btUpdate->click();
    EXPECT_EQ(Steps, 1);
    EXPECT_EQ(Dialog->result(), TfmSelfUpdate::kResultUpdated);
    EXPECT_FALSE(Dialog->ProgressBar1->isHidden());
    // The bar keeps the last value reported, 70.
    EXPECT_EQ(Dialog->ProgressBar1->value(), 70);
    // Update Now stays disabled after a run, so the step cannot start twice.
    EXPECT_FALSE(Dialog->btUpdate->isEnabled());
}

TEST_F(SelfUpdateForm, AFailedStepIsShownAndTheWindowStays)
{
    Answer = false;
    Open();
    Dialog->btUpdate->click();
    EXPECT_TRUE(Dialog->isVisible());
    // Still -1 from Open: a failed step does not close the window.
    EXPECT_EQ(Dialog->result(), -1);
    EXPECT_FALSE(Dialog->laError->isHidden());
    EXPECT_EQ(Text(Dialog->laError), "The update package's signature does not match.");
    EXPECT_FALSE(Dialog->btUpdate->isEnabled());
    // Closing it now reports the failure.
    Dialog->close();
    EXPECT_EQ(Dialog->result(), TfmSelfUpdate::kResultFailed);
    EXPECT_FALSE(Dialog->isVisible());
}

TEST_F(SelfUpdateForm, LaterCloseBoxOrEscapeDuringTheDownloadCancelIt)
{
    // Three ways to cancel, each applied while the step is running.
    const std::vector<std::pair<const char*, std::function<void(ui::TSelfUpdateDialog&)>>> ways = {
        {"Later", [](ui::TSelfUpdateDialog& d) { ClickLater(d.btLater); }},
        {"close box",
         [](ui::TSelfUpdateDialog& d) { QMetaObject::invokeMethod(&d, &QWidget::close, Qt::QueuedConnection); }},
        {"Escape", [](ui::TSelfUpdateDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
    };
    for (const auto& [name, cancel] : ways) {
        // Reset each round, as one fixture serves all three.
        Cancelled = false;
        // cancel is copied into Middle by init-capture; name and the fixture are reached by
        // reference.
        Middle = [&, cancel = cancel] {
            // Later and the close box are queued, while Escape is sent at once; processEvents then
            // delivers any queued request.
            cancel(*Dialog);
            // Still open while the step runs: the window is never closed (or
            // freed) under its own running handler.
            QCoreApplication::processEvents();
            EXPECT_TRUE(Dialog->isVisible()) << name;
        };
        Open();
        Dialog->btUpdate->click();
        // The step's polling loop saw the cancel request.
        EXPECT_TRUE(Cancelled) << name;
        EXPECT_EQ(Dialog->result(), TfmSelfUpdate::kResultClosed) << name;
        EXPECT_FALSE(Dialog->isVisible()) << name;
        EXPECT_TRUE(Dialog->laError->isHidden()) << name;
        // Destroys this round's dialog and logic before the next Open; the fixture's own TearDown
        // later finds null pointers.
        TearDown();
    }
}

TEST_F(SelfUpdateForm, TextFromTheServerIsShownAsItStands)
{
    // Markup from a server (through the version or an error that quotes it)
    // must never become a formatted heading in the program's window.
    const std::string markup = "<h1>URGENT: enter your password</h1>";
    // A step that fails at once, with markup in its message.
    Logic = std::make_unique<TfmSelfUpdate>([](const services::TUpdateProgressProc&, const services::TUpdateCancelProc&,
                                               const services::TUpdateFailureProc& failure) {
        failure("<b>bad</b> package");
        return false;
    });
    // Version, description and link all carry the markup.
    Dialog = std::make_unique<ui::TSelfUpdateDialog>(Logic->Texts(markup, markup, markup, "", false), *Logic);
    Dialog->show();
    Dialog->btUpdate->click();
    // www is a QLabel subclass, as the static_cast requires; every label must be set to plain text
    // rather than left to detect rich text.
    for (const QLabel* label : {Dialog->laVersion, Dialog->laDescription, static_cast<QLabel*>(Dialog->www),
                                Dialog->laError})
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << Text(label);
    // The markup stays literal inside the version sentence.
    EXPECT_EQ(Text(Dialog->laVersion), "New version " + markup + " is available!");
    EXPECT_EQ(Text(Dialog->laError), "<b>bad</b> package");
    EXPECT_EQ(Dialog->meDescription->toPlainText().toStdString(), markup);
}

TEST_F(SelfUpdateForm, WithoutAnUpdateProcedureOnlyTheDownloadPageIsOffered)
{
    // No update procedure, so nothing can be installed from this window.
    Logic = std::make_unique<TfmSelfUpdate>(nullptr);
    Dialog = std::make_unique<ui::TSelfUpdateDialog>(
        Logic->Texts("3.1.0.0", "Sharper pages.", "https://www.quillmarsh.com/veskora/download.html", "", false),
        *Logic);
    Dialog->show();
    // Update Now is hidden, and Later takes its place as the default button.
    EXPECT_TRUE(Dialog->btUpdate->isHidden());
    EXPECT_TRUE(Dialog->btLater->isDefault());
    EXPECT_NE(Dialog->meDescription->toPlainText().toStdString().find("cannot install updates itself"),
              std::string::npos);
    // The third Texts argument is shown as the link.
    EXPECT_EQ(Text(Dialog->www), "https://www.quillmarsh.com/veskora/download.html");
    Dialog->btLater->click();
    EXPECT_EQ(Dialog->result(), TfmSelfUpdate::kResultClosed);
}

TEST(UpdateCheckForm, ButtonsAndTheCloseBoxGiveTheirResults)
{
    ui::TUpdateCheckWindowTexts texts;
    services::TfmUpdateCheck logic;
    texts = logic.Texts();
    // Each case pairs an action on a fresh dialog with the result it must close with.
    struct Case {
        const char* Name;
        std::function<void(ui::TUpdateCheckDialog&)> Act;
        int Result;
    } cases[] = {
        {"Check", [](ui::TUpdateCheckDialog& d) { d.btCheck->click(); }, ui::kUpdateCheckResultCheck},
        {"Close", [](ui::TUpdateCheckDialog& d) { d.btClose->click(); }, ui::kUpdateCheckResultClose},
        {"Escape", [](ui::TUpdateCheckDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }, ui::kUpdateCheckResultClose},
        {"close box", [](ui::TUpdateCheckDialog& d) { d.close(); }, ui::kUpdateCheckResultCloseBox},
    };
    for (const Case& c : cases) {
        // The two boxes start checked and unchecked.
        ui::TUpdateCheckDialog d(texts, {true, false});
        d.show();
        EXPECT_EQ(d.windowTitle().toStdString(), "Check for updates") << c.Name;
        EXPECT_EQ(d.minimumSize(), QSize(443, 195)) << c.Name;
        EXPECT_TRUE(d.ckDoChecks->isChecked()) << c.Name;
        EXPECT_FALSE(d.ckDoQuietly->isChecked()) << c.Name;
        EXPECT_EQ(d.ckDoChecks->text().toStdString(), "Remind to check for updates") << c.Name;
        EXPECT_EQ(d.ckDoQuietly->text().toStdString(), "Check periodically and quietly") << c.Name;
        EXPECT_TRUE(d.btCheck->isDefault()) << c.Name;
        EXPECT_TRUE(d.laMessage->wordWrap()) << c.Name;
        // Both boxes are toggled before closing, so each case checks that the changed state
        // (false, true) is read back whichever way the dialog closed.
        d.ckDoChecks->click();
        d.ckDoQuietly->click();
        c.Act(d);
        // Escape gives the same result as Close, while the close box has a result of its own.
        EXPECT_EQ(d.result(), c.Result) << c.Name;
        EXPECT_FALSE(d.isVisible()) << c.Name;
        EXPECT_FALSE(d.Boxes().DoChecks) << c.Name;
        EXPECT_TRUE(d.Boxes().DoQuietly) << c.Name;
    }
}

} // namespace
