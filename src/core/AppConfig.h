#pragma once

#include "core/Json.h"

#include <memory>
#include <string>

/// What the start-up knows of the application, for the folders below it: the name that the scene gives it and the
/// server configuration that it fetches. Main thread only.
namespace AppConfig {

/// Empty without one. Set at every start-up.
const std::string& appName();
void setAppName(std::string name);

/// A JSON object; null until it has been fetched. It survives a shutdown.
std::shared_ptr<const Json> serverConfig();
void setServerConfig(std::shared_ptr<const Json> config);

} // namespace AppConfig
