// Arbitrary bytes read as a QIF statement, then written by both writers and
// read back: every record the QIF writer writes and every transaction the
// OFX writer writes must come back, and the UTF-8 OFX file must always
// encode.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/TextFile.h"
#include "statement/OFXParser.h"
#include "statement/ParsedAccount.h"
#include "statement/ParsedCategory.h"
#include "statement/ParsedTransaction.h"
#include "statement/QIFParser.h"
#include "statement/StatementModel.h"

namespace {

int CountPrefix(const std::vector<std::string>& lines, std::string_view prefix)
{
    int n = 0;
    for (const std::string& l : lines) n += l.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto fs = rtl::FormatSettings::UsEnglish();
    TStatementImportScope scope;
    TOFXParser::SetEncoding("UTF8");
    std::vector<std::unique_ptr<TParsedTransaction>> items;
    auto keep = [&](std::unique_ptr<TParsedTransaction> T) { items.push_back(std::move(T)); };
    auto none = [](std::unique_ptr<TParsedCategory>) {};
    TQIFParser::ParseText(rtl::DecodeText(bytes), "fuzz.qif", {}, keep, none, {}, {}, "m/d/y", "", fs);

    std::vector<std::string> qif, ofx, part;
    TOFXParser::AddOFXHeader(ofx, "");
    int records = 0;
    for (const auto& T : items) {
        if (T->SplitPart()) continue;
        TQIFParser::QIFAccountInfo(*T->Account(), part, "Bank", "Fuzz", 0);
        qif.insert(qif.end(), part.begin(), part.end());
        TQIFParser::TransactionToQIF(*T, part, "0.00", "0.0000", false, 0, fs);
        qif.insert(qif.end(), part.begin(), part.end());
        ++records;
        TOFXParser::AddAccountTypeHeader(ofx, *T->Account());
        TOFXParser::AddAccountHeader(ofx, *T->Account());
        if (T->Account()->AccountType != AccountTypeInvestment) TOFXParser::AddTransaction(ofx, *T, fs);
        else if (!TOFXParser::AddInvestmentTransaction(ofx, *T, fs)) TOFXParser::AddInvestmentBankTransaction(ofx, *T, fs);
        TOFXParser::AddAccountFooter(ofx, *T->Account(), fs);
        TOFXParser::AddAccountTypeFooter(ofx, *T->Account());
    }
    TOFXParser::AddOFXFooter(ofx);
    const int ofxTransactions = CountPrefix(ofx, "<STMTTRN>") + CountPrefix(ofx, "<BUYMF>") + CountPrefix(ofx, "<SELLMF>");

    std::string ofxBytes, error;
    if (!TOFXParser::OFXFileBytes(ofx, ofxBytes, error)) __builtin_trap();
    items.clear();

    int handed = 0;
    auto count = [&](std::unique_ptr<TParsedTransaction>) { ++handed; };
    std::string qifText;
    for (const std::string& line : qif) qifText += line + "\r\n";
    TQIFParser::ParseText(qifText, "back.qif", {}, count, none, {}, {}, "m/d/y", "", fs);
    if (handed != records) __builtin_trap();
    handed = 0;
    TOFXParser::ParseText(ofxBytes, "back.ofx", {}, count, fs);
    if (handed != ofxTransactions) __builtin_trap();
    return 0;
}
