#pragma once
// General utilities: the version string, message boxes with a process-wide
// default caption, opening files and addresses with the desktop, the user's
// folders, and a list helper of the list presenter.

#include <string>
#include <string_view>
#include <vector>

namespace services {

// Message-box flags and answers (the values callers and stored texts use).
enum : unsigned {
    MB_OK_ERROR = 16,      // OK, error icon
    MB_YESNO_QUESTION = 36, // Yes and No, question icon
    MB_OK_INFORMATION = 64, // OK, information icon
};
enum : int { ID_OK = 1, ID_YES = 6, ID_NO = 7 };

// Shows message boxes. The GUI installs one that shows a real box; without
// one, messages go to stderr and questions are answered No (nobody is there
// to answer them).
class IMessageBoxHandler {
public:
    virtual ~IMessageBoxHandler() = default;
    // Returns the identifier of the pressed button (ID_OK, ID_YES, ID_NO).
    virtual int Show(const std::string& text, const std::string& caption, unsigned flags) = 0;
};
// No ownership is taken; nullptr restores the stderr handler. The handler
// must outlive its installation. Answers the handler it replaces, so a
// scope can put it back.
IMessageBoxHandler* SetMessageBoxHandler(IMessageBoxHandler* handler);

void SetMessageBoxCaption(const std::string& caption);
const std::string& GetMessageBoxCaption();
// An empty caption means the default caption.
int ShowMessageBox(const std::string& text, unsigned flags, const std::string& caption = {});
bool AskYesNo(const std::string& text);

// The version of the build (the running executable, when fileName is empty;
// another file has no version of its own here), followed by "-" and the tag
// read from "origin.txt" beside it: its first line, at most 50 characters,
// without blanks and control characters at both ends and without a BOM.
std::string GetAppVersion(const std::string& fileName = {});

// Appends header (isHeader) or value to the list; returns its index.
int AddHeaderOrValue(std::vector<std::string>& strings, bool isHeader, const std::string& header,
                     const std::string& value);

// baseFolder (the documents folder when empty) + name, with trailing "/",
// created with its parents; a failure to create is not reported. The prompt
// is not shown.
std::string GetDataFolder(const std::string& name, const std::string& prompt, const std::string& baseFolder);
// The text the main window's translation may replace.
extern std::string DataFolderPrompt;

// Open a file or an address with the desktop's handler, started directly.
void ShellOpen(const std::string& target);
void OpenDocument(const std::string& fileName);
// The browser named by the registry stand-in's http (then htmlfile) open
// command, the program being the text between its first two double quotes;
// when there is no such command, or it holds no quoted program, the desktop
// opener.
void OpenURLInBrowser(const std::string& url);

// Tests: make the openers above wait for the started program to end.
void SetOpenWait(bool wait);

// A shell folder by its Windows number, without a trailing "/": 5 the
// documents folder, 26 the config folder (where the settings live); "" for
// any other number or when the folder is unknown.
std::string GetSpecialFolder(int csidl);
std::string GetTempFolder();        // with trailing "/"
std::string GetMyDocumentsFolder(); // with trailing "/"

} // namespace services
