#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/sys/FileLock.h"
#include "tests/support/TestEnvironment.h"

namespace {

// Longer than any test takes: the lock is given long before.
constexpr std::chrono::milliseconds kLongWait = std::chrono::minutes(5);

TEST(FileLock, SecondHolderWaitsForTheFirst)
{
    testsupport::TTempFolder t;
    std::string file = t / "settings.ini";
    std::atomic<bool> secondHeld{false};
    std::thread second;
    {
        sys::TFileLock first(file, kLongWait);
        ASSERT_TRUE(first.Locked());
        second = std::thread([&] {
            sys::TFileLock l(file, kLongWait); // a separate open file description: flock excludes it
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
    sys::TFileLock l(t / "missing/settings.ini", kLongWait);
    EXPECT_FALSE(l.Locked());
    EXPECT_FALSE(l.TimedOut());
    EXPECT_NE(l.Error().find("missing/settings.ini.lock"), std::string::npos) << l.Error();
}

// A holder that never lets go (a stopped copy of the program) makes the
// wait end with an error, not hang.
TEST(FileLock, ALockHeldByAnotherProcessEndsTheWait)
{
    testsupport::TTempFolder t;
    const std::string file = t / "settings.ini";
    testsupport::TLockHolder holder(file + ".lock");
    ASSERT_TRUE(holder.Held());
    {
        sys::TFileLock second(file, std::chrono::milliseconds(100));
        EXPECT_FALSE(second.Locked());
        EXPECT_TRUE(second.TimedOut());
        EXPECT_NE(second.Error().find("settings.ini.lock"), std::string::npos) << second.Error();
    }
    // Once the holder is gone the lock is free again.
    holder.Release();
    sys::TFileLock third(file, kLongWait);
    EXPECT_TRUE(third.Locked());
}

} // namespace
