#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/sys/FileLock.h"
#include "tests/support/TestEnvironment.h"

namespace {

TEST(FileLock, SecondHolderWaitsForTheFirst)
{
    testsupport::TTempFolder t;
    std::string file = t / "settings.ini";
    std::atomic<bool> secondHeld{false};
    std::thread second;
    {
        sys::TFileLock first(file);
        ASSERT_TRUE(first.Locked());
        second = std::thread([&] {
            sys::TFileLock l(file); // a separate open file description: flock excludes it
            secondHeld = l.Locked();
        });
        // The second holder cannot get in while the first holds the lock; we
        // cannot observe "waiting" without time, so only check it did not
        // finish before we release.
        EXPECT_FALSE(secondHeld.load());
    }
    second.join();
    EXPECT_TRUE(secondHeld.load());
}

TEST(FileLock, MissingFolderGivesNoLock)
{
    testsupport::TTempFolder t;
    sys::TFileLock l(t / "missing/settings.ini");
    EXPECT_FALSE(l.Locked());
}

} // namespace
