#pragma once
// Settings kept as key=value lines of one INI file, section "main".
//
// Every write rereads the file, changes it, writes it to a temporary file in
// the same folder and renames that over the file, all under a lock shared
// with other running copies of the program. So a crash, a full disk or a
// second copy never loses a setting, and two stores on one file never undo
// each other's keys. The parsed file is kept while the file stays as it was
// (same identity, size and times), so a read costs a stat, not a parse, and
// a change made by another copy is still seen at once. A file that is
// garbage (NUL bytes, or no line that is a section or key) is left as it is:
// reads answer the defaults and writes are refused.
//
// Failures never raise: a read that cannot reach the file answers the
// caller's default, a write that cannot reach it (missing or read-only
// folder, full disk, the file held by another copy that has not written it
// for kLockWaitMs) answers false, changes nothing and leaves the reason in
// LastError. A file
// larger than kMaxFileBytes is garbage too (FileProblem says so); a write
// that would make the file larger is refused. A file that begins with a
// UTF-16 mark is read, and written back in UTF-16 with its other lines as
// they were.
//
// Layout: integers in decimal; Booleans "1"/"0" (any integer other than 0
// reads as true, other text as the default); floating-point numbers as their
// shortest round-trip text with "."; dates as yyyy-mm-dd (with " hh:nn:ss"
// when there is a time of day) — both independent of the user's locale, so a
// change of locale never loses them. A string list under key K: its count
// under K in "main", its items under "0".."n-1" in the section "main_K".

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/DateTime.h"

namespace sys {
class TIniDocument;
}

namespace services {

class TStorage {
public:
    TStorage();
    ~TStorage();
    TStorage(const TStorage&) = delete;
    TStorage& operator=(const TStorage&) = delete;

    const std::string& FileName() const { return FIniFileName; }
    // Switches the store to another file ("" means no file). The file is
    // created at the first write.
    void AssignFile(const std::string& fileName);

    bool WriteString(std::string_view key, std::string_view value);
    std::string ReadString(std::string_view key, std::string_view def) const;
    bool WriteInteger(std::string_view key, long long value);
    long long ReadInteger(std::string_view key, long long def) const;
    bool WriteDate(std::string_view key, rtl::TDateTime value);
    rtl::TDateTime ReadDate(std::string_view key, rtl::TDateTime def) const;
    bool WriteBoolean(std::string_view key, bool value);
    bool ReadBoolean(std::string_view key, bool def) const;
    bool WriteFloat(std::string_view key, double value);
    double ReadFloat(std::string_view key, double def) const;
    // Stores a whole list in one write; an empty list removes the count key
    // and the item section.
    bool WriteStringList(std::string_view key, const std::vector<std::string>& value);
    // Replaces `value` by the stored list (left untouched when no file is
    // assigned). A count that is missing, not a number or below 1 gives an
    // empty list; a count above kMaxListItems is taken as kMaxListItems.
    void ReadStringList(std::string_view key, std::vector<std::string>& value) const;
    bool DeleteValue(std::string_view key);
    bool ValueStored(std::string_view key) const;
    // Every write reaches the disk before it returns; kept for callers that
    // flush explicitly.
    void Flush() {}
    void Reload() {}
    // The folder of the file with its trailing "/"; "" without a file.
    std::string StorageFolder() const;

    // Why the last write was refused, for the user; "" after a write that
    // was stored.
    const std::string& LastError() const { return FLastError; }
    // Why the file's settings are not read (garbage, too large, unreadable),
    // for the user; "" when they are, or when there is no file yet.
    std::string FileProblem() const;

    static constexpr long long kMaxListItems = 100000;
    // Far larger than any file the program writes (its lists hold at most 20
    // formats: a few KB in all), small enough that even a file made of the
    // shortest lines costs little time and memory to read.
    static constexpr std::uint64_t kMaxFileBytes = 256u << 10;
    // How long a write waits for another copy of the program to let go of
    // the file.
    static constexpr int kLockWaitMs = 2000;

private:
    struct TCache;
    std::optional<std::string> ReadRaw(std::string_view section, std::string_view key) const;
    const std::optional<sys::TIniDocument>& Document() const;
    bool Modify(const std::function<bool(sys::TIniDocument&)>& change);
    std::string FIniFileName;
    mutable std::unique_ptr<TCache> FCache;
    std::string FLastError;
};

// Places both stores: "<config>/Veskora.ini" when it exists, else
// "<config>/Quillmarsh/Veskora.ini"; "<config>/quillmarsh.ini" when it exists,
// else "<config>/Quillmarsh/quillmarsh.ini" (AppName "Veskora"). With no
// config folder (no home) neither store gets a file and only the defaults
// are seen.
void InitStorages(const std::string& appName);
TStorage& GetAppStorage();
TStorage& GetCompanyStorage();
// Tests: both stores back to "no file".
void ResetStorages();

} // namespace services
