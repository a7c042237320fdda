/*
 * Drives coroutine tasks through timed waits, hops between the main thread and the pool's workers,
 * errors, and the death of an owner. Each test starts a task, runs frames by hand and then reads
 * the task's handle or the values it wrote through pointers. Promises act as gates that keep a job
 * on its worker until the test opens them.
 */
#include "engine/base/Task.h"

#include "engine/base/Error.h"
#include "engine/base/ThreadPool.h"
#include "engine/base/Time.h"
#include "engine/scene/Node.h"
#include "tests/support/EngineTest.h"

#include <chrono>
#include <future>
#include <memory>
#include <thread>

namespace engine {
namespace {

using TaskTest = test::EngineTest;

Task Sleep(float seconds) {
    co_await WaitSeconds(seconds);
}

TEST_F(TaskTest, TimedWaitRunsOnScaledTime) {
    Time::setTimeScale(0.5f);
    const TaskHandle task = StartTask(Sleep(0.5f));
    // At half speed a frame of 0.1 adds 0.05, so nine frames give 0.45 of the 0.5 waited for and
    // the tenth completes it.
    Frames(9, 0.1f);
    EXPECT_TRUE(task.isRunning());
    Frame(0.1f);
    EXPECT_FALSE(task.isRunning());
}

Task SleepAfterWork(std::shared_future<void> gate, float seconds) {
    co_await ToWorker();
    gate.wait();
    co_await WaitSeconds(seconds);
}

TEST_F(TaskTest, TimedWaitBegunOnAWorkerCountsFromItsBeginning) {
    std::promise<void> open;
    const TaskHandle task = StartTask(SleepAfterWork(open.get_future().share(), 0.5f));
    // A whole second of frames passes while the worker is held, and none of it may count towards
    // the wait of 0.5.
    Frames(10, 0.1f);
    open.set_value();
    // Lets the worker get from the gate to its timed wait before more frames run; otherwise the
    // number of frames needed would depend on thread timing.
    ThreadPool::WaitIdle();
    Frames(5, 0.1f);
    EXPECT_TRUE(task.isRunning());
    Frame(0.1f);
    EXPECT_FALSE(task.isRunning());
}

Task FailOnWorker(std::vector<bool>* onMain) {
    co_await ToWorker();
    onMain->push_back(IsMainThread());
    throw Error("worker failed");
}

Task CatchAndReturn(std::vector<bool>* onMain) {
    try {
        // The worker's error surfaces here and is caught on that same worker, as nothing has moved
        // the task back yet: hence false, false, true.
        co_await FailOnWorker(onMain);
    } catch (const Error&) {
        onMain->push_back(IsMainThread());
    }
    co_await ToMain();
    onMain->push_back(IsMainThread());
    throw Error("task failed");
}

TEST_F(TaskTest, ErrorsReachTheAwaitingTaskAndThenTheLog) {
    std::vector<bool> onMain;
    const TaskHandle task = StartTask(CatchAndReturn(&onMain));
    ASSERT_TRUE(FramesUntil([&] { return !task.isRunning(); }));
    EXPECT_THAT(onMain, testing::ElementsAre(false, false, true));
    EXPECT_TRUE(Logged("task failed"));
    EXPECT_FALSE(Logged("worker failed"));
}

// The unnamed pointer lives in the coroutine's frame, so its deleter reports when, and on which
// thread, that frame is destroyed.
Task BlockOnWorker(std::shared_future<void> gate, std::shared_ptr<void> /*held*/, bool* resumed) {
    co_await ToWorker();
    gate.wait();
    co_await ToMain();
    *resumed = true;
}

TEST_F(TaskTest, TaskWhoseOwnerDiesOnAWorkerIsDroppedOnTheMainThread) {
    std::promise<void> gate;
    bool resumed = false;
    std::optional<bool> droppedOnMain;
    const Handle<Node> owner = Node::Create();
    StartTask(owner,
              BlockOnWorker(gate.get_future(), {nullptr, [&](void*) { droppedOnMain = IsMainThread(); }}, &resumed));

    DestroyImmediate(owner);
    Frames(2);
    EXPECT_FALSE(droppedOnMain.has_value());
    gate.set_value();
    ASSERT_TRUE(FramesUntil([&] { return droppedOnMain.has_value(); }));
    EXPECT_TRUE(*droppedOnMain);
    EXPECT_FALSE(resumed);
}

Task NoteFrameAfterWork(std::chrono::milliseconds work, std::shared_ptr<std::int32_t> frame) {
    co_await ToWorker();
    std::this_thread::sleep_for(work);
    co_await ToMain();
    *frame = Time::frameCount();
}

TEST_F(TaskTest, WaitingForTheWorkersTakesUpWhatAJobFinishesInTheSameFrameHoweverLongItTakes) {
    SetWaitForWorkers(true);
    // Restores the setting however the test's scope is left.
    struct Off {
        ~Off() { SetWaitForWorkers(false); }
    } off;
    std::vector<std::int32_t> framesTaken;
    for (const std::chrono::milliseconds work : {std::chrono::milliseconds(0), std::chrono::milliseconds(150)}) {
        const std::int32_t start = Time::frameCount();
        const auto frame = std::make_shared<std::int32_t>(-1);
        StartTask(NoteFrameAfterWork(work, frame));
        Frames(3);
        framesTaken.push_back(*frame - start);
    }
    EXPECT_EQ(framesTaken.front(), 1);
    EXPECT_EQ(framesTaken.back(), 1);
}

} // namespace
} // namespace engine
