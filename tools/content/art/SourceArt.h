#pragma once

#include "tools/content/art/Model.h"
#include "tools/content/art/Recipe.h"

namespace Sample {

/// Something worn on the source figure: each vertex lies at its anchor plus its offset.
struct Proxy {
    Model model;
    std::vector<glm::vec3> offsets;
};

/// The unpacked source art, converted to metres and to left-handed space as it is read.
/// The source figure's points are its skin, its fitting cages and its joint markers.
class SourceArt {
public:
    explicit SourceArt(const std::filesystem::path& folder);

    const std::vector<glm::vec3>& points() const { return m_points; }

    /// The skin's triangles; a vertex's weld is the number of its point.
    const Model& skin() const { return m_skin; }

    /// The source rig's weights on a point.
    const Weights& WeightsOf(int point) const { return m_weights.at(point); }

    /// The names of a source bone and of its ancestors, nearest first.
    std::vector<std::string> Lineage(int bone) const;
    int boneCount() const { return static_cast<int>(m_boneNames.size()); }

    /// Where a source bone begins ("name") or ends ("name>") among the given points.
    glm::vec3 Joint(const std::string& name, const std::vector<glm::vec3>& points) const;

    /// The offset of every point under a mix of shapes, {"nose/nose-point-up": 0.5, ...}.
    /// A name with "{s}" stands for its left and its right form.
    std::vector<glm::vec3> Offsets(const Json& mix) const;

    /// `path` lies under the proxies' folder, as "hair/bob01".
    Proxy ReadProxy(const std::string& path) const;
    Picture ReadPicture(const std::string& path) const;

private:
    void AddShape(const std::string& name, float amount, std::vector<glm::vec3>& offsets) const;

    std::filesystem::path m_data;
    std::vector<glm::vec3> m_points;
    Model m_skin;
    std::vector<Weights> m_weights;
    std::vector<std::string> m_boneNames;
    std::vector<int> m_boneParents;
    std::map<std::string, std::vector<int>> m_joints;
    std::vector<std::string> m_shapeNames;
};

} // namespace Sample
