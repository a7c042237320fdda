#include "engine/base/Task.h"

#include "engine/base/Error.h"
#include "engine/base/ThreadPool.h"
#include "engine/base/Time.h"
#include "engine/scene/Component.h"
#include "engine/scene/Node.h"
#include "tests/support/EngineTest.h"

#include <future>

namespace engine {
namespace {

using TaskTest = test::EngineTest;

Task Sleep(float seconds) {
    co_await WaitSeconds(seconds);
}

TEST_F(TaskTest, TimedWaitRunsOnScaledTime) {
    Time::setTimeScale(0.5f);
    const TaskHandle task = StartTask(Sleep(0.5f));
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
    Frames(10, 0.1f);
    open.set_value();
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

Task HopToWorkerAndBack(std::int32_t* landed) {
    co_await ToWorker();
    co_await ToMain();
    *landed = Time::frameCount();
}

/// Starts the hop in its update, before the frame resumes its tasks, and lets the worker end before or after that.
struct Hopper : Component {
    void Update() override {
        if (started != 0)
            return;
        started = Time::frameCount();
        StartTask(HopToWorkerAndBack(&landed));
        if (workerEndsAtOnce)
            ThreadPool::WaitIdle();
    }

    bool workerEndsAtOnce = false;
    std::int32_t started = 0;
    std::int32_t landed = 0;
};

TEST_F(TaskTest, WorkBegunInAFrameLandsInTheNextHoweverSoonTheWorkerEnds) {
    for (const bool atOnce : {true, false}) {
        const Handle<Hopper> hopper = Node::Create()->AddComponent<Hopper>();
        hopper->workerEndsAtOnce = atOnce;
        Frame();
        ASSERT_NE(hopper->started, 0) << atOnce;
        ThreadPool::WaitIdle();
        Frames(2);
        EXPECT_EQ(hopper->landed, hopper->started + 1) << atOnce;
        DestroyImmediate(hopper->node());
    }
}

} // namespace
} // namespace engine
