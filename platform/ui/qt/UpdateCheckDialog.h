#pragma once
// The update-check settings window on Qt: the question, "Remind to check for
// updates", "Check periodically and quietly", "Check" and "Close". Its modal
// result: "Check" 1, "Close" or Escape 7, the close box 2.

#include <QDialog>

#include "platform/ui/UpdateCheckView.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QWidget;

namespace ui {

class TUpdateCheckDialog : public QDialog {
public:
    static constexpr int kClientWidth = 443;
    static constexpr int kClientHeight = 195;

    TUpdateCheckDialog(const TUpdateCheckWindowTexts& texts, const TUpdateCheckBoxes& boxes,
                       QWidget* parent = nullptr);

    // The boxes' current states.
    TUpdateCheckBoxes Boxes() const;

    // The controls, owned by the dialog; public for tests.
    QLabel* laMessage = nullptr;
    QCheckBox* ckDoChecks = nullptr;
    QCheckBox* ckDoQuietly = nullptr;
    QPushButton* btCheck = nullptr;
    QPushButton* btClose = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override; // Escape acts as "Close"
};

// Shows the dialog modally over `parent` (not owned; may be null).
class TQtUpdateCheckWindowFactory : public IUpdateCheckWindowFactory {
public:
    explicit TQtUpdateCheckWindowFactory(QWidget* parent = nullptr) : FParent(parent) {}
    int ShowUpdateCheckWindow(const TUpdateCheckWindowTexts& texts, TUpdateCheckBoxes& boxes) override;

private:
    QWidget* FParent;
};

} // namespace ui
