#pragma once

#include "core/Types.h"
#include "engine/base/Task.h"

namespace engine {
class Component;
}

/// The main thread's work outside the frame's own updates: routines that outlast a shutdown, work that runs later,
/// and how much heavy work a frame takes on. The start-up component installs itself as the routines' owner, and what a
/// delayed work that throws raises. Main thread only.
namespace MainThreadWork {

/// The heavy work that the main thread takes on in one frame.
constexpr int kHeavyWorkBudget = 10;

bool CanDoMoreHeavyWork();
void AddHeavyWork(int units);
/// At the start of every frame's update.
void RenewHeavyWorkBudget();

/// The component on which routines run; they end with it, not with a shutdown.
void setRoutineOwner(const Handle<engine::Component>& owner);
/// Runs inside the handler of what a delayed work threw.
void setDelayedWorkFailure(Action failure);

/// Runs a task on the routines' owner. Throws when there is none.
engine::TaskHandle StartRoutine(engine::Task routine);
/// The same, but without an owner, as in tools, the task runs on its own.
engine::TaskHandle StartRoutineOrTask(engine::Task routine);
/// Runs `callback` once, after so much scaled time, as a routine.
engine::TaskHandle AddDelayedWork(Action callback, float seconds);

} // namespace MainThreadWork
