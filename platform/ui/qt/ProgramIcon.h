#pragma once
// The program's icon (resource "MAINICON") for window and application icons.

#include <QIcon>
#include <QPixmap>

#include <string_view>

namespace ui {

// An image file's bytes (PNG, JPEG, ...) as a pixmap; a null pixmap when
// they are no readable image.
QPixmap PixmapFromBytes(std::string_view bytes);

// The icon from the embedded resource; sys::EResNotFound when it is missing.
QIcon ProgramIcon();

} // namespace ui
