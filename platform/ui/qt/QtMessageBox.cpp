/*
 * Turns the flag word into a QMessageBox and maps the pressed button back to a numeric answer.
 * ButtonsOf reads the low four bits, IconOf the next four, and bits 8 to 11 pick the default
 * button, which falls back to the first when out of range. ShowQtMessageBox builds the box, runs
 * it modally, then reads the answer through QtMessageBoxAnswer.
 */
#include "platform/ui/qt/QtMessageBox.h"

#include <QAbstractButton>
#include <QPushButton>

#include <vector>

namespace ui {

namespace {

constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;
constexpr int kIdAbort = 3;
constexpr int kIdRetry = 4;
constexpr int kIdIgnore = 5;
constexpr int kIdYes = 6;
constexpr int kIdNo = 7;

std::vector<QMessageBox::StandardButton> ButtonsOf(unsigned flags)
{
    // Values 6 to 15 fall to the default and give OK alone.
    switch (flags & 0xFu) {
    case 1: return {QMessageBox::Ok, QMessageBox::Cancel};
    case 2: return {QMessageBox::Abort, QMessageBox::Retry, QMessageBox::Ignore};
    case 3: return {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel};
    case 4: return {QMessageBox::Yes, QMessageBox::No};
    case 5: return {QMessageBox::Retry, QMessageBox::Cancel};
    default: return {QMessageBox::Ok};
    }
}

QMessageBox::Icon IconOf(unsigned flags)
{
    // Icon values from 0x50 up show no icon.
    switch (flags & 0xF0u) {
    case 0x10: return QMessageBox::Critical;
    case 0x20: return QMessageBox::Question;
    case 0x30: return QMessageBox::Warning;
    case 0x40: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

int AnswerOf(QMessageBox::StandardButton button)
{
    switch (button) {
    case QMessageBox::Ok: return kIdOk;
    case QMessageBox::Cancel: return kIdCancel;
    case QMessageBox::Abort: return kIdAbort;
    case QMessageBox::Retry: return kIdRetry;
    case QMessageBox::Ignore: return kIdIgnore;
    case QMessageBox::Yes: return kIdYes;
    case QMessageBox::No: return kIdNo;
    // Any button outside the seven maps to Cancel.
    default: return kIdCancel;
    }
}

} // namespace

std::unique_ptr<QMessageBox> BuildQtMessageBox(QWidget* parent, const std::string& text, const std::string& caption,
                                               unsigned flags)
{
    auto box = std::make_unique<QMessageBox>(parent);
    box->setTextFormat(Qt::PlainText);
    box->setText(QString::fromStdString(text));
    box->setWindowTitle(QString::fromStdString(caption));
    box->setIcon(IconOf(flags));
    const std::vector<QMessageBox::StandardButton> buttons = ButtonsOf(flags);
    for (QMessageBox::StandardButton b : buttons)
        box->addButton(b);
    // Example: flags 0x123 give Yes/No/Cancel, a question icon and index 1, so No is the default;
    // 0x204 gives Yes/No with index 2, past the end, so Yes is the default.
    const std::size_t defaultIndex = (flags >> 8) & 0xFu;
    box->setDefaultButton(buttons[defaultIndex < buttons.size() ? defaultIndex : 0]);
    // Escape (and closing the window) answers Cancel where there is one,
    // else No, else OK; for Abort/Retry/Ignore Qt picks Abort.
    for (QMessageBox::StandardButton b : {QMessageBox::Cancel, QMessageBox::No, QMessageBox::Ok}) {
        // button() is null for a button not added, so the loop's order sets the priority.
        if (QAbstractButton* button = box->button(b)) {
            box->setEscapeButton(button);
            break;
        }
    }
    return box;
}

int QtMessageBoxAnswer(const QMessageBox& box)
{
    QAbstractButton* pressed = box.clickedButton();
    // When no button was recorded as clicked, the escape button stands in.
    if (!pressed)
        pressed = box.escapeButton();
    if (!pressed)
        return kIdCancel;
    return AnswerOf(box.standardButton(pressed));
}

int ShowQtMessageBox(QWidget* parent, const std::string& text, const std::string& caption, unsigned flags)
{
    std::unique_ptr<QMessageBox> box = BuildQtMessageBox(parent, text, caption, flags);
    // exec() blocks in a modal loop; the box is freed on return.
    box->exec();
    return QtMessageBoxAnswer(*box);
}

} // namespace ui
