#pragma once
// Shared pieces of the PDF tests: temporary folders, running the
// independent tools (qpdf, pdfinfo), and hand-built prepared pages.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/PdfExport.h"
#include "platform/report/Report.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/DateTime.h"

namespace pdftest {

class TempDir {
public:
    TempDir()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "veskora-pdf-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        FPath = tmpl;
    }
    ~TempDir()
    {
        if (std::getenv("VESKORA_KEEP_TEST_FILES")) return; // for looking at the files by hand
        std::error_code ec;
        std::filesystem::permissions(FPath, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(FPath, ec);
    }
    std::string operator/(const std::string& name) const { return (FPath / name).string(); }
    const std::filesystem::path& Path() const { return FPath; }
    // The names in the folder, sorted.
    std::string Listing() const
    {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(FPath)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        std::string s;
        for (const auto& n : names) s += n + "\n";
        return s;
    }

private:
    std::filesystem::path FPath;
};

struct RunResult {
    int Status = -1;
    std::string Output;
};

inline RunResult RunTool(const std::string& command)
{
    RunResult r;
    FILE* p = ::popen((command + " 2>&1").c_str(), "r");
    if (!p) return r;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.Output.append(buf, n);
    const int st = ::pclose(p);
    r.Status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

inline std::string Quote(const std::string& s) { return "'" + s + "'"; }

// The file with every stream decompressed, as qpdf's QDF form writes it.
inline std::string QdfText(const std::string& pdfPath, const std::string& extraArgs = "")
{
    const std::string out = pdfPath + ".qdf";
    RunTool("qpdf " + extraArgs + " --qdf --object-streams=disable " + Quote(pdfPath) + " " + Quote(out));
    return ReadFile(out);
}

// A fixed time and document id, so the bytes of a file are repeatable.
struct FixedDocument {
    rtl::FixedClock Clock{rtl::EncodeDate(2026, 3, 14) + rtl::EncodeTime(15, 9, 26, 0)};
    FixedDocument() { rtl::SetClock(&Clock); }
    ~FixedDocument() { rtl::SetClock(nullptr); }
    static void Apply(pdf::TPDFExport& filter)
    {
        filter.ShowDialog = false;
        filter.DocumentIdSource = [] { return std::string("{00000000-1111-2222-3333-444444444444}"); };
    }
};

// The operators of a content stream, each as its operands and its name
// joined by single spaces ("7.50 777.00 m", "[6.00] 0 d"): what content
// tests compare, so that line breaks and spacing are free to change.
inline std::vector<std::string> ContentOps(std::string_view s)
{
    std::vector<std::string> ops;
    std::string pending; // the operands so far
    auto add = [&pending](std::string_view token) {
        const bool glue = pending.empty() || pending.back() == '[' || token == "]";
        if (!glue) pending += ' ';
        pending += token;
    };
    auto isSpace = [](char c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t' || c == '\f' || c == '\0'; };
    auto isDelimiter = [&isSpace](char c) {
        return isSpace(c) || c == '[' || c == ']' || c == '(' || c == ')' || c == '<' || c == '>' || c == '/' ||
               c == '{' || c == '}' || c == '%';
    };
    std::size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (isSpace(c)) {
            ++i;
        } else if (c == '%') {
            while (i < s.size() && s[i] != '\r' && s[i] != '\n') ++i;
        } else if (c == '[' || c == ']') {
            add(s.substr(i, 1));
            ++i;
        } else if (s.compare(i, 2, "<<") == 0 || s.compare(i, 2, ">>") == 0) {
            add(s.substr(i, 2));
            i += 2;
        } else if (c == '<') {
            const std::size_t end = std::min(s.find('>', i), s.size() - 1);
            add(s.substr(i, end + 1 - i));
            i = end + 1;
        } else if (c == '(') {
            std::size_t j = i + 1;
            for (int depth = 1; j < s.size() && depth > 0; ++j) {
                if (s[j] == '\\') ++j;
                else if (s[j] == '(') ++depth;
                else if (s[j] == ')') --depth;
            }
            add(s.substr(i, j - i));
            i = j;
        } else {
            std::size_t j = i + 1;
            while (j < s.size() && !isDelimiter(s[j])) ++j;
            const std::string_view token = s.substr(i, j - i);
            i = j;
            const bool operand = c == '/' || c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9') ||
                                 token == "true" || token == "false" || token == "null";
            if (operand) {
                add(token);
            } else {
                ops.push_back(pending.empty() ? std::string(token) : pending + " " + std::string(token));
                pending.clear();
            }
        }
    }
    if (!pending.empty()) ops.push_back(pending); // operands without their operator
    return ops;
}

// The operators one per line, each line ended.
inline std::string NormalizedContent(std::string_view s)
{
    std::string out;
    for (const std::string& op : ContentOps(s)) out += op + "\n";
    return out;
}

// Whether `content` holds the operators of `part` in a row.
inline bool HasOps(std::string_view content, std::string_view part)
{
    return ("\n" + NormalizedContent(content)).find("\n" + NormalizedContent(part)) != std::string::npos;
}

// How many of the content's operators are `name`.
inline int CountOps(std::string_view content, std::string_view name)
{
    int n = 0;
    for (const std::string& op : ContentOps(content))
        if (op == name || (op.size() > name.size() && op.compare(op.size() - name.size(), name.size(), name) == 0 &&
                           op[op.size() - name.size() - 1] == ' '))
            ++n;
    return n;
}

inline int Count(const std::string& haystack, const std::string& needle)
{
    int n = 0;
    for (std::size_t p = haystack.find(needle); p != std::string::npos; p = haystack.find(needle, p + 1)) ++n;
    return n;
}

} // namespace pdftest
