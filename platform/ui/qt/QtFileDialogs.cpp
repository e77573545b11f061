/*
 * Turns the filter string and dialog options into a configured QFileDialog and runs it modally.
 * ToQtNameFilters splits the filter into description and pattern pairs and adds a case-folded form
 * of each pattern, made by CaseInsensitivePattern. ConfigureFileDialog applies those filters
 * together with the title, mode, default suffix, folder and preselected name. OpenFiles and
 * SaveFile each build a fresh dialog over the parent, configure it, run it, and turn the chosen
 * names into the file system's byte encoding; a cancel or an empty selection gives no value.
 */
#include "platform/ui/qt/QtFileDialogs.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <cstddef>

namespace ui {

namespace {

std::string TrimBlanks(const std::string& s)
{
    // Only spaces and tabs count as blanks; an all-blank string gives an empty one.
    const std::size_t first = s.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const std::size_t last = s.find_last_not_of(" \t");
    // Example: "  *.ofx " has first 2 and last 6, so it keeps 5 characters, "*.ofx".
    return s.substr(first, last - first + 1);
}

// Empty parts are kept: "a||b" gives {"a", "", "b"} and "" gives {""}, so descriptions and pattern
// lists stay at alternating positions.
std::vector<std::string> Split(const std::string& s, char separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = s.find(separator, start);
        parts.push_back(s.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

bool IsAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::string ToStdString(const QString& fileName)
{
    // The file system's bytes, so a name that is not valid UTF-8 still opens.
    const QByteArray bytes = QFile::encodeName(fileName);
    // The length is passed explicitly, so an embedded zero byte does not cut the name short.
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

} // namespace

std::string CaseInsensitivePattern(const std::string& pattern)
{
    // In Qt's wildcards "*.*" needs a dot in the name, so it becomes "*" to match every file.
    if (pattern == "*.*")
        return "*";
    std::string out;
    // Each letter grows into four characters, so four times the length is the most the result can
    // need.
    out.reserve(pattern.size() * 4);
    bool inBrackets = false;
    for (char c : pattern) {
        // Inside an existing bracket expression, characters are copied unchanged until ']' closes
        // it, so "*.[ch]" stays as written.
        if (inBrackets) {
            out += c;
            if (c == ']')
                inBrackets = false;
        } else if (c == '[') {
            out += c;
            inBrackets = true;
        } else if (IsAsciiLetter(c)) {
            // Only ASCII letters are folded, e.g. 'X' gives lower 'x' and upper 'X', written as
            // "[xX]"; digits, '.', '*' and non-ASCII bytes pass through unchanged.
            const char lower = static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
            const char upper = static_cast<char>(lower - ('a' - 'A'));
            out += '[';
            out += lower;
            out += upper;
            out += ']';
        } else {
            out += c;
        }
    }
    return out;
}

std::vector<std::string> ToQtNameFilters(const std::string& filter)
{
    std::vector<std::string> result;
    if (filter.empty())
        return result;
    const std::vector<std::string> parts = Split(filter, '|');
    // The loop steps over description and pattern pairs; a trailing description has no partner and
    // is skipped, e.g. "A|*.a|B" only handles i = 0.
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        // Each pattern as written first, then its case-blind form: the save
        // dialog takes the extension of the first pattern when it swaps the
        // typed name's extension, and that must stay a plain one.
        std::vector<std::string> list;
        // Duplicates are dropped: "*.OFX;*.ofx" gives "*.OFX", "*.[oO][fF][xX]", "*.ofx", because
        // the second folded form is already in the list.
        auto add = [&list](const std::string& p) {
            if (std::find(list.begin(), list.end(), p) == list.end())
                list.push_back(p);
        };
        for (const std::string& raw : Split(parts[i + 1], ';')) {
            const std::string pattern = TrimBlanks(raw);
            if (pattern.empty())
                continue;
            const std::string folded = CaseInsensitivePattern(pattern);
            // When the folded form is "*" (from "*.*" or "*"), only "*" is added, so "All
            // Files|*.*" gives "All Files (*)".
            if (folded != "*")
                add(pattern);
            add(folded);
        }
        if (list.empty())
            continue;
        std::string patterns;
        for (const std::string& p : list) {
            if (!patterns.empty())
                patterns += ' ';
            patterns += p;
        }
        const std::string description = TrimBlanks(parts[i]);
        // With an empty description the entry is just "(patterns)".
        result.push_back(description.empty() ? "(" + patterns + ")" : description + " (" + patterns + ")");
    }
    return result;
}

void ConfigureFileDialog(QFileDialog& dialog, const TFileDialogOptions& options, TFileDialogKind kind)
{
    dialog.setWindowTitle(QString::fromStdString(options.Title));
    if (kind == TFileDialogKind::Open) {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFiles);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // Turning DontConfirmOverwrite off makes the save dialog ask before replacing an existing
        // file.
        dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    }
    // The converted patterns are long; the list shows the descriptions.
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    QStringList filters;
    for (const std::string& f : ToQtNameFilters(options.Filter))
        filters << QString::fromStdString(f);
    // When nothing converts, no filters are set and Qt's default filter stays.
    if (!filters.isEmpty())
        dialog.setNameFilters(filters);

    // Qt's default suffix takes no dot, so one leading dot is dropped: ".ofx" gives "ofx".
    std::string suffix = options.DefaultExtension;
    if (!suffix.empty() && suffix.front() == '.')
        suffix.erase(0, 1);
    dialog.setDefaultSuffix(QString::fromStdString(suffix));

    // A folder that does not exist as a directory is ignored and the dialog's default directory
    // stays.
    if (!options.InitialFolder.empty() && QFileInfo(QString::fromStdString(options.InitialFolder)).isDir())
        dialog.setDirectory(QString::fromStdString(options.InitialFolder));
    if (!options.DefaultName.empty())
        dialog.selectFile(QString::fromStdString(options.DefaultName));
}

std::optional<std::vector<std::string>> TQtFileDialogs::OpenFiles(const TFileDialogOptions& options)
{
    // FParent is a QPointer, so if the parent widget is gone the dialog opens with no parent.
    QFileDialog dialog(FParent);
    ConfigureFileDialog(dialog, options, TFileDialogKind::Open);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    std::vector<std::string> files;
    for (const QString& f : dialog.selectedFiles())
        files.push_back(ToStdString(f));
    // A dialog that is accepted with no file selected is treated like a cancel.
    if (files.empty())
        return std::nullopt;
    return files;
}

std::optional<std::string> TQtFileDialogs::SaveFile(const TFileDialogOptions& options)
{
    QFileDialog dialog(FParent);
    ConfigureFileDialog(dialog, options, TFileDialogKind::Save);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty())
        return std::nullopt;
    // Only the first selected name is returned.
    return ToStdString(files.front());
}

} // namespace ui
