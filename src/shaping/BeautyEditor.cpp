/*
 * Starts the native beauty module at most once at a time and remembers the outcome in two shared
 * flags. The started flag goes up before the request, and the ready flag only when the request
 * ends without an error outside a shutdown. Once ready, later calls report at once.
 */
#include "shaping/BeautyEditor.h"

#include "core/FaceRequests.h"
#include "core/ModuleShutdown.h"
#include "io/AResourceManager.h"
#include "ui/BootStringTable.h"
#include "ui/TipCriticalErrorWindow.h"

namespace AModules::BeautyEditor {

namespace {

constexpr const char* kArchiveName = "be";

struct State {
    bool _Initialized = false;
    bool _InitializeStarted = false;
};

} // namespace

void AsyncInitialize(std::function<void(bool)> callback) {
    State& state = Global<State>();
    if (state._Initialized)
        return callback(true);
    if (std::exchange(state._InitializeStarted, true))
        throw engine::InvalidOperationError("BeautyEditor.AsyncInitialize invoke overlapped!");
    if (!AResourceManager::IsResourceArchiveAdded(kArchiveName))
        throw engine::InvalidProgramError("BeautyEditor.AsyncInitialize need be loaded!");

    const auto finished = [callback = std::move(callback)](const AAsyncRequest::AsyncRequestBase& request) {
        // Tested before the error and the flag, so a request that ends during shutdown neither
        // raises the error box nor marks the module ready.
        if (ModuleShutdown::isShutdowning())
            return callback(false);
        if (request.hasError()) {
            return TipCriticalErrorWindow::ShowMe({}, BootStringTable::Get("MemoryError"),
                                                  TipCriticalErrorWindow::ActionType::QuitApp);
        }
        Global<State>()._Initialized = true;
        callback(true);
    };
    AAsyncRequest::AsyncRequestBase::Start<AAsyncRequest::InitializeBeautyEditorRequest>(finished);
}

void Shutdown() {
    // Clears both flags, so a later AsyncInitialize starts afresh; it needs the archive to be
    // added again first.
    Global<State>() = {};
    AResourceManager::RemoveResourceArchive(kArchiveName);
}

} // namespace AModules::BeautyEditor
