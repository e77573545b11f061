/*
 * Finds the embedded MAINICON resource and decodes its bytes into the icon's pixmap; a missing
 * resource throws, and empty bytes give a null pixmap without a load attempt.
 */
#include "platform/ui/qt/ProgramIcon.h"

#include "platform/sys/Resources.h"

namespace ui {

QPixmap PixmapFromBytes(std::string_view bytes)
{
    QPixmap pixmap;
    if (!bytes.empty())
        pixmap.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<uint>(bytes.size()));
    return pixmap;
}

QIcon ProgramIcon()
{
    constexpr std::string_view name = "MAINICON";
    const std::optional<std::string_view> bytes = sys::FindResource(name);
    if (!bytes)
        throw sys::EResNotFound(name);
    return QIcon(PixmapFromBytes(*bytes));
}

} // namespace ui
