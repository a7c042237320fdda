#include "engine/base/Task.h"

#include "engine/base/Error.h"
#include "engine/base/Global.h"
#include "engine/base/Log.h"
#include "engine/base/ThreadPool.h"
#include "engine/base/Time.h"

#include <atomic>
#include <vector>

namespace engine {

/// A started task. While `onWorker` is set, the worker alone touches the frames and the wait.
struct detail::TaskState {
    Task root;
    AnyHandle owner;

    /// The innermost frame, and what it waits for.
    std::coroutine_handle<> waiting;
    Wait::Kind waitKind = Wait::Kind::Frame;
    float waitSeconds = 0;
    std::int32_t waitFrame = 0;
    double waitStart = 0;

    std::atomic<bool> onWorker = false;
    /// A worker began the wait, without access to the clock.
    bool waitBegunOnWorker = false;
    bool ended = false;

    bool cancelled() const { return ended || (owner.id() != 0 && !owner); }
};

class Scheduler {
public:
    using State = detail::TaskState;

    TaskHandle Start(const AnyHandle& owner, Task task) {
        if (!IsMainThread())
            throw InvalidOperationError("Tasks start on the main thread.");
        if (!task.m_frame)
            return {};
        const auto state = std::make_shared<State>();
        task.m_frame.promise().state = state.get();
        state->waiting = task.m_frame;
        state->root = std::move(task);
        state->owner = owner;
        m_tasks.push_back(state);
        Step(*state);
        return TaskHandle(state);
    }

    void Stop(const AnyHandle& owner) {
        for (const auto& state : m_tasks)
            state->ended |= state->owner == owner;
    }

    void Post(std::function<void()> call) {
        const std::scoped_lock lock(m_postedMutex);
        m_posted.push_back(std::move(call));
    }

    void RunPosted() {
        std::unique_lock lock(m_postedMutex);
        const auto calls = std::exchange(m_posted, {});
        lock.unlock();
        for (const auto& call : calls)
            Log::Guard("RunOnMainThread", call);
    }

    void Resume(bool endOfFrame) {
        // Tasks started meanwhile are appended, and have had their turn.
        for (std::size_t i = 0, count = m_tasks.size(); i < count; ++i) {
            State& state = *m_tasks[i];
            if (state.onWorker.load(std::memory_order_acquire))
                continue;
            if (std::exchange(state.waitBegunOnWorker, false))
                StampWait(state);
            if (state.cancelled() || state.root.m_frame.done())
                End(state);
            else if (IsDue(state, endOfFrame))
                Step(state);
        }
        std::erase_if(m_tasks, [](const auto& state) { return state->ended && !state->root.m_frame; });
    }

    void Drop() {
        // A frame's destructors may start further tasks.
        while (!m_tasks.empty()) {
            ThreadPool::WaitIdle();
            std::exchange(m_tasks, {}).clear();
        }
    }

    ~Scheduler() { Drop(); }

private:
    static bool IsDue(const State& state, bool endOfFrame) {
        // Frame times are floats: a whole number of frames must not fall short of their sum.
        constexpr double kRounding = 1e-6;
        switch (state.waitKind) {
        case Wait::Kind::EndOfFrame: return endOfFrame;
        case Wait::Kind::Main: return !endOfFrame;
        default:
            return !endOfFrame && Time::frameCount() > state.waitFrame &&
                   Time::detail::preciseTime() - state.waitStart >= state.waitSeconds - kRounding;
        }
    }

    /// A wait counts from the frame in which the main thread sees it begin.
    static void StampWait(State& state) {
        state.waitFrame = Time::frameCount();
        state.waitStart = Time::detail::preciseTime();
    }

    static void Step(State& state) {
        state.waiting.resume();
        StampWait(state);
        if (state.cancelled() || state.root.m_frame.done()) {
            End(state);
        } else if (state.waitKind == Wait::Kind::Worker) {
            // The state outlives the job: it is not dropped while it is on a worker.
            state.onWorker = true;
            ThreadPool::Post([&state] {
                state.waiting.resume();
                state.onWorker.store(false, std::memory_order_release);
            });
        }
    }

    static void End(State& state) {
        state.ended = true;
        const Task root = std::move(state.root);
        if (root.m_frame && root.m_frame.done())
            Log::Guard("Task", [&] { root.await_resume(); });
    }

    std::vector<std::shared_ptr<State>> m_tasks;
    std::mutex m_postedMutex;
    std::vector<std::function<void()>> m_posted;
};

Task::~Task() {
    if (m_frame)
        m_frame.destroy();
}

std::coroutine_handle<> Task::await_suspend(Frame caller) const noexcept {
    m_frame.promise().state = caller.promise().state;
    m_frame.promise().caller = caller;
    return m_frame;
}

void Task::await_resume() const {
    if (m_frame && m_frame.promise().error)
        std::rethrow_exception(m_frame.promise().error);
}

bool Wait::await_ready() const noexcept {
    return (m_kind == Kind::Main && IsMainThread()) || (m_kind == Kind::Worker && !IsMainThread());
}

void Wait::await_suspend(Task::Frame frame) const noexcept {
    detail::TaskState& state = *frame.promise().state;
    state.waiting = frame;
    state.waitKind = m_kind;
    state.waitSeconds = m_seconds;
    state.waitBegunOnWorker = !IsMainThread();
}

bool TaskHandle::isRunning() const {
    const auto state = m_state.lock();
    return state && !state->cancelled();
}

void TaskHandle::Stop() const {
    if (const auto state = m_state.lock())
        state->ended = true;
}

TaskHandle StartTask(Task task) {
    return Global<Scheduler>().Start({}, std::move(task));
}

TaskHandle StartTask(const AnyHandle& owner, Task task) {
    if (!owner)
        detail::ThrowEmptyHandle();
    return Global<Scheduler>().Start(owner, std::move(task));
}

void StopTasks(const AnyHandle& owner) {
    if (owner.id() != 0)
        Global<Scheduler>().Stop(owner);
}

Task WaitFor(TaskHandle task) {
    while (task.isRunning())
        co_await NextFrame();
}

void RunOnMainThread(std::function<void()> call) {
    if (IsMainThread())
        call();
    else
        Global<Scheduler>().Post(std::move(call));
}

namespace {
std::atomic<bool> g_waitForWorkers = false;

void WaitForWorkers() {
    if (g_waitForWorkers.load(std::memory_order_relaxed))
        ThreadPool::WaitIdle();
}
} // namespace

void SetWaitForWorkers(bool on) {
    g_waitForWorkers = on;
}

void detail::ResumeTasks() {
    WaitForWorkers();
    Global<Scheduler>().RunPosted();
    // A posted call may hand work on to a job that a task then looks for.
    WaitForWorkers();
    Global<Scheduler>().Resume(false);
}
void detail::ResumeEndOfFrameTasks() {
    // A stage that a task began on a worker in this frame ends, or begins its wait, in this frame.
    WaitForWorkers();
    Global<Scheduler>().Resume(true);
}
void detail::DropTasks() {
    Global<Scheduler>().Drop();
}

} // namespace engine
