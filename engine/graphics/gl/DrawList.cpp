/*
 * Gathers what one camera draws into a sorted list and hands it to the pipeline in two halves. The
 * constructor takes scene renderers that pass the layer, material and frustum tests, then the
 * queued draws, and sorts both together. DrawOpaque and DrawTransparent walk that same list, each
 * skipping the other's materials. A replacement effect stands in for each material's own, and with
 * a tag it draws just the passes whose tag value equals the material's.
 */
#include "engine/graphics/gl/DrawList.h"

#include "engine/base/Global.h"
#include "engine/graphics/Shader.h"
#include "engine/graphics/gl/RenderLists.h"
#include "engine/scene/Node.h"

#include <algorithm>

namespace engine::gl {
namespace {

constexpr int kLastOpaqueQueue = 2500;

bool IsTransparent(const Material& material) {
    return material.renderQueue() > kLastOpaqueQueue;
}

// Each clip plane is the last row of the matrix plus or minus another row. A box is outside when
// even its corner farthest along the plane's normal is behind it: with an identity matrix, center
// x = 3 and extent 1 give -3 + 1 + 1 = -1 for the right plane. A box near a frustum corner can
// pass although it is not visible.
bool IsOutsideFrustum(const Bounds& box, const Mat4& worldToClip) {
    const Mat4 rows = glm::transpose(worldToClip);
    for (int axis = 0; axis < 3; ++axis) {
        for (const Vec4& plane : {rows[3] + rows[axis], rows[3] - rows[axis]}) {
            if (glm::dot(plane, Vec4(box.center, 1)) + glm::dot(glm::abs(Vec3(plane)), box.extents) < 0)
                return true;
        }
    }
    return false;
}

} // namespace

DrawList::DrawList(const Camera& camera, const View& view, Effect* replacement, std::string_view tag)
    : m_worldToView(view.worldToView), m_worldToClip(view.projection * view.worldToView), m_replacement(replacement),
      m_tag(tag), m_keyword(camera.drawnKeyword()) {
    const auto shows = [&](int layer) { return (static_cast<unsigned>(camera.cullingMask()) >> layer & 1) != 0; };
    const RenderLists& lists = Global<RenderLists>();
    for (const Handle<Renderer>& renderer : lists.renderers) {
        if (shows(renderer->node()->layer()))
            AddRenderer(*renderer);
    }
    // Queued draws are not tested against the frustum. A camera id of 0 means every camera.
    for (const auto& [draw, matrices, instanced] : lists.queued) {
        const bool forCamera = draw.camera.id() == 0 || draw.camera.id() == camera.instanceId();
        if (!forCamera || !shows(draw.layer) || !draw.mesh || !Draws(draw.material))
            continue;
        // Instanced draws get an identity matrix here and carry their own in the span; the first
        // one alone decides the depth.
        m_items.push_back({draw.material.get(),
                           &draw.properties,
                           {&draw.mesh->buffers(), instanced ? Mat4(1) : matrices[0]},
                           draw.subMesh,
                           DepthOf(TransformPoint(matrices[0], draw.mesh->bounds().center)),
                           std::span(matrices).first(instanced ? matrices.size() : 0)});
    }
    // Within a queue, opaque items go near to far and transparent ones far to near: depths 2 and 9
    // become -2 and -9, so 9 is drawn first. NaN would break the ordering that the sort relies on,
    // so it counts as 0. Ties keep the order of gathering.
    std::ranges::stable_sort(m_items, {}, [](const Item& item) {
        const float depth = std::isnan(item.depth) ? 0 : item.depth;
        return std::pair(item.material->renderQueue(), IsTransparent(*item.material) ? -depth : depth);
    });
}

void DrawList::AddRenderer(Renderer& renderer) {
    const Handle<Mesh>& mesh = renderer.sharedMesh();
    const std::vector<Handle<Material>>& materials = renderer.sharedMaterials();
    if (!mesh || mesh->subMeshCount() == 0 ||
        std::ranges::none_of(materials, [this](const auto& material) { return Draws(material); }))
        return;
    const Bounds bounds = renderer.bounds();
    if (IsOutsideFrustum(bounds, m_worldToClip))
        return;

    // Done after the tests, so that culled renderers are not prepared, and once for all slots.
    const Geometry geometry = renderer.PrepareGeometry();
    for (int slot = 0; slot < std::ssize(materials); ++slot) {
        if (!Draws(materials[slot]))
            continue;
        // Materials beyond the last submesh draw that one again: with 2 submeshes, slot 2 draws
        // submesh 1.
        m_items.push_back({materials[slot].get(),
                           &renderer.propertyBlock(),
                           geometry,
                           std::min(slot, mesh->subMeshCount() - 1),
                           DepthOf(bounds.center),
                           {}});
    }
}

bool DrawList::DrawsPass(const Material& material, int pass) const {
    if (!m_replacement || m_tag.empty())
        return true;
    const std::string_view value = material.GetTag(m_tag);
    // A material without the tag must not match a pass without it, hence the test for empty.
    return !value.empty() && value == m_replacement->PassTag(pass, m_tag);
}

bool DrawList::Draws(const Handle<Material>& material) const {
    if (!material || !material->effect())
        return false;
    if (!m_keyword.empty() && !(material->shader() && material->shader()->HasKeyword(m_keyword)))
        return false;
    for (int pass = 0; pass < EffectFor(*material).passCount(); ++pass) {
        if (DrawsPass(*material, pass))
            return true;
    }
    return false;
}

void DrawList::DrawOpaque() const {
    Draw(false);
}
void DrawList::DrawTransparent() const {
    Draw(true);
}

void DrawList::Draw(bool transparent) const {
    Pipeline& pipeline = Pipeline::instance();
    for (const Item& item : m_items) {
        if (IsTransparent(*item.material) != transparent)
            continue;
        Effect& effect = EffectFor(*item.material);
        for (int pass = 0; pass < effect.passCount(); ++pass) {
            // Checked again because Draws accepts a material as soon as one pass matches.
            if (DrawsPass(*item.material, pass))
                pipeline.Draw({effect, pass, *item.material, item.properties}, item.geometry, item.subMesh,
                              item.instances);
        }
    }
}

} // namespace engine::gl
