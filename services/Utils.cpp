/*
 * Routes every message box through one process-wide handler, or through a stderr printer when none
 * is installed, with a shared default caption that fills in for an empty caption. It also builds
 * the version string from the build version plus a tag read from origin.txt, and opens files and
 * addresses with the desktop opener or a browser program taken from the registry. It resolves the
 * user's folders as well. The handler, the caption and the open-wait mode are globals read at each
 * call, so the setters only affect calls made after them.
 */
#include "services/Utils.h"

#include <cstdio>
#include <exception>
#include <mutex>
#include <utility>

#include "platform/rtl/Strings.h"
#include "platform/rtl/TextFile.h"
#include "platform/sys/Folders.h"
#include "platform/sys/Process.h"
#include "platform/sys/Registry.h"
#include "platform/sys/Version.h"

namespace services {

std::string DataFolderPrompt = "Select a folder to save data files";

namespace {

class TStderrMessageBox : public IMessageBoxHandler {
public:
    int Show(const std::string& text, const std::string& caption, unsigned flags) override
    {
        std::string line = caption.empty() ? text : caption + ": " + text;
        std::fprintf(stderr, "%s\n", line.c_str());
        std::fflush(stderr);
        // The low four bits pick the button set. MB_YESNO_QUESTION is 36 and 36 & 0xF = 4, so it
        // gets ID_NO. MB_OK_ERROR is 16 and 16 & 0xF = 0, so it gets ID_OK.
        return (flags & 0xF) == 4 /* Yes/No */ ? ID_NO : ID_OK;
    }
};

TStderrMessageBox gStderrHandler;
// Shared by ShellOpen, OpenDocument and the browser start in OpenURLInBrowser.
sys::ProcessWait gOpenWait = sys::ProcessWait::NoWait;
// nullptr selects gStderrHandler in ShowMessageBox.
IMessageBoxHandler* gHandler = nullptr;
std::string gCaption;

} // namespace

IMessageBoxHandler* SetMessageBoxHandler(IMessageBoxHandler* handler)
{
    // The previous handler comes back so a scope can reinstall it.
    return std::exchange(gHandler, handler);
}

void SetMessageBoxCaption(const std::string& caption)
{
    gCaption = caption;
}

const std::string& GetMessageBoxCaption()
{
    return gCaption;
}

int ShowMessageBox(const std::string& text, unsigned flags, const std::string& caption)
{
    IMessageBoxHandler* h = gHandler ? gHandler : &gStderrHandler;
    // When gCaption is empty too, the stderr handler prints the text alone, without a "caption: "
    // prefix.
    return h->Show(text, caption.empty() ? gCaption : caption, flags);
}

bool AskYesNo(const std::string& text)
{
    // With only the stderr handler installed this is always false.
    return ShowMessageBox(text, MB_YESNO_QUESTION) == ID_YES;
}

std::string GetAppVersion(const std::string& fileName)
{
    // For another file the result starts empty, so a tag "beta" beside it yields "-beta".
    std::string file = fileName.empty() ? sys::GetExecutablePath() : fileName;
    // Only the running program carries the build's version.
    std::string result = fileName.empty() ? sys::GetBuildVersion() : std::string();
    try {
        std::string origin = sys::ExtractFilePath(file) + "origin.txt";
        if (!sys::FileExists(origin))
            return result;
        std::vector<std::string> lines = rtl::SplitLines(rtl::DecodeText(rtl::ReadFileBytes(origin)));
        if (lines.empty())
            return result;
        // At most the first 50 characters of the first line are kept before trimming, and an empty
        // tag adds nothing.
        std::string tag = rtl::Trim(rtl::Copy(lines.front(), 1, 50));
        if (!tag.empty())
            result += "-" + tag;
    } catch (const std::exception&) {
        // An unreadable tag file leaves the plain version.
    }
    return result;
}

int AddHeaderOrValue(std::vector<std::string>& strings, bool isHeader, const std::string& header,
                     const std::string& value)
{
    strings.push_back(isHeader ? header : value);
    // The new item is last, so its index is size minus one.
    return static_cast<int>(strings.size()) - 1;
}

std::string GetDataFolder(const std::string& name, const std::string& /*prompt*/, const std::string& baseFolder)
{
    std::string base = baseFolder.empty() ? GetMyDocumentsFolder() : baseFolder;
    // The inner call puts a separator between base and name, the outer one ends the result with
    // one, e.g. "/home/u/Documents" and "Data" give "/home/u/Documents/Data/".
    std::string result = sys::IncludeTrailingPathDelimiter(sys::IncludeTrailingPathDelimiter(base) + name);
    sys::ForceDirectories(result);
    return result;
}

namespace {

// A relative name such as "-x.pdf" must not reach the opener as an option.
std::string SafeTarget(const std::string& target)
{
    // Absolute paths and addresses never start with '-', so they pass unchanged.
    if (!target.empty() && target.front() == '-')
        return "./" + target;
    return target;
}

std::string BrowserProgram()
{
    // The http command is tried first. The first non-empty command decides, even when it holds no
    // quoted program.
    for (const char* key : {"http\\shell\\open\\command", "htmlfile\\shell\\open\\command"}) {
        std::optional<std::string> cmd = sys::ReadRegistryString(sys::RegistryRoot::ClassesRoot, key, "");
        if (!cmd || cmd->empty())
            continue;
        std::size_t q1 = cmd->find('"');
        std::size_t q2 = q1 == std::string::npos ? std::string::npos : cmd->find('"', q1 + 1);
        // Covers a missing quote pair and an empty "" pair alike. For "\"/usr/bin/browser\" %1"
        // the program is "/usr/bin/browser".
        if (q2 == std::string::npos || q2 == q1 + 1)
            return {}; // no quoted program: the desktop opener serves
        return cmd->substr(q1 + 1, q2 - q1 - 1);
    }
    return {};
}

} // namespace

void SetOpenWait(bool wait)
{
    gOpenWait = wait ? sys::ProcessWait::WaitForExit : sys::ProcessWait::NoWait;
}

void ShellOpen(const std::string& target)
{
    sys::OpenWithDesktop(SafeTarget(target), gOpenWait);
}

void OpenDocument(const std::string& fileName)
{
    sys::OpenWithDesktop(SafeTarget(fileName), gOpenWait);
}

void OpenURLInBrowser(const std::string& url)
{
    // The address goes as its own argument, not through a shell. A negative result from
    // StartProcess means the start failed.
    std::string browser = BrowserProgram();
    // A browser that cannot be started leaves the desktop opener to try.
    if (browser.empty() || sys::StartProcess({browser, SafeTarget(url)}, gOpenWait) < 0)
        ShellOpen(url);
}

std::string GetSpecialFolder(int csidl)
{
    std::string folder;
    if (csidl == 5)
        folder = sys::GetDocumentsFolder();
    else if (csidl == 26)
        folder = sys::GetConfigFolder();
    // Trailing slashes are dropped, but a lone "/" stays.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

std::string GetTempFolder()
{
    return sys::GetTempFolder();
}

std::string GetMyDocumentsFolder()
{
    std::string d = sys::GetDocumentsFolder();
    // Without a home the temporary folder is the only sensible place.
    return d.empty() ? sys::GetTempFolder() : d;
}

} // namespace services
