/*
 * Routes the program's message boxes to Qt dialogs.
 */
#include "app/qt/QtMessageBoxHandler.h"

#include <QApplication>

#include <utility>

#include "platform/ui/qt/QtMessageBox.h"

TQtMessageBoxHandler::TQtMessageBoxHandler(std::function<QWidget*()> parent) : FParent(std::move(parent)) {}

int TQtMessageBoxHandler::Show(const std::string& text, const std::string& caption, unsigned flags)
{
    // With no callback the box goes over whichever window is active; a callback's answer, even
    // null, is used as it stands.
    QWidget* parent = FParent ? FParent() : QApplication::activeWindow();
    return ui::ShowQtMessageBox(parent, text, caption, flags);
}
