#pragma once

#include "tools/content/art/Head.h"

namespace Sample {

/// Paints the skin's textures. Whatever spans the neck seam depends on position alone, so both sides of it agree.
class SkinPainter {
public:
    static constexpr glm::ivec2 kSize{1024, 1024};

    SkinPainter(const Head& head, Json recipe);

    /// `complexion` names an entry of the recipe's "complexions".
    Picture HeadColor(const std::string& complexion) const;
    Picture BodyColor(const std::string& complexion) const;

    Picture HeadNormals() const;

    /// Gloss, metal, specular strength and anisotropy.
    Picture HeadSurface() const;
    glm::vec4 PlainSurface() const;

    /// A grey picture in the head's layout of the recipe's mask of that name.
    Picture HeadMask(const std::string& name) const;

    /// A grey picture in the head's layout of where the face's own eyebrows grow, in any complexion, spread a little
    /// beyond their hairs.
    Picture EyebrowsMask() const;

private:
    struct Complexion;
    Complexion Prepare(const std::string& name) const;
    float Openness(const Model& model, const SurfacePoint& point) const;
    glm::vec3 BaseColor(const Complexion& complexion, const Model& model, const SurfacePoint& point) const;
    Picture BakeFace(const std::function<glm::vec4(glm::vec3)>& paint) const;

    const Head& m_head;
    Json m_recipe;
    std::vector<float> m_openness; ///< By weld.
};

} // namespace Sample
