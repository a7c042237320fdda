/*
 * Gives a set-up component its frame behaviour: once started it runs doSetup if mAutoRun is set,
 * and from then on passes the frame time to two hooks that do nothing unless a subclass overrides
 * them. The static helpers let set-ups share one kind of result box and one way to report an
 * exception.
 */
#include "content/assets/ExportedAssetSetuper.h"

#include "core/Types.h"
#include "engine/base/Time.h"
#include "ui/BootStringTable.h"
#include "ui/TipCriticalErrorWindow.h"

ResultBoxPtr ExportedAssetSetuper::createResultBox() {
    return std::make_shared<AAsyncRequest::AsyncResultBox>(AAsyncRequest::AsyncResultBox::ErrorActionType::Retry);
}

void ExportedAssetSetuper::showExceptionDialog(const std::exception_ptr& exception) {
    const engine::ErrorReport report = engine::Describe(exception);
    Log::Error("ExportedAssetSetuper.doSetup desc:{0} stack:{1}", report.message, report.stack);
    TipCriticalErrorWindow::ShowMe(exception, BootStringTable::Get("MemoryError"),
                                   TipCriticalErrorWindow::ActionType::Retry_QuiApp);
}

// The result of doSetup is dropped here, so a set-up that fails has to report that itself, as
// ExportedAssetBytesSetuper does through showExceptionDialog.
void ExportedAssetSetuper::Start() {
    if (mAutoRun)
        doSetup();
}

void ExportedAssetSetuper::Update() {
    updateSetuper(engine::Time::deltaTime());
}

void ExportedAssetSetuper::LateUpdate() {
    lateUpdateSetuper(engine::Time::deltaTime());
}
