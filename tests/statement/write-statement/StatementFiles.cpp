/*
 * Turns statement files into whole OFX and QIF files for the write-statement tool and the writer
 * tests. LoadStatementItems reads a file through ReadStatementFile and appends each transaction to
 * the caller's vector. BuildOFXLines and BuildQIFLines take those transactions as const pointers,
 * group them with GroupByAccount, and pass each group to the OFX or QIF writer between that
 * account's header and footer. JoinQIFLines then turns the QIF lines into file text.
 */
#include "StatementFiles.h"

#include <algorithm>
#include <exception>

#include "statement/OFXParser.h"
#include "statement/ParsedAccount.h"
#include "statement/ParsedCategory.h"
#include "statement/ParsedTransaction.h"
#include "statement/ParserHelper.h"
#include "statement/QIFParser.h"
#include "statement/SecurityRegistry.h"
#include "statement/StatementReader.h"

namespace {

// Account is null for transactions that have no account. Items keeps the order of the input list.
struct TAccountGroup {
    const TParsedAccount* Account = nullptr;
    std::vector<const TParsedTransaction*> Items;
};

// Transactions by account, accounts in the order they first appear. Split
// parts are left to their parents.
std::vector<TAccountGroup> GroupByAccount(const std::vector<const TParsedTransaction*>& items)
{
    std::vector<TAccountGroup> groups;
    for (const TParsedTransaction* T : items) {
        if (!T || T->SplitPart()) continue;
        // Accounts are matched by pointer, so two account objects with equal fields make two
        // groups. The search is linear in the number of groups seen so far.
        auto it = std::find_if(groups.begin(), groups.end(),
                               [&](const TAccountGroup& g) { return g.Account == T->Account(); });
        if (it == groups.end()) {
            groups.push_back({T->Account(), {}});
            // The iterator from find_if may be invalid after push_back, so it is re-aimed at the
            // new last group.
            it = groups.end() - 1;
        }
        it->Items.push_back(T);
    }
    return groups;
}

std::string Describe(const TParsedTransaction& T)
{
    return "line " + std::to_string(T.Row()) + " of " + (T.FileName().empty() ? "?" : T.FileName());
}

} // namespace

bool LoadStatementItems(const std::string& path, const std::string& dateOrder, const rtl::FormatSettings& fs,
                        std::vector<TParsedTransaction*>& items, std::string& error)
{
    // Gathers each transaction the reader delivers into the caller's vector, in delivery order.
    struct TCollect : IStatementReceiver {
        std::vector<TParsedTransaction*>& Items;
        explicit TCollect(std::vector<TParsedTransaction*>& items) : Items(items) {}
        void Transaction(TParsedTransaction* T) override { Items.push_back(T); }
        // The writers reach the parts through their transactions' Split;
        // left in their account's list, which frees them at the end.
        void SplitPart(TParsedTransaction*) override {}
    };
    try {
        TStatementRequest request;
        request.FileName = path;
        request.DateOrder = dateOrder;
        request.Format = fs;
        TCollect collect(items);
        const TStatementReport report = ReadStatementFile(request, collect);
        // Transactions delivered before a failure stay in `items`.
        if (!report.Succeeded()) {
            error = path + ": " + report.Reason();
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        error = path + ": " + e.what();
        return false;
    }
}

std::vector<std::string> BuildOFXLines(const std::vector<const TParsedTransaction*>& items,
                                       const rtl::FormatSettings& fs, std::vector<std::string>& notes)
{
    TOFXLines lines;
    TOFXParser::AddOFXHeader(lines, "");
    std::vector<std::unique_ptr<TSecurity>> ownSecurities;
    std::vector<const TSecurity*> securities;
    // Adds each security once, keyed on ID and type. Registry entries are used as they are.
    // Unknown ones are built from the transaction's fields and kept alive in ownSecurities until
    // OFXSecurities writes the list.
    auto noteSecurity = [&](const TParsedTransaction& T) {
        if (T.SecurityID().empty()) return;
        for (const TSecurity* s : securities)
            if (s->ID == T.SecurityID() && s->TypeID == T.SecurityType()) return;
        const TSecurityRegistry* registry = SecurityRegistry();
        const TSecurity* known = registry ? registry->Find(SecurityIdKey(T.SecurityType(), T.SecurityID())) : nullptr;
        if (!known) {
            auto s = std::make_unique<TSecurity>();
            s->ID = T.SecurityID();
            s->TypeID = T.SecurityType();
            s->Name = T.SecurityName();
            s->Ticker = T.Ticker();
            known = s.get();
            ownSecurities.push_back(std::move(s));
        }
        securities.push_back(known);
    };

    for (const TAccountGroup& g : GroupByAccount(items)) {
        // A transaction without an account is written under a blank one.
        TParsedAccount* blank = nullptr;
        const TParsedAccount& A = g.Account ? *g.Account : *(blank = new TParsedAccount(""));
        TOFXParser::AddAccountTypeHeader(lines, A);
        TOFXParser::AddAccountHeader(lines, A);
        // The account type, not the transaction, decides which writers are tried.
        const bool investment = A.AccountType == AccountTypeInvestment;
        for (const TParsedTransaction* T : g.Items) {
            if (investment) {
                // Writes a trade when the writer accepts one. Otherwise it falls back to a
                // bank-style investment line, and notes the transaction when neither fits.
                if (TOFXParser::AddInvestmentTransaction(lines, *T, fs)) noteSecurity(*T);
                else if (!TOFXParser::AddInvestmentBankTransaction(lines, *T, fs))
                    notes.push_back(Describe(*T) + ": not written, an investment line with neither a trade nor an amount");
            } else {
                TOFXParser::AddTransaction(lines, *T, fs);
                // Split parts are written by AddTransaction through the parent. Zero-amount parts
                // are only reported here.
                if (T->SplitParent())
                    for (const TParsedTransaction* part : T->Split())
                        if (part && part->SplitAmount() == 0)
                            notes.push_back(Describe(*T) + ": a split part without an amount is not written");
            }
        }
        TOFXParser::AddAccountFooter(lines, A, fs);
        TOFXParser::AddAccountTypeFooter(lines, A);
        delete blank;
    }
    // The securities section is written only when an investment trade named a security.
    if (!securities.empty()) TOFXParser::OFXSecurities(lines, securities);
    TOFXParser::AddOFXFooter(lines);
    return lines;
}

std::vector<std::string> BuildQIFLines(const std::vector<const TParsedTransaction*>& items,
                                       const TQIFFileOptions& options, const rtl::FormatSettings& fs)
{
    const std::string defaultType = "Bank";
    const std::string defaultLabel = "Statement";
    const std::vector<TAccountGroup> groups = GroupByAccount(items);
    std::vector<std::string> lines;
    std::vector<std::string> part;
    for (const TAccountGroup& g : groups) {
        // Account-less groups get just a type line built from the default type.
        if (g.Account) {
            TQIFParser::QIFAccountInfo(*g.Account, part, defaultType, defaultLabel, options.Target);
        } else {
            part = {"!Type:" + TQIFParser::QIFAccountType("", defaultType)};
        }
        lines.insert(lines.end(), part.begin(), part.end());
        for (const TParsedTransaction* T : g.Items) {
            TQIFParser::TransactionToQIF(*T, part, options.NumberFormat, options.SharesFormat,
                                         options.AlwaysMarkCleared, options.Target, fs);
            lines.insert(lines.end(), part.begin(), part.end());
        }
    }
    // The account list is built only for several groups, one entry per group in first-seen order.
    // The entry is null for the account-less group.
    if (groups.size() > 1) {
        std::vector<const TParsedAccount*> accounts;
        for (const TAccountGroup& g : groups) accounts.push_back(g.Account);
        TQIFParser::QIFAccountListInfo(accounts, lines, defaultType, defaultLabel);
    }
    return lines;
}

std::string JoinQIFLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        // Every line, the last included, ends with CR LF, so an empty list gives empty text.
        text += "\r\n";
    }
    return text;
}
