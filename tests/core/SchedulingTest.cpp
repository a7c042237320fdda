/*
 * Checks the pieces that run work over several frames or threads: a counter of outstanding steps,
 * a set of thread work, a box that gathers errors, a coroutine runner, a chain of actions and a
 * repeating callback. Work runs on pool threads, while its completions arrive on the main thread
 * as the fixture advances frames. Failures end up in an error box, which the fixture's RaisedBoxes
 * member records for the tests to read.
 */
#include "core/AsyncWorkSet.h"
#include "core/SchedulingComponents.h"
#include "core/WaitCounter.h"
#include "engine/base/ThreadPool.h"
#include "engine/scene/Node.h"
#include "tests/support/EngineTest.h"
#include "tests/support/RaisedBoxes.h"

namespace {

using AAsyncRequest::AsyncResultBox;
using ErrorAction = AsyncResultBox::ErrorActionType;
using testing::ElementsAre;
using TipCriticalErrorWindow::ActionType;

TEST(WaitCounterTest, EarlyStepsCannotCompleteAndTheCompletionMayFreeTheCounter) {
    auto counter = std::make_shared<ABase::WaitCounter>();
    counter->AddWaitCount(2);
    EXPECT_FALSE(counter->RemoveWaitCount());
    // One of two steps is still open, so the callback has to wait. The last RemoveWaitCount runs
    // it, and it destroys the counter in the middle of that call; the counter may not touch its
    // members afterwards.
    counter->WaitAll([&] { counter.reset(); });
    ASSERT_TRUE(counter);
    EXPECT_TRUE(counter->RemoveWaitCount());
    EXPECT_FALSE(counter);

    bool ran = false;
    // With nothing to wait for, the callback runs inside WaitAll itself, before the temporary
    // counter is gone.
    ABase::WaitCounter().WaitAll([&] { ran = true; });
    EXPECT_TRUE(ran);
}

class SchedulingTest : public test::EngineTest {
protected:
    test::RaisedBoxes raised;
};

TEST_F(SchedulingTest, FailedWorkIsRecordedAndStillCompletesAfterItsSetIsGone) {
    const auto box = std::make_shared<AsyncResultBox>(ErrorAction::Retry);
    int completions = 0;
    {
        AsyncWorkSet set;
        // Each completion adds 1 only when it runs on the main thread, so the sum reaches 8 only
        // if all eight do. Eight failures share one result box and raise a single error box.
        for (int i = 0; i < 8; ++i)
            set.StartThreadWork(
                box, [] { throw engine::IOError("disk"); }, [&] { completions += engine::IsMainThread(); });
        set.StopAll();
    }
    EXPECT_EQ(completions, 0);
    ASSERT_TRUE(FramesUntil([&] { return completions == 8; }));
    EXPECT_FALSE(box->CheckAndProcessError());
    EXPECT_THAT(raised.Contents(), ElementsAre("IOException"));
}

TEST_F(SchedulingTest, ResultBoxNamesItsFirstErrorByItsExactKind) {
    for (const std::exception_ptr& error :
         {std::make_exception_ptr(engine::FileNotFoundError("")), std::make_exception_ptr(std::bad_alloc())}) {
        const auto box = std::make_shared<AsyncResultBox>(ErrorAction::Retry);
        // Cancelling does not hide an error that is set afterwards. The later IOError is ignored,
        // since the first error decides the name.
        box->Cancel();
        box->SetError(error, "first");
        box->SetError(std::make_exception_ptr(engine::IOError("")), "second");
        EXPECT_FALSE(box->CheckAndProcessError());
        EXPECT_EQ(raised.boxes().back().actionType, ActionType::QuitApp);
        // A result box may be checked once only; the second check throws.
        EXPECT_THROW(box->CheckAndProcessError(), engine::InvalidProgramError);
    }
    EXPECT_THAT(raised.Contents(), ElementsAre("GeneralError", "MemoryError"));
}

TEST_F(SchedulingTest, ResultBoxWithTipsOffersItsRetryAndACancelledOneStaysSilent) {
    int retries = 0;
    auto box = std::make_shared<AsyncResultBox>(ErrorAction::Retry,
                                                [&](const ResultBoxPtr& failed) { retries += failed->hasError(); });
    // An empty exception pointer still counts as an error, and the text beside it becomes the
    // content of the raised box.
    box->SetError({}, "first");
    box->SetError({}, "second");
    EXPECT_FALSE(box->CheckAndProcessError());
    box = std::make_shared<AsyncResultBox>(ErrorAction::Retry);
    box->Cancel();
    EXPECT_TRUE(box->shouldHalt());
    EXPECT_TRUE(box->CheckAndProcessError());

    ASSERT_THAT(raised.Contents(), ElementsAre("first"));
    EXPECT_EQ(raised.boxes()[0].actionType, ActionType::Retry_QuiApp);
    bool completed = false;
    // The retry is handed a callback to call when it has ended; here that reaches both the retry
    // function and the completion.
    raised.boxes()[0].okCallback([&] { completed = true; });
    EXPECT_EQ(retries, 1);
    EXPECT_TRUE(completed);
}

engine::Task NoteThread(std::optional<bool>* onMain) {
    *onMain = engine::IsMainThread();
    co_return;
}

TEST_F(SchedulingTest, RunnerWorksOffTheMainThreadAndRemovesItself) {
    std::optional<bool> onMain;
    bool completed = false;
    // The optional is empty until the coroutine has run, and an empty one does not equal false. So
    // completed also proves that the routine ran first, and off the main thread.
    GameKit::AsyncTaskRunner::RunRoutine(NoteThread(&onMain), [&] { completed = onMain == false; });
    ASSERT_TRUE(FramesUntil([] { return Node::roots().empty(); }));
    EXPECT_TRUE(completed);
}

TEST_F(SchedulingTest, ChainWaitsForTimeAndForItsAsynchronousStep) {
    std::string trace;
    Action done;
    const Handle<GameKit::ActionChainManager> chain = GameKit::ActionChainManager::Create(Node::Create());
    chain->Wait(1)
        .Add([&] { trace += 'a'; })
        .Add([&](Action finish) { done = std::move(finish); })
        .Add([&] { trace += 'b'; })
        .Execute();
    Frame(0.5f);
    EXPECT_EQ(trace, "");
    Frames(3, 0.5f);
    EXPECT_EQ(trace, "a");
    // The second step holds the chain until its callback is called, however many frames pass.
    // After the last step the component is gone and the handle reads as empty.
    done();
    Frame();
    EXPECT_EQ(trace, "ab");
    EXPECT_FALSE(chain);
}

TEST_F(SchedulingTest, IntervalCallsAtMostOnceAFrameAndReportsAFailure) {
    int calls = 0;
    Node::Create()->AddComponent<GameKit::CallBackPerInterval>()->Reset(
        [&] {
            if (++calls == 3)
                throw engine::Error("tick");
        },
        60);
    // Three frames covering 1.1 seconds give two calls, and another 0.15 seconds bring the third,
    // whose exception becomes an error box.
    Frames(2, 0.5f);
    Frame(0.1f);
    EXPECT_EQ(calls, 2);
    Frame(0.15f);
    EXPECT_THAT(raised.Contents(), ElementsAre("GeneralError"));
}

} // namespace
