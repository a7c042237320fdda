/*
 * Runs background, chained and repeated work on scene nodes, with coroutines for the first two and
 * the frame update for the third. The task runner sends a routine to a worker and waits for it
 * before the completion runs, while the chain takes its entries one by one within a single task.
 * Both coroutines are static and take a handle to their component, which the chain tests again
 * before each entry.
 */
#include "core/SchedulingComponents.h"

#include "core/HostBoxes.h"
#include "engine/base/Time.h"
#include "engine/scene/Node.h"

namespace GameKit {

namespace {

engine::Task OnWorker(engine::Task routine) {
    co_await engine::ToWorker();
    co_await routine;
    // Ends on the main thread, so that the wait for this task sees all that the routine wrote.
    co_await engine::ToMain();
}

} // namespace

Handle<AsyncTaskRunner> AsyncTaskRunner::Create() {
    return Node::Create()->AddComponent<AsyncTaskRunner>();
}

void AsyncTaskRunner::RunRoutine(engine::Task routine, Action completion) {
    Create()->Run(std::move(routine), std::move(completion));
}

void AsyncTaskRunner::Run(engine::Task newRoutine, Action newCompletion) {
    routine = std::move(newRoutine);
    completion = std::move(newCompletion);
    StartTask(Supervise(this));
}

engine::Task AsyncTaskRunner::Supervise(Handle<AsyncTaskRunner> self) {
    const engine::TaskHandle work = self->StartTask(OnWorker(std::move(self->routine)));
    co_await engine::WaitFor(work);
    // Fetched before the completion runs, since the completion may destroy this component and the
    // node could then no longer be reached through it.
    const Handle<Node> node = self->node();
    if (self->completion)
        self->completion();
    engine::Destroy(node);
}

Handle<ActionChainManager> ActionChainManager::Create(const Handle<Node>& node) {
    return node->AddComponent<ActionChainManager>();
}

ActionChainManager& ActionChainManager::Add(::Action action) {
    wrappers.push_back({.Action = std::move(action)});
    return *this;
}

ActionChainManager& ActionChainManager::Add(AsyncStep asyncAction) {
    wrappers.push_back({.AsyncAction = std::move(asyncAction)});
    return *this;
}

ActionChainManager& ActionChainManager::Wait(float duration) {
    wrappers.push_back({.Duration = duration});
    return *this;
}

void ActionChainManager::Execute() {
    StartTask(RunChain(this));
}

engine::Task ActionChainManager::RunChain(Handle<ActionChainManager> self) {
    // An action may add to the chain, or destroy it.
    for (std::size_t i = 0; self && i < self->wrappers.size(); ++i) {
        // A copy, because an action that adds to the chain can make the vector reallocate, and one
        // that destroys the chain takes the vector with it.
        const ActionWrapper wrapper = self->wrappers[i];
        if (wrapper.Duration)
            co_await engine::WaitSeconds(*wrapper.Duration);
        if (wrapper.Action)
            wrapper.Action();
        if (wrapper.AsyncAction) {
            // The step's callback shares the flag, so a late `done` still writes to live memory
            // after this coroutine has gone. A step that calls `done` at once costs no extra
            // frame.
            const auto inProgress = std::make_shared<bool>(true);
            wrapper.AsyncAction([inProgress] { *inProgress = false; });
            while (*inProgress)
                co_await engine::NextFrame();
        }
    }
    engine::Destroy(self);
}

void CallBackPerInterval::Reset(Action callback, float /*interval*/) {
    tmpTime = 0;
    Doing = true;
    Callback = std::move(callback);
}

void CallBackPerInterval::Update() {
    if (!Doing || !Callback)
        return;
    // With an interval of 0.2 and frames of 0.06 seconds, the sum reaches 0.24 on the fourth frame
    // and the callback runs. The surplus of 0.04 is dropped, as counting starts again from zero.
    tmpTime += engine::Time::deltaTime();
    if (tmpTime < Interval)
        return;
    try {
        // A copy, since the callback may replace itself.
        const Action callback = Callback;
        callback();
        tmpTime = 0;
    } catch (...) {
        Log::Exception("CallBack.Update");
        HostBoxes::ShowCritical({}, HostBoxes::Text("GeneralError"),
                                TipCriticalErrorWindow::ActionType::Relogin_QuitApp);
    }
}

} // namespace GameKit
