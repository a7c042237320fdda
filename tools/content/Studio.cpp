/*
 * Builds the figure and all that depends on it once, in the header's declaration order: `assets`
 * must come first, since Recipe reads through it.
 */
#include "tools/content/Studio.h"

namespace Sample {

Studio::Studio(const std::filesystem::path& artFolder, std::filesystem::path assetsFolder)
    : assets(std::move(assetsFolder)), makeUp(Recipe("makeup")), stage(Recipe("stage")), avatars(Recipe("avatars")),
      art(artFolder), figure(art, Recipe("figure")), head(figure, Recipe("head")), skin(head, Recipe("skin")),
      tailor(head, Recipe("patterns")), bodyForm(Recipe("body_form")), rig(head.WithMarkers(figure.heeledRig())) {}

} // namespace Sample
