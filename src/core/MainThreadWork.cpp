/*
 * Keeps the routine owner, the failure action and the heavy work count in one shared record. The
 * budget binds only callers that ask CanDoMoreHeavyWork first; AddHeavyWork refuses nothing.
 */
#include "core/MainThreadWork.h"

#include "engine/scene/Component.h"

namespace {

struct Work {
    Handle<engine::Component> owner;
    Action delayedWorkFailure;
    int heavyWorkLoad = 0;
};

Work& work() {
    return Global<Work>();
}

engine::Task RunAfter(float seconds, Action callback) {
    co_await engine::WaitSeconds(seconds);
    try {
        callback();
    } catch (...) {
        // A copy, so the action stays alive while it runs, even if it installs another one.
        if (const Action failure = work().delayedWorkFailure)
            failure();
        else
            Log::Exception("MainThreadWork.AddDelayedWork");
    }
}

} // namespace

namespace MainThreadWork {

bool CanDoMoreHeavyWork() {
    // The size of the next job is not considered: at a load of 9, a job of 5 may still start and
    // takes it to 14.
    return work().heavyWorkLoad < kHeavyWorkBudget;
}

void AddHeavyWork(int units) {
    work().heavyWorkLoad += units;
}

void RenewHeavyWorkBudget() {
    work().heavyWorkLoad = 0;
}

void setRoutineOwner(const Handle<engine::Component>& owner) {
    work().owner = owner;
}

void setDelayedWorkFailure(Action failure) {
    work().delayedWorkFailure = std::move(failure);
}

engine::TaskHandle StartRoutine(engine::Task routine) {
    return work().owner->StartTask(std::move(routine));
}

engine::TaskHandle StartRoutineOrTask(engine::Task routine) {
    if (const Handle<engine::Component> owner = work().owner)
        return owner->StartTask(std::move(routine));
    return engine::StartTask(std::move(routine));
}

engine::TaskHandle AddDelayedWork(Action callback, float seconds) {
    return StartRoutine(RunAfter(seconds, std::move(callback)));
}

} // namespace MainThreadWork
