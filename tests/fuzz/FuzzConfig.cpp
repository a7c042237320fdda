// The server's configuration, as start-up reads it: JSON text, then the keys that start-up takes from it, and the
// values that the host may read back.
#include "app/ServerConfig.h"
#include "core/JsonValueUtil.h"
#include "engine/base/Error.h"

#include <nlohmann/json.hpp>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Json config = JsonValueUtil::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!config.is_object())
        return 0;
    try {
        (void)ReadServerConfig(config);
    } catch (const engine::KeyNotFoundError&) {
        // A missing key is refused, as it should be.
    }
    // What was read as JSON is written as JSON again when the host asks for a value.
    for (const auto& item : config.items())
        (void)item.value().dump();
    return 0;
}
