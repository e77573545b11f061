#pragma once
// Runs a long job while the windows show that the program is working: the
// busy cursor is up, the windows keep painting, and what the user types or
// clicks in the meantime is dropped (not queued to act afterwards).
//
// The job runs on a worker thread; the calling (user-interface) thread
// meanwhile runs the event loop with input filtered out. The job must
// therefore not touch widgets or state the windows read while it runs.
// An exception the job throws is raised again in the caller.

#include <functional>

class QWidget;

namespace ui {

// Needs a QApplication. Answers what the job answers. The mouse still
// reaches `stillActive` (a Cancel button; none: nothing), which must
// outlive the call.
bool RunBusy(const std::function<bool()>& job, QWidget* stillActive = nullptr);

} // namespace ui
