/*
 * Loads the built-in JSON resource into one engine-wide record of URLs, folder names and the
 * content version.
 */
#include "core/ConfigManager.h"

#include "core/EngineHelper.h"
#include "core/JsonValueUtil.h"
#include "core/Types.h"
#include "engine/platform/Resources.h"

#include <nlohmann/json.hpp>

ConfigManager& ConfigManager::instance() {
    return Global<ConfigManager>();
}

// The argument is not used. Reading and parsing come before the assignment, so an exception from
// them leaves the earlier values in place.
void ConfigManager::LoadConfig(const std::string& /*appName*/) {
    const std::optional<std::string> text = engine::Resources::LoadText(kResourceName);
    const Json config = JsonValueUtil::Parse(Require(text, kResourceName));
    // Folder names get a closing slash and lose a leading one: "/Data" becomes "Data/", and an
    // empty name stays empty.
    const auto folder = [&config](std::string_view key) {
        return EngineHelper::StandarizeMidPathName(JsonValueUtil::GetString(config, key));
    };
    // Replaces the whole record. `companyPathName` is not listed, so it returns to its default.
    m_runtimePlatformData = {
        .appInfoConfigURL = JsonValueUtil::GetString(config, "AppConfigURL"),
        .ResourcePart = folder("ResourcePart"),
        .streamingAssetsPart = folder("StreamingAssetsPart"),
        .persistPart = folder("PersistPart"),
        .CorvantaVersion = JsonValueUtil::GetString(config, "CorvantaVersion"),
    };
}
