#pragma once

#include "core/Json.h"

#include <memory>
#include <string>

/// What the start-up knows of the application, for the folders below it: the name that the scene gives it, the
/// server configuration that it fetches and the host's settings for the avatars it uploads as new. Main thread only.
namespace AppConfig {

/// Empty without one. Set at every start-up.
const std::string& appName();
void setAppName(std::string name);

/// A JSON object; null until it has been fetched. It survives a shutdown.
std::shared_ptr<const Json> serverConfig();
void setServerConfig(std::shared_ptr<const Json> config);

/// The host's settings for the creation of an avatar on the server, which the create request carries. Empty unless
/// the host gave them; they last as long as the engine.
struct CreateAvatarSettings {
    std::string callbackUrl;
    std::string extParam;
};
const CreateAvatarSettings& createAvatarSettings();
void setCreateAvatarSettings(CreateAvatarSettings settings);

} // namespace AppConfig
