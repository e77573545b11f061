#include "statement/StatementModel.h"

#include "statement/DateHelper.h"
#include "statement/OFXParser.h"
#include "statement/ParsedAccount.h"
#include "statement/ParsedTransactionColumnNames.h"
#include "statement/QIFParser.h"

void InitStatementImport(const rtl::FormatSettings& fs)
{
    TDateHelper::Init(fs);
    InitAccountRegistry();
    ResetColumnCaptions();
    // The writers: settings at their start values, the memo limit and the
    // QIF target list.
    TOFXParser::InitWriter();
    TQIFParser::InitWriter();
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
