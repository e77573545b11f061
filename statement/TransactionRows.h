#pragma once
// Which rows of a transaction list a report or a file writes, so that a
// split transaction's parts always go with their transaction.

#include <cstddef>
#include <span>
#include <vector>

class TParsedTransaction;

// One row of a transaction list: its tick and its transaction (null for
// rows that are not transactions). The transaction is the list's.
struct TTransactionRow {
    bool Checked = false;
    const TParsedTransaction* Transaction = nullptr;
};

// Money in and out as a row shows it. A split part carries its own amount
// (its split line) in In or Out, so the parts of a transaction add up to it;
// any other transaction its AmountIn and AmountOut. The list, the CSV and
// the report all take a row's In and Out from here, so they never total the
// same statement differently.
struct TRowInOut {
    double In = 0;
    double Out = 0;
};
TRowInOut RowInOut(const TParsedTransaction& T);

// The indexes of the rows to write, in order: each ticked transaction that
// is not a part of another, in list order, then right after it its parts in
// their own order (the model's, not the list's), each whose row is ticked.
// A part whose transaction is unticked or has no row is left out; so is a
// part without a row.
std::vector<std::size_t> TransactionRowsToWrite(std::span<const TTransactionRow> rows);
