#pragma once

#include "tools/content/art/Recipe.h"

namespace Sample {

/// The body-form configuration, worked out from how each measurement grows with height and with body mass.
class BodyForm {
public:
    explicit BodyForm(Json recipe) : m_recipe(std::move(recipe)) {}

    /// The main file and the parameter files, by resource name. `heelHeight` is that of H100, in metres.
    std::map<std::string, Json> Files(float heelHeight) const;

    /// The usual value of each measurement, in the order of their types, at a height in millimetres and a weight in
    /// kilograms.
    std::vector<std::pair<std::string, int>> Measurements(int height, float weight) const;

private:
    Json StandardValues(int height) const;
    Json ParameterFile(int height) const;

    Json m_recipe;
};

} // namespace Sample
