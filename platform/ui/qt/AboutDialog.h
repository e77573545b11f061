#pragma once
// The about window on Qt: icon, product name, version, copyright line, the
// product link and the maker link, OK. Its content and link targets come
// from ui::TAboutWindowData; clicks open through the data's OpenURL.

#include <QDialog>

#include <functional>
#include <string>

#include "platform/ui/AboutView.h"

class QLabel;
class QPushButton;
class QWidget;

namespace ui {

class TLinkLabel;

class TAboutDialog : public QDialog {
public:
    static constexpr int kClientWidth = 334;
    static constexpr int kClientHeight = 190;

    explicit TAboutDialog(const TAboutWindowData& data, QWidget* parent = nullptr);

    // The controls, owned by the dialog; public for tests.
    QLabel* Image1 = nullptr;
    QLabel* laProductName = nullptr;
    QLabel* laVersion = nullptr;
    TLinkLabel* laCopyright = nullptr;
    TLinkLabel* www = nullptr; // its tool tip is the hint a click opens
    TLinkLabel* laQuillmarshURL = nullptr;
    QPushButton* OKButton = nullptr;

private:
    std::function<void(const std::string& url)> FOpenURL;

    // Shared by both links: opens the label's hint, else its caption.
    void wwwClick(const TLinkLabel& label);
};

// Shows the dialog modally over `parent` (not owned; may be null).
class TQtAboutWindowFactory : public IAboutWindowFactory {
public:
    explicit TQtAboutWindowFactory(QWidget* parent = nullptr) : FParent(parent) {}
    void ShowAboutWindow(const TAboutWindowData& data) override;

private:
    QWidget* FParent;
};

} // namespace ui
