/*
 * Checks that BuildQtMessageBox turns a flag word into a QMessageBox's icon, buttons, default
 * button and escape button. It also checks that QtMessageBoxAnswer maps the button pressed, or the
 * escape button when none was, to an answer number. Boxes are built hidden, and presses are
 * simulated with click(), so no modal loop runs.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>

#include <memory>
#include <vector>

#include "platform/ui/qt/QtMessageBox.h"

namespace {

using SB = QMessageBox::StandardButton;

TEST(QtMessageBoxTest, FlagsGiveIconButtonsDefaultAndAnswers)
{
    // Each row pairs a flag word with the icon, the buttons, the answer for each button, and the
    // default and escape buttons the box must have.
    struct Case {
        unsigned flags;
        QMessageBox::Icon icon;
        std::vector<SB> buttons; // with the answer each gives, in order
        std::vector<int> answers;
        SB defaultButton;
        SB escapeButton;
    };
    const Case cases[] = {
        {16, QMessageBox::Critical, {SB::Ok}, {1}, SB::Ok, SB::Ok},
        {36, QMessageBox::Question, {SB::Yes, SB::No}, {6, 7}, SB::Yes, SB::No},
        {64, QMessageBox::Information, {SB::Ok}, {1}, SB::Ok, SB::Ok},
        {0x30 | 1, QMessageBox::Warning, {SB::Ok, SB::Cancel}, {1, 2}, SB::Ok, SB::Cancel},
        {0x20 | 3 | 0x100, QMessageBox::Question, {SB::Yes, SB::No, SB::Cancel}, {6, 7, 2}, SB::No, SB::Cancel},
        {4 | 0x100, QMessageBox::NoIcon, {SB::Yes, SB::No}, {6, 7}, SB::No, SB::No},
        {5, QMessageBox::NoIcon, {SB::Retry, SB::Cancel}, {4, 2}, SB::Retry, SB::Cancel},
        {2 | 0x200, QMessageBox::NoIcon, {SB::Abort, SB::Retry, SB::Ignore}, {3, 4, 5}, SB::Ignore, SB::NoButton},
        {0x10 | 0x900, QMessageBox::Critical, {SB::Ok}, {1}, SB::Ok, SB::Ok}, // default beyond the buttons
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        // The box is rebuilt for each button so every press is read from a box that no earlier
        // click touched.
        for (std::size_t i = 0; i < c.buttons.size(); ++i) {
            std::unique_ptr<QMessageBox> box = ui::BuildQtMessageBox(nullptr, "text", "Veskora", c.flags);
            EXPECT_EQ(box->icon(), c.icon);
            EXPECT_EQ(box->buttons().size(), static_cast<qsizetype>(c.buttons.size()));
            // defaultButton() returns a QPushButton*, so it is cast to match the QAbstractButton*
            // that button() returns.
            EXPECT_EQ(static_cast<QAbstractButton*>(box->defaultButton()), box->button(c.defaultButton));
            // NoButton in a row means its escape button is not checked, as in the
            // Abort/Retry/Ignore row.
            if (c.escapeButton != SB::NoButton) {
                EXPECT_EQ(box->escapeButton(), box->button(c.escapeButton));
            }
            QAbstractButton* b = box->button(c.buttons[i]);
            ASSERT_NE(b, nullptr);
            b->click(); // what a press does, without a modal loop
            EXPECT_EQ(ui::QtMessageBoxAnswer(*box), c.answers[i]);
        }
    }
}

TEST(QtMessageBoxTest, ClosingWithoutAPressAnswersTheEscapeButton)
{
    // These match the table's escape answers: 36 answers No (7), 16 answers Ok (1), and 3 answers
    // Cancel (2).
    EXPECT_EQ(ui::QtMessageBoxAnswer(*ui::BuildQtMessageBox(nullptr, "?", "", 36)), 7);
    EXPECT_EQ(ui::QtMessageBoxAnswer(*ui::BuildQtMessageBox(nullptr, "!", "", 16)), 1);
    EXPECT_EQ(ui::QtMessageBoxAnswer(*ui::BuildQtMessageBox(nullptr, "?", "", 3)), 2);
}

TEST(QtMessageBoxTest, TextAndCaptionAreShownAsGiven)
{
    std::unique_ptr<QMessageBox> box =
        ui::BuildQtMessageBox(nullptr, "Cannot open the file: <b>x</b>.ofx", "Veskora \xE2\x80\x93 error", 16);
    // With plain text, the tags in the message show as typed characters instead of bold.
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_EQ(box->text(), "Cannot open the file: <b>x</b>.ofx");
    // The caption is given as UTF-8 bytes, so it must equal the same bytes decoded with fromUtf8.
    EXPECT_EQ(box->windowTitle(), QString::fromUtf8("Veskora \xE2\x80\x93 error"));
    EXPECT_FALSE(box->isVisible());
}

} // namespace
