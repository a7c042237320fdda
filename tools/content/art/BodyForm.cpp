/*
 * Scales a reference body to other heights and masses by power laws and lays the results out as
 * JSON. Files returns the main configuration and, for each height in the recipe, a parameter file,
 * in which ParameterFile joins StandardValues with a row of Measurements per mass index. The
 * recipe is the only state, and all methods leave it unchanged.
 */
#include "tools/content/art/BodyForm.h"

#include <cmath>

namespace Sample {
namespace {

/// An item whose comfortable range is the middle half of the whole one.
Json Item(float usual, float least, float most) {
    const auto whole = [](float value) { return std::lround(value); };
    // A usual 60 between 50 and 80 gives a left of 55 and a right of 70; halving comes before
    // rounding.
    return {{"default_value", whole(usual)},
            {"range_min", whole(least)},
            {"range_left", whole((usual + least) / 2)},
            {"range_right", whole((usual + most) / 2)},
            {"range_max", whole(most)},
            {"range_view_min", whole(least)},
            {"range_view_max", whole(most)}};
}

// Height is in millimetres, so its square is divided by 1e6 to give square metres: 1750 at an
// index of 20 gives 61.25 kg.
float WeightAt(int height, float massIndex) {
    return massIndex * static_cast<float>(height * height) / 1e6f;
}

} // namespace

std::vector<std::pair<std::string, int>> BodyForm::Measurements(int height, float weight) const {
    const float taller = static_cast<float>(height) / m_recipe.at("height").get<float>();
    // Relative to the usual weight at this same height, so that growth with height alone isn't
    // counted again as mass.
    const float heavier = weight / WeightAt(height, m_recipe.at("massIndex"));
    std::vector<std::pair<std::string, int>> values;
    for (const auto& [name, rule] : m_recipe.at("measurements").items()) {
        const float value = rule.at("value").get<float>() * std::pow(taller, rule.at("byHeight").get<float>()) *
                            std::pow(heavier, rule.at("byMass").get<float>());
        values.emplace_back(name, std::lround(value));
    }
    return values;
}

/// What the standard figure measures when it is scaled evenly to a height: the values that leave its bones unscaled.
Json BodyForm::StandardValues(int height) const {
    // At the recipe's own height the scale is 1, so every power is 1 and the recipe's values come
    // out merely rounded.
    const float scale = static_cast<float>(height) / m_recipe.at("height").get<float>();
    Json values{{"height", height}, {"view_ratio", 1.0}, {"root_ratio", scale}};
    for (const auto& [name, rule] : m_recipe.at("segments").items())
        values[name] =
            std::round(10 * rule.at("value").get<double>() * std::pow(scale, rule.at("byHeight").get<double>())) / 10;
    for (const auto& [name, rule] : m_recipe.at("measurements").items())
        values[name] =
            std::lround(rule.at("value").get<float>() * std::pow(scale, rule.value("standardByHeight", 1.0f)));
    return values;
}

Json BodyForm::ParameterFile(int height) const {
    const Json& massIndices = m_recipe.at("massIndices");
    Json file = StandardValues(height);
    // The first and last mass indices serve as the limits, so the list must be ascending and not
    // empty.
    file["WeightRange"] = Item(WeightAt(height, m_recipe.at("massIndex")), WeightAt(height, massIndices.front()),
                               WeightAt(height, massIndices.back()));
    for (const Json& massIndex : massIndices) {
        const float weight = WeightAt(height, massIndex);
        Json row{{"weight", std::lround(weight)}};
        for (const auto& [name, whole] : Measurements(height, weight)) {
            const Json& rule = m_recipe.at("measurements").at(name);
            const auto value = static_cast<float>(whole);
            // A fixed range wins over a spread, which is a share of the rounded value: 900 with a
            // spread of 0.1 runs from 810 to 990.
            const glm::vec2 range = rule.contains("range")
                                        ? ToVec2(rule["range"])
                                        : value * (1.0f + glm::vec2(-1, 1) * rule.at("spread").get<float>());
            row[name] = Item(value, range.x, range.y);
        }
        file["Data"].push_back(row);
    }
    return file;
}

std::map<std::string, Json> BodyForm::Files(float heelHeight) const {
    const int standard = m_recipe.at("height");
    const Json& heights = m_recipe.at("heights");
    const Json& massIndices = m_recipe.at("massIndices");
    // The weight limits pair the lightest index with the shortest height and the heaviest with the
    // tallest, so `heights` must ascend too.
    Json main{{"StandardData", StandardValues(standard)},
              {"HeightData", Item(static_cast<float>(standard), heights.front(), heights.back())},
              {"WeightData",
               Item(WeightAt(standard, m_recipe.at("massIndex")), WeightAt(heights.front(), massIndices.front()),
                    WeightAt(heights.back(), massIndices.back()))}};
    main["StandardData"].update(m_recipe.at("shares"));
    // The solve raises the hips by a little more than the heel height that it is given.
    const double lift = std::round(1e4 * heelHeight / m_recipe.at("liftPerHeel").get<double>()) / 10;
    main["StandardData"]["shoe_heel_height"] = {{"0", 0}, {"10", lift / 2}, {"100", lift}};

    std::map<std::string, Json> files;
    for (const int height : heights) {
        const std::string name = "Config/bodily_form_" + std::to_string(height) + ".json";
        // The same name is the key in `files`, so that each entry listed here finds its file.
        main["ParamFile"].push_back(name);
        files[name] = ParameterFile(height);
    }
    files["Config/bodily_form_config.json"] = main;
    return files;
}

} // namespace Sample
