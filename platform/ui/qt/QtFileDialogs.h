#pragma once
// The desktop's file dialogs for ui::IFileDialogs.
//
// Filters come in the windows' logic's form, "Statement files|*.ofx;*.qif|
// All Files|*.*", and are turned into Qt's name filters. Linux file names
// are case-sensitive but statement files arrive as "X.OFX" as often as
// "x.ofx", so every pattern matches its letters in either case; "*.*" means
// every file, as it does where the filters were written.

#include <QPointer>
#include <QWidget>

#include <string>
#include <vector>

#include "platform/ui/FileDialogs.h"

class QFileDialog;

namespace ui {

// "*.ofx" -> "*.[oO][fF][xX]"; "*.*" -> "*". Bracket expressions already in
// the pattern are kept as they are.
std::string CaseInsensitivePattern(const std::string& pattern);

// "desc|*.a;*.b|desc2|*.*" -> {"desc (*.a *.[aA] *.b *.[bB])", "desc2 (*)"}:
// each pattern as written, then its case-blind form. A description without
// patterns (a trailing one, or one followed by an empty pattern list) is
// left out; blanks around patterns are dropped.
std::vector<std::string> ToQtNameFilters(const std::string& filter);

enum class TFileDialogKind { Open, Save };

// Sets up `dialog` for `options`: title, filters, initial folder, preselected
// name, default suffix; Open picks one or more existing files, Save one file
// and asks before overwriting.
void ConfigureFileDialog(QFileDialog& dialog, const TFileDialogOptions& options, TFileDialogKind kind);

class TQtFileDialogs : public IFileDialogs {
public:
    // The dialogs are shown over `parent` (may be null).
    explicit TQtFileDialogs(QWidget* parent = nullptr) : FParent(parent) {}

    std::optional<std::vector<std::string>> OpenFiles(const TFileDialogOptions& options) override;
    std::optional<std::string> SaveFile(const TFileDialogOptions& options) override;

private:
    QPointer<QWidget> FParent;
};

} // namespace ui
