#include "core/NativeCallback.h"

#include "core/Types.h"
#include "ui/BootStringTable.h"
#include "ui/TipCriticalErrorWindow.h"

void GuardNativeCallback(const char* where, const std::function<void()>& body) {
    try {
        body();
    } catch (...) {
        Log::Exception(where);
        // The box polls the host, which may throw in its turn.
        Log::Guard(where, [] {
            TipCriticalErrorWindow::ShowMe(nullptr, BootStringTable::Get("NetGeneralError"),
                                           TipCriticalErrorWindow::ActionType::Relogin_QuitApp);
        });
    }
}
