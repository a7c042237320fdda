#include "tessil/api/shaping.h"
#include "tessil/data/Exchange.h"
#include "tessil/data/MeshHair.h"
#include "tessil/data/PrimaryData.h"
#include "tessil/shaping/HeadFits.h"
#include "tessil/shaping/PointTree.h"

#include <glm/glm.hpp>

#include <optional>

namespace tessil {

namespace {

/// The keys of the hairline's base, tip, fringe and corners in the face-shape table.
constexpr std::int32_t kHairlineKeys[] = {-10, -11, -12, -13};
/// How far each moves its hair at full value, in metres.
constexpr glm::vec4 kHairlineTravel{0.012f, 0.008f, 0.02f, 0.01f};

/// The upper head as a ball.
struct Skull {
    static constexpr float kRadius = 0.095f;

    /// From the top of a head, or of the hair on it.
    explicit Skull(const Positions& vertices) {
        float top = -INFINITY;
        for (const glm::vec3& vertex : vertices)
            top = std::max(top, vertex.y);
        glm::vec3 low(INFINITY), high(-INFINITY);
        for (const glm::vec3& vertex : vertices) {
            if (vertex.y > top - kRadius) {
                low = glm::min(low, vertex);
                high = glm::max(high, vertex);
            }
        }
        centre = {(low.x + high.x) / 2, top - kRadius, (low.z + high.z) / 2};
    }

    /// The way in which hair at `p` slides, over the skull, when the hairline recedes.
    glm::vec3 Upwards(glm::vec3 p) const {
        const glm::vec3 out = p - centre;
        const float length = std::hypot(out.y, out.z);
        return length > 0 ? glm::vec3(0, out.z, -out.y) / length : glm::vec3(0);
    }

    /// For a style that has none: the hairline is taken to cross the forehead half-way up the ball.
    glm::vec4 HairlineWeights(glm::vec3 p) const {
        const glm::vec3 unit = (p - centre) / kRadius;
        const float front = glm::smoothstep(0.1f, 0.6f, unit.z) * glm::smoothstep(-0.8f, -0.3f, unit.y);
        const float line = front * (1 - glm::smoothstep(0.3f, 0.7f, std::abs(unit.y - 0.5f)));
        const float side = std::abs(unit.x);
        return {line, line * (1 - glm::smoothstep(0.0f, 0.35f, side)),
                front * (1 - glm::smoothstep(0.0f, 0.5f, unit.y)) * (1 - glm::smoothstep(0.5f, 0.8f, side)),
                line * glm::smoothstep(0.25f, 0.6f, side)};
    }

    glm::vec3 centre;
};

/// Hair follows the nearest part of the scalp, so never the jaw beside which it hangs, and less the further off it is.
std::vector<SurfacePoint> BindToScalp(const Positions& hair, const Positions& head, const Skull& skull) {
    const PointTree scalp = PointTree::Of(head, [&](int i) { return head[i].y > skull.centre.y - 0.02f; });
    std::vector<SurfacePoint> binding;
    for (const glm::vec3& vertex : hair) {
        const PointTree::Neighbourhood near = scalp.Around(vertex);
        binding.push_back(
            {near.blend.vertices, near.blend.weights * (1 - glm::smoothstep(0.04f, 0.25f, near.distance))});
    }
    return binding;
}

class MeshHairShaper final : public Object {
public:
    int Bind(const MeshHair& hair, Ptr<DataObject<MeshDiff>> output) {
        Require(bool(hair.baseMesh), "The hair has no mesh.");
        hair.Validate();
        m_hair.emplace(hair.baseMesh->value());
        m_skull.emplace(rest());
        m_binding = hair.scalpBinding;
        m_boundHeadVertexCount = hair.scalpBinding.empty() ? 0 : hair.headVertexCount;
        m_hairlineWeights = hair.hairlineWeights;
        m_onHead = rest();
        m_output = std::move(output);
        return CountOf(rest());
    }

    void SetHead(const Mesh& head, const MeshDiff& shape) {
        const Positions& vertices = head.channels.vertices;
        Require(!vertices.empty() && shape.channels.vertices.size() == vertices.size(),
                "The diff does not have its mesh's vertex count.");
        m_skull.emplace(vertices);
        if (m_boundHeadVertexCount != vertices.size()) {
            m_binding = BindToScalp(rest(), vertices, *m_skull);
            m_boundHeadVertexCount = vertices.size();
        }
        Positions displacements(vertices.size());
        std::ranges::transform(shape.channels.vertices, vertices, displacements.begin(), std::minus());
        m_onHead = Follow(rest(), m_binding, displacements);
    }

    void Update(const ParameterTable& faceShape) const {
        glm::vec4 values;
        for (int i = 0; i < 4; ++i)
            values[i] = std::fmax(
                -1.0f,
                std::fmin(ParameterOrZero(faceShape.floats, static_cast<std::uint32_t>(kHairlineKeys[i])), 1.0f));

        Positions positions = m_onHead;
        for (std::size_t i = 0; i < rest().size() && values != glm::vec4(0); ++i) {
            const glm::vec4 travel =
                values * kHairlineTravel *
                (m_hairlineWeights.empty() ? m_skull->HairlineWeights(rest()[i]) : m_hairlineWeights[i]);
            // The fringe hangs free, so it is shortened rather than slid.
            positions[i] +=
                m_skull->Upwards(rest()[i]) * (travel[0] + travel[1] + travel[3]) + glm::vec3(0, travel[2], 0);
        }
        const Surface& hair = m_hair.value();
        m_output->Assign(hair.Diff(hair.Moved(hair.rest(), std::move(positions))));
    }

private:
    const Positions& rest() const { return m_hair.value().rest().vertices; }

    std::optional<Surface> m_hair;
    std::optional<Skull> m_skull;
    std::vector<SurfacePoint> m_binding;
    std::size_t m_boundHeadVertexCount = 0;
    std::vector<glm::vec4> m_hairlineWeights;
    /// The hair on the current head, before the hairline is applied.
    Positions m_onHead;
    Ptr<DataObject<MeshDiff>> m_output;
};

} // namespace

} // namespace tessil

using namespace tessil;

TessilHandle AModules_MeshHairShape_New() {
    return Guard([] { return Share(New<MeshHairShaper>()); });
}

int32_t AModules_MeshHairShape_Initialize(TessilHandle shape, TessilHandle meshHair, TessilHandle outDiff) {
    return Guard([&] {
        return Cast<MeshHairShaper>(shape).Bind(ValueOf<MeshHair>(meshHair), &Cast<DataObject<MeshDiff>>(outDiff));
    });
}

bool AModules_MeshHairShape_UpdateShapeMeshWithHeadMesh(TessilHandle shape, TessilHandle headMesh,
                                                        TessilHandle headDiff) {
    return Attempt([&] { Cast<MeshHairShaper>(shape).SetHead(ValueOf<Mesh>(headMesh), ValueOf<MeshDiff>(headDiff)); });
}

bool AModules_MeshHairShape_UpdateMesh(TessilHandle shape, TessilHandle primaryData) {
    return Attempt([&] { Cast<MeshHairShaper>(shape).Update(ValueOf<PrimaryData>(primaryData).faceShape()); });
}
