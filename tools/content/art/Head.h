#pragma once

#include "tools/content/art/Figure.h"

namespace Sample {

/// The part of the face that one kind of make-up is drawn on.
struct DecalRegion {
    int key = 0;
    std::vector<glm::ivec3> triangles; ///< Of the head's model.
    UvRect rect;
};

/// The opening between the eyelids, seen from the front, in face space.
class EyeOpening {
public:
    EyeOpening() = default;
    EyeOpening(float inner, float outer, std::vector<glm::vec2> lids);

    float inner() const { return m_inner; }
    float outer() const { return m_outer; }

    /// 0 at the inner corner, 1 at the outer one.
    float Across(float x) const { return (x - m_inner) / (m_outer - m_inner); }
    float Lower(float x) const { return Lids(x).x; }
    float Upper(float x) const { return Lids(x).y; }

private:
    glm::vec2 Lids(float x) const;

    float m_inner = 0;
    float m_outer = 1;
    std::vector<glm::vec2> m_lids;
};

/// The head, cut from the body under the jaw and along the nape, with teeth and tongue and a layout of its own.
///
/// Face space is in millimetres from the point between the eyes' centres. What is symmetric ignores the sign of x.
class Head {
public:
    enum class Piece { Face, Lining, Teeth, Tongue };

    Head(const Figure& figure, const Json& recipe);

    const Figure& figure() const { return m_figure; }
    const Model& model() const { return m_model; }

    /// The outer skin alone. Its vertices come first in the model, under the same numbers.
    const Model& face() const { return m_face; }

    /// What the cut leaves of the figure's skin.
    const Model& body() const { return m_body; }

    const std::string& eyeProxy() const { return m_eyeProxy; }
    const EyeOpening& eye() const { return m_eye; }
    const std::map<std::string, int>& landmarks() const { return m_landmarks; }
    const std::map<std::string, DecalRegion>& regions() const { return m_regions; }

    Piece PieceOf(int vertex) const { return m_pieces[vertex]; }
    glm::vec3 ToFace(glm::vec3 position) const { return (position - m_origin) * 1000.0f; }
    glm::vec3 FromFace(glm::vec3 point) const { return m_origin + point / 1000.0f; }
    glm::vec3 PositionOf(const std::string& landmark) const;

    /// The face vertex nearest to [x, y, z], or to what is seen at [x, y] from the front.
    int Locate(const Json& place, bool mirrored = false) const;

    /// 0 on the neck seam, rising to 1 a little above it: shapes fade by this, so the seam stays closed.
    float Freedom(int vertex) const { return m_freedom[vertex]; }

    /// The rig with the marker bones of the face added.
    Rig WithMarkers(Rig rig) const;

private:
    void Cut(const Json& layout);
    void AddMouth(const Json& mouth);
    void Add(const Model& model, Piece piece);
    void MeasureEye(const Model& eyes);
    void AddEyeLandmarks();
    DecalRegion SelectRegion(const Json& region) const;

    const Figure& m_figure;
    std::string m_eyeProxy;
    Json m_markers;
    glm::vec3 m_origin{0};
    Model m_model;
    Model m_face;
    Model m_body;
    std::vector<Piece> m_pieces;
    std::vector<float> m_freedom;
    EyeOpening m_eye;
    std::map<std::string, int> m_landmarks;
    std::map<std::string, DecalRegion> m_regions;
};

} // namespace Sample
