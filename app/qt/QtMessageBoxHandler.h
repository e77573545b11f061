#pragma once
// The program's message boxes as Qt dialogs: installed as the process-wide
// handler of services::ShowMessageBox while the main window runs.

#include <functional>
#include <string>

#include "services/Utils.h"

class QWidget;

class TQtMessageBoxHandler : public services::IMessageBoxHandler {
public:
    // parent answers the window the boxes belong to (may be null).
    explicit TQtMessageBoxHandler(std::function<QWidget*()> parent = {});
    int Show(const std::string& text, const std::string& caption, unsigned flags) override;

private:
    std::function<QWidget*()> FParent;
};
