// One QApplication for the whole test program (QT_QPA_PLATFORM=offscreen
// comes from the test's environment). It is made before the first test and
// deleted after the last, inside main: left to the exit handlers, it would
// outlive Qt's own statics and crash on the way out once a mouse event has
// created the pointing device.

#include <gtest/gtest.h>

#include <QApplication>

#include <memory>

namespace {

class TQtApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (!QApplication::instance())
            FApp = std::make_unique<QApplication>(FArgc, FArgv);
    }
    void TearDown() override { FApp.reset(); }

private:
    int FArgc = 1;
    char FName[11] = "test_ui_qt";
    char* FArgv[2] = {FName, nullptr};
    std::unique_ptr<QApplication> FApp;
};

[[maybe_unused]] ::testing::Environment* const gQtApplication =
    ::testing::AddGlobalTestEnvironment(new TQtApplicationEnvironment);

} // namespace
