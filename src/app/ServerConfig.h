#pragma once

#include "core/Json.h"

#include <cstdint>
#include <optional>
#include <string>

/// What start-up takes from the server's configuration.
struct ServerConfig {
    std::string resServerUrl;
    std::string logicUrl;
    /// None when either is not a whole number; what follows them is then not read.
    std::optional<std::uint32_t> resourceVersion;
    std::optional<std::uint32_t> resourceCrc;
    std::string latestVersion;
};

/// Throws when a key is missing. A value that is not a string reads as empty.
ServerConfig ReadServerConfig(const Json& config);
