/*
 * Tests of RunGuarded, which runs a callable and turns any exception it throws into a message for
 * the handler set by SetGuardErrorHandler. When no handler is set, or when the handler itself
 * throws, the message goes to stderr.
 */
#include "platform/ui/Guard.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

class GuardTest : public ::testing::Test {
protected:
    // The handler is set through a free function, so each test clears it to keep it out of later
    // tests.
    void TearDown() override { ui::SetGuardErrorHandler(nullptr); }
};

TEST_F(GuardTest, ExceptionsBecomeMessagesAndGoNoFurther)
{
    std::vector<std::string> messages;
    ui::SetGuardErrorHandler([&](const std::string& m) { messages.push_back(m); });

    bool ran = false;
    ui::RunGuarded([&] { ran = true; });
    EXPECT_TRUE(ran);
    EXPECT_TRUE(messages.empty());

    ui::RunGuarded([] { throw std::runtime_error("Cannot open the file: a.ofx"); });
    ui::RunGuarded([] { throw 42; });
    // A non-standard exception and an empty what() both become "Unexpected error". A null callable
    // reports nothing.
    ui::RunGuarded([] { throw std::runtime_error(""); });
    ui::RunGuarded(nullptr);
    EXPECT_EQ(messages, (std::vector<std::string>{"Cannot open the file: a.ofx", "Unexpected error",
                                                  "Unexpected error"}));
}

TEST_F(GuardTest, DefaultAndFailingHandlersWriteToStderr)
{
    ::testing::internal::CaptureStderr();
    ui::RunGuarded([] { throw std::runtime_error("first"); });
    ui::SetGuardErrorHandler([](const std::string&) { throw std::logic_error("handler broke"); });
    ui::RunGuarded([] { throw std::runtime_error("second"); });
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("first"), std::string::npos);
    EXPECT_NE(err.find("second"), std::string::npos);
}

TEST_F(GuardTest, HandlerMayReplaceItselfWhileRunning)
{
    int calls = 0;
    ui::SetGuardErrorHandler([&](const std::string&) {
        ++calls;
        // A handler replaced from inside itself takes effect from the next error on. x adds 1 and
        // y adds 10, giving 11.
        ui::SetGuardErrorHandler([&](const std::string&) { calls += 10; });
    });
    ui::RunGuarded([] { throw std::runtime_error("x"); });
    ui::RunGuarded([] { throw std::runtime_error("y"); });
    EXPECT_EQ(calls, 11);
}

} // namespace
