/*
 * Offers drawing, copying and clearing as free functions over the one Pipeline. The calls that
 * draw now go straight to it, while DrawMesh and DrawMeshInstanced only queue work in the global
 * RenderLists. Target and scissor are shared state, so the scope classes save them on entry and
 * put them back on exit, and scopes must therefore end in the reverse order of their creation.
 */
#include "engine/graphics/Graphics.h"

#include "engine/base/Global.h"
#include "engine/graphics/gl/Pipeline.h"
#include "engine/graphics/gl/RenderLists.h"
#include "engine/graphics/gl/TextureStorage.h"

namespace engine::Graphics {
namespace {

using gl::Pipeline;

// Holds the material for copies that must be drawn. Blit makes it on first use.
struct Blitter {
    Owned<Material> copy;
};

void Enqueue(QueuedDraw draw, std::span<const Mat4> matrices, bool instanced) {
    // Checked when the draw is queued, so the error reaches the caller who made the mistake and
    // not a later render.
    if (draw.subMesh < 0 || draw.subMesh >= draw.mesh->subMeshCount())
        throw OutOfRangeError("There is no such sub-mesh.");
    // A layer is a bit of the camera's 32-bit culling mask, hence 0 to 31.
    if (draw.layer < 0 || draw.layer > 31)
        throw OutOfRangeError("There is no such layer.");
    // No matrices means nothing to draw, but a bad sub-mesh or layer has thrown by now all the
    // same. The matrices are copied, so the caller's span need not outlive the call.
    if (!matrices.empty())
        Global<gl::RenderLists>().queued.push_back({std::move(draw), {matrices.begin(), matrices.end()}, instanced});
}

/// Lifts the scissor rectangle for a scope.
class WholeTarget {
public:
    WholeTarget() { Pipeline::instance().SetScissor(std::nullopt); }
    WholeTarget(const WholeTarget&) = delete;
    WholeTarget& operator=(const WholeTarget&) = delete;
    ~WholeTarget() { Pipeline::instance().SetScissor(m_previous, m_previousReads); }

private:
    // Member initialisers run before the constructor's body, so this still sees the rectangle that
    // the body lifts.
    std::optional<glm::ivec4> m_previous = Pipeline::instance().scissor();
    std::optional<int> m_previousReads = Pipeline::instance().scissorReads();
};

} // namespace

RenderTarget activeTarget() {
    return Pipeline::instance().target();
}
void SetRenderTarget(const RenderTarget& target) {
    Pipeline::instance().SetTarget(target);
}
void Clear(bool clearDepth, bool clearColor, const Color& color, float depth) {
    Pipeline::instance().Clear(clearDepth, clearColor, color, depth);
}

// The viewport is saved along with the target, because a camera may be drawing into only a part of
// it.
TargetScope::TargetScope(const RenderTarget& target)
    : m_previous(activeTarget()), m_previousViewport(Pipeline::instance().viewport()) {
    SetRenderTarget(target);
}

TargetScope::~TargetScope() {
    Pipeline::instance().SetTarget(m_previous, m_previousViewport);
}

ScissorScope::ScissorScope(const Rect& pixels)
    : m_previous(Pipeline::instance().scissor()), m_previousReads(Pipeline::instance().scissorReads()) {
    // Rounds outwards, so partly covered pixels are kept: x 10.4 with width 5.2 becomes 10 to 16,
    // a width of 6. A negative size becomes 0.
    const glm::ivec2 low = glm::floor(Vec2(pixels.x, pixels.y));
    const glm::ivec2 high = glm::ceil(Vec2(pixels.x + pixels.width, pixels.y + pixels.height));
    Pipeline::instance().SetScissor(glm::ivec4(low, glm::max(high - low, 0)));
}

// The other constructor has already saved the previous state, so this only sets the same rectangle
// again with its limit on reads, at least 0.
ScissorScope::ScissorScope(const Rect& pixels, int reads) : ScissorScope(pixels) {
    Pipeline::instance().SetScissor(Pipeline::instance().scissor(), std::max(reads, 0));
}

ScissorScope::~ScissorScope() {
    Pipeline::instance().SetScissor(m_previous, m_previousReads);
}

void Blit(const Handle<Texture>& source, const Handle<RenderTexture>& destination) {
    const Handle<RenderTexture> target = destination ? destination : gl::ScreenTexture();
    // Copying a texture onto itself is already done, and a destination without storage cannot
    // receive anything.
    if (source == target || !target->IsCreated())
        return;
    // A missing source counts as transparent black, so the destination does not keep its old
    // image. Its depth is left alone.
    if (!source || !source->IsCreated()) {
        const TargetScope scope(target);
        Clear(false, true, Color(0));
    } else if (source.As<RenderTexture>() && source->storage()->CanCopyTo(*target->storage())) {
        // The direct copy needs no draw and leaves the active target as it is. Other textures, and
        // storages that cannot be copied to each other, take the drawn path below.
        source->storage()->CopyTo(target->storage());
    } else {
        Owned<Material>& copy = Global<Blitter>().copy;
        if (!copy)
            copy = Create<Material>(Shader::Find("Engine/Copy"));
        // A copy that has to be drawn is still a copy, and is not cut short.
        const WholeTarget unlimited;
        Blit(source, target, copy);
    }
}

void Blit(const Handle<Texture>& source, const Handle<RenderTexture>& destination, const Handle<Material>& material,
          int pass) {
    static const PropertyId kMainTex = "_MainTex";
    // Returns before the target is touched, so a material without an effect leaves the destination
    // unchanged.
    if (!material->effect())
        return;
    PropertyBlock properties;
    // Set in a block for this draw only, so the material's own _MainTex is not changed.
    if (source)
        properties.SetTexture(kMainTex, source);
    const TargetScope scope(destination);
    const auto draw = [&](int index) {
        Pipeline::instance().DrawFullScreen({*material->effect(), index, *material, &properties});
    };
    // A single pass is drawn alone; otherwise the passes run in order into the same target, each
    // over the result of the last.
    if (pass != kAllPasses) {
        draw(pass);
        return;
    }
    for (int index = 0; index < material->passCount(); ++index)
        draw(index);
}

void DrawFullScreen(const RenderTarget& target, const Handle<Material>& material, int pass) {
    if (!material->effect())
        return;
    const TargetScope scope(target);
    Pipeline::instance().DrawFullScreen({*material->effect(), pass, *material});
}

void DrawMeshNow(const Handle<Mesh>& mesh, const Mat4& matrix, const Handle<Material>& material, int pass,
                 int subMesh) {
    // Draws into whatever target and view are active, and opens no scope of its own.
    if (material->effect())
        Pipeline::instance().Draw({*material->effect(), pass, *material}, {&mesh->buffers(), matrix}, subMesh);
}

void DrawProceduralNow(const Handle<Material>& material, int pass, int vertexCount, int instanceCount) {
    if (material->effect())
        Pipeline::instance().DrawProcedural({*material->effect(), pass, *material}, vertexCount, instanceCount);
}

void DrawMesh(QueuedDraw draw, const Mat4& matrix) {
    // The span points at the caller's matrix, which is fine because Enqueue copies it before
    // returning.
    Enqueue(std::move(draw), {&matrix, 1}, false);
}
void DrawMeshInstanced(QueuedDraw draw, std::span<const Mat4> matrices) {
    Enqueue(std::move(draw), matrices, true);
}

void SetRandomWriteTarget(int slot, Handle<ComputeBuffer> buffer) {
    Pipeline::instance().randomWriteTargets.at(slot) = buffer;
}
void ClearRandomWriteTargets() {
    Pipeline::instance().randomWriteTargets = {};
}

void Fence::Wait() const {
    gl::Context::Require();
    // Orders earlier shader writes before later GL commands. It does not make the CPU wait for the
    // GPU.
    glMemoryBarrier(GL_ALL_BARRIER_BITS);
}

Handle<Material> skybox() {
    return Global<gl::RenderLists>().skybox;
}
void setSkybox(Handle<Material> material) {
    Global<gl::RenderLists>().skybox = material;
}

} // namespace engine::Graphics
