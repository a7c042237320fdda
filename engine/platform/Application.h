#pragma once

#include "engine/platform/HostBridge.h"

#include <string>

namespace engine {

enum class RuntimePlatform { Android };

/// Where the application lives. No folder ends in a slash.
struct ApplicationInfo {
    /// Must outlive the engine.
    HostBridge* host = nullptr;
    /// The package: holds "resources/" and "streaming/".
    std::string dataPath;
    /// Writable, and kept between runs.
    std::string persistentDataPath;
    std::string version = "1.0.0";
};

/// The running application.
namespace Application {

/// Throws NullReferenceError when the engine has no host.
HostBridge& host();
const std::string& dataPath();
const std::string& persistentDataPath();
/// The package's files that are opened by path.
std::string streamingAssetsPath();
const std::string& version();
constexpr RuntimePlatform platform() {
    return RuntimePlatform::Android;
}

/// Asks the host to quit.
void Quit();

} // namespace Application

} // namespace engine
