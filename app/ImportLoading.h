#pragma once
// The loading monitor: answers the statement readers' progress calls, shows
// the loading window when a load takes longer than half a second, keeps its
// "Loaded so far:" label current about once a second and stops the load when
// the user cancels.
//
// Loading is the readers' TLoadCallback (through the list presenter). The
// window comes from the installed factory; without one (quiet mode) no
// window ever appears and the load simply runs. Window events are let run
// at most about every 20 ms, so a fast reader does not spend its time in
// the event loop. Times come from rtl::GetClock(), so tests pin them.
//
// Process-wide state, user-interface thread only.

#include <cstdint>
#include <string>

namespace ui {
class ILoadingWindowFactory;
class IEventPump;
} // namespace ui

class TfmImportLoading {
public:
    TfmImportLoading() = delete;

    // loadmode 0 starts a load (a window left from an earlier load is freed),
    // 1 reports `progress` records so far, 2 ends the load (the window goes).
    // False only to a mode 1 call after the user cancelled.
    static bool Loading(int loadmode, int progress);

    // Neither is owned; each must outlive its installation. Null factory: no
    // window (quiet mode, the default). Null pump: events are not pumped.
    // Each answers the one it replaces, so a scope can put it back.
    static ui::ILoadingWindowFactory* SetWindowFactory(ui::ILoadingWindowFactory* factory);
    static ui::IEventPump* SetEventPump(ui::IEventPump* pump);

    // The translated texts (section "TfmImportLoading"): 14001 the caption,
    // 14002 the Cancel button, 14003 the label and its prefix, taken as
    // delivered. Other keys are ignored.
    static void Translate(std::uint16_t key, const std::string& value);
    static const std::string& LabelPrefix();

    // Stops the running load at its next progress call, as Cancel does (the
    // main window closing while a load runs). Forgotten when the next load
    // starts.
    static void RequestCancel();
    // Whether a cancel waits for the running load's next progress call.
    static bool CancelRequested();

    // Whether a window is up (tests and the main window).
    static bool WindowShown();
    // Module end: frees a window left over and restores the texts.
    static void Finalize();

    static constexpr std::uint32_t kShowAfterMs = 500;
    static constexpr std::uint32_t kLabelEveryMs = 1000;
    static constexpr std::uint32_t kPumpEveryMs = 20;
};
