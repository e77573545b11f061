#pragma once
// The user's folders on a freedesktop system, and small path helpers. Paths
// use "/"; a folder path "with a trailing delimiter" ends in "/".

#include <string>
#include <string_view>

namespace sys {

// $XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config; empty
// when neither is known (no home). Never the filesystem root.
std::string GetConfigFolder();
// The documents folder: XDG_DOCUMENTS_DIR of user-dirs.dirs when it names an
// absolute path, else $HOME/Documents when it exists, else $HOME; with a
// trailing "/". Empty when there is no home.
std::string GetDocumentsFolder();
// $TMPDIR when it is an absolute path to a folder, else "/tmp/"; with a
// trailing "/".
std::string GetTempFolder();
// The running executable's full path (from /proc/self/exe); empty when it
// cannot be read.
std::string GetExecutablePath();
// The folder part of a path, with its trailing "/" ("" when there is none).
std::string ExtractFilePath(std::string_view path);
std::string IncludeTrailingPathDelimiter(std::string_view path);
// Creates the folder and its missing parents; true when it exists afterwards.
bool ForceDirectories(const std::string& path);
bool FileExists(const std::string& path);      // a regular file (links followed)
bool DirectoryExists(const std::string& path); // a folder (links followed)

} // namespace sys
