#include "app/ImportLoading.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/Clock.h"
#include "platform/ui/LoadingWindow.h"
#include "services/Translator.h"

namespace {

struct TWindowLog {
    int Created = 0;
    int Destroyed = 0;
    std::vector<std::string> Labels;
    bool Cancel = false;
};

class TFakeWindow : public ui::ILoadingWindow {
public:
    explicit TFakeWindow(TWindowLog& log) : FLog(log) { ++FLog.Created; }
    ~TFakeWindow() override { ++FLog.Destroyed; }
    void Show() override {}
    void SetCaption(const std::string&) override {}
    void SetCancelCaption(const std::string&) override {}
    void SetLabel(const std::string& text) override { FLog.Labels.push_back(text); }
    bool CancelRequested() const override { return FLog.Cancel; }

private:
    TWindowLog& FLog;
};

class TFakeFactory : public ui::ILoadingWindowFactory {
public:
    std::unique_ptr<ui::ILoadingWindow> CreateLoadingWindow() override
    {
        return std::make_unique<TFakeWindow>(Log);
    }
    TWindowLog Log;
};

class TCountingPump : public ui::IEventPump {
public:
    void ProcessMessages() override { ++Count; }
    int Count = 0;
};

class ImportLoading : public ::testing::Test {
protected:
    void SetUp() override
    {
        rtl::SetClock(&FClock);
        TfmImportLoading::SetWindowFactory(&FFactory);
        TfmImportLoading::SetEventPump(&FPump);
    }
    void TearDown() override
    {
        TfmImportLoading::Finalize();
        TfmImportLoading::SetWindowFactory(nullptr);
        TfmImportLoading::SetEventPump(nullptr);
        rtl::SetClock(nullptr);
        services::ResetTranslator();
    }
    // One progress call after `ms` more milliseconds.
    bool Step(std::uint64_t ms, int progress)
    {
        FClock.Advance(ms);
        return TfmImportLoading::Loading(1, progress);
    }

    rtl::FixedClock FClock{0, 100000};
    TFakeFactory FFactory;
    TCountingPump FPump;
};

// The counts shown over a run of progress calls every `stepMs` for `totalMs`.
TEST_F(ImportLoading, WindowAndLabelFollowTheirGates)
{
    struct Case {
        std::uint64_t stepMs;
        std::uint64_t totalMs;
        int windows;
        std::vector<std::string> labels;
    };
    const Case cases[] = {
        // Ends within half a second: no window at all.
        {10, 500, 0, {}},
        // Every 100 ms for 2.5 s: calls get past the 500 ms gate at 600,
        // 1200, 1800 and 2400; the window shows at 600 with the prefix and
        // then the count, the label changes again at 1800 only (1200 and
        // 2400 come 600 ms after the last change).
        {100, 2500, 1, {"6", "18"}},
        // Every 300 ms: every second call gets past the gate (600, 1200, ...),
        // the label changes at 600, 1800 and 3000.
        {300, 3000, 1, {"2", "6", "10"}},
    };
    for (const Case& c : cases) {
        FFactory.Log = {};
        ASSERT_TRUE(TfmImportLoading::Loading(0, 0));
        int progress = 0;
        for (std::uint64_t t = c.stepMs; t <= c.totalMs; t += c.stepMs)
            EXPECT_TRUE(Step(c.stepMs, ++progress));
        EXPECT_EQ(FFactory.Log.Created, c.windows) << c.stepMs;
        // The window opens with the bare prefix (in the current language;
        // a language file's lost its trailing blank); the counts follow it
        // after one blank.
        const std::string& prefix = TfmImportLoading::LabelPrefix();
        const std::string head = prefix.back() == ' ' ? prefix : prefix + " ";
        std::vector<std::string> counts;
        for (const std::string& label : FFactory.Log.Labels) {
            if (label == TfmImportLoading::LabelPrefix())
                continue;
            ASSERT_EQ(label.rfind(head, 0), 0u) << label;
            counts.push_back(label.substr(head.size()));
        }
        EXPECT_EQ(counts, c.labels) << c.stepMs;
        EXPECT_TRUE(TfmImportLoading::Loading(2, 0));
        EXPECT_FALSE(TfmImportLoading::WindowShown());
        EXPECT_EQ(FFactory.Log.Destroyed, c.windows);
    }
}

TEST_F(ImportLoading, CancelStopsAtTheNextCallPastTheGate)
{
    TfmImportLoading::Loading(0, 0);
    EXPECT_TRUE(Step(600, 1)); // window shown
    ASSERT_TRUE(TfmImportLoading::WindowShown());
    FFactory.Log.Cancel = true;
    EXPECT_TRUE(Step(100, 2));  // within 500 ms of the last call that got through
    EXPECT_TRUE(Step(300, 3));  // 400 ms: still within
    EXPECT_FALSE(Step(200, 4)); // 600 ms: stops
    TfmImportLoading::Loading(2, 0);
    EXPECT_FALSE(TfmImportLoading::WindowShown());
}

TEST_F(ImportLoading, RequestedCancelStopsAtOnceAndOnlyTheRunningLoad)
{
    TfmImportLoading::SetWindowFactory(nullptr); // also without a window
    TfmImportLoading::Loading(0, 0);
    EXPECT_TRUE(Step(1, 1));
    TfmImportLoading::RequestCancel();
    EXPECT_FALSE(Step(1, 2)); // before the window's gate
    EXPECT_FALSE(Step(1, 3));
    TfmImportLoading::Loading(2, 0);
    TfmImportLoading::Loading(0, 0);
    EXPECT_TRUE(Step(1, 1)) << "the next load runs";
    TfmImportLoading::Loading(2, 0);
}

TEST_F(ImportLoading, NoFactoryMeansNoWindowEverAndNoStop)
{
    TfmImportLoading::SetWindowFactory(nullptr);
    TfmImportLoading::Loading(0, 0);
    for (int i = 1; i <= 50; ++i)
        EXPECT_TRUE(Step(700, i));
    EXPECT_FALSE(TfmImportLoading::WindowShown());
    EXPECT_EQ(FFactory.Log.Created, 0);
}

TEST_F(ImportLoading, EventsArePumpedAtMostAboutEvery20Ms)
{
    TfmImportLoading::Loading(0, 0);
    const int before = FPump.Count;
    for (int i = 1; i <= 400; ++i) // 1 ms apart: 400 ms of calls, no window
        Step(1, i);
    EXPECT_GE(FPump.Count - before, 19);
    EXPECT_LE(FPump.Count - before, 21);
}

TEST_F(ImportLoading, ANewLoadFreesAWindowLeftFromTheLastOne)
{
    TfmImportLoading::Loading(0, 0);
    Step(600, 1);
    ASSERT_EQ(FFactory.Log.Created, 1);
    // The end call never came; the next load starts.
    TfmImportLoading::Loading(0, 0);
    EXPECT_EQ(FFactory.Log.Destroyed, 1);
    EXPECT_FALSE(TfmImportLoading::WindowShown());
}

TEST_F(ImportLoading, TranslatedPrefixIsFollowedByOneBlankBeforeTheCount)
{
    // Language files are trimmed, so their prefix arrives without its blank.
    const struct {
        const char* Language;
        const char* Prefix;
        const char* Label;
    } cases[] = {
        {"en", "Loaded so far:", "Loaded so far: 41551"},
        {"de", "Bisher geladen:", "Bisher geladen: 41551"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Language);
        services::GetTranslator().SetLanguage(c.Language);
        TfmImportLoading::Loading(0, 0);
        Step(600, 41551);
        EXPECT_EQ(TfmImportLoading::LabelPrefix(), c.Prefix);
        ASSERT_FALSE(FFactory.Log.Labels.empty());
        EXPECT_EQ(FFactory.Log.Labels.back(), c.Label);
        TfmImportLoading::Loading(2, 0);
    }
}

TEST_F(ImportLoading, TickWrapAroundKeepsTheGates)
{
    FClock.SetTicks(0xFFFFFF00ull); // 256 ms before the 32-bit wrap
    TfmImportLoading::Loading(0, 0);
    EXPECT_TRUE(Step(400, 1)); // across the wrap, 400 ms: no window
    EXPECT_FALSE(TfmImportLoading::WindowShown());
    EXPECT_TRUE(Step(200, 2)); // 600 ms
    EXPECT_TRUE(TfmImportLoading::WindowShown());
    TfmImportLoading::Loading(2, 0);
}

} // namespace
