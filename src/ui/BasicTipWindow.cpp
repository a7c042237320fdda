/*
 * Packs a message box's texts and button actions into one shared invoke and hands it to the host
 * client. A text left out travels as JSON null, and an answer runs at most one of the two actions.
 */
#include "ui/BasicTipWindow.h"

#include "host/SdkClient.h"
#include "ui/BoxInvokes.h"

void BasicTipWindow::ShowDialog(BasicTipActionType actionType, Text content, Text title, Text okLabel, Text cancelLabel,
                                std::function<void()> okAction, std::function<void()> cancelAction) {
    const auto box = std::make_shared<SdkInvokes::MessageBoxInvoke>();
    box->actionType = actionType;
    box->content = std::move(content);
    box->title = std::move(title);
    box->okLabel = std::move(okLabel);
    box->cancelLabel = std::move(cancelLabel);
    box->okAction = std::move(okAction);
    box->cancelAction = std::move(cancelAction);
    SdkApp::SdkClient::InvokePeer(box);
}
