/*
 * Handles the host's commands for the application info URL, the server configuration, the gamma
 * effect and the pausing of rendering. The handlers work on objects shared by the whole module,
 * and look up the camera, the driver and the main avatar anew on each call, because any of them
 * may be absent. Only the configuration query replies.
 */
#include "host/commands/SystemCommands.h"

#include "avatar/AvatarEx.h"
#include "content/assets/AssetManager.h"
#include "core/AppConfig.h"
#include "core/JsonValueUtil.h"
#include "engine/scene/Node.h"
#include "host/SdkClient.h"
#include "render/LastFrameSceneRT.h"
#include "render/MainSceneRTCamera.h"
#include "render/PlatformRenderDriver.h"
#include "render/ScreenPostprocess.h"
#include "wardrobe/ECAvatarManager.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace SdkInvokes {

void System_SetAppInfoURL::HandleInvoke(const Json& body) {
    if (!body.contains("url"))
        throw engine::KeyNotFoundError("SetAppInfoURL has no \"url\".");
    // A url that is there but is no string, such as null, is passed on as an empty string; only a
    // missing key throws.
    const Json& url = body["url"];
    AssetManager::setAppInfoUrl(url.is_string() ? url.get<std::string>() : std::string());

    bool& skinPreview = SdkApp::SdkClient::caps().enableSkinPreviewByTime;
    const Json& caps = JsonValueUtil::GetDictionary(body, "caps");
    // The present value is the default, so caps without this key leave the setting as it is.
    skinPreview = JsonValueUtil::GetBool(caps, "enableSkinPreviewByTime", skinPreview);
}

void System_GetConfigValueInAppInfo::HandleInvoke(const Json& body) {
    // Keeps the configuration alive while config refers to it.
    const std::shared_ptr<const Json> held = AppConfig::serverConfig();
    const Json& config = Require(held, "The server configuration");
    Json values = Json::object();
    // Only the keys asked for matter, not their values: {"a":0,"b":0} against a configuration
    // {"a":5} gives {"a":5}, with b left out.
    for (const auto& asked : body.items()) {
        if (config.contains(asked.key()))
            values[asked.key()] = config[asked.key()];
    }
    // Stored before Reply, since the body is built from m_values.
    m_values = std::make_shared<const Json>(std::move(values));
    Reply();
}

Json System_GetConfigValueInAppInfo::BuildInvokeBody() const {
    return m_values ? *m_values : Json::object();
}

void System_Gamma::HandleInvoke(const Json& body) {
    const Handle<MainSceneRTCamera> camera = MainSceneRTCamera::instance();
    const auto effect = camera ? camera->node()->GetComponent<ScreenPostprocessGamma>() : nullptr;
    if (!effect)
        return;
    // The two ranges meet at 0.5, so the minimum cannot exceed the maximum: 0.8 and 0.3 both
    // become 0.5.
    effect->gammaMinLevel = std::clamp(JsonValueUtil::GetFloat(body, "minLevel"), 0.0f, 0.5f);
    effect->gammaMaxLevel = std::clamp(JsonValueUtil::GetFloat(body, "maxLevel"), 0.5f, 1.0f);
    effect->gamma = std::clamp(JsonValueUtil::GetFloat(body, "gamma"), 0.1f, 10.0f);
}

void System_DepressRender::HandleInvoke(const Json& body) {
    const Handle<PlatformRenderDriver> driver = PlatformRenderDriver::instance();
    LastFrameSceneRT& lastFrame = LastFrameSceneRT::instance();
    const auto enableMainAvatar = [](bool enabled) {
        if (const Handle<AvatarEx> avatar = ECAvatarManager::mainAvatar())
            avatar->setEnabled(enabled);
    };
    // A number outside the enumeration, such as 3, matches no case and changes nothing.
    switch (static_cast<RenderType>(JsonValueUtil::GetInt(body, "renderType"))) {
    case RenderType::Resume:
        // Turns on again what either Stop or Freeze turned off, so the host need not say which
        // came before.
        enableMainAvatar(true);
        lastFrame.setPauseSceneRender(false);
        if (driver)
            driver->setEnabled(true);
        break;
    case RenderType::Stop:
        if (driver)
            driver->setEnabled(false);
        break;
    case RenderType::Freeze:
        lastFrame.setEnabled(true);
        lastFrame.setPauseSceneRender(true);
        // Called by hand while the main avatar is still enabled; the avatar is disabled only
        // afterwards.
        if (driver)
            driver->OnPostRender();
        enableMainAvatar(false);
        break;
    }
}

} // namespace SdkInvokes
