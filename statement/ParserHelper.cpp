#include "statement/ParserHelper.h"

#include <optional>
#include <utility>

#include "platform/rtl/Strings.h"
#include "platform/rtl/TextFile.h"
#include "statement/OFXParser.h"
#include "statement/OFXScanner.h"
#include "statement/QIFParser.h"

namespace {

std::optional<TStatementReaders>& InstalledReaders()
{
    static std::optional<TStatementReaders> readers;
    return readers;
}

const TStatementReaders& CurrentReaders()
{
    std::optional<TStatementReaders>& readers = InstalledReaders();
    if (!readers)
        readers = DefaultStatementReaders();
    return *readers;
}

} // namespace

TStatementReaders DefaultStatementReaders()
{
    TStatementReaders readers;
    readers.OFX = &TOFXParser::ParseStrings;
    readers.QIF = &TQIFParser::ParseStrings;
    readers.OFXText = &TOFXParser::ParseText;
    readers.QIFText = &TQIFParser::ParseText;
    return readers;
}

TStatementReaders SetStatementReaders(TStatementReaders readers)
{
    TStatementReaders previous = CurrentReaders();
    InstalledReaders() = std::move(readers);
    return previous;
}

std::string StatementFileExtension(std::string_view fileName)
{
    const std::size_t slash = fileName.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return {};
    return rtl::UpperCase(name.substr(dot + 1));
}

TStatementFamily StatementFamilyOf(std::string_view fileName)
{
    const std::string extension = StatementFileExtension(fileName);
    for (std::string_view known : {"OFX", "QFX", "OFC", "QBO", "ASO"})
        if (extension == known)
            return TStatementFamily::OFX;
    if (extension == "QIF" || extension == "QMTF")
        return TStatementFamily::QIF;
    return TStatementFamily::None;
}

int ParseStatementStrings(const std::vector<std::string>& lines, const std::string& fileName,
                          const std::string& dateOrder, const TLoadCallback& load,
                          const TImportItemCallback& item, const TImportCategoryItemCallback& category,
                          const TImportMemorizedItemCallback& memorized, const TImportResetCallback& reset,
                          const std::string& currency, const rtl::FormatSettings& fs)
{
    const TStatementReaders& readers = CurrentReaders();
    switch (StatementFamilyOf(fileName)) {
    case TStatementFamily::OFX:
        return readers.OFX ? readers.OFX(lines, fileName, load, item, fs) : 0;
    case TStatementFamily::QIF:
        return readers.QIF ? readers.QIF(lines, fileName, load, item, category, memorized, reset, dateOrder,
                                         currency, fs)
                           : 0;
    case TStatementFamily::None:
        break;
    }
    return 0;
}

int ParseStatementText(std::string_view text, const std::string& fileName, const std::string& dateOrder,
                       const TLoadCallback& load, const TImportItemCallback& item,
                       const TImportCategoryItemCallback& category, const TImportMemorizedItemCallback& memorized,
                       const TImportResetCallback& reset, const std::string& currency,
                       const rtl::FormatSettings& fs)
{
    const TStatementReaders& readers = CurrentReaders();
    switch (StatementFamilyOf(fileName)) {
    case TStatementFamily::OFX:
        if (readers.OFXText)
            return readers.OFXText(text, fileName, load, item, fs);
        break;
    case TStatementFamily::QIF:
        if (readers.QIFText)
            return readers.QIFText(text, fileName, load, item, category, memorized, reset, dateOrder, currency,
                                   fs);
        break;
    case TStatementFamily::None:
        return 0;
    }
    return ParseStatementStrings(rtl::SplitLines(text), fileName, dateOrder, load, item, category, memorized,
                                 reset, currency, fs);
}

std::string LoadStatementText(const std::string& fileName)
{
    std::string bytes = rtl::ReadFileBytes(fileName);
    if (StatementFamilyOf(fileName) == TStatementFamily::OFX)
        return DecodeOFXOwnedText(std::move(bytes));
    return rtl::DecodeOwnedText(std::move(bytes));
}
