/*
 * Reads recipe files and turns their JSON values into vectors, colours and per-side entries.
 * BothSides works on an entry's text, so side names are filled in at any depth, in keys and values
 * alike.
 */
#include "tools/content/art/Recipe.h"

#include <fstream>

namespace Sample {
namespace {

// The search resumes at the replacement, so `to` must not contain `from`, or the loop would not
// end.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at))
        text.replace(at, from.size(), to);
    return text;
}

Json ForSide(const std::string& text, const std::string& side) {
    return Json::parse(Replaced(Replaced(text, "{Side}", side), "{S}", side.substr(0, 1)));
}

} // namespace

Json ReadJson(const std::filesystem::path& path) {
    std::ifstream file(path);
    if (!file)
        throw std::runtime_error("cannot open " + path.string());
    try {
        return Json::parse(file, nullptr, true, true);
    } catch (const Json::exception& error) {
        throw std::runtime_error(path.string() + ": " + error.what());
    }
}

glm::vec2 ToVec2(const Json& numbers) {
    return {numbers.at(0).get<float>(), numbers.at(1).get<float>()};
}

glm::vec3 ToVec3(const Json& numbers) {
    return {ToVec2(numbers), numbers.at(2).get<float>()};
}

// The check must come first, as reading a missing key of a const object is undefined.
glm::vec3 Vec3Or(const Json& parent, const char* key, glm::vec3 fallback) {
    return parent.contains(key) ? ToVec3(parent[key]) : fallback;
}

// Drops the first character and reads the rest as hex: "#ff8000" gives about (1, 0.502, 0).
glm::vec3 ToColor(const Json& text) {
    const unsigned long rgb = std::stoul(text.get<std::string>().substr(1), nullptr, 16);
    return glm::vec3(rgb >> 16U, (rgb >> 8U) & 255U, rgb & 255U) / 255.0f;
}

std::vector<Sided> BothSides(const Json& list) {
    std::vector<Sided> entries;
    for (const Json& entry : list) {
        const std::string text = entry.dump();
        entries.push_back({ForSide(text, "Left"), false});
        // Dumped objects open with a brace and a quote, so this matches only text inside strings.
        if (text.find("{S") != std::string::npos)
            entries.push_back({ForSide(text, "Right"), true});
    }
    return entries;
}

} // namespace Sample
