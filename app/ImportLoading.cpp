/*
 * Drives a progress window for long loads through one module-wide state reached via State().
 * Loading is called with mode 0 at the start, mode 1 repeatedly with the count, and mode 2 at the
 * end. Mode 1 works only once more than kShowAfterMs has passed since the start or its last
 * working call. It then creates the window from the factory if needed, refreshes the label at most
 * every kLabelEveryMs, and returns false once cancel is asked for. The event pump runs at most
 * every kPumpEveryMs, plus once after each working mode-1 call. Translated texts are kept in the
 * state, so a window made later starts with them.
 */
#include "app/ImportLoading.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/rtl/Clock.h"
#include "platform/ui/LoadingWindow.h"
#include "services/Translator.h"

namespace {

// The texts used until a translation replaces them; Finalize restores them.
const char* const kDefaultCaption = "Loading the file...";
const char* const kDefaultCancel = "Cancel";
const char* const kDefaultPrefix = "Loaded so far: ";

// The window with its translation hook; registered with the translator for
// as long as it exists, so a language change reaches it.
class TLoadingWindowHolder : public services::ITranslatable {
public:
    explicit TLoadingWindowHolder(std::unique_ptr<ui::ILoadingWindow> window);
    ~TLoadingWindowHolder();
    TLoadingWindowHolder(const TLoadingWindowHolder&) = delete;
    TLoadingWindowHolder& operator=(const TLoadingWindowHolder&) = delete;

    void Translate(std::uint16_t key, const std::string& value) override
    {
        // The static Translate stores the value in the module state for later windows. The lines
        // below then set it on this holder's own window, which s.Current does not reach during
        // construction.
        TfmImportLoading::Translate(key, value);
        // While this holder is being built it is not the current window yet.
        if (key == 14001)
            FWindow->SetCaption(value);
        else if (key == 14002)
            FWindow->SetCancelCaption(value);
        else if (key == 14003)
            FWindow->SetLabel(value);
    }
    std::string GetTranslateSectionName() const override { return "TfmImportLoading"; }
    void PostTranslate() override {}

    ui::ILoadingWindow& Window() { return *FWindow; }
    // Tick of the last label update; none before the first.
    std::optional<std::uint32_t> LastUpdate;

private:
    std::unique_ptr<ui::ILoadingWindow> FWindow;
};

// Current owns the shown window. RememberedTick marks the start or the last working mode-1 call.
// CancelPending is set by RequestCancel and cleared by modes 0 and 2.
struct TModuleState {
    ui::ILoadingWindowFactory* Factory = nullptr;
    ui::IEventPump* Pump = nullptr;
    std::unique_ptr<TLoadingWindowHolder> Current;
    std::uint32_t RememberedTick = 0;
    // Empty means the next Pump call runs the pump whatever the time.
    std::optional<std::uint32_t> LastPump;
    bool CancelPending = false;
    std::string Caption = kDefaultCaption;
    std::string CancelCaption = kDefaultCancel;
    std::string Prefix = kDefaultPrefix;
};

TModuleState& State()
{
    static TModuleState state;
    return state;
}

// The label with the count. Language files lose the prefix's trailing blank
// (their values are trimmed), so a blank goes between the two unless the
// prefix already ends in one.
std::string LabelText(const std::string& prefix, int progress)
{
    // The prefix "Loaded so far:" with 12 gives "Loaded so far: 12". The default prefix, which
    // ends in a blank, gets no second one, and an empty prefix gives just "12".
    const bool blank = !prefix.empty() && prefix.back() != ' ';
    return prefix + (blank ? " " : "") + std::to_string(progress);
}

// The tick count as the 32-bit value whose unsigned differences stay right
// across its wrap-around.
std::uint32_t Tick()
{
    return static_cast<std::uint32_t>(rtl::GetTickCount());
}

void Pump(std::uint32_t now, bool always)
{
    TModuleState& s = State();
    if (!s.Pump)
        return;
    // The unsigned difference survives the wrap: last 0xFFFFFFF0 and now 0x10 give 0x20.
    if (!always && s.LastPump && now - *s.LastPump < TfmImportLoading::kPumpEveryMs)
        return;
    s.LastPump = now;
    s.Pump->ProcessMessages();
}

TLoadingWindowHolder::TLoadingWindowHolder(std::unique_ptr<ui::ILoadingWindow> window) : FWindow(std::move(window))
{
    const TModuleState& s = State();
    FWindow->SetCaption(s.Caption);
    FWindow->SetCancelCaption(s.CancelCaption);
    services::GetTranslator().Translate(this);
    FWindow->SetLabel(s.Prefix);
}

TLoadingWindowHolder::~TLoadingWindowHolder()
{
    services::GetTranslator().RemoveForm(this);
}

} // namespace

bool TfmImportLoading::Loading(int loadmode, int progress)
{
    TModuleState& s = State();
    const std::uint32_t now = Tick();
    // The pump runs before the mode switch, so every call, even one that returns early, lets
    // events through at the throttled rate.
    Pump(now, false);
    switch (loadmode) {
    case 0:
        s.CancelPending = false;
        s.RememberedTick = now;
        // Mode 0 drops any window left over from an earlier load.
        s.Current.reset();
        return true;
    case 1: {
        if (s.CancelPending)
            return false;
        // RememberedTick moves forward at each call that passes this test, so the work below runs
        // at most once per kShowAfterMs.
        if (now - s.RememberedTick <= kShowAfterMs)
            return true;
        s.RememberedTick = now;
        if (!s.Current && s.Factory) {
            // The factory may return null; the load then goes on without a window, and the next
            // working call tries again.
            if (auto window = s.Factory->CreateLoadingWindow()) {
                s.Current = std::make_unique<TLoadingWindowHolder>(std::move(window));
                s.Current->Window().Show();
            }
        }
        if (!s.Current)
            return true;
        TLoadingWindowHolder& holder = *s.Current;
        // The first label is written at once, since LastUpdate starts empty.
        if (!holder.LastUpdate || now - *holder.LastUpdate > kLabelEveryMs) {
            holder.Window().SetLabel(LabelText(s.Prefix, progress));
            holder.LastUpdate = now;
        }
        // The cancel state is read before the forced pump, so a click that this pump handles is
        // seen on the next working call.
        const bool goOn = !holder.Window().CancelRequested();
        Pump(now, true);
        return goOn;
    }
    case 2:
        s.CancelPending = false;
        // Destroying the holder closes the window and removes it from the translator.
        s.Current.reset();
        return true;
    default:
        return true;
    }
}

ui::ILoadingWindowFactory* TfmImportLoading::SetWindowFactory(ui::ILoadingWindowFactory* factory)
{
    // Returns the previous factory, which a caller can set back.
    return std::exchange(State().Factory, factory);
}

ui::IEventPump* TfmImportLoading::SetEventPump(ui::IEventPump* pump)
{
    // Cleared so that the new pump runs on its first call.
    State().LastPump.reset();
    return std::exchange(State().Pump, pump);
}

void TfmImportLoading::Translate(std::uint16_t key, const std::string& value)
{
    TModuleState& s = State();
    ui::ILoadingWindow* window = s.Current ? &s.Current->Window() : nullptr;
    switch (key) {
    case 14001:
        s.Caption = value;
        if (window)
            window->SetCaption(value);
        break;
    case 14002:
        s.CancelCaption = value;
        if (window)
            window->SetCancelCaption(value);
        break;
    case 14003:
        s.Prefix = value;
        // The label shows the bare prefix until the next count update adds the number.
        if (window)
            window->SetLabel(value);
        break;
    default:
        break;
    }
}

const std::string& TfmImportLoading::LabelPrefix()
{
    return State().Prefix;
}

void TfmImportLoading::RequestCancel()
{
    State().CancelPending = true;
}

bool TfmImportLoading::CancelRequested()
{
    return State().CancelPending;
}

bool TfmImportLoading::WindowShown()
{
    return State().Current != nullptr;
}

void TfmImportLoading::Finalize()
{
    TModuleState& s = State();
    // The window goes first, unregistering it from the translator, then every field returns to its
    // initial value.
    s.Current.reset();
    s.RememberedTick = 0;
    s.LastPump.reset();
    s.CancelPending = false;
    s.Caption = kDefaultCaption;
    s.CancelCaption = kDefaultCancel;
    s.Prefix = kDefaultPrefix;
}
