#include "core/AsyncWorkSet.h"

#include "app/GameInit.h"
#include "core/HostBoxes.h"
#include "core/Types.h"

namespace {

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

engine::Task RoutineThreadWorkItem(std::shared_ptr<int> workCount, ResultBoxPtr resultBox, Action work,
                                   Action completion) {
    ++*workCount;
    co_await engine::ToWorker();
    RunWork(resultBox, work);
    co_await engine::ToMain();
    --*workCount;
    if (completion)
        completion();
}

} // namespace

void AsyncWorkSet::StartThreadWork(ResultBoxPtr resultBox, Action work, Action completion, bool needThreadWork) {
    if (!needThreadWork) {
        RunWork(resultBox, work);
        if (completion)
            completion();
        return;
    }
    engine::Task item = RoutineThreadWorkItem(_WorkCount, std::move(resultBox), std::move(work), std::move(completion));
    // Tools work without a start-up component.
    if (const Handle<GameInit> holder = GameInit::instance())
        holder->StartTask(std::move(item));
    else
        engine::StartTask(std::move(item));
}
