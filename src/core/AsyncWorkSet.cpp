/*
 * Runs a piece of work, on a worker thread or in place, and then its completion. Errors from the
 * work end in RunWork, so the completion follows in either case and has to look at the result box
 * to learn of a failure.
 */
#include "core/AsyncWorkSet.h"

#include "core/HostBoxes.h"
#include "core/MainThreadWork.h"
#include "core/Types.h"

namespace {

// Lets no exception out. Otherwise the coroutine would miss its return to the main thread, and the
// count would stay too high.
void RunWork(const ResultBoxPtr& resultBox, const Action& work) {
    try {
        work();
    } catch (...) {
        if (resultBox)
            resultBox->SetError(std::current_exception(), HostBoxes::Text("GeneralError"), engine::Describe().message);
        else
            Log::Exception("AsyncWorkSet.StartThreadWork");
    }
}

// The parameters are taken by value because the coroutine outlives the call that made it, and
// perhaps the set as well. The count is touched only before the move to the worker and after the
// return, so a plain int will do when items are started on the main thread.
engine::Task RoutineThreadWorkItem(std::shared_ptr<int> workCount, ResultBoxPtr resultBox, Action work,
                                   Action completion) {
    ++*workCount;
    co_await engine::ToWorker();
    RunWork(resultBox, work);
    co_await engine::ToMain();
    // Lowered before the completion runs: with two items under way, the first completion already
    // reads 1.
    --*workCount;
    if (completion)
        completion();
}

} // namespace

void AsyncWorkSet::StartThreadWork(ResultBoxPtr resultBox, Action work, Action completion, bool needThreadWork) {
    // Work done in place is never counted, since it is over before this returns.
    if (!needThreadWork) {
        RunWork(resultBox, work);
        if (completion)
            completion();
        return;
    }
    MainThreadWork::StartRoutineOrTask(
        RoutineThreadWorkItem(_WorkCount, std::move(resultBox), std::move(work), std::move(completion)));
}
