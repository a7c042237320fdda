#pragma once

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

namespace Sample {

using Json = nlohmann::ordered_json;

/// Reads a JSON file, comments allowed. Throws with the path when it is missing or malformed.
Json ReadJson(const std::filesystem::path& path);

glm::vec2 ToVec2(const Json& numbers);
glm::vec3 ToVec3(const Json& numbers);
glm::vec3 Vec3Or(const Json& parent, const char* key, glm::vec3 fallback);

/// "#rrggbb" as sRGB channels from 0 to 1.
glm::vec3 ToColor(const Json& text);

/// A recipe entry for one side of the figure. Its numbers always describe the left side.
struct Sided {
    Json entry;
    bool mirrored = false;
};

/// The entries of a list; one that mentions "{Side}" or "{S}" comes twice, with Left and L, then Right and R.
std::vector<Sided> BothSides(const Json& list);

} // namespace Sample
