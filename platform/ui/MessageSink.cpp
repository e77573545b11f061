#include "platform/ui/MessageSink.h"

#include <cstdio>

namespace ui {

void TStderrMessageSink::ShowMessage(const std::string& text, TMessageKind kind)
{
    const char* prefix = kind == TMessageKind::Error ? "error: " : "";
    std::fprintf(stderr, "%s%s\n", prefix, text.c_str());
    std::fflush(stderr);
}

void TStatusBar::SetPanelText(std::size_t panel, std::string text)
{
    if (FPanels.size() <= panel)
        FPanels.resize(panel + 1);
    if (FPanels[panel] == text)
        return;
    FPanels[panel] = std::move(text);
    if (FOnChange)
        FOnChange();
}

const std::string& TStatusBar::PanelText(std::size_t panel) const
{
    static const std::string none;
    return panel < FPanels.size() ? FPanels[panel] : none;
}

} // namespace ui
