/*
 * Keeps settings in an INI file behind TStorage. Reads go through Document(), which stats the file
 * and parses it again only when its TFileStamp differs from the cached one. Every write goes
 * through Modify, which takes a file lock, loads the file fresh with LoadDocument, applies a
 * change, checks the size and replaces the file. LoadDocument refuses anything it cannot fully
 * understand, so a write never overwrites such a file. The typed Read and Write methods turn
 * values into text in the "main" section, and each string list adds a section of its own.
 */
#include "services/Settings.h"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/rtl/Errors.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/TextFile.h"
#include "platform/rtl/UniqueFd.h"
#include "platform/sys/FileLock.h"
#include "platform/sys/Folders.h"
#include "platform/sys/IniFile.h"

namespace services {

namespace {

// Section that holds every plain value and each list's count.
constexpr std::string_view kMain = "main";

// Section for a list's items: key "recent" gives "main_recent". WriteStringList checks the result
// with IsValidSectionName before using it.
std::string ListSection(std::string_view key)
{
    return "main_" + std::string(key);
}

// Text that no settings file of ours could be: NUL bytes, or lines none of
// which is a section or a key. Such a file is left as it is.
bool IsGarbage(std::string_view bytes)
{
    if (bytes.find('\0') != std::string_view::npos)
        return true;
    std::size_t at = 0;
    bool any = false;
    // Walks the text line by line, splitting at CR or LF; a CRLF pair yields an empty line between
    // them, which is skipped as blank. A line counts as settings text when its first non-blank
    // character is '[' or ';', or when it holds '=' anywhere. For example, "hello\nworld" has two
    // non-blank lines with none of these, so it is garbage.
    while (at < bytes.size()) {
        std::size_t end = bytes.find_first_of("\r\n", at);
        if (end == std::string_view::npos)
            end = bytes.size();
        const std::string_view line = bytes.substr(at, end - at);
        const std::size_t first = line.find_first_not_of(" \t");
        if (first != std::string_view::npos) {
            any = true;
            if (line[first] == '[' || line[first] == ';' || line.find('=') != std::string_view::npos)
                return false;
        }
        at = end + 1;
    }
    // An empty or all-blank file leaves any false and is not garbage, so it loads as an empty
    // document.
    return any;
}

// The file's bytes, at most `limit` of them (one more tells that there are
// more); raises EFileError naming the file.
std::string ReadAtMost(const std::string& file, std::uint64_t limit)
{
    // O_NONBLOCK keeps the open from blocking if the path has become a FIFO since the stat in
    // LoadDocument.
    rtl::TUniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.Valid())
        throw rtl::EFileError("Cannot open file \"" + file + "\": " + std::strerror(errno));
    std::string bytes;
    char buffer[64 * 1024];
    // Stops once more than limit bytes are held, so at most limit plus one buffer is kept. The
    // caller compares the size with limit to tell that the file grew past the cap after its stat.
    // EINTR repeats the read.
    while (bytes.size() <= limit) {
        const ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw rtl::EFileError("Cannot read file \"" + file + "\": " + std::strerror(errno));
        if (n == 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
}

// The file's document; nothing, with the reason in `problem`, when it exists
// but cannot be read, is no regular file, is larger than any settings file
// of ours or is garbage, so a write never replaces a file it could not read.
std::optional<sys::TIniDocument> LoadDocument(const std::string& file, std::string& problem)
{
    problem.clear();
    struct stat st {};
    // A missing file is not a problem: it reads as an empty document, and the first write creates
    // it.
    if (::stat(file.c_str(), &st) != 0) {
        if (errno == ENOENT)
            return sys::TIniDocument::Parse("");
        problem = "The settings file \"" + file + "\" cannot be read: " + std::strerror(errno) + ".";
        return std::nullopt;
    }
    const std::string unused = " Its settings are not used, and no setting is stored in it.";
    if (!S_ISREG(st.st_mode)) {
        problem = "The settings file \"" + file + "\" is no file." + unused;
        return std::nullopt;
    }
    // Read whole and kept in memory, a file of any size would cost time and
    // memory out of all proportion to the few settings of the program.
    if (static_cast<std::uint64_t>(st.st_size) > TStorage::kMaxFileBytes) {
        problem = "The settings file \"" + file + "\" is larger than a settings file of this program can be (" +
                  std::to_string(st.st_size) + " bytes; at most " + std::to_string(TStorage::kMaxFileBytes) +
                  ")." + unused;
        return std::nullopt;
    }
    try {
        // The file can grow between the stat and the read, so the size is checked again on the
        // bytes actually read.
        const std::string bytes = ReadAtMost(file, TStorage::kMaxFileBytes);
        if (bytes.size() > TStorage::kMaxFileBytes) {
            problem = "The settings file \"" + file + "\" is larger than a settings file of this program can be." +
                      unused;
            return std::nullopt;
        }
        // A Windows editor's "Unicode" file has NUL bytes in every character:
        // its text is what counts.
        const rtl::TextEncoding bom = rtl::BomEncoding(bytes);
        const bool utf16 = bom == rtl::TextEncoding::Utf16LE || bom == rtl::TextEncoding::Utf16BE;
        if (utf16 && bytes.size() % 2 != 0) {
            // Half a character at the end: lines written after it would be
            // shifted by a byte.
            problem = "The settings file \"" + file + "\" is cut short (it is UTF-16 but ends in half a character)." +
                      unused;
            return std::nullopt;
        }
        if (utf16 ? IsGarbage(rtl::DecodeText(bytes)) : IsGarbage(bytes)) {
            problem = "The settings file \"" + file + "\" is not a settings file (it holds NUL bytes, or no line " +
                      "that is a section or a setting)." + unused;
            return std::nullopt;
        }
        // Kept as bytes, so the lines a write does not change go back as they were.
        return sys::TIniDocument::ParseBytes(bytes);
    } catch (const std::exception& e) {
        // Errors thrown while reading or parsing become a problem text instead of escaping, so
        // Document and Modify see no document rather than an exception.
        problem = std::string("The settings file cannot be read: ") + e.what();
        return std::nullopt;
    }
}

// What identifies one state of the file: a change of any part means it was
// written since.
struct TFileStamp {
    // Device and Inode change when another file is renamed over the path. Size and the two
    // nanosecond times catch writes made in place.
    bool Exists = false;
    dev_t Device = 0;
    ino_t Inode = 0;
    off_t Size = 0;
    long long ModifiedNs = 0;
    long long ChangedNs = 0;
    bool operator==(const TFileStamp&) const = default;
};

// A failed stat, including a missing file, gives the default stamp with Exists false, so a missing
// file compares equal to itself and its empty document stays cached.
TFileStamp StampOf(const std::string& file)
{
    TFileStamp stamp;
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0)
        return stamp;
    stamp.Exists = true;
    stamp.Device = st.st_dev;
    stamp.Inode = st.st_ino;
    stamp.Size = st.st_size;
    // Seconds times 10^9 plus nanoseconds: 2 s and 5 ns give 2000000005.
    stamp.ModifiedNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    stamp.ChangedNs = static_cast<long long>(st.st_ctim.tv_sec) * 1000000000LL + st.st_ctim.tv_nsec;
    return stamp;
}

// Writes the date alone when the time is 00:00:00. Milliseconds are dropped, so 00:00:00.500 is
// also written as the date alone.
std::string DateText(rtl::TDateTime value)
{
    int y = 0, m = 0, d = 0, h = 0, n = 0, s = 0, ms = 0;
    rtl::DecodeDate(value, y, m, d);
    rtl::DecodeTime(value, h, n, s, ms);
    char buf[32];
    if (h == 0 && n == 0 && s == 0)
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
    else
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", y, m, d, h, n, s);
    return buf;
}

// Reads exactly len decimal digits at pos; a sign, a space or a string that is too short fails.
bool ParseDigits(std::string_view s, std::size_t pos, std::size_t len, int& out)
{
    if (pos + len > s.size())
        return false;
    out = 0;
    for (std::size_t i = pos; i < pos + len; ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
        out = out * 10 + (s[i] - '0');
    }
    return true;
}

bool ParseDateText(std::string_view s, rtl::TDateTime& out)
{
    int y = 0, m = 0, d = 0, h = 0, n = 0, sec = 0;
    // Accepts only the two layouts DateText writes: 10 characters "yyyy-mm-dd", or 19 with "
    // hh:nn:ss". The size test comes first, so the indexed characters always exist.
    if (!(s.size() == 10 || s.size() == 19) || s[4] != '-' || s[7] != '-' || !ParseDigits(s, 0, 4, y) ||
        !ParseDigits(s, 5, 2, m) || !ParseDigits(s, 8, 2, d))
        return false;
    if (s.size() == 19 && (s[10] != ' ' || s[13] != ':' || s[16] != ':' || !ParseDigits(s, 11, 2, h) ||
                           !ParseDigits(s, 14, 2, n) || !ParseDigits(s, 17, 2, sec)))
        return false;
    rtl::TDateTime date = 0, time = 0;
    // Out-of-range parts, such as month 13 or hour 24, make the text unreadable, and the caller's
    // default is used.
    if (!rtl::TryEncodeDate(y, m, d, date) || !rtl::TryEncodeTime(h, n, sec, 0, time))
        return false;
    // A negative value keeps its day in the integer part and the time of day as the size of the
    // fraction, so the time is subtracted. Day -2 at 06:00 (0.25) gives -2.25.
    out = date >= 0 ? date + time : date - time;
    return true;
}

} // namespace

// Dropping the cache makes the next read load the new file; the error from the last write is
// cleared too.
void TStorage::AssignFile(const std::string& fileName)
{
    FIniFileName = fileName;
    FCache.reset();
    FLastError.clear();
}

// The parsed file, kept while the file stays as it was: a read costs a
// stat, not a parse of the whole file.
struct TStorage::TCache {
    TFileStamp Stamp;
    std::optional<sys::TIniDocument> Document;
    std::string Problem; // why there is no document
};

TStorage::TStorage() = default;
TStorage::~TStorage() = default;

// Compares a fresh stamp with the cached one and reloads only when they differ. The cache is
// mutable, so const reads refresh it. The returned reference stays valid only until a later call
// reloads.
const std::optional<sys::TIniDocument>& TStorage::Document() const
{
    const TFileStamp stamp = StampOf(FIniFileName);
    if (!FCache || !(FCache->Stamp == stamp)) {
        auto cache = std::make_unique<TCache>();
        cache->Stamp = stamp;
        cache->Document = LoadDocument(FIniFileName, cache->Problem);
        FCache = std::move(cache);
    }
    return FCache->Document;
}

std::optional<std::string> TStorage::ReadRaw(std::string_view section, std::string_view key) const
{
    if (FIniFileName.empty())
        return std::nullopt;
    const std::optional<sys::TIniDocument>& doc = Document();
    if (!doc)
        return std::nullopt;
    return doc->Read(section, key);
}

bool TStorage::Modify(const std::function<bool(sys::TIniDocument&)>& change)
{
    // Each refusal stores its reason in FLastError and answers false; only a write that is stored
    // clears it.
    auto refuse = [this](std::string why) {
        FLastError = std::move(why);
        return false;
    };
    if (FIniFileName.empty())
        return refuse("No settings file is used (there is no home folder).");
    // Another copy of the program that holds the lock and hangs (or was
    // stopped) must not hang this one: the setting is then not stored.
    sys::TFileLock lock(FIniFileName, std::chrono::milliseconds(kLockWaitMs));
    if (!lock.Locked()) {
        if (lock.TimedOut())
            return refuse("The settings file \"" + FIniFileName + "\" is in use by another running copy of the " +
                          "program, which did not let go of it within " + std::to_string(kLockWaitMs / 1000) +
                          " seconds (" + lock.Error() + ").");
        return refuse("The settings file \"" + FIniFileName + "\" cannot be written: " + lock.Error() + ".");
    }
    std::string problem;
    // The file is loaded from disk under the lock, not taken from the cache, so keys written by
    // another copy since the last read are kept rather than overwritten.
    std::optional<sys::TIniDocument> doc = LoadDocument(FIniFileName, problem);
    if (!doc)
        return refuse(problem);
    // A false from change leaves the file untouched.
    if (!change(*doc))
        return refuse("The setting cannot be stored under that name.");
    const std::string bytes = doc->Serialize();
    // The size is checked on the serialized bytes, before anything touches the disk.
    if (bytes.size() > kMaxFileBytes)
        return refuse("The settings would make \"" + FIniFileName + "\" larger than a settings file of this " +
                      "program can be (" + std::to_string(kMaxFileBytes) + " bytes); they were not stored.");
    try {
        // As the header describes, the bytes go to a temporary file that is renamed over the
        // original, so a failure here leaves the old file whole.
        rtl::WriteFileAtomic(FIniFileName, bytes);
    } catch (const std::exception& e) {
        return refuse(std::string("The settings could not be stored: ") + e.what());
    }
    FLastError.clear();
    return true;
}

std::string TStorage::FileProblem() const
{
    if (FIniFileName.empty())
        return {};
    // Document() refreshes the cache first, so FCache is set by the time Problem is read.
    return Document() ? std::string() : FCache->Problem;
}

bool TStorage::WriteString(std::string_view key, std::string_view value)
{
    return Modify([&](sys::TIniDocument& d) { return d.Write(kMain, key, value); });
}

std::string TStorage::ReadString(std::string_view key, std::string_view def) const
{
    std::optional<std::string> v = ReadRaw(kMain, key);
    return v ? *v : std::string(def);
}

bool TStorage::WriteInteger(std::string_view key, long long value)
{
    return WriteString(key, std::to_string(value));
}

long long TStorage::ReadInteger(std::string_view key, long long def) const
{
    std::optional<std::string> v = ReadRaw(kMain, key);
    long long n = 0;
    // Text that TryStrToInt rejects gives def.
    if (v && rtl::TryStrToInt(*v, n))
        return n;
    return def;
}

bool TStorage::WriteDate(std::string_view key, rtl::TDateTime value)
{
    std::string text;
    try {
        // DateText may throw for a value outside the calendar. The message then goes to
        // FLastError, and the file is not touched.
        text = DateText(value);
    } catch (const std::exception&) {
        FLastError = "The date is outside the calendar and was not stored.";
        return false;
    }
    return WriteString(key, text);
}

rtl::TDateTime TStorage::ReadDate(std::string_view key, rtl::TDateTime def) const
{
    std::optional<std::string> v = ReadRaw(kMain, key);
    rtl::TDateTime d = 0;
    if (v && ParseDateText(*v, d))
        return d;
    return def;
}

bool TStorage::WriteBoolean(std::string_view key, bool value)
{
    return WriteString(key, value ? "1" : "0");
}

bool TStorage::ReadBoolean(std::string_view key, bool def) const
{
    std::optional<std::string> v = ReadRaw(kMain, key);
    long long n = 0;
    // Any integer other than 0 is true, so "2" or "-1" read as true; "yes" reads as def.
    if (v && rtl::TryStrToInt(*v, n))
        return n != 0;
    return def;
}

bool TStorage::WriteFloat(std::string_view key, double value)
{
    char buf[64];
    // to_chars with no format gives the shortest text that reads back as the same double, with '.'
    // whatever the locale.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    if (ec != std::errc()) {
        FLastError = "The number could not be written as text.";
        return false;
    }
    return WriteString(key, std::string_view(buf, static_cast<std::size_t>(end - buf)));
}

double TStorage::ReadFloat(std::string_view key, double def) const
{
    std::optional<std::string> v = ReadRaw(kMain, key);
    if (!v || v->empty())
        return def;
    double d = 0;
    const char* b = v->data();
    const char* e = v->data() + v->size();
    // from_chars does not accept a leading '+', so one is skipped here. Text left after the
    // number, as in "1.5x", makes end stop short of e and gives def.
    if (*b == '+')
        ++b;
    auto [end, ec] = std::from_chars(b, e, d);
    if (ec != std::errc() || end != e)
        return def;
    return d;
}

bool TStorage::WriteStringList(std::string_view key, const std::vector<std::string>& value)
{
    // The count and the section name are checked before the lock is taken, so a refused list sets
    // FLastError without touching the file.
    if (static_cast<long long>(value.size()) > kMaxListItems) {
        FLastError = "A list of more than " + std::to_string(kMaxListItems) + " items is not stored.";
        return false;
    }
    std::string section = ListSection(key);
    if (!sys::TIniDocument::IsValidSectionName(section)) {
        FLastError = "The setting cannot be stored under that name.";
        return false;
    }
    return Modify([&](sys::TIniDocument& d) {
        // An empty list deletes the count key. ReplaceSection still runs with no items, which
        // clears the item section as the header describes.
        if (value.empty()) {
            d.DeleteKey(kMain, key);
        } else if (!d.Write(kMain, key, std::to_string(value.size()))) {
            return false;
        }
        std::vector<std::pair<std::string, std::string>> items;
        items.reserve(value.size());
        // Items are keyed by position in decimal: three values become keys "0", "1" and "2", and
        // "3" goes under key in main.
        for (std::size_t i = 0; i < value.size(); ++i)
            items.emplace_back(std::to_string(i), value[i]);
        return d.ReplaceSection(section, items);
    });
}

void TStorage::ReadStringList(std::string_view key, std::vector<std::string>& value) const
{
    // Without a file the caller's list is left as it was. In every other case it is cleared first,
    // so a failed read gives an empty list.
    if (FIniFileName.empty())
        return;
    value.clear();
    const std::optional<sys::TIniDocument>& doc = Document();
    if (!doc)
        return;
    long long n = 0;
    std::optional<std::string> count = doc->Read(kMain, key);
    if (!count || !rtl::TryStrToInt(*count, n) || n < 1)
        return;
    if (n > kMaxListItems)
        n = kMaxListItems;
    // One pass over the section: a long list must not cost a search per item.
    value.assign(static_cast<std::size_t>(n), std::string());
    // seen marks the positions already filled; positions never found stay empty strings.
    std::vector<bool> seen(static_cast<std::size_t>(n), false);
    for (const auto& [k, v] : doc->Entries(ListSection(key))) {
        std::size_t i = 0;
        // Only plain decimal indices of up to nine digits are taken: "07", "-1", "1a" and "" are
        // skipped, and nine digits keep stoul in range. An index at or above the count is ignored,
        // so a count of 2 with keys 0, 1 and 5 gives two items.
        if (k.empty() || k.size() > 9 || (k.size() > 1 && k[0] == '0') ||
            k.find_first_not_of("0123456789") != std::string::npos)
            continue;
        i = std::stoul(k);
        if (i < seen.size() && !seen[i]) { // the first of two equal keys counts
            seen[i] = true;
            value[i] = v;
        }
    }
}

bool TStorage::DeleteValue(std::string_view key)
{
    // Deleting a key that is not stored still rewrites the file and answers true.
    return Modify([&](sys::TIniDocument& d) {
        d.DeleteKey(kMain, key);
        return true;
    });
}

bool TStorage::ValueStored(std::string_view key) const
{
    return ReadRaw(kMain, key).has_value();
}

std::string TStorage::StorageFolder() const
{
    return sys::ExtractFilePath(FIniFileName);
}

namespace {

// Each store lives in a function-local static, created on first access by its Get function.
// ResetStorages destroys it, and the next Get makes a fresh store with no file.
std::unique_ptr<TStorage>& AppStore()
{
    static std::unique_ptr<TStorage> s;
    return s;
}

std::unique_ptr<TStorage>& CompanyStore()
{
    static std::unique_ptr<TStorage> s;
    return s;
}

// base + name when that file exists, else the file in base's "Quillmarsh"
// subfolder, which is created.
std::string PlaceFile(const std::string& base, const std::string& name)
{
    // A file already directly in the config folder is used where it is; otherwise the file goes
    // into a fixed subfolder.
    if (sys::FileExists(base + name))
        return base + name;
    std::string sub = base + "Quillmarsh/";
    sys::ForceDirectories(sub); // a failure shows as failed writes later
    return sub + name;
}

} // namespace

void InitStorages(const std::string& appName)
{
    // Without a config folder both stores get no file, so reads answer defaults and writes are
    // refused with FLastError set.
    std::string config = sys::GetConfigFolder();
    if (config.empty()) {
        GetAppStorage().AssignFile({});
        GetCompanyStorage().AssignFile({});
        return;
    }
    std::string base = sys::IncludeTrailingPathDelimiter(config);
    GetAppStorage().AssignFile(PlaceFile(base, appName + ".ini"));
    GetCompanyStorage().AssignFile(PlaceFile(base, "quillmarsh.ini"));
}

TStorage& GetAppStorage()
{
    if (!AppStore())
        AppStore() = std::make_unique<TStorage>();
    return *AppStore();
}

TStorage& GetCompanyStorage()
{
    if (!CompanyStore())
        CompanyStore() = std::make_unique<TStorage>();
    return *CompanyStore();
}

void ResetStorages()
{
    AppStore().reset();
    CompanyStore().reset();
}

} // namespace services
