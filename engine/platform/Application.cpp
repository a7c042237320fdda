/*
 * Answers where the application lives and which version it is from one global ApplicationInfo, and
 * hands quit requests to the host.
 */
#include "engine/platform/Application.h"

#include "engine/base/Error.h"
#include "engine/base/Global.h"

namespace engine::Application {

HostBridge& host() {
    if (HostBridge* bridge = Global<ApplicationInfo>().host)
        return *bridge;
    throw NullReferenceError("The engine has no host.");
}

const std::string& dataPath() {
    return Global<ApplicationInfo>().dataPath;
}
const std::string& persistentDataPath() {
    return Global<ApplicationInfo>().persistentDataPath;
}
// Returned by value because the path is joined on each call: "/a" gives "/a/streaming".
std::string streamingAssetsPath() {
    return dataPath() + "/streaming";
}
const std::string& version() {
    return Global<ApplicationInfo>().version;
}
void Quit() {
    host().onQuitRequested();
}

} // namespace engine::Application
