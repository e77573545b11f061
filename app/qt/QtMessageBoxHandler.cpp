#include "app/qt/QtMessageBoxHandler.h"

#include <QApplication>
#include <QMessageBox>

#include <utility>

TQtMessageBoxHandler::TQtMessageBoxHandler(std::function<QWidget*()> parent) : FParent(std::move(parent)) {}

int TQtMessageBoxHandler::Show(const std::string& text, const std::string& caption, unsigned flags)
{
    QWidget* parent = FParent ? FParent() : QApplication::activeWindow();
    QMessageBox box(parent);
    box.setText(QString::fromStdString(text));
    box.setWindowTitle(QString::fromStdString(caption));
    if (flags == services::MB_YESNO_QUESTION) {
        box.setIcon(QMessageBox::Question);
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        return box.exec() == QMessageBox::Yes ? services::ID_YES : services::ID_NO;
    }
    box.setIcon(flags == services::MB_OK_ERROR ? QMessageBox::Critical : QMessageBox::Information);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return services::ID_OK;
}
