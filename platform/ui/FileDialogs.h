#pragma once
// Choosing files to open and a file to save, as the windows' logic asks for
// them. The Qt layer shows the desktop's dialogs; tests answer from a script.

#include <optional>
#include <string>
#include <vector>

namespace ui {

struct TFileDialogOptions {
    std::string Title;
    // "Statement files|*.ofx;*.qif|All Files|*.*": description and patterns
    // in pairs, separated by "|".
    std::string Filter;
    std::string InitialFolder;
    std::string DefaultName;
    std::string DefaultExtension; // without the point
};

class IFileDialogs {
public:
    virtual ~IFileDialogs() = default;
    // The chosen files, or nullopt when the user cancelled.
    virtual std::optional<std::vector<std::string>> OpenFiles(const TFileDialogOptions& options) = 0;
    virtual std::optional<std::string> SaveFile(const TFileDialogOptions& options) = 0;
};

} // namespace ui
