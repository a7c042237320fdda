#pragma once

#include "tools/content/art/Rig.h"
#include "tools/content/art/SourceArt.h"

namespace Sample {

/// The source figure, shaped as the recipe says, warped onto the standard skeleton and weighted to it.
/// It stands barefoot and flat on y = 0.
class Figure {
public:
    Figure(const SourceArt& art, const Json& recipe);

    const SourceArt& art() const { return m_art; }
    const Rig& rig() const { return m_rig; }

    /// The same skeleton with the feet pitched for the heel that every shown avatar is modelled in.
    const Rig& heeledRig() const { return m_heeledRig; }

    /// Head and body in one piece.
    const Model& skin() const { return m_skin; }

    /// A proxy of the source art, fitted, warped and weighted like the skin under it.
    Model Wear(const std::string& proxy) const;

    /// A mix of source shapes at the figure's scale. Holds for the head, which the warp leaves alone.
    std::vector<glm::vec3> Offsets(const Json& mix) const;

    /// How much of a vertex the source rig gives to a bone and its descendants.
    float SourceShare(const Vertex& vertex, const std::string& sourceBone) const;

private:
    void Shape(const Json& recipe);
    void AddBone(const Sided& bone, const std::vector<Sided>& warps);
    glm::mat4 WarpOf(const Sided& warp) const;
    void Warp(const std::vector<Sided>& warps);
    void Weigh(const std::vector<Sided>& influences);
    void WeighEyelid(const Json& lid);
    void Place(Vertex& vertex, glm::vec3 offset) const;

    const SourceArt& m_art;
    float m_scale = 1;
    std::vector<glm::vec3> m_points; ///< Shaped, before the warp.
    std::vector<glm::mat4> m_warps;  ///< For each point.
    std::vector<Weights> m_weights;  ///< For each point.
    Rig m_rig;
    Rig m_heeledRig;
    Model m_skin;
};

} // namespace Sample
