#pragma once

#include "tools/content/art/Head.h"

#include <optional>

namespace Sample {

/// Cuts garments, shoes, hats and hair out of the source art and fits them to the figure and over one another.
class Tailor {
public:
    Tailor(const Head& head, Json recipe);

    /// A pattern of the recipe, bound in the figure's heeled rig.
    Model Heeled(const std::string& pattern) const;

    /// How far below y = 0 every sole ends: a shod avatar is raised by this much.
    float heelHeight() const { return m_heelHeight; }

    /// In the body's layout: black where the pattern hides the skin, white elsewhere.
    Picture BodyMask(const std::string& pattern) const;

    /// The colour texture of a pattern in a fabric: "art", optionally with "shade", "tint", "dye", "stripes" and
    /// "weave".
    Picture Color(const std::string& pattern, const Json& fabric) const;
    std::optional<Picture> Normals(const std::string& pattern, const Json& fabric) const;

private:
    Model Cut(const Json& pattern) const;

    const Head& m_head;
    Json m_recipe;
    float m_heelHeight = 0;
    std::map<std::string, Model> m_patterns;
};

/// Hair art turned grey and even in brightness, so that any hair colour can be multiplied onto it, and
/// drawn out into finer strands at twice the size. `matchSeams` makes it agree across the seams of the layout, for art
/// whose pieces were painted apart: the locks are left out along them, and each piece carries on past its edges.
Picture HairTexture(Picture art, const Model& cards, bool matchSeams = false);

/// Turns the tangents of hair cards along the strands that their texture shows, from the root towards the tip.
void CombHair(Model& hair, const Picture& texture);

} // namespace Sample
