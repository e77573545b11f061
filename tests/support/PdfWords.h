#pragma once
// The words of a PDF with their boxes, as poppler's pdftotext -bbox finds
// them: an independent view of what a reader sees where.

#include <regex>
#include <string>
#include <vector>

#include "tests/support/ExternalTool.h"

namespace testsupport {

struct TPdfWord {
    std::string Text;
    int Page = 0; // from 0
    double XMin = 0, YMin = 0, XMax = 0, YMax = 0; // points, y down from the page's top
};

inline std::vector<TPdfWord> PdfWords(const std::string& pdf)
{
    const std::string html = RunTool("pdftotext -bbox " + ShellQuote(pdf) + " - 2>/dev/null").Output;
    static const std::regex item(
        R"re(<page |<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">([^<]*)</word>)re");
    std::vector<TPdfWord> words;
    int page = -1;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), item); it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        if (!m[1].matched) {
            ++page;
            continue;
        }
        words.push_back({m[5].str(), page, std::stod(m[1].str()), std::stod(m[2].str()), std::stod(m[3].str()),
                         std::stod(m[4].str())});
    }
    return words;
}

} // namespace testsupport
