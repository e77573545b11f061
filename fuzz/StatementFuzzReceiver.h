#pragma once
// What the reader fuzz targets check on every record: it belongs to an
// account, and the count the read reports is the count handed over.

#include <memory>

#include "statement/ParsedCategory.h"
#include "statement/ParsedTransaction.h"
#include "statement/StatementReader.h"

struct TFuzzReceiver : IStatementReceiver {
    int Handed = 0;
    void Transaction(TParsedTransaction* T) override
    {
        ++Handed;
        if (!T->Account()) __builtin_trap();
    }
    void Memorized(TParsedTransaction* T) override { Transaction(T); }
};
