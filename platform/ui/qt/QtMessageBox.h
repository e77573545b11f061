#pragma once
// Message boxes from the classic flag word the windows' logic uses:
// buttons in the low four bits (0 OK, 1 OK/Cancel, 2 Abort/Retry/Ignore,
// 3 Yes/No/Cancel, 4 Yes/No, 5 Retry/Cancel), the icon in the next four
// (0x10 error, 0x20 question, 0x30 warning, 0x40 information) and the
// default button in the next (0x000 first, 0x100 second, 0x200 third).
// Answers: 1 OK, 2 Cancel, 3 Abort, 4 Retry, 5 Ignore, 6 Yes, 7 No.
// The text is shown as plain text, never as markup.

#include <QMessageBox>

#include <memory>
#include <string>

class QWidget;

namespace ui {

// The box, set up and not shown (tests inspect it without a modal loop).
std::unique_ptr<QMessageBox> BuildQtMessageBox(QWidget* parent, const std::string& text, const std::string& caption,
                                               unsigned flags);

// The answer of a box built above: the button the user pressed, else the
// box's escape button (the window was closed), else 2 (Cancel).
int QtMessageBoxAnswer(const QMessageBox& box);

// Shows the box modally and answers the pressed button.
int ShowQtMessageBox(QWidget* parent, const std::string& text, const std::string& caption, unsigned flags);

} // namespace ui
