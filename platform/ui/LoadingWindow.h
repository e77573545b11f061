#pragma once
// The small window shown while a long statement load runs, and the event
// pump that keeps windows alive during it. The loading monitor of the app
// drives them; the Qt layer provides real ones, quiet mode none at all.

#include <memory>
#include <string>

namespace ui {

class ILoadingWindow {
public:
    virtual ~ILoadingWindow() = default;
    virtual void Show() = 0;
    virtual void SetCaption(const std::string& text) = 0;
    virtual void SetCancelCaption(const std::string& text) = 0;
    virtual void SetLabel(const std::string& text) = 0;
    // True once the user pressed Cancel or closed the window.
    virtual bool CancelRequested() const = 0;
};

// Makes loading windows; null means windows cannot be shown (quiet mode).
class ILoadingWindowFactory {
public:
    virtual ~ILoadingWindowFactory() = default;
    virtual std::unique_ptr<ILoadingWindow> CreateLoadingWindow() = 0;
};

// Lets pending window events run (the Qt event loop's processEvents).
class IEventPump {
public:
    virtual ~IEventPump() = default;
    virtual void ProcessMessages() = 0;
};

} // namespace ui
