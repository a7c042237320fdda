/*
 * Keeps the application's name, server configuration and avatar creation settings in one
 * engine-wide record that plain getters and setters reach. Nothing here locks.
 */
#include "core/AppConfig.h"

#include "engine/base/Global.h"

namespace {

struct Known {
    std::string appName;
    std::shared_ptr<const Json> serverConfig;
    AppConfig::CreateAvatarSettings createAvatarSettings;
};

Known& known() {
    return engine::Global<Known>();
}

} // namespace

namespace AppConfig {

// The reference is to the stored string itself, so it shows a later setAppName; copy the name to
// keep the old one.
const std::string& appName() {
    return known().appName;
}

void setAppName(std::string name) {
    known().appName = std::move(name);
}

// Hands out a share of the configuration, so a reader keeps the object it got even when
// setServerConfig puts another in its place.
std::shared_ptr<const Json> serverConfig() {
    return known().serverConfig;
}

void setServerConfig(std::shared_ptr<const Json> config) {
    known().serverConfig = std::move(config);
}

const CreateAvatarSettings& createAvatarSettings() {
    return known().createAvatarSettings;
}

void setCreateAvatarSettings(CreateAvatarSettings settings) {
    known().createAvatarSettings = std::move(settings);
}

} // namespace AppConfig
