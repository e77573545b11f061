/*
 * Gives a list row's money columns and decides which ticked rows are written and in what order, so
 * that each split part follows its own transaction.
 */
#include "statement/TransactionRows.h"

#include <unordered_map>

#include "statement/ParsedTransaction.h"

TRowInOut RowInOut(const TParsedTransaction& T)
{
    if (!T.SplitPart())
        return {T.AmountIn(), T.AmountOut()};
    const double part = T.SplitAmount();
    // A part of -25 gives In 0, Out 25, and a part of 40 gives In 40, Out 0.
    return {part > 0 ? part : 0, part < 0 ? -part : 0};
}

std::vector<std::size_t> TransactionRowsToWrite(std::span<const TTransactionRow> rows)
{
    // Where each part's row is; only split lists need the look-up.
    std::unordered_map<const TParsedTransaction*, std::size_t> partRows;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].Transaction && rows[i].Transaction->SplitPart())
            partRows.emplace(rows[i].Transaction, i);
    std::vector<std::size_t> out;
    out.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const TParsedTransaction* T = rows[i].Transaction;
        // Parts with an owner are skipped here and added only after that owner; a part with no
        // owner is written as a row of its own.
        if (!rows[i].Checked || !T || (T->SplitPart() && T->SplitOwner()))
            continue;
        out.push_back(i);
        for (const TParsedTransaction* part : T->Split()) {
            const auto it = partRows.find(part);
            // A part of a ticked transaction is added only when its own row is ticked too.
            if (it != partRows.end() && rows[it->second].Checked)
                out.push_back(it->second);
        }
    }
    return out;
}
