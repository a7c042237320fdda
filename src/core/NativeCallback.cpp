#include "core/NativeCallback.h"

#include "core/HostBoxes.h"
#include "core/Types.h"

void GuardNativeCallback(const char* where, const std::function<void()>& body) {
    try {
        body();
    } catch (...) {
        Log::Exception(where);
        // The box polls the host, which may throw in its turn.
        Log::Guard(where, [] {
            HostBoxes::ShowCritical(nullptr, HostBoxes::Text("NetGeneralError"),
                                    TipCriticalErrorWindow::ActionType::Relogin_QuitApp);
        });
    }
}
