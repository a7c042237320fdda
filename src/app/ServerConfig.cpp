/*
 * Turns the server's JSON configuration into a ServerConfig, reading the keys in a fixed order and
 * stopping early when a version number does not parse. A missing key throws from RequiredValue,
 * while a value of the wrong type becomes empty text, which ParseDecimal then refuses for the
 * numeric keys.
 */
#include "app/ServerConfig.h"

#include "engine/base/Error.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <charconv>

namespace {

const Json& RequiredValue(const Json& config, const char* key) {
    const auto found = config.find(key);
    if (found == config.end())
        throw engine::KeyNotFoundError(fmt::format("The server configuration has no \"{}\".", key));
    return *found;
}

std::string RequiredText(const Json& config, const char* key) {
    const Json& value = RequiredValue(config, key);
    return value.is_string() ? value.get<std::string>() : std::string();
}

// The whole text must be digits that fit 32 bits: "42" gives 42, while "", "+42", "42a" and
// "4294967296" give none.
std::optional<std::uint32_t> ParseDecimal(std::string_view text) {
    std::uint32_t value = 0;
    const char* end = text.data() + text.size();
    const std::from_chars_result result = std::from_chars(text.data(), end, value);
    return result.ec == std::errc() && result.ptr == end ? std::optional(value) : std::nullopt;
}

} // namespace

ServerConfig ReadServerConfig(const Json& config) {
    ServerConfig read{.resServerUrl = RequiredText(config, "res_url"), .logicUrl = RequiredText(config, "server_url")};
    read.resourceVersion = ParseDecimal(RequiredText(config, "resource"));
    if (read.resourceVersion)
        read.resourceCrc = ParseDecimal(RequiredText(config, "resource_crc"));
    if (!read.resourceCrc)
        return read;
    read.latestVersion = RequiredText(config, "version");
    // Looked up only so that a missing key throws; the value itself is not kept.
    RequiredValue(config, "min_version");
    return read;
}
