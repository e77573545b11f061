#pragma once
// A stand-in statement reader for the app tests: each line of a file is one
// record, fields separated by "|":
//   T|payee|amount|date (yyyymmdd or 0)|balance[|key=value...]
//   S|payee|date|part amount,part amount,...     a split parent and its parts
//   C|name|budget|tax (0/1)                      a category
//   M|payee|amount                               a memorized item
//   X|message                                    the reader raises
//   N                                            counts as read, hands nothing
//   K                                            the user cancels here
// key=value extras: memo, check, ref, secid, secname, ticker, price, qty,
// commission, trade (date), settle (date), type, currency.
// Installed for both families while the guard lives; "N" lines alone
// make a read that found nothing.

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/ImportLoading.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Strings.h"
#include "statement/ParsedAccount.h"
#include "statement/ParsedCategory.h"
#include "statement/ParsedTransaction.h"
#include "platform/rtl/TextFile.h"
#include "statement/ParserHelper.h"
#include "statement/StatementReader.h"

namespace apptest {

inline TDate FakeDate(const std::string& s)
{
    if (s.empty() || s == "0")
        return 0;
    return rtl::EncodeDate(std::stoi(s.substr(0, 4)), std::stoi(s.substr(4, 2)), std::stoi(s.substr(6, 2)));
}

inline int FakeRead(const std::vector<std::string>& lines, const std::string& fileName,
                    IStatementReceiver& receiver)
{
    int count = 0;
    // Accounts carry the name part of the file, as the real readers do.
    const std::string name = fileName.substr(fileName.rfind('/') + 1);
    const std::string label = "Checking " + name;
    for (const std::string& line : lines) {
        const std::vector<std::string> f = rtl::SplitString(line, '|');
        if (f.empty() || f[0].empty())
            continue;
        if (f[0] == "X")
            throw std::runtime_error(f.size() > 1 ? f[1] : "reader failed");
        if (f[0] == "N") {
            ++count;
            continue;
        }
        if (f[0] == "K") {
            TfmImportLoading::RequestCancel();
            if (!receiver.Progress(count))
                return -1;
            continue;
        }
        if (f[0] == "T") {
            auto* T = new TParsedTransaction(label, name); // the account's
            T->SetPayee(f.at(1));
            T->SetAmount(std::stod(f.at(2)));
            T->SetDate(FakeDate(f.at(3)));
            T->SetBalance(std::stod(f.at(4)));
            for (std::size_t i = 5; i < f.size(); ++i) {
                const std::size_t eq = f[i].find('=');
                const std::string key = f[i].substr(0, eq), value = f[i].substr(eq + 1);
                if (key == "memo") T->SetMemo(value);
                else if (key == "check") T->SetCheckNum(value);
                else if (key == "ref") T->SetReference(value);
                else if (key == "secid") T->SetSecurityID(value);
                else if (key == "secname") T->SetSecurityName(value);
                else if (key == "ticker") T->SetTicker(value);
                else if (key == "price") T->SetPrice(std::stod(value));
                else if (key == "qty") T->SetQuantity(std::stod(value));
                else if (key == "commission") T->SetCommission(std::stod(value));
                else if (key == "trade") T->SetTradeDate(FakeDate(value));
                else if (key == "settle") T->SetSettleDate(FakeDate(value));
                else if (key == "type") T->SetTransType(value);
                else if (key == "sell") T->SetOptionSellType(value);
                else if (key == "currency") T->Account()->Currency = value;
            }
            receiver.Transaction(T);
        } else if (f[0] == "S") {
            auto* parent = new TParsedTransaction(label, name);
            parent->SetPayee(f.at(1));
            parent->SetDate(FakeDate(f.at(2)));
            parent->SetSplitParent(true);
            double total = 0;
            std::vector<TParsedTransaction*> parts;
            for (const std::string& a : rtl::SplitString(f.at(3), ',')) {
                auto* part = new TParsedTransaction(label, name);
                part->SetSplitPart(true);
                part->SetAmount(std::stod(a));
                part->SetSplitAmount(std::stod(a));
                if (f.size() > 4)
                    part->SetRawCategory(f[4] + std::to_string(parts.size() + 1));
                total += std::stod(a);
                parent->AddSplitTransaction(part);
                parts.push_back(part);
            }
            parent->SetAmount(total);
            // As the readers do: the parts right after their transaction.
            receiver.Transaction(parent);
            for (TParsedTransaction* part : parts)
                receiver.SplitPart(part);
        } else if (f[0] == "C") {
            auto C = std::make_unique<TParsedCategory>();
            C->SetName(f.at(1));
            C->SetBudget(std::stod(f.at(2)));
            C->SetTax(f.at(3) == "1");
            receiver.Category(std::move(C));
        } else if (f[0] == "M") {
            // Apart from the transactions, as the QIF reader keeps them.
            auto* M = new TParsedTransaction("Memorized " + name, name);
            M->SetPayee(f.at(1));
            M->SetAmount(std::stod(f.at(2)));
            receiver.Memorized(M);
        } else
            continue;
        ++count;
        if (!receiver.Progress(count))
            return -1;
    }
    return count;
}

class TFakeReadersGuard {
public:
    TFakeReadersGuard()
    {
        FOld = SetStatementReader(
            [](const TStatementRequest& request, std::string_view text, IStatementReceiver& receiver) {
                TStatementReport report;
                if (StatementFamilyOf(request.FileName) == TStatementFamily::None) {
                    report.Outcome = TStatementOutcome::UnknownType;
                    return report;
                }
                report.Count = FakeRead(rtl::SplitLines(text), request.FileName, receiver);
                if (report.Count < 0)
                    report.Outcome = TStatementOutcome::Cancelled;
                else if (report.Count == 0)
                    report.Outcome = TStatementOutcome::NoTransactions;
                return report;
            });
    }
    ~TFakeReadersGuard() { SetStatementReader(std::move(FOld)); }

private:
    TStatementReaderFunction FOld;
};

} // namespace apptest
