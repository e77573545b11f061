#pragma once
// Where the windows' logic sends a plain message for the user, and the status
// bar it writes to. The main window shows a dialog; quiet mode and tools
// write to stderr; tests record.

#include <functional>
#include <string>
#include <vector>

namespace ui {

enum class TMessageKind { Plain, Information, Error };

class IMessageSink {
public:
    virtual ~IMessageSink() = default;
    virtual void ShowMessage(const std::string& text, TMessageKind kind) = 0;
};

// Writes each message as one line to stderr.
class TStderrMessageSink : public IMessageSink {
public:
    void ShowMessage(const std::string& text, TMessageKind kind) override;
};

// Keeps the messages (tests).
class TRecordingMessageSink : public IMessageSink {
public:
    struct TMessage {
        std::string Text;
        TMessageKind Kind;
    };
    void ShowMessage(const std::string& text, TMessageKind kind) override { Messages.push_back({text, kind}); }
    std::vector<TMessage> Messages;
};

// The status bar's panels as texts; the Qt status bar mirrors panel 0.
class TStatusBar {
public:
    void SetPanelText(std::size_t panel, std::string text);
    const std::string& PanelText(std::size_t panel) const;
    // The whole of what a panel's text sums up, for the user to read on
    // demand (the Qt bar's tooltip); empty: the text says it all.
    void SetPanelHint(std::size_t panel, std::string hint);
    const std::string& PanelHint(std::size_t panel) const;

    // Called after a panel's text changed (not when the same text is set
    // again). One handler; an empty one removes it.
    void SetChangeHandler(std::function<void()> handler) { FOnChange = std::move(handler); }
    const std::function<void()>& ChangeHandler() const { return FOnChange; }

private:
    std::vector<std::string> FPanels;
    std::vector<std::string> FHints;
    std::function<void()> FOnChange;
};

} // namespace ui
