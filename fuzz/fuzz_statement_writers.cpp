// Arbitrary bytes read as a QIF statement through the statement entry, as
// the program reads a file, then written by both writers and read back the
// same way: every record the QIF writer writes and every transaction the OFX
// writer writes must come back, and the UTF-8 OFX file must always encode.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/TextFile.h"
#include "statement/OFXParser.h"
#include "statement/OFXScanner.h"
#include "statement/ParsedAccount.h"
#include "statement/ParsedTransaction.h"
#include "statement/QIFParser.h"
#include "statement/StatementModel.h"
#include "statement/StatementReader.h"

namespace {

// Counts the lines that begin with prefix, since rfind at position 0 only matches at the start.
// Example: lines "<STMTTRN>", "<NAME>x" and "<STMTTRN>" with prefix "<STMTTRN>" give 2.
int CountPrefix(const std::vector<std::string>& lines, std::string_view prefix)
{
    int n = 0;
    for (const std::string& l : lines) n += l.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
}

// Collects every transaction the reader hands over, in order, so the writers can walk them
// afterwards.
struct TKeep : IStatementReceiver {
    std::vector<TParsedTransaction*> Items;
    void Transaction(TParsedTransaction* T) override { Items.push_back(T); }
};

// Only counts the transactions handed over, for comparison with the number written.
struct TCount : IStatementReceiver {
    int Handed = 0;
    void Transaction(TParsedTransaction*) override { ++Handed; }
};

// Every read in this file uses the m/d/y date order; only the file name differs.
TStatementRequest Request(const char* fileName)
{
    TStatementRequest request;
    request.FileName = fileName;
    request.DateOrder = "m/d/y";
    return request;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto fs = rtl::FormatSettings::UsEnglish();
    TStatementImportScope scope;
    // Both OFX settings are made before any OFX line is written.
    TOFXParser::SetEncoding("UTF8");
    TOFXParser::SetDeterministicReference(true);
    TKeep read;
    // The decoded input is read as QIF; read.Items then holds every transaction handed over, split
    // parts included.
    ReadStatementText(Request("fuzz.qif"), rtl::DecodeText(bytes), read);

    std::vector<std::string> qif, part;
    TOFXLines ofx;
    std::vector<const TParsedAccount*> accounts;
    // The OFX header goes in once before the loop and the footer once after it, around one account
    // block per transaction.
    TOFXParser::AddOFXHeader(ofx, "");
    int records = 0;
    for (const auto& T : read.Items) {
        // Split parts are skipped, so records counts only the transactions written as records of
        // their own.
        if (T->SplitPart()) continue;
        // Each distinct account is kept once, in first-seen order, compared by pointer.
        if (std::find(accounts.begin(), accounts.end(), T->Account()) == accounts.end())
            accounts.push_back(T->Account());
        TQIFParser::QIFAccountInfo(*T->Account(), part, "Bank", "Fuzz", 0);
        qif.insert(qif.end(), part.begin(), part.end());
        TQIFParser::TransactionToQIF(*T, part, "0.00", "0.0000", false, 0, fs);
        qif.insert(qif.end(), part.begin(), part.end());
        ++records;
        TOFXParser::AddAccountTypeHeader(ofx, *T->Account());
        TOFXParser::AddAccountHeader(ofx, *T->Account());
        // Investment accounts try the investment form first; when it refuses the transaction, the
        // bank form is used instead.
        if (T->Account()->AccountType != AccountTypeInvestment) TOFXParser::AddTransaction(ofx, *T, fs);
        else if (!TOFXParser::AddInvestmentTransaction(ofx, *T, fs)) TOFXParser::AddInvestmentBankTransaction(ofx, *T, fs);
        TOFXParser::AddAccountFooter(ofx, *T->Account(), fs);
        TOFXParser::AddAccountTypeFooter(ofx, *T->Account());
    }
    // An account list is only added when more than one account was seen.
    if (accounts.size() > 1) TQIFParser::QIFAccountListInfo(accounts, qif, "Bank", "Fuzz");
    TOFXParser::AddOFXFooter(ofx);
    // Each transaction opens with one of these three tags at the start of a line, so their sum is
    // the number of OFX transactions that must come back.
    const int ofxTransactions = CountPrefix(ofx, "<STMTTRN>") + CountPrefix(ofx, "<BUYMF>") + CountPrefix(ofx, "<SELLMF>");

    std::string ofxBytes, error;
    // Building the UTF-8 OFX bytes must never fail for anything the writers produced.
    if (!TOFXParser::OFXFileBytes(ofx, ofxBytes, error)) __builtin_trap();

    std::string qifText;
    // QIF lines are joined with CR LF, with one after the last line as well.
    for (const std::string& line : qif) qifText += line + "\r\n";
    TCount qifBack;
    ReadStatementText(Request("back.qif"), qifText, qifBack);
    // Reading the written QIF must hand back exactly one transaction per record written.
    if (qifBack.Handed != records) __builtin_trap();
    TCount ofxBack;
    // The bytes are moved into the decoder; ofxBytes is not read after this.
    ReadStatementText(Request("back.ofx"), DecodeOFXOwnedText(std::move(ofxBytes)), ofxBack);
    if (ofxBack.Handed != ofxTransactions) __builtin_trap();
    return 0;
}
