#pragma once
// Small helpers shared by the program's small fixed-size dialogs.

#include <QDialog>
#include <QFont>
#include <QString>

#include <string>

namespace ui {

inline QString ToQString(const std::string& s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Caption and a fixed client size. A fixed-size window gets its texts at a
// fixed size too (8 pt): a large desktop font would otherwise cut them off.
inline void SetUpFixedDialog(QDialog& dialog, const QString& caption, int width, int height)
{
    dialog.setWindowTitle(caption);
    dialog.setFixedSize(width, height);
    dialog.setSizeGripEnabled(false);
    QFont f = dialog.font();
    f.setPointSize(8);
    dialog.setFont(f);
}

} // namespace ui
