/*
 * Holds the helpers that render steps share: nodes and cameras made on demand, textures kept at a
 * wanted size, a scoped shader keyword, and the bounds of what a pass has to cover. The bounds
 * functions share one walk over the scene and differ in their filters; ScreenRectangle turns such
 * boxes into a pixel area.
 */
#include "render/RenderSupport.h"

#include "engine/graphics/Camera.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Renderer.h"
#include "engine/graphics/Shader.h"
#include "engine/scene/Node.h"
#include "render/RenderLayers.h"
#include "ui/BootStringTable.h"
#include "ui/TipCriticalErrorWindow.h"

#include <algorithm>

using engine::Camera, engine::Material, engine::RenderTexture, engine::Shader;

namespace RenderSupport {

Handle<Node> FindOrCreateNode(const std::string& name) {
    const Handle<Node> found = Node::FindInScene(name);
    return found ? found : Node::Create(name);
}

Camera& LayerCamera(Owned<Node>& holder, const char* name, const Camera& source, int layer,
                    const engine::RenderTarget& target) {
    // The node is inactive and its camera disabled, so it renders only when told to. The settings
    // are copied afresh on each call, so the returned camera is good until the next call with the
    // same holder.
    if (!holder) {
        holder = Node::Create(name);
        holder->SetActive(false);
        holder->AddComponent<Camera>()->setEnabled(false);
    }
    Camera& camera = *holder->GetComponent<Camera>();
    camera.CopyFrom(source);
    camera.setClearFlags(engine::CameraClearFlags::Nothing);
    camera.setCullingMask(RenderLayers::Mask(layer));
    camera.SetTargetBuffers(target);
    return camera;
}

bool EnsureTexture(Owned<RenderTexture>& texture, const engine::RenderTextureDesc& desc) {
    // Only width, height and format are compared. A description that differs just in depth bits,
    // filter or wrap mode keeps the existing texture.
    const auto fits = [&](const RenderTexture& existing) {
        return existing.width() == desc.width && existing.height() == desc.height && existing.format() == desc.format;
    };
    if (texture && fits(*texture))
        return false;
    // First, so that the two never take up memory together.
    texture.Reset();
    texture = engine::Create<RenderTexture>(desc);
    return true;
}

Owned<Material> MaterialOf(Handle<Shader>& shader, std::string_view name) {
    // The caller's handle serves as a cache: the search by name is made only while it is empty.
    if (!shader)
        shader = Shader::Find(name);
    return engine::Create<Material>(shader);
}

KeywordScope::KeywordScope(const char* keyword) : m_keyword(keyword) {
    Shader::globals().EnableKeyword(m_keyword);
}

KeywordScope::~KeywordScope() {
    // Switches the keyword off whatever its state was before the scope. Scopes of one keyword must
    // not be nested, or the inner one ends the effect for the rest of the outer.
    Shader::globals().DisableKeyword(m_keyword);
}

namespace {

// An empty function means no filter. A root that is inactive or refused leaves out its whole tree.
std::vector<engine::Bounds> BoundsOf(unsigned mask, const std::function<bool(const Node&)>& keepRoot,
                                     const std::function<bool(const engine::Renderer&)>& keep) {
    std::vector<engine::Bounds> boxes;
    for (const Handle<Node>& root : Node::roots()) {
        if (!root->activeInHierarchy() || (keepRoot && !keepRoot(*root)))
            continue;
        for (const Handle<engine::Renderer>& renderer : root->GetComponentsInChildren<engine::Renderer>()) {
            // The shift binds tighter than the `&`: with mask 4096, layer 12 gives 1 and passes,
            // while layer 13 gives 0.
            if (renderer->isActiveAndEnabled() && renderer->sharedMesh() && (mask >> renderer->node()->layer() & 1) &&
                (!keep || keep(*renderer)))
                boxes.push_back(renderer->bounds());
        }
    }
    return boxes;
}

} // namespace

std::vector<engine::Bounds> RendererBounds(unsigned mask, const std::function<bool(const Node&)>& keepRoot) {
    return BoundsOf(mask, keepRoot, {});
}

std::vector<engine::Bounds> ReaderBounds(unsigned mask, std::string_view keyword) {
    return BoundsOf(mask, {}, [keyword](const engine::Renderer& renderer) {
        return std::ranges::any_of(renderer.sharedMaterials(), [keyword](const Handle<Material>& material) {
            // One matching material is enough for the renderer to count; empty material slots and
            // materials without a shader are passed over.
            const Handle<Shader> shader = material ? material->shader() : nullptr;
            return shader && shader->HasKeyword(keyword);
        });
    });
}

std::vector<engine::Bounds> TaggedBounds(unsigned mask, std::string_view tag) {
    return BoundsOf(mask, {}, [tag](const engine::Renderer& renderer) {
        return std::ranges::any_of(renderer.sharedMaterials(), [tag](const Handle<Material>& material) {
            return material && !material->GetTag(tag).empty();
        });
    });
}

// No value means that the area cannot be determined, which callers must keep apart from a
// rectangle of size 0, meaning that nothing falls inside the view.
std::optional<engine::Rect> ScreenRectangle(const Camera& camera, std::span<const engine::Bounds> boxes, float margin) {
    const engine::Rect view = camera.pixelRect();
    // The limits start inverted, so the first corner sets both. With no boxes they stay inverted
    // and the result has size 0.
    Vec2 low(view.x + view.width, view.y + view.height);
    Vec2 high(view.x, view.y);
    for (const engine::Bounds& box : boxes) {
        for (int corner = 0; corner < 8; ++corner) {
            // Each bit of the index picks a side on one axis: corner 5, binary 101, gives (1, -1,
            // 1).
            const Vec3 sign(corner & 1 ? 1 : -1, corner & 2 ? 1 : -1, corner & 4 ? 1 : -1);
            const Vec3 onScreen = camera.WorldToScreenPoint(box.center + sign * box.extents);
            // A perspective projection gives no usable position for a point in front of the near
            // plane or behind the camera, so a single such corner voids the whole rectangle.
            if (!camera.orthographic() && onScreen.z < camera.nearClipPlane())
                return std::nullopt;
            low = glm::min(low, Vec2(onScreen) - margin);
            high = glm::max(high, Vec2(onScreen) + margin);
        }
    }
    low = glm::max(low, Vec2(view.x, view.y));
    high = glm::min(high, Vec2(view.x + view.width, view.y + view.height));
    if (high.x <= low.x || high.y <= low.y)
        return engine::Rect{view.x, view.y, 0, 0};
    return engine::Rect{low.x, low.y, high.x - low.x, high.y - low.y};
}

Vec4 ZBufferParams(float near, float far) {
    // The lower limit keeps a near plane of 0 from dividing by zero. For near 0.5 and far 100 the
    // ratio is 200 and the result (-199, 200, -1.99, 2): 1 / (z * depth + w) then runs from 0.5 at
    // depth 0 to 100 at depth 1, and the same formula with x and y gives that distance as a
    // fraction of far.
    const float ratio = far / std::max(near, 0.001f);
    return {1 - ratio, ratio, (1 - ratio) / far, ratio / far};
}

void ShowMemoryError() {
    TipCriticalErrorWindow::ShowMe({}, BootStringTable::Get("MemoryError"),
                                   TipCriticalErrorWindow::ActionType::QuitApp);
}

} // namespace RenderSupport
