#include "statement/StatementModel.h"

#include "statement/DateHelper.h"
#include "statement/ParsedAccount.h"
#include "statement/ParsedTransactionColumnNames.h"

void InitStatementImport(const rtl::FormatSettings& fs)
{
    TDateHelper::Init(fs);
    InitAccountRegistry();
    ResetColumnCaptions();
}

void ShutdownStatementImport()
{
    ShutdownAccountRegistry();
    TDateHelper::Shutdown();
    ResetColumnCaptions();
}

TStatementImportScope::TStatementImportScope(const rtl::FormatSettings& fs, int currentYear)
{
    ShutdownStatementImport(); // whatever an earlier test left behind
    InitStatementImport(fs);
    TDateHelper::SetCurrentYear(currentYear);
    TDateHelper::SetDefaultYear(currentYear);
}

TStatementImportScope::~TStatementImportScope() { ShutdownStatementImport(); }
