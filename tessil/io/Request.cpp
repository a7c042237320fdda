/*
 * Carries a request through its two stages and reports the end. Start hands Work and Finish to
 * RunInBackground in lambdas that hold the request, so it lives until both are done with.
 * m_workMutex keeps Work and Abandon apart, and the entry points at the end reach the request
 * through its handle.
 */
#include "tessil/io/Request.h"

#include "tessil/api/request.h"
#include "tessil/core/Environment.h"

namespace tessil {

namespace {

// Forgets the callback at shutdown, so that a later Finish calls nothing.
struct FinishCallback final : Service {
    void Shutdown(bool /*clearEverything*/) override { call = nullptr; }

    void (*call)(TessilHandle) = nullptr;
};

FinishCallback g_finishCallback;

} // namespace

Ptr<Request> Request::Start(Stage work, Stage finish) {
    if (!isRunning())
        return nullptr;
    const auto request = New<Request>();
    RunInBackground([request, work = std::move(work)] { request->Work(work); },
                    [request, finish = std::move(finish)] { request->Finish(finish); });
    return request;
}

void Request::SetFinishCallback(void (*callback)(TessilHandle)) {
    g_finishCallback.call = callback;
}

void Request::Abandon() {
    const std::scoped_lock lock(m_workMutex);
    m_abandoned = true;
}

void Request::Work(const Stage& work) {
    const std::scoped_lock lock(m_workMutex);
    // If `work` throws, the assignment does not take place and the flag stays false.
    m_workSucceeded = !m_abandoned && work();
}

void Request::Finish(const Stage& finish) {
    if (m_abandoned)
        return;
    // Without a finish stage the work's result stands. The flag is set before the callback runs,
    // since the callback may ask for HasError.
    m_succeeded = m_workSucceeded && (!finish || Guard(finish));
    if (g_finishCallback.call)
        g_finishCallback.call(this);
}

} // namespace tessil

using namespace tessil;

void AsyncRequest_AsyncRequestBase_SetDefaultFinishCallback(void (*callback)(TessilHandle)) {
    Request::SetFinishCallback(callback);
}

bool AsyncRequest_AsyncRequestBase_HasError(TessilHandle request) {
    const Request* found = TryCast<Request>(request);
    return !found || found->hasError();
}

void AsyncRequest_AsyncRequestBase_Abandon(TessilHandle request) {
    Guard([&] { Cast<Request>(request).Abandon(); });
}
