#pragma once

#include "engine/base/Object.h"

#include <coroutine>
#include <exception>
#include <memory>
#include <utility>

namespace engine {

namespace detail {
struct TaskState;
}

/// A routine that the frame loop resumes. It does nothing until it is started or awaited by another task.
///
///     Task Load(std::shared_ptr<Job> job) {
///         co_await ToWorker();
///         job->Parse();
///         co_await ToMain();
///         job->Finish();
///     }
///
/// Pass arguments by value: a coroutine lambda's captures die with the lambda. Wherever a task ends, its frame is
/// destroyed on the main thread. An error that leaves a started task is logged.
class [[nodiscard]] Task {
public:
    struct promise_type;
    using Frame = std::coroutine_handle<promise_type>;

    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        std::coroutine_handle<> await_suspend(Frame frame) const noexcept { return frame.promise().caller; }
        void await_resume() const noexcept {}
    };

    struct promise_type {
        detail::TaskState* state = nullptr;
        std::coroutine_handle<> caller = std::noop_coroutine();
        std::exception_ptr error;

        Task get_return_object() { return Task(Frame::from_promise(*this)); }
        std::suspend_always initial_suspend() const noexcept { return {}; }
        FinalAwaiter final_suspend() const noexcept { return {}; }
        void return_void() const {}
        void unhandled_exception() { error = std::current_exception(); }
    };

    Task() = default;
    Task(Task&& other) noexcept : m_frame(std::exchange(other.m_frame, {})) {}
    Task& operator=(Task other) noexcept {
        std::swap(m_frame, other.m_frame);
        return *this;
    }
    ~Task();

    /// Awaiting a task runs it as a part of the awaiting one, which also receives its error.
    bool await_ready() const noexcept { return !m_frame; }
    std::coroutine_handle<> await_suspend(Frame caller) const noexcept;
    void await_resume() const;

private:
    friend class Scheduler;
    explicit Task(Frame frame) : m_frame(frame) {}

    Frame m_frame;
};

/// Refers to a started task without keeping it alive.
class TaskHandle {
public:
    TaskHandle() = default;
    explicit TaskHandle(std::weak_ptr<detail::TaskState> state) : m_state(std::move(state)) {}

    bool isRunning() const;
    /// The task is not resumed again. A stage that is running, here or on a worker, runs to its next wait.
    void Stop() const;

private:
    std::weak_ptr<detail::TaskState> m_state;
};

/// Runs `task` up to its first wait and resumes it from the frame loop until it ends or the engine stops.
TaskHandle StartTask(Task task);
/// The same, but the task also stops when `owner` is destroyed.
TaskHandle StartTask(const AnyHandle& owner, Task task);
void StopTasks(const AnyHandle& owner);

/// What a task can wait for; see the functions below.
class [[nodiscard]] Wait {
public:
    enum class Kind { Frame, EndOfFrame, Worker, Main };

    explicit Wait(Kind kind, float seconds = 0) : m_kind(kind), m_seconds(seconds) {}

    bool await_ready() const noexcept;
    void await_suspend(Task::Frame frame) const noexcept;
    void await_resume() const noexcept {}

private:
    Kind m_kind;
    float m_seconds;
};

/// Continues after the updates of the next frame.
inline Wait NextFrame() {
    return Wait(Wait::Kind::Frame);
}
/// Continues in the first later frame by which so much scaled time has passed.
inline Wait WaitSeconds(float seconds) {
    return Wait(Wait::Kind::Frame, seconds);
}
/// Continues once the cameras have rendered.
inline Wait EndOfFrame() {
    return Wait(Wait::Kind::EndOfFrame);
}
/// Continues on a worker thread, where engine objects and GL are off limits.
inline Wait ToWorker() {
    return Wait(Wait::Kind::Worker);
}
/// Continues on the main thread, with the tasks of a frame; at once when already there.
inline Wait ToMain() {
    return Wait(Wait::Kind::Main);
}

/// Waits, frame by frame, until a started task has ended.
Task WaitFor(TaskHandle task);

/// Whether each pass over the tasks, and the calls posted to the main thread, first waits until no worker has a job,
/// so that what a job finishes is taken up in the same frame however busy the machine is. For hosts that play scripts
/// with a fixed step and compare their frames; off by default.
void SetWaitForWorkers(bool on);

namespace detail {
void ResumeTasks();
void ResumeEndOfFrameTasks();
/// Waits for the stages that are on workers and drops every task.
void DropTasks();
} // namespace detail

} // namespace engine
