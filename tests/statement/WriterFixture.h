#pragma once
// What the writer tests share: a fresh statement import with a pinned clock
// and time zone, and transactions built in a few words.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "platform/rtl/Clock.h"
#include "platform/rtl/DateTime.h"
#include "statement/ParsedAccount.h"
#include "statement/ParsedTransaction.h"
#include "statement/StatementModel.h"

// Sets TZ for the scope's lifetime and restores it after.
class TTimeZoneScope {
public:
    explicit TTimeZoneScope(const char* tz)
    {
        if (const char* old = std::getenv("TZ")) FSaved = old;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~TTimeZoneScope()
    {
        if (FSaved) setenv("TZ", FSaved->c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> FSaved;
};

// 8 March 2017, 13:00 (the time QIF dates carry).
inline TDate March8() { return rtl::EncodeDate(2017, 3, 8) + 13.0 / 24.0; }

// A fresh statement import in UTC, with the clock at 1 April 2017 09:30:15.250.
class WriterTest : public testing::Test {
protected:
    TTimeZoneScope FZone{"UTC"};
    TStatementImportScope FScope;
    rtl::FixedClock FClock{rtl::EncodeDate(2017, 4, 1) + rtl::EncodeTime(9, 30, 15, 250)};

    void SetUp() override { rtl::SetClock(&FClock); }
    void TearDown() override { rtl::SetClock(nullptr); }

    // An account of the given kind; the registry frees it and its lines.
    static TParsedAccount* NewAccount(std::uint8_t type, const std::string& rawType = "")
    {
        auto* A = new TParsedAccount("statement.ofx");
        A->AccountType = type;
        A->AccountRawType = rawType;
        return A;
    }

    // A line of account A (owned by A).
    static TParsedTransaction* NewLine(TParsedAccount* A, double amount, const std::string& payee = "Shop",
                                       const std::string& memo = "", TDate date = March8())
    {
        auto* T = new TParsedTransaction(A);
        T->SetDate(date);
        T->SetAmount(amount);
        if (!payee.empty()) T->SetPayee(payee);
        if (!memo.empty()) T->SetMemo(memo);
        return T;
    }
};

inline bool HasLine(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The value of the first line that begins with `tag`; empty when none does.
inline std::string ValueOf(const std::vector<std::string>& lines, const std::string& tag)
{
    for (const std::string& l : lines)
        if (l.rfind(tag, 0) == 0) return l.substr(tag.size());
    return {};
}

inline int CountPrefix(const std::vector<std::string>& lines, const std::string& prefix)
{
    return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                          [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
}
