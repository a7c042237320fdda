#include "app/LifecycleCommands.h"

#include "app/AppMain.h"
#include "app/GameInit.h"
#include "app/TessilEnvironment.h"
#include "core/JsonValueUtil.h"
#include "host/SdkClient.h"

namespace SdkInvokes {

namespace {

engine::Task ReplyNextFrame(std::shared_ptr<SdkInvokeBase> command) {
    co_await engine::NextFrame();
    SdkApp::SdkClient::InvokePeer(command);
}

} // namespace

void System_Shutdown::HandleInvoke(const Json& body) {
    GameInit::instance()->Shutdown(true, JsonValueUtil::GetInt(body, "clearEverything") != 0);
    AppMain::StartRoutine(ReplyNextFrame(shared_from_this()));
}

void System_Quit::HandleInvoke(const Json& /*body*/) {
    Log::Info("System_Quit.HandleInvoke.");
    TessilEnvironment::QuitApp();
}

} // namespace SdkInvokes
