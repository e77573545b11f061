#pragma once
// How a statement reader hands its records over and reports its progress.
//
// A transaction is handed over by reference: it stays its account's, which
// frees it at the end unless the receiver drops it first (FreeTransaction).
// A category passes to the receiver, which owns it alone. A record that no
// callback takes (the callback is empty) is freed at once.

#include <functional>
#include <memory>
#include <utility>

class TParsedTransaction;
class TParsedCategory;

// A transaction, or one part of the split transaction handed over just
// before it (SplitPart() true; the parts follow in their order).
using TImportItemCallback = std::function<void(TParsedTransaction* T)>;
using TImportCategoryItemCallback = std::function<void(std::unique_ptr<TParsedCategory> C)>;
using TImportMemorizedItemCallback = std::function<void(TParsedTransaction* C)>;
// Load progress: (loadmode, progress); the answer says whether to go on.
using TLoadCallback = std::function<bool(int loadmode, int progress)>;
// Asks the receiver to drop everything the current load has handed over.
using TImportResetCallback = std::function<void()>;

// Passes `item` to `callback`, or frees it when there is no callback, so a
// record that nobody takes is never left behind.
template <typename TCallback, typename TItem>
void HandOver(const TCallback& callback, std::unique_ptr<TItem> item)
{
    if (callback)
        callback(std::move(item));
}
// The same for a transaction, which its account frees.
void HandOver(const TImportItemCallback& callback, TParsedTransaction* T);

// Load modes of TLoadCallback.
constexpr int LoadModeStart = 0;
constexpr int LoadModeProgress = 1;
constexpr int LoadModeEnd = 2;

// The progress protocol of one read, for every reader: (0, 0) once when it is
// created (when that call raises, the end call follows at once and the
// exception passes on), (1, count) on each Progress, and (2, 0) exactly once, by Finish on
// the normal road or by the destructor on every other way out (a stop, an
// exception). The callback's answers to the first and last calls are not used.
class TLoadProgress {
public:
    explicit TLoadProgress(const TLoadCallback& callback);
    ~TLoadProgress();
    TLoadProgress(const TLoadProgress&) = delete;
    TLoadProgress& operator=(const TLoadProgress&) = delete;

    // Mode 1 with the reader's running count; false asks the reader to stop.
    // After Finish nothing is called and the answer is false.
    bool Progress(int count);
    // The end call; an exception from the callback passes through here. The
    // destructor makes the call when Finish was not reached, and there an
    // exception from the callback is swallowed so that it can't replace the
    // one that is already leaving the reader.
    void Finish();
    bool Finished() const { return FFinished; }

private:
    TLoadCallback FCallback;
    bool FFinished = false;
};
