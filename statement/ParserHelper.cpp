/*
 * Sorts a statement file into the OFX or QIF family by its name's extension, then reads its bytes
 * and decodes them by that family. OFX-family text goes through DecodeOFXOwnedText, and any other
 * through rtl::DecodeOwnedText.
 */
#include "statement/ParserHelper.h"

#include <utility>

#include "platform/rtl/Strings.h"
#include "platform/rtl/TextFile.h"
#include "statement/OFXScanner.h"

std::string StatementFileExtension(std::string_view fileName)
{
    // Only '/' splits off the folder, so "dir.v2/stmt" yields the name "stmt" and an empty
    // extension.
    const std::size_t slash = fileName.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return {};
    // "x.qfx" gives "QFX"; a name ending in "." gives empty.
    return rtl::UpperCase(name.substr(dot + 1));
}

TStatementFamily StatementFamilyOf(std::string_view fileName)
{
    const std::string extension = StatementFileExtension(fileName);
    // The extension is already upper-cased, so "Bank.qbo" matches "QBO".
    for (std::string_view known : {"OFX", "QFX", "OFC", "QBO", "ASO"})
        if (extension == known)
            return TStatementFamily::OFX;
    if (extension == "QIF" || extension == "QMTF")
        return TStatementFamily::QIF;
    return TStatementFamily::None;
}

std::string LoadStatementText(const std::string& fileName, TStatementFamily family)
{
    std::string bytes = rtl::ReadFileBytes(fileName);
    if (family == TStatementFamily::OFX)
        return DecodeOFXOwnedText(std::move(bytes));
    return rtl::DecodeOwnedText(std::move(bytes));
}
