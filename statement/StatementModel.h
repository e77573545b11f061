#pragma once
// Start and end of the statement import's process-wide state: the date
// settings, the account and security registries, the column captions and the
// writers' settings.

#include "platform/rtl/FormatSettings.h"

// In the order program start-up wants them: date settings (current year from
// the clock, preferred order from `fs`), then the account registry, then the
// OFX and QIF writers' settings at their start values.
void InitStatementImport(const rtl::FormatSettings& fs);
// Frees the securities, then every remaining account with its transactions,
// then clears the date settings and the captions. Whoever keeps transactions
// from a load frees them first.
void ShutdownStatementImport();

// For tests: a fresh statement import for the scope's lifetime, with the
// format settings and the current (and default) year pinned.
class TStatementImportScope {
public:
    explicit TStatementImportScope(const rtl::FormatSettings& fs = rtl::FormatSettings::UsEnglish(),
                                   int currentYear = 2017);
    ~TStatementImportScope();
    TStatementImportScope(const TStatementImportScope&) = delete;
    TStatementImportScope& operator=(const TStatementImportScope&) = delete;
};
