#include "statement/ImportCallbacks.h"

#include "statement/ParsedAccount.h"

void HandOver(const TImportItemCallback& callback, TParsedTransaction* T)
{
    if (callback)
        callback(T);
    else
        FreeTransaction(T);
}

TLoadProgress::TLoadProgress(const TLoadCallback& callback) : FCallback(callback)
{
    if (!FCallback)
        return;
    try {
        FCallback(LoadModeStart, 0);
    } catch (...) {
        FFinished = true;
        try {
            FCallback(LoadModeEnd, 0);
        } catch (...) {
            // The start call's exception is the one to report.
        }
        throw;
    }
}

TLoadProgress::~TLoadProgress()
{
    if (FFinished)
        return;
    try {
        Finish();
    } catch (...) {
        // Already leaving through another way; see the header.
    }
}

bool TLoadProgress::Progress(int count)
{
    if (FFinished)
        return false;
    return !FCallback || FCallback(LoadModeProgress, count);
}

void TLoadProgress::Finish()
{
    if (FFinished)
        return;
    FFinished = true; // before the call: a throwing callback is still called once only
    if (FCallback)
        FCallback(LoadModeEnd, 0);
}
