#pragma once

#include "tools/content/art/Head.h"

namespace Sample {

/// The eyeballs without the art's clear outer shell, but with its normals, so that highlights lie as on a cornea.
Model Eyeballs(const Head& head);

/// An eye texture with the iris recoloured.
Picture EyeTexture(const SourceArt& art, const Json& recipe);

/// White lashes, to be tinted; those of the lower lid, in the lower half of the art, are thinned.
Picture EyelashTexture(Picture art, float lowerStrength);

/// A film over each eye's opening: u runs from the inner corner outwards, v from the lower lid to the upper one.
Model EyeOverlay(const Head& head);

/// The shade that the lids cast on the eye, for the overlay's layout.
Picture EyeOverlayTexture();

/// Ten nails, each with the whole texture: u runs across it, v from the root to the tip.
Model Nails(const Figure& figure, const Json& recipes);
Picture NailTexture(glm::vec3 color, glm::vec3 tipColor);

} // namespace Sample
