// write-statement [options] OUT.ofx|OUT.qif STATEMENT...: reads statement
// files through the reader entry and writes their transactions with the
// writer that OUT's extension names (.ofx, .qfx, .qbo: OFX; .qif: QIF), so
// that round trips can be run by hand. Exit status 0 only when OUT was
// written. For tests; not installed.
//
// Options:
//   --target NAME      target application: an entry of the OFX list, or of
//                      the QIF list for a QIF file
//   --qfx-target NAME  an entry of the QFX list (OFX files)
//   --encoding NAME    Western, UTF8, Polish, Hebrew or Japanese (OFX files)
//   --deterministic    FITIDs from the content instead of the clock (OFX)
//   --date-order ORDER the date order of QIF inputs: m/d/y, d/m/y or y/m/d
//   --number-format P  the amount pattern of QIF files (default 0.00)

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "StatementFiles.h"
#include "platform/rtl/Errors.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/TextFile.h"
#include "statement/OFXParser.h"
#include "statement/ParsedTransaction.h"
#include "statement/ParserHelper.h"
#include "statement/QIFParser.h"
#include "statement/StatementModel.h"

namespace {

int Usage()
{
    std::fprintf(stderr,
                 "usage: write-statement [--target NAME] [--qfx-target NAME] [--encoding NAME] [--deterministic]\n"
                 "                       [--date-order m/d/y|d/m/y|y/m/d] [--number-format PATTERN]\n"
                 "                       OUT.ofx|OUT.qif STATEMENT...\n");
    return 2;
}

// The index of `name` in `list`, or -1.
int IndexOf(const std::vector<std::string>& list, const std::string& name)
{
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i] == name) return static_cast<int>(i);
    return -1;
}

std::string Joined(const std::vector<std::string>& list)
{
    std::string s;
    for (const std::string& item : list) s += (s.empty() ? "\"" : ", \"") + item + "\"";
    return s;
}

} // namespace

int main(int argc, char** argv)
{
    std::string target, qfxTarget, encoding = "Western", dateOrder = "m/d/y", numberFormat = "0.00";
    bool deterministic = false;
    int i = 1;
    for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
        const std::string option = argv[i];
        if (option == "--deterministic") {
            deterministic = true;
            continue;
        }
        if (i + 1 >= argc) return Usage();
        const std::string value = argv[++i];
        if (option == "--target") target = value;
        else if (option == "--qfx-target") qfxTarget = value;
        else if (option == "--encoding") encoding = value;
        else if (option == "--date-order") dateOrder = value;
        else if (option == "--number-format") numberFormat = value;
        else return Usage();
    }
    if (argc - i < 2) return Usage();
    const std::string out = argv[i++];
    const std::string extension = StatementFileExtension(out);
    const bool qif = extension == "QIF";
    if (!qif && extension != "OFX" && extension != "QFX" && extension != "QBO") {
        std::fprintf(stderr, "%s: the extension names no writer (.ofx, .qfx, .qbo or .qif)\n", out.c_str());
        return 2;
    }

    const rtl::FormatSettings fs = rtl::FormatSettings::FromEnvironment();
    InitStatementImport(fs);
    int status = 0;
    {
        TQIFFileOptions qifOptions;
        qifOptions.NumberFormat = numberFormat;
        std::vector<std::string> list;
        if (qif) {
            GetQIFTargets(&list);
            const int index = target.empty() ? 0 : IndexOf(list, target);
            if (index < 0) {
                std::fprintf(stderr, "unknown QIF target \"%s\"; one of %s\n", target.c_str(), Joined(list).c_str());
                status = 2;
            }
            qifOptions.Target = static_cast<std::uint8_t>(index < 0 ? 0 : index);
        } else {
            TOFXParser::FillOFXVersions(list);
            const int index = target.empty() ? 0 : IndexOf(list, target);
            if (index < 0) {
                std::fprintf(stderr, "unknown OFX target \"%s\"; one of %s\n", target.c_str(), Joined(list).c_str());
                status = 2;
            }
            TOFXParser::SetOFXVersion(index);
            TOFXParser::FillQFXVersions(list);
            const int qfxIndex = qfxTarget.empty() ? -3 : IndexOf(list, qfxTarget);
            if (qfxIndex == -1) {
                std::fprintf(stderr, "unknown QFX target \"%s\"; one of %s\n", qfxTarget.c_str(), Joined(list).c_str());
                status = 2;
            }
            TOFXParser::SetQFXVersion(qfxIndex);
            TOFXParser::FillOFXEncoding(list);
            if (IndexOf(list, encoding) < 0) {
                std::fprintf(stderr, "unknown encoding \"%s\"; one of %s\n", encoding.c_str(), Joined(list).c_str());
                status = 2;
            }
            TOFXParser::SetEncoding(encoding);
            TOFXParser::SetDeterministicReference(deterministic);
        }

        std::vector<TParsedTransaction*> items;
        for (; status == 0 && i < argc; ++i) {
            std::string error;
            if (!LoadStatementItems(argv[i], dateOrder, fs, items, error)) {
                std::fprintf(stderr, "%s\n", error.c_str());
                status = 1;
            }
        }
        if (status == 0) {
            std::vector<const TParsedTransaction*> view;
            for (const TParsedTransaction* T : items) view.push_back(T);
            try {
                std::string bytes;
                if (qif) {
                    bytes = JoinQIFLines(BuildQIFLines(view, qifOptions, fs));
                } else {
                    std::vector<std::string> notes;
                    const std::vector<std::string> lines = BuildOFXLines(view, fs, notes);
                    for (const std::string& note : notes) std::fprintf(stderr, "%s\n", note.c_str());
                    std::string error;
                    if (!TOFXParser::OFXFileBytes(lines, bytes, error)) throw rtl::EFileError(error);
                }
                rtl::WriteFileAtomic(out, bytes);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "%s: %s\n", out.c_str(), e.what());
                status = 1;
            }
        }
    }
    ShutdownStatementImport();
    return status;
}
