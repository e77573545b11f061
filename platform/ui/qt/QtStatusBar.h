#pragma once
// Shows a ui::TStatusBar's first panel in a QStatusBar: a label at least 50
// pixels wide that takes the bar's free width. A text longer than that ends
// in "..." instead of running off the window's edge, and never widens the
// window; its tooltip holds the whole of it (the panel's hint, one line each,
// when there is one). The label follows every change of the panel.
//
// Ownership: neither bar is owned. The label is a Qt child of the QStatusBar.
// The logic's status bar must outlive the binding (the destructor, or
// SetStatusBar with another one or null, unbinds it and puts its earlier
// change handler back). User-interface thread only.

#include <QPointer>

#include "platform/ui/ChangeBinding.h"

class QLabel;
class QStatusBar;

namespace ui {

class TStatusBar;

class TQtStatusBar {
public:
    explicit TQtStatusBar(QStatusBar* bar, TStatusBar* status = nullptr);
    TQtStatusBar(const TQtStatusBar&) = delete;
    TQtStatusBar& operator=(const TQtStatusBar&) = delete;

    void SetStatusBar(TStatusBar* status);
    TStatusBar* StatusBar() const { return FBinding.Source(); }
    // The panel's label; null once the QStatusBar is gone.
    QLabel* Panel() const { return FPanel; }
    // Shows the panel's current text.
    void Refresh();

    static constexpr int kPanelWidth = 50;

private:
    QPointer<QLabel> FPanel;
    TChangeBinding<TStatusBar> FBinding;
};

} // namespace ui
