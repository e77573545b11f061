/*
 * Tests TLoadProgress, which wraps a TLoadCallback and reports a start call, progress calls and
 * one end call as (mode, progress) pairs, and HandOver, which gives a parsed record to an item
 * callback or frees it when the callback is empty. Recorder builds a callback that logs every call
 * into a shared vector and returns a fixed answer, and each test compares that log with the
 * expected sequence. The logs show start as mode 0, progress as 1 and end as 2, and the end call
 * comes exactly once whether the scope ends through Finish, normally or by an exception.
 */
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "statement/ImportCallbacks.h"
#include "statement/ParsedAccount.h"
#include "statement/ParsedCategory.h"
#include "statement/ParsedTransaction.h"
#include "statement/StatementModel.h"

namespace {

using Calls = std::vector<std::pair<int, int>>;

// The vector is captured by reference, so it must outlive the callback; answer is what every call
// returns, and false asks the reader to stop.
TLoadCallback Recorder(Calls& calls, bool answer = true)
{
    return [&calls, answer](int mode, int progress) {
        calls.emplace_back(mode, progress);
        return answer;
    };
}

TEST(LoadProgressTest, NormalRoad)
{
    Calls calls;
    const TLoadCallback load = Recorder(calls);
    {
        // Construction makes the start call (0, 0) before any progress is reported.
        TLoadProgress progress(load);
        EXPECT_TRUE(progress.Progress(1));
        EXPECT_TRUE(progress.Progress(2));
        // Finish makes the end call (2, 0) at once, so the destructor adds nothing and the log
        // holds a single end call.
        progress.Finish();
        EXPECT_FALSE(progress.Progress(3)); // nothing after the end
    }
    EXPECT_EQ(calls, (Calls{{0, 0}, {1, 1}, {1, 2}, {2, 0}}));
}

TEST(LoadProgressTest, StopAnswerIsPassedOn)
{
    Calls calls;
    const TLoadCallback load = Recorder(calls, false);
    {
        TLoadProgress progress(load);
        // The callback's false comes straight back from Progress, and the end call still follows
        // when the scope closes.
        EXPECT_FALSE(progress.Progress(1));
    }
    EXPECT_EQ(calls, (Calls{{0, 0}, {1, 1}, {2, 0}}));
}

TEST(LoadProgressTest, EndCallOnceWhenAnExceptionLeaves)
{
    Calls calls;
    const TLoadCallback load = Recorder(calls);
    // The exception unwinds the scope, and the destructor makes the end call that Finish never
    // made.
    EXPECT_THROW(
        {
            TLoadProgress progress(load);
            progress.Progress(1);
            throw std::runtime_error("bad record");
        },
        std::runtime_error);
    EXPECT_EQ(calls, (Calls{{0, 0}, {1, 1}, {2, 0}}));
}

TEST(LoadProgressTest, ThrowingCallbacks)
{
    // The start call raises: the end call still follows, once.
    Calls calls;
    TLoadCallback load = [&calls](int mode, int progress) {
        calls.emplace_back(mode, progress);
        if (mode == LoadModeStart)
            throw std::runtime_error("start");
        return true;
    };
    // The constructor raises from its start call, yet the log still shows the end call.
    EXPECT_THROW(TLoadProgress{load}, std::runtime_error);
    EXPECT_EQ(calls, (Calls{{0, 0}, {2, 0}}));

    // The end call raises on the normal road: it passes through Finish and
    // is not repeated.
    calls.clear();
    load = [&calls](int mode, int progress) {
        calls.emplace_back(mode, progress);
        if (mode == LoadModeEnd)
            throw std::runtime_error("end");
        return true;
    };
    {
        TLoadProgress progress(load);
        // Finish lets the end call's exception through and counts as having ended, so destruction
        // does not call again.
        EXPECT_THROW(progress.Finish(), std::runtime_error);
    }
    EXPECT_EQ(calls, (Calls{{0, 0}, {2, 0}}));

    // The end call raises while another exception leaves: the first one wins.
    calls.clear();
    // The end call raises during unwinding, but only the reader's logic_error reaches
    // EXPECT_THROW.
    EXPECT_THROW(
        {
            TLoadProgress progress(load);
            throw std::logic_error("reader");
        },
        std::logic_error);
    EXPECT_EQ(calls, (Calls{{0, 0}, {2, 0}}));
}

TEST(LoadProgressTest, NoCallbackIsFine)
{
    // An empty std::function: every call is skipped and Progress answers true.
    const TLoadCallback none;
    TLoadProgress progress(none);
    EXPECT_TRUE(progress.Progress(1));
}

} // namespace

namespace {

TEST(HandOverTest, ARecordNobodyTakesIsFreed)
{
    TStatementImportScope scope;
    TParsedAccount account("a.qif");
    // The empty callback leaves nobody to take the raw pointer, so HandOver deletes the
    // transaction, and destroying it detaches it from its account.
    HandOver(TImportMemorizedItemCallback{}, new TParsedTransaction(&account));
    EXPECT_FALSE(account.HasTransactions()); // freed, and so detached

    std::vector<std::unique_ptr<TParsedCategory>> kept;
    // The callback takes ownership through the unique_ptr. The second HandOver, with an empty
    // callback, just drops its category.
    const TImportCategoryItemCallback keep = [&kept](std::unique_ptr<TParsedCategory> C) {
        kept.push_back(std::move(C));
    };
    HandOver(keep, std::make_unique<TParsedCategory>());
    HandOver(TImportCategoryItemCallback{}, std::make_unique<TParsedCategory>());
    ASSERT_EQ(kept.size(), 1u);
    // A new category is an expense category without tax.
    EXPECT_EQ(kept[0]->CategoryType(), "E");
    EXPECT_FALSE(kept[0]->Tax());
    EXPECT_EQ(kept[0]->Budget(), 0);
    EXPECT_EQ(kept[0]->Row(), 0);
}

} // namespace
