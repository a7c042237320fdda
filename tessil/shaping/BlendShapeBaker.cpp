/*
 * Bakes weighted blend shapes into a mesh diff and into a texture. Binding a mesh fixes the
 * surface, the shapes and the parameter table; textures are added to that binding afterwards, and
 * each bake reads its weights from the table as it is then. A mesh bake first moves the vertices
 * of shapes without normals and turns the normals to match, then adds the shapes that bring their
 * own. The moved patch and the prepared input are cached between bakes, keyed by revision, so that
 * a changed weight alone costs little.
 */
#include "tessil/api/shaping.h"
#include "tessil/data/BlendShapes.h"
#include "tessil/data/Exchange.h"
#include "tessil/data/PrimaryData.h"
#include "tessil/shaping/Surface.h"
#include "tessil/texture/TextureEntity.h"

#include <optional>

namespace tessil {

namespace {

/// Adds `weight` times a shape's deltas to one channel.
template <class Value>
void Accumulate(std::vector<Value>& channel, const MeshBlendShape& shape, const Positions& deltas, float weight) {
    // A mesh without this channel is left alone. Only x, y and z change, so a fourth component
    // keeps its value.
    for (std::size_t i = 0; i < deltas.size() && !channel.empty(); ++i) {
        for (int axis = 0; axis < 3; ++axis)
            channel[shape.indices[i]][axis] += deltas[i][axis] * weight;
    }
}

/// Lays a shape's picture over its area of an Rgba32 picture, by its coverage times `weight`.
void Composite(Pixels& target, const TextureBlendShape& shape, float weight) {
    const glm::vec2 size(target.shape.width, target.shape.height);
    for (std::uint32_t i = 0; i < target.shape.width * target.shape.height && !shape.pixels.empty(); ++i) {
        // Samples at the pixel's centre. In a 4 by 4 target, i = 5 is pixel (1, 1) with uv 0.375;
        // an area that starts at 0.25 and is 0.5 wide puts that at 0.25 of the shape's picture,
        // which is texel 2 of 8.
        const glm::vec2 uv = (glm::vec2(i % target.shape.width, i / target.shape.width) + 0.5f) / size;
        const glm::vec2 inArea = (uv - glm::vec2(shape.area)) / glm::vec2(shape.area.z, shape.area.w);
        // Written as a negated test so that NaN, as an area of zero size can give, is skipped too.
        if (!(inArea.x >= 0 && inArea.x < 1 && inArea.y >= 0 && inArea.y < 1))
            continue;
        const glm::uvec2 texel = glm::dvec2(inArea) * glm::dvec2(shape.width, shape.height);
        const glm::vec4 color = shape.pixels.at(std::size_t{texel.y} * shape.width + texel.x);
        for (int channel = 0; channel < 3; ++channel) {
            // The target's alpha stays as it is. A value of 100 under a colour of 200 with alpha
            // 255 and weight 0.5 becomes 150; a negative weight clamps to 0 and changes nothing.
            std::uint8_t& value = target.bytes[4 * i + channel];
            value = static_cast<std::uint8_t>(
                std::lround(glm::mix<float>(value, color[channel], glm::clamp(weight * color.a / 255, 0.0f, 1.0f))));
        }
    }
}

class BlendShapeBaker final : public Object {
public:
    void Bind(const Mesh& mesh, Ptr<DataObject<MeshBlendShapeSet>> shapes, Ptr<DataObject<ParameterTable>> parameters,
              bool skipZeroWeightShape) {
        const MeshBlendShapeSet& set = shapes->value();
        Require(set.shapes.empty() || set.vertexCount == mesh.vertexCount(),
                "The blend shapes were made for another mesh.");
        // The choice is made once, here: a shape skipped for its zero parameter stays out of mesh
        // bakes until the next bind, even if its parameter is raised.
        std::vector<std::size_t> used;
        for (std::size_t i = 0; i < set.shapes.size(); ++i) {
            if (!skipZeroWeightShape || ParameterOrZero(parameters->value().bytes, set.shapes[i].nameHash) != 0)
                used.push_back(i);
        }
        // The new binding has no textures, so they must be bound again after each mesh. The caches
        // are dropped because they came from the old surface, which their keys do not record.
        m_bound = Binding{Surface(mesh), std::move(shapes), std::move(parameters), std::move(used)};
        m_patch.reset();
        m_settled.reset();
    }

    // The amplify factors outlive both this and a new bind.
    void Clear() {
        m_bound.reset();
        m_patch.reset();
        m_settled.reset();
    }
    void SetAmplify(std::uint32_t paramId, float factor) { m_amplify[paramId] = factor; }

    MeshDiff Bake(const DataObject<MeshDiff>& current) const {
        // Throws when nothing is bound; the private helpers rely on this and use m_bound
        // unchecked.
        const Surface& surface = m_bound.value().surface;
        const Settled& input = SettledOf(current);
        MeshChannels result = input.orthonormal;

        // Shapes that bring no normals of their own go first, so that only their moves turn the normals.
        m_moving.clear();
        ForEachWeighted([&](std::size_t index, const MeshBlendShape& shape, float) {
            if (shape.deltaNormals.empty())
                m_moving.push_back(index);
        });
        const SurfacePatch& patch = PatchOfMoving();
        // What changes below is worked out from the input as it was before it was made orthonormal, as everywhere else.
        m_changed.assign(result.vertexCount(), false);
        // Puts a vertex back to its input normal and tangent once, however many shapes share it.
        // The size test also covers a mesh without normals.
        const auto unsettle = [&](std::size_t vertex) {
            if (vertex >= result.normals.size() || m_changed[vertex])
                return;
            m_changed[vertex] = true;
            result.normals[vertex] = input.complete.normals[vertex];
            if (!result.tangents.empty())
                result.tangents[vertex] = input.complete.tangents[vertex];
        };
        for (const int vertex : patch.vertices)
            unsettle(static_cast<std::size_t>(vertex));
        ForEachWeighted([&](std::size_t, const MeshBlendShape& shape, float) {
            if (!shape.deltaNormals.empty())
                std::ranges::for_each(shape.indices, unsettle);
        });

        // Has to be taken before the vertices move, since Turn needs the old face normals beside
        // the new positions.
        const Positions before = Surface::FaceNormals(result.vertices, patch);
        ForEachWeighted([&](std::size_t, const MeshBlendShape& shape, float weight) {
            if (shape.deltaNormals.empty())
                Accumulate(result.vertices, shape, shape.deltaPositions, weight);
        });
        Surface::Turn(result, patch, before);

        // These come after the turn, so that their moves do not turn normals to which they add
        // deltas of their own.
        ForEachWeighted([&](std::size_t, const MeshBlendShape& shape, float weight) {
            if (shape.deltaNormals.empty())
                return;
            Accumulate(result.vertices, shape, shape.deltaPositions, weight);
            Accumulate(result.normals, shape, shape.deltaNormals, weight);
            Accumulate(result.tangents, shape, shape.deltaTangents, weight);
        });
        // The other vertices are still orthonormal from the kept input, so only the changed ones
        // need the work.
        for (std::size_t vertex = 0; vertex < m_changed.size(); ++vertex) {
            if (m_changed[vertex])
                OrthonormalizeAt(result, vertex);
        }
        return surface.Diff(std::move(result));
    }

    void BindTextures(Ptr<DataObject<TextureBlendShapeSet>> shapes, const TextureEntity& base,
                      Ptr<TextureEntity> output) {
        m_bound.value().textures =
            TextureBinding{std::move(shapes), ToRgba32(base.Decode(true).value()).value(), std::move(output)};
    }

    bool BakeTexture() const {
        if (!m_bound || !m_bound->textures)
            return false;
        const TextureBinding& textures = *m_bound->textures;
        // Starting from a copy of the kept base stops repeated bakes from piling up. Shapes are
        // laid on in the order of the set, later ones over earlier ones, and the choice in `used`
        // plays no part here.
        Pixels result = textures.base;
        for (const TextureBlendShape& shape : textures.shapes->value().shapes) {
            if (const float weight = WeightOf(shape.nameHash); weight != 0)
                Composite(result, shape, weight);
        }
        textures.output->shape = result.shape;
        textures.output->buffer = New<DataChunk>(std::move(result.bytes));
        return true;
    }

    void Mix(const ParameterTable& from, const ParameterTable& to, float alpha) const {
        // The clamp would let NaN through, and lround has no defined result for it.
        Require(!std::isnan(alpha), "The blend factor is no number.");
        for (const MeshBlendShape& shape : m_bound.value().shapes->value().shapes) {
            // Percentages of 20 and 80 at alpha 0.25 give 35. With alpha clamped, the result lies
            // between two byte values and so fits a byte again.
            const float percent =
                glm::mix<float>(ParameterOrZero(from.bytes, shape.nameHash), ParameterOrZero(to.bytes, shape.nameHash),
                                glm::clamp(alpha, 0.0f, 1.0f));
            m_bound->parameters->edit().bytes[shape.nameHash] = static_cast<std::uint8_t>(std::lround(percent));
        }
    }

private:
    struct TextureBinding {
        Ptr<DataObject<TextureBlendShapeSet>> shapes;
        Pixels base;
        Ptr<TextureEntity> output;
    };

    struct Binding {
        Surface surface;
        Ptr<DataObject<MeshBlendShapeSet>> shapes;
        Ptr<DataObject<ParameterTable>> parameters;
        // Indices into the set's shapes, in ascending order.
        std::vector<std::size_t> used;
        std::optional<TextureBinding> textures;
    };

    /// The part of the surface that the shapes can move, kept while the same shapes of the same set move.
    struct MovingPatch {
        std::uint64_t revision;
        std::vector<std::size_t> shapes;
        SurfacePatch patch;
    };

    /// An input to the bake completed from the mesh, as it is and made orthonormal, kept while the input is unchanged.
    struct Settled {
        // Only compared, never dereferenced, so the input may be gone by then.
        const DataObject<MeshDiff>* input;
        std::uint64_t revision;
        MeshChannels complete;
        MeshChannels orthonormal;
    };

    const Settled& SettledOf(const DataObject<MeshDiff>& input) const {
        // Revisions are unique across objects, so another object at the same address is not taken for this one.
        if (!m_settled || m_settled->input != &input || m_settled->revision != input.revision()) {
            MeshChannels complete = m_bound->surface.Complete(input.value());
            MeshChannels orthonormal = complete;
            Orthonormalize(orthonormal);
            m_settled = Settled{&input, input.revision(), std::move(complete), std::move(orthonormal)};
        }
        return *m_settled;
    }

    /// For the shapes in `m_moving`.
    const SurfacePatch& PatchOfMoving() const {
        const DataObject<MeshBlendShapeSet>& set = *m_bound->shapes;
        // Weights are not part of the key: a changed one matters only when it becomes zero or
        // stops being zero, which alters m_moving.
        if (!m_patch || m_patch->revision != set.revision() || m_patch->shapes != m_moving) {
            std::vector<int> vertices;
            for (const std::size_t index : m_moving) {
                const std::vector<std::int32_t>& indices = set.value().shapes.at(index).indices;
                vertices.insert(vertices.end(), indices.begin(), indices.end());
            }
            m_patch = MovingPatch{set.revision(), m_moving, m_bound->surface.PatchOf(vertices)};
        }
        return m_patch->patch;
    }

    float WeightOf(std::uint32_t shape) const {
        const auto amplify = m_amplify.find(shape);
        const float percent = ParameterOrZero(m_bound->parameters->value().bytes, shape);
        // A parameter of 50 with a factor of 1.5 gives 0.75, and without a factor 0.5.
        return percent / 100 * (amplify == m_amplify.end() ? 1 : amplify->second);
    }

    void ForEachWeighted(auto visit) const {
        const MeshBlendShapeSet& set = m_bound->shapes->value();
        // The set is shared and can get new contents after the bind, so its vertex count is
        // checked again on each pass, and at() catches an index past the end of a shorter list.
        Require(m_bound->used.empty() || set.vertexCount == m_bound->surface.vertexCount(),
                "The blend shapes have been replaced.");
        for (const std::size_t index : m_bound->used) {
            const MeshBlendShape& shape = set.shapes.at(index);
            if (const float weight = WeightOf(shape.nameHash); weight != 0)
                visit(index, shape, weight);
        }
    }

    std::optional<Binding> m_bound;
    std::map<std::uint32_t, float> m_amplify;
    // Scratch space and caches that the const Bake writes to, so two bakes of one baker must not
    // run at once.
    mutable std::vector<std::size_t> m_moving;
    mutable std::optional<MovingPatch> m_patch;
    mutable std::optional<Settled> m_settled;
    mutable std::vector<bool> m_changed;
};

} // namespace

} // namespace tessil

using namespace tessil;

TessilHandle AModules_BlendShape_New() {
    return Guard([] { return Share(New<BlendShapeBaker>()); });
}

void AModules_BlendShape_Clear(TessilHandle baker) {
    Guard([&] { Cast<BlendShapeBaker>(baker).Clear(); });
}

bool AModules_BlendShape_InitializeMesh(TessilHandle baker, TessilHandle baseMesh, TessilHandle shapeSet,
                                        TessilHandle parameters, bool skipZeroWeightShape) {
    return Attempt([&] {
        // The baker holds on to the set and the table themselves, so later edits to them show in
        // the next bake.
        Cast<BlendShapeBaker>(baker).Bind(ValueOf<Mesh>(baseMesh), &Cast<DataObject<MeshBlendShapeSet>>(shapeSet),
                                          &Cast<DataObject<ParameterTable>>(parameters), skipZeroWeightShape);
    });
}

void AModules_BlendShapeSetShapeApmlify(TessilHandle baker, uint32_t paramId, float amplify) {
    Guard([&] { Cast<BlendShapeBaker>(baker).SetAmplify(paramId, amplify); });
}

bool AModules_BlendShape_BakeAndAccumMesh(TessilHandle baker, TessilHandle outDiff, TessilHandle currentDiff) {
    return AssignTo<MeshDiff>(
        outDiff, [&] { return Cast<BlendShapeBaker>(baker).Bake(Cast<DataObject<MeshDiff>>(currentDiff)); });
}

bool AModules_BlendShape_InitializeTexture(TessilHandle baker, TessilHandle textureShapeSet, TessilHandle baseTexture,
                                           TessilHandle outTexture) {
    return Attempt([&] {
        Cast<BlendShapeBaker>(baker).BindTextures(&Cast<DataObject<TextureBlendShapeSet>>(textureShapeSet),
                                                  Cast<TextureEntity>(baseTexture), &Cast<TextureEntity>(outTexture));
    });
}

bool AModules_BlendShape_BakeAndAccumTexture(TessilHandle baker) {
    return Guard([&] { return Cast<BlendShapeBaker>(baker).BakeTexture(); });
}

bool AModules_BlendShape_MixShapeParameters(TessilHandle baker, TessilHandle from, TessilHandle to, float alpha) {
    return Attempt(
        [&] { Cast<BlendShapeBaker>(baker).Mix(ValueOf<ParameterTable>(from), ValueOf<ParameterTable>(to), alpha); });
}
