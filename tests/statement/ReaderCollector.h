#pragma once
// What a reader hands over, kept for the tests to look at, and the load
// calls it made. The transactions stay their accounts' (the categories are
// the collector's): they are valid while the TStatementImportScope lasts.

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/rtl/TextFile.h"
#include "statement/ImportCallbacks.h"
#include "statement/ParsedCategory.h"
#include "statement/ParsedTransaction.h"

struct TReaderCollector {
    std::vector<TParsedTransaction*> Items;
    std::vector<TParsedTransaction*> Parts; // split parts, in the order handed over
    std::vector<TParsedTransaction*> Memorized;
    std::vector<std::unique_ptr<TParsedCategory>> Categories;
    std::vector<std::pair<int, int>> Loads;
    // Answer false from this mode-1 call on (counted from 1); 0 = never.
    std::size_t StopAtProgressCall = 0;
    // Raise from the item callback when this many items have arrived; 0 = never.
    std::size_t ThrowAtItem = 0;
    std::size_t ProgressCalls = 0;

    TLoadCallback Load()
    {
        return [this](int mode, int progress) {
            Loads.emplace_back(mode, progress);
            if (mode != LoadModeProgress) return true;
            ++ProgressCalls;
            return StopAtProgressCall == 0 || ProgressCalls < StopAtProgressCall;
        };
    }
    TImportItemCallback Item()
    {
        return [this](TParsedTransaction* T) {
            // The parts of a split transaction follow it, kept apart.
            if (T->SplitPart()) {
                Parts.push_back(T);
                return;
            }
            Items.push_back(T);
            if (ThrowAtItem != 0 && Items.size() == ThrowAtItem)
                throw std::runtime_error("receiver failed");
        };
    }
    TImportCategoryItemCallback Category()
    {
        return [this](std::unique_ptr<TParsedCategory> C) { Categories.push_back(std::move(C)); };
    }
    TImportMemorizedItemCallback MemorizedItem()
    {
        return [this](TParsedTransaction* T) { Memorized.push_back(T); };
    }

    int Count(int mode) const
    {
        int n = 0;
        for (const auto& l : Loads) n += l.first == mode ? 1 : 0;
        return n;
    }
    // The protocol every read keeps: (0, 0) first, (2, 0) last and once.
    bool ProtocolKept() const
    {
        return !Loads.empty() && Loads.front() == std::make_pair(0, 0) &&
               Loads.back() == std::make_pair(2, 0) && Count(LoadModeStart) == 1 &&
               Count(LoadModeEnd) == 1;
    }
};

inline std::vector<std::string> Lines(const std::string& text) { return rtl::SplitLines(text); }

inline std::string TestDataPath(const std::string& name)
{
    return std::string(VESKORA_TEST_DATA_DIR) + "/statement/" + name;
}
