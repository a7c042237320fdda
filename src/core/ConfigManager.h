#pragma once

#include <string>

/// The built-in configuration, "Config/config.json".
class ConfigManager {
public:
    /// The three parts are relative folder names that end in a slash, or empty.
    struct RPPlatformData {
        std::string companyPathName = "corvanta/";
        /// The URL of the server configuration, unless the host gives one.
        std::string appInfoConfigURL;
        std::string ResourcePart;
        std::string streamingAssetsPart;
        std::string persistPart;
        /// The content version that this application was built with.
        std::string CorvantaVersion;
    };

    static constexpr const char* kResourceName = "Config/config.json";

    static ConfigManager& instance();

    /// Throws when the resource is missing; one that is no JSON object gives the defaults.
    void LoadConfig(const std::string& appName);

    const RPPlatformData& runtimePlatformData() const { return m_runtimePlatformData; }

private:
    RPPlatformData m_runtimePlatformData;
};
