#pragma once

#include "core/Json.h"
#include "engine/math/Math.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

/// Forgiving getters over parsed JSON. What is not an object, or lacks the key, gives the default; a value that cannot
/// be converted is logged and gives the default too. A null value gives 0, false or the empty text.
namespace JsonValueUtil {

/// Null when `text` is not JSON.
Json Parse(std::string_view text);

int GetInt(const Json& object, std::string_view key, int defaultValue = 0);
float GetFloat(const Json& object, std::string_view key, float defaultValue = 0);
bool GetBool(const Json& object, std::string_view key, bool defaultValue = false);
std::string GetString(const Json& object, std::string_view key, std::string_view defaultValue = {});
/// For callers to whom no text and empty text differ.
std::optional<std::string> GetString(const Json& object, std::string_view key, std::nullopt_t);

/// The nested object or list itself; the null value when it is absent or of another kind.
const Json& GetDictionary(const Json& object, std::string_view key);
const Json& GetList(const Json& object, std::string_view key);

/// None for a missing or empty list, and for one with anything but integers.
std::optional<std::vector<int>> GetIntList(const Json& object, std::string_view key);
/// Keeps the components that were read before a failure; the others are 0.
engine::Vec3 GetVector3(const Json& object, std::string_view key);

/// The number with the fewest digits that reads back as `value`: 0.1, not 0.10000000149.
Json ToNumber(float value);
Json ToObject(const engine::Vec3& vector);
Json ToObject(const engine::Vec2& vector);
Json ToList(std::span<const engine::Vec3> vectors);
Json ToList(std::span<const float> values);

} // namespace JsonValueUtil
