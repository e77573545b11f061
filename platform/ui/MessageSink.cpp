/*
 * Writes messages to stderr, with an "error: " prefix only for errors, and keeps the status bar's
 * panel texts and hints in two vectors that grow on demand. Both setters go through SetPanelEntry
 * and call the change handler only when the stored string really changed. Reading a panel beyond
 * either vector answers a shared empty string and does not grow it.
 */
#include "platform/ui/MessageSink.h"

#include <cstdio>

namespace ui {

void TStderrMessageSink::ShowMessage(const std::string& text, TMessageKind kind)
{
    const char* prefix = kind == TMessageKind::Error ? "error: " : "";
    std::fprintf(stderr, "%s%s\n", prefix, text.c_str());
    std::fflush(stderr);
}

namespace {

// Sets texts[panel]; true when that changed it.
bool SetPanelEntry(std::vector<std::string>& texts, std::size_t panel, std::string text)
{
    // Setting panel 3 on an empty vector grows it to four entries and leaves panels 0 to 2 empty;
    // setting an empty text that far out still grows the vector but reports no change.
    if (texts.size() <= panel)
        texts.resize(panel + 1);
    if (texts[panel] == text)
        return false;
    texts[panel] = std::move(text);
    return true;
}

const std::string& PanelEntry(const std::vector<std::string>& texts, std::size_t panel)
{
    static const std::string none;
    return panel < texts.size() ? texts[panel] : none;
}

} // namespace

void TStatusBar::SetPanelText(std::size_t panel, std::string text)
{
    if (SetPanelEntry(FPanels, panel, std::move(text)) && FOnChange)
        FOnChange();
}

const std::string& TStatusBar::PanelText(std::size_t panel) const
{
    return PanelEntry(FPanels, panel);
}

void TStatusBar::SetPanelHint(std::size_t panel, std::string hint)
{
    if (SetPanelEntry(FHints, panel, std::move(hint)) && FOnChange)
        FOnChange();
}

const std::string& TStatusBar::PanelHint(std::size_t panel) const
{
    return PanelEntry(FHints, panel);
}

} // namespace ui
