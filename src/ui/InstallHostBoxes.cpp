/*
 * Plugs the key lookup, the critical error box and the message box into HostBoxes as functions.
 * The critical box raised this way has no cancel callback or custom label, the message box no
 * title or actions.
 */
#include "ui/InstallHostBoxes.h"

#include "core/HostBoxes.h"
#include "ui/BasicTipWindow.h"
#include "ui/BootStringTable.h"
#include "ui/TipCriticalErrorWindow.h"

void InstallHostBoxes() {
    HostBoxes::Install({
        .text = BootStringTable::Get,
        .critical =
            [](const std::exception_ptr& exception, std::string content, TipCriticalErrorWindow::ActionType actionType,
               TipCriticalErrorWindow::Callback okCallback) {
                TipCriticalErrorWindow::ShowMe(exception, std::move(content), actionType, std::move(okCallback));
            },
        .message = [](std::string content) { BasicTipWindow::ShowDialog(BasicTipActionType::Ok, std::move(content)); },
    });
}
