#pragma once
// The OFX-family reader: OFX, QFX, QBO, OFC and ASO statement files (the
// SGML form of OFX 1.x, the XML form of OFX 2.x and the older OFC form) to
// accounts and transactions of the statement model.
//
// Accounts created by a read register themselves in the process-wide
// account registry and outlive the read; the transactions handed to the item
// callback stay in their accounts' lists (see ParsedTransaction.h for who
// frees them).

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/rtl/FormatSettings.h"
#include "statement/ImportCallbacks.h"
#include "statement/StatementDate.h"

class TParsedAccount;
class TParsedTransaction;
class TSecurity;
struct TStatementReport;

// The lines of one OFX file being written, with the counts that belong to
// that file alone: the number behind generated references and the
// deterministic references met so far. Two files written at the same time,
// or one between the calls of another, never share them, so neither can
// repeat a reference or skip one. Otherwise a plain list of lines.
class TOFXLines : public std::vector<std::string> {
public:
    using std::vector<std::string>::vector;

    // How often this account and content have been written into the file,
    // this time counted in.
    int CountOccurrence(const std::string& key) { return ++FOccurrences[key]; }
    // A new file begins (AddOFXHeader): counting starts again.
    void RestartCounts() { FOccurrences.clear(); }

private:
    std::unordered_map<std::string, int> FOccurrences;
};

class TOFXParser {
public:
    TOFXParser() = delete;

    // The read behind the statement entry (StatementReader.h): ParseText
    // that also fills `report` (no start tag, dates and amounts that do not
    // read, a text cut short - without its closing tag, or ending inside a
    // statement or transaction - and a stop through `LoadCallback`).
    static int Read(std::string_view text, const std::string& filename, const TLoadCallback& LoadCallback,
                    const TImportItemCallback& ViewCallback, const rtl::FormatSettings& fs,
                    TStatementReport& report);

    // Adapter for callers of the reader's classic form; the program reads
    // through the statement entry (StatementReader.h), which also reports.
    // Reads the file's whole text and hands every transaction to
    // `ViewCallback`, account by account, after the whole text has been
    // scanned. `filename`'s name part (the folder dropped) becomes each
    // account's FileName; `fs` gives the decimal separator of amounts and
    // balances. Returns the number of transactions read, which after a stop
    // through `LoadCallback` can exceed the number handed over.
    static int ParseText(std::string_view text, const std::string& filename,
                         const TLoadCallback& LoadCallback, const TImportItemCallback& ViewCallback,
                         const rtl::FormatSettings& fs);

    // Adapter, as ParseText: reads the file (its text decoded as
    // DecodeOFXText says) and returns
    // ParseText of its text. A file that can't be read raises
    // rtl::EFileError naming it, before any callback is called.
    static int ParseFile(const std::string& filename, const TLoadCallback& LoadCallback,
                         const TImportItemCallback& ViewCallback, const rtl::FormatSettings& fs);

    // OFX date-time text ("20240105", "20240105123000",
    // "20240105123000.123[-5:EST]") to a date-time value, taken as written
    // (the time zone is not applied); 0 when the text does not encode one.
    static TDate OFXStrToDate(std::string_view s);

    // --- Writer: OFX 1.02 in SGML form (OFXWriter.cpp) ---------------------
    // Each operation appends lines (UTF-8, without line ends) to `OFXLines`.
    // A file is assembled in this order: AddOFXHeader; per account
    // AddAccountTypeHeader, AddAccountHeader, its transactions (AddTransaction,
    // or for an investment account AddInvestmentTransaction and, for what
    // that does not write, AddInvestmentBankTransaction), AddAccountFooter,
    // AddAccountTypeFooter; optionally OFXSecurities; AddOFXFooter. Then
    // OFXFileBytes gives the file's bytes. Writing never changes the model.
    // The settings below are process-wide and read at each call; user
    // interface thread only. What counts within a file lives in its
    // TOFXLines, so files may be written between each other's calls.
    static void AddOFXHeader(TOFXLines& OFXLines, const std::string& INTUBID);
    static void AddOFXFooter(std::vector<std::string>& OFXLines);
    static void AddAccountTypeHeader(std::vector<std::string>& OFXLines, const TParsedAccount& A);
    static void AddAccountTypeFooter(std::vector<std::string>& OFXLines, const TParsedAccount& A);
    static void AddAccountHeader(std::vector<std::string>& OFXLines, const TParsedAccount& A);
    // `fs` gives the decimal separator of the balance.
    static void AddAccountFooter(std::vector<std::string>& OFXLines, const TParsedAccount& A,
                                 const rtl::FormatSettings& fs);
    // One bank or card transaction; a split parent as its parts when the
    // split setting is on. `fs` gives the decimal separator of the amount.
    static void AddTransaction(TOFXLines& OFXLines, const TParsedTransaction& T,
                               const rtl::FormatSettings& fs);
    // One trade; false (nothing written) when T is neither a buy nor a sell.
    static bool AddInvestmentTransaction(TOFXLines& OFXLines, const TParsedTransaction& T,
                                         const rtl::FormatSettings& fs);
    // One cash line of an investment account; false (nothing written) for
    // an amount of 0.
    static bool AddInvestmentBankTransaction(TOFXLines& OFXLines, const TParsedTransaction& T,
                                             const rtl::FormatSettings& fs);
    // The security list; every security is written as a mutual fund.
    static void OFXSecurities(std::vector<std::string>& OFXLines, const std::vector<const TSecurity*>& LSecurities);
    // One element line: the tag and the value (line breaks made blanks,
    // trimmed, "&", "<" and ">" escaped); nothing for an empty value.
    static void AddOFXTag(std::vector<std::string>& OFXLines, std::string_view OFXTag, std::string_view value,
                          bool CloseThisTag = false);
    static void TransactionItemToOFX(std::vector<std::string>& OFXLines, std::string_view OFXType,
                                     std::string_view OFXValue);
    // A date as OFX writes it, with the local time zone's whole hours
    // ("20170308130000.000[1]") except for the targets that take none.
    static std::string OFXDateToStr(TDate d, std::string_view ADateFormat);
    static std::string OFXDateToStrShort(TDate d);
    // With the "Western" encoding: the ASCII form of `s`, control characters
    // made blanks; unchanged with any other encoding.
    static std::string NormalizeASCII(std::string_view s);
    // "BUY" or "SELL" for actions that begin so, else the upper-cased
    // trimmed text.
    static std::string GetInvestmentAction(std::string_view RawAction);
    // The lines joined with CR LF in the bytes the header's CHARSET names.
    // False, with `error` naming the line and the character, when a
    // character has no bytes in that code page.
    static bool OFXFileBytes(const std::vector<std::string>& OFXLines, std::string& bytes, std::string& error);

    // Target application lists; a target setting is an index into them,
    // recognised only after its list has been filled once.
    static void FillOFXVersions(std::vector<std::string>& list);
    static void FillQFXVersions(std::vector<std::string>& list);
    static void FillOFXEncoding(std::vector<std::string>& list);

    static void SetOFXVersion(int OFXVersion);
    static void SetQFXVersion(int QFXVersion);
    static void SetEncoding(const std::string& encoding);
    static void SetCloseAllTags(bool value);
    static void SetNonNumericChecks(bool value);
    static void SetAddDescriptionToPayee(bool value);
    static void SetSwitchPayeeDescription(bool value);
    static void SetPayeeMemoDuplicate(bool value);
    static void SetGenerateUniqueReference(bool value);
    static void SetDeterministicReference(bool value);
    static void SetLimitMemo(bool value, int limit);
    static void SetKeepAsInSource(bool value);
    static void SetForceCurrency(bool Force, const std::string& Currency);
    static void SetDefaultCurrency(const std::string& s);
    static void SetDefaultBankID(const std::string& s);
    static void SetDefaultAccountID(const std::string& s);
    static void SetDefaultAccountType(const std::string& s);
    static void SetBranchID(const std::string& value);
    static void MakeSplitTransactionsSeparate(bool value);
    static std::string GetDefaultCurrency();
    static std::string GetDefaultBankID();
    static std::string GetDefaultAccountID();
    static std::string GetDefaultAccountType();
    // The process-wide reference counter, increased by 1. One counter for
    // every file written in this run, safe between threads, so no two files
    // of one run get the same counted reference (an importer drops a
    // transaction whose reference it has met before).
    static int NextReferenceNumber();
    // Every writer setting and the target lists' indexes back to their
    // start values, then the start-up step (memo limit 255).
    static void InitWriter();
};

// "&", "<" and ">" as "&amp;", "&lt;" and "&gt;".
std::string EscapeXmlText(std::string_view text);
