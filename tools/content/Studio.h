#pragma once

#include "tools/content/art/BodyForm.h"
#include "tools/content/art/Skin.h"
#include "tools/content/art/Tailor.h"

namespace Sample {

/// The recipes, and the figure that everything else is made for.
struct Studio {
    Studio(const std::filesystem::path& artFolder, std::filesystem::path assetsFolder);
    Studio(const Studio&) = delete;
    Studio& operator=(const Studio&) = delete;

    Json Recipe(const std::string& name) const { return ReadJson(assets / "sample" / (name + ".json")); }

    const std::filesystem::path assets;
    const Json makeUp;
    const Json stage;
    const Json avatars;
    const SourceArt art;
    const Figure figure;
    const Head head;
    const SkinPainter skin;
    const Tailor tailor;
    const BodyForm bodyForm;

    /// The H100 skeleton with its markers, in which everything is bound.
    const Rig rig;
};

} // namespace Sample
