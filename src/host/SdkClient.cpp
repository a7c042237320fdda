/*
 * Carries JSON envelopes between host and module. HandleSdkInvoke splits incoming ones by the sign
 * of instanceId: negative ids answer a call made here, the others run a registered command.
 * InvokePeer sends both replies and calls, and gives a new call its id. The registry, the waiting
 * calls and the id counter live in one Channel; the lifecycle functions at the end pass straight
 * to the host.
 */
#include "host/SdkClient.h"

#include "core/JsonValueUtil.h"
#include "core/Types.h"
#include "engine/platform/Application.h"
#include "host/PageEventHub.h"

#include <nlohmann/json.hpp>

#include <map>

namespace SdkApp::SdkClient {

using engine::Application::host;
using SdkInvokes::SdkInvokeBase;

namespace {

struct Channel {
    std::map<std::string, CommandFactory> registry;
    std::map<std::int32_t, std::shared_ptr<SdkInvokeBase>> waiting;
    // Lowered before use, so the first call gets -2, the next -3.
    std::int32_t lastInstanceId = -1;
};

std::string KeyOf(std::string_view type, std::string_view method) {
    return fmt::format("{}+{}", type, method);
}

void HandleAnswer(std::int32_t instanceId, const Json& body) {
    // Taken out before it runs, so a repeated answer finds nothing and is ignored, as is an
    // unknown id.
    const auto entry = Global<Channel>().waiting.extract(instanceId);
    // A command that came with id 0 replies as a call does; an answer to that must not run it again.
    if (entry && !entry.mapped()->isHostCommand)
        entry.mapped()->HandleInvoke(body);
}

void HandleCommand(std::int32_t instanceId, const Json& envelope, const Json& body) {
    const std::string type = JsonValueUtil::GetString(envelope, "type");
    const std::string method = JsonValueUtil::GetString(envelope, "method");
    const auto& registry = Global<Channel>().registry;
    const auto entry = registry.find(KeyOf(type, method));
    // The host gets no reply to an unknown command; only the log records it.
    if (entry == registry.end()) {
        Log::Error("c Not supported NativeInvoe. type:{0} method:{1}", type, method);
        return;
    }
    const std::shared_ptr<SdkInvokeBase> command = entry->second();
    // Set before the command runs, because Reply sends under this id.
    command->instanceId = instanceId;
    command->isHostCommand = true;
    command->HandleInvoke(body);
}

} // namespace

Capabilites& caps() {
    return Global<Capabilites>();
}

void RegisterSDKInvoke(CommandFactory factory) {
    // An instance is built just to learn the names that form its key.
    const std::shared_ptr<SdkInvokeBase> sample = factory();
    const std::string key = KeyOf(sample->typeName(), sample->methodName());
    if (!Global<Channel>().registry.emplace(key, factory).second)
        throw engine::DuplicateKeyError("Command registered twice: " + key);
}

void HandleSdkInvoke(std::string_view text) {
    // The text stays out of the messages: it may carry a token.
    const Json envelope = JsonValueUtil::Parse(text);
    if (!envelope.is_object())
        throw engine::FormatError("The envelope is not a JSON object.");
    const auto body = envelope.find("body");
    if (body == envelope.end() || !(body->is_object() || body->is_null()))
        throw engine::FormatError("The envelope's body must be an object or null.");

    const std::int32_t instanceId = JsonValueUtil::GetInt(envelope, "instanceId");
    if (instanceId < 0)
        HandleAnswer(instanceId, *body);
    else
        HandleCommand(instanceId, envelope, *body);
}

void InvokePeer(const std::shared_ptr<SdkInvokeBase>& invoke) {
    // 0 marks a call not yet sent; a reply to a command with a positive id keeps that id and skips
    // this.
    if (invoke->instanceId == 0) {
        Channel& channel = Global<Channel>();
        invoke->instanceId = --channel.lastInstanceId;
        // Entered before the sending, so an answer that arrives during it finds its call.
        if (invoke->needReturn())
            channel.waiting.emplace(invoke->instanceId, invoke);
    }
    const Json envelope = {{"type", invoke->typeName()},
                           {"method", invoke->methodName()},
                           {"instanceId", invoke->instanceId},
                           {"body", invoke->BuildInvokeBody()}};
    // Invalid UTF-8 in a string becomes the replacement character instead of making dump throw.
    PageEventHub::SentEventToApp(PageEventHub::EventType::NativeInvoke,
                                 envelope.dump(-1, ' ', false, Json::error_handler_t::replace), std::nullopt);
}

void AttachContext() {
    host().onAttachContext();
}
void On3DInitialized() {
    host().on3DInitialized();
}
void DetachContext() {
    host().onDetachContext();
}
void OnApplicationFocus(bool hasFocus) {
    host().onApplicationFocus(hasFocus);
}
void OnApplicationPause(bool paused) {
    host().onApplicationPause(paused);
}
void* GetCurrentActivity() {
    return host().getCurrentActivity();
}

} // namespace SdkApp::SdkClient
