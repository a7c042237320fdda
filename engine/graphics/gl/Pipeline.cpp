/*
 * Turns draws, clears and kernel dispatches into OpenGL calls on the current target, viewport,
 * view and scissor. A draw goes through BeginDraw, which picks the program, fills in the built-in
 * values and lets the program pull its inputs through Pipeline::Inputs; BindVertices then connects
 * the streams and the draw is issued. The storage behind the target is looked up again for each
 * draw or clear, so a new target reaches OpenGL only then. Copies of target textures that draws
 * read are shared until the next SetTarget. For compute, UseKernel has to come before Dispatch,
 * which runs whatever program is in use.
 */
#include "engine/graphics/gl/Pipeline.h"

#include "engine/base/Global.h"
#include "engine/base/Time.h"
#include "engine/graphics/gl/StockTextures.h"
#include "engine/graphics/gl/TextureStorage.h"

#include <glm/gtc/type_ptr.hpp>

#include <algorithm>

namespace engine::gl {
namespace {

struct BuiltInNames {
    PropertyId model = "u_Model";
    PropertyId normalMatrix = "u_NormalMatrix";
    PropertyId view = "u_View";
    PropertyId inverseView = "u_InverseView";
    PropertyId projection = "u_Projection";
    PropertyId viewProjection = "u_ViewProjection";
    PropertyId cameraPosition = "u_CameraPosition";
    PropertyId cameraParams = "u_CameraParams";
    PropertyId targetSize = "u_TargetSize";
    PropertyId time = "u_Time";
};
// Built once, so that setting a built-in on each draw starts from a ready PropertyId and not from
// its text.
const BuiltInNames kBuiltIn;

// How one vertex stream is laid out in its buffer, and the constant that each vertex gets when the
// mesh lacks the stream, such as white for colors.
struct Attribute {
    int components;
    GLenum type;
    int stride;
    Vec4 whenAbsent;
};

constexpr Attribute kUv{2, GL_FLOAT, sizeof(Vec2), {0, 0, 0, 1}};
// The order has to follow Stream, because one index picks the entry here, the mesh's buffer, the
// attribute location and the binding.
constexpr std::array<Attribute, kAttributeCount> kAttributes{{
    {3, GL_FLOAT, sizeof(Vec3), {0, 0, 0, 1}},
    {3, GL_FLOAT, sizeof(Vec3), {0, 0, 1, 0}},
    {4, GL_FLOAT, sizeof(Vec4), {1, 0, 0, 1}},
    {4, GL_UNSIGNED_BYTE, sizeof(Color32), {1, 1, 1, 1}},
    kUv,
    kUv,
    kUv,
    kUv,
}};
/// The binding of the instances' matrices, and the first of their four locations.
constexpr GLuint kInstanceAttribute = kAttributeCount;

// Records the formats once, so that a draw only has to swap buffers. Attribute i reads from
// binding i, which is OpenGL's initial state and is left alone for the mesh streams.
Name MakeVertexArray() {
    Name vertexArray(Name::VertexArray);
    glBindVertexArray(vertexArray);
    for (GLuint i = 0; i < kAttributeCount; ++i) {
        // Only the byte colors are normalized, so that 255 reaches the shader as 1.0.
        glVertexAttribFormat(i, kAttributes[i].components, kAttributes[i].type, kAttributes[i].type != GL_FLOAT, 0);
    }
    for (GLuint column = 0; column < 4; ++column) {
        glVertexAttribFormat(kInstanceAttribute + column, 4, GL_FLOAT, GL_FALSE, column * sizeof(Vec4));
        // The four columns of a matrix share one binding at offsets 0, 16, 32 and 48, so a single
        // buffer of matrices feeds them all.
        glVertexAttribBinding(kInstanceAttribute + column, kInstanceAttribute);
    }
    // The matrix advances once for each instance and not for each vertex.
    glVertexBindingDivisor(kInstanceAttribute, 1);
    return vertexArray;
}

/// The inverse transpose up to a positive factor, and finite for a flattened object too.
Mat3 NormalMatrix(const Mat3& m, bool mirrored) {
    // The cofactors are the inverse transpose times the determinant, with no division. A scale of
    // (2, 1, 1) gives the diagonal (1, 2, 2), which is twice (0.5, 1, 1), and a scale of (1, 1, 0)
    // gives (0, 0, 1) where an inverse would divide by zero. A negative determinant would turn the
    // normals around, hence the change of sign for a mirrored matrix. Lengths are not kept.
    const Mat3 cofactors(glm::cross(m[1], m[2]), glm::cross(m[2], m[0]), glm::cross(m[0], m[1]));
    return mirrored ? -cofactors : cofactors;
}

Handle<Mesh> MakeFullScreenTriangle() {
    const Handle<Mesh> mesh = Create<Mesh>();
    // The corners reach to 3 so that one triangle covers the whole square from -1 to 1. The uv
    // runs to 2 for the same reason: x = 1 lies halfway between -1 and 3, where u is 1. The order
    // is clockwise, which BeginDraw treats as the front for a model that is not mirrored.
    mesh->setVertices({{-1, -1, 0}, {-1, 3, 0}, {3, -1, 0}});
    mesh->setUv(0, {{0, 0}, {0, 2}, {2, 0}});
    mesh->SetTriangles({0, 1, 2});
    return mesh;
}

/// Holds the scissor test on for the draw call in its scope alone, so that no clear or copy after it is cut short.
class ScissorTest {
public:
    explicit ScissorTest(const std::optional<glm::ivec4>& pixels) : m_on(pixels.has_value()) {
        if (!m_on)
            return;
        glEnable(GL_SCISSOR_TEST);
        // OpenGL rejects a negative size and would keep the previous rectangle, so such a size
        // becomes 0 and nothing is drawn.
        glScissor(pixels->x, pixels->y, std::max(pixels->z, 0), std::max(pixels->w, 0));
    }
    // A copy would turn the test off when the first of the two objects ends, while the other still
    // counts on it.
    ScissorTest(const ScissorTest&) = delete;
    ScissorTest& operator=(const ScissorTest&) = delete;
    ~ScissorTest() {
        if (m_on)
            glDisable(GL_SCISSOR_TEST);
    }

private:
    bool m_on;
};

} // namespace

/// The blocks that one draw or dispatch takes its values from, in order of precedence.
class Pipeline::Inputs final : public ProgramInputs {
public:
    // Built-ins rank below the material and the globals, so a material that sets u_Time overrides
    // the pipeline's value. Only pointers and references are kept, so the object must not outlive
    // the call that it is made for.
    Inputs(Pipeline& pipeline, const Effect& effect, const ShaderState& state, const PropertyBlock* properties,
           const Effect* stateEffect = nullptr, std::span<TextureStorage* const> drawnInto = {})
        : m_pipeline(pipeline), m_effect(effect), m_stateEffect(stateEffect),
          m_drawnInto(drawnInto), m_blocks{properties, &state, &Shader::globals(), &pipeline.m_builtIns,
                                           &effect.defaults()} {}

    const PropertyBlock::Value* FindNumbers(PropertyId name) const override {
        // A block that has the name but no numbers, for instance only a texture, does not hide
        // numbers in a later block.
        return Find(name, [](const PropertyBlock::Value& value) { return !value.floats.empty(); });
    }

    const Texture* FindImage(PropertyId name, TextureDimension dimension) const override {
        const auto* found = Find(name, [&](const PropertyBlock::Value& value) {
            return value.texture && value.texture->IsCreated() && value.texture->dimension() == dimension;
        });
        return found ? found->texture.get() : nullptr;
    }

    const Texture& FindTexture(PropertyId name, TextureDimension dimension) const override {
        if (const Texture* texture = FindImage(name, dimension)) {
            // OpenGL leaves the result undefined when a draw samples a texture that it also
            // renders into, so such a texture is replaced by a copy.
            return std::ranges::count(m_drawnInto, texture->storage()) > 0 ? m_pipeline.Snapshot(*texture) : *texture;
        }
        // The effect that draws has the first say on the default. When it is a replacement, the
        // material's own effect is asked next, and black is the last resort.
        std::optional<StockTexture> stock = m_effect.DefaultTexture(name);
        if (!stock && m_stateEffect)
            stock = m_stateEffect->DefaultTexture(name);
        return *GetStockTexture(stock.value_or(StockTexture::Black), dimension);
    }

    // A buffer set by name wins over the random write target whose slot equals the shader's
    // binding number. When neither is usable the zero buffer is bound, and asking for it also
    // marks it to be cleared by Dispatch.
    GLuint FindBuffer(PropertyId name, int binding) const override {
        const auto usable = [](const Handle<ComputeBuffer>& buffer) { return buffer && buffer->IsValid(); };
        if (const auto* found = Find(name, [&](const PropertyBlock::Value& value) { return usable(value.buffer); }))
            return found->buffer->nativeBuffer();
        const auto& slots = m_pipeline.randomWriteTargets;
        return binding < std::ssize(slots) && usable(slots[binding]) ? slots[binding]->nativeBuffer()
                                                                     : m_pipeline.zeroBuffer();
    }

private:
    template <class Test>
    const PropertyBlock::Value* Find(PropertyId name, Test usable) const {
        // The test is applied block by block, so an unusable value lets the search go on instead
        // of ending it.
        for (const PropertyBlock* block : m_blocks) {
            const PropertyBlock::Value* value = block ? block->FindValue(name) : nullptr;
            if (value && usable(*value))
                return value;
        }
        return nullptr;
    }

    Pipeline& m_pipeline;
    const Effect& m_effect;
    const Effect* m_stateEffect;
    std::span<TextureStorage* const> m_drawnInto;
    std::array<const PropertyBlock*, 5> m_blocks;
};

Pipeline& Pipeline::instance() {
    return Global<Pipeline>();
}

void Pipeline::SetTarget(const RenderTarget& target, const Vec4& viewport) {
    // This happens even when the same target is set again, so the next draw that reads its target
    // copies fresh pixels.
    for (const Copy& copy : m_snapshots)
        RenderTexture::ReleaseTemporary(copy.texture);
    m_snapshots.clear();
    m_target = target;
    m_viewport = viewport;
}

void Pipeline::SetView(const View& view) {
    m_view = view;
    const Mat4 viewToWorld = glm::inverse(view.worldToView);
    m_builtIns.SetMatrix(kBuiltIn.view, view.worldToView);
    m_builtIns.SetMatrix(kBuiltIn.inverseView, viewToWorld);
    m_builtIns.SetMatrix(kBuiltIn.projection, view.projection);
    m_builtIns.SetMatrix(kBuiltIn.viewProjection, view.projection * view.worldToView);
    // The last column of the camera's matrix to world space is its translation, and so its
    // position.
    m_builtIns.SetVector(kBuiltIn.cameraPosition, viewToWorld[3]);
    m_builtIns.SetVector(kBuiltIn.cameraParams, view.cameraParams);
}

Pipeline::Attachments Pipeline::FindAttachments() const {
    // Without a first color the whole target gives way to the screen, including any depth that was
    // set with it.
    const RenderTarget target = m_target.colors[0] ? m_target : ScreenTexture();
    Attachments attachments;
    for (const Handle<RenderTexture>& color : target.colors) {
        // The colors are packed from slot 0, so a gap ends the list: with A, nothing and C, only A
        // is drawn into.
        if (!color || !color->IsCreated())
            break;
        attachments.colors[attachments.colorCount++] = color->storage();
    }
    if (target.depth && target.depth->IsCreated() && target.depth->storage()->hasDepth())
        attachments.depth = target.depth->storage();
    return attachments;
}

// Needs at least one color, since the first one gives the size; both callers return before this
// when there is none. On a target of 100 x 50, a viewport of (0.25, 0, 0.5, 1) becomes the pixels
// (25, 0, 50, 50).
glm::ivec4 Pipeline::Bind(const Attachments& attachments) const {
    TextureStorage::BindForDrawing(std::span(attachments.colors).first(attachments.colorCount), attachments.depth);
    const TextureShape& shape = attachments.colors[0]->shape();
    const glm::ivec4 pixels = glm::round(m_viewport * Vec4(shape.width, shape.height, shape.width, shape.height));
    glViewport(pixels.x, pixels.y, pixels.z, pixels.w);
    return pixels;
}

void Pipeline::Clear(bool clearDepth, bool clearColor, const Color& color, float depth) {
    if (!clearDepth && !clearColor)
        return;
    const Attachments attachments = FindAttachments();
    if (attachments.colorCount == 0)
        return;
    const glm::ivec4 pixels = Bind(attachments);
    // glClear ignores the viewport, so only a scissor rectangle can keep it inside a partial one.
    if (m_viewport != kWholeTarget) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(pixels.x, pixels.y, pixels.z, pixels.w);
    }
    // glClear obeys the write masks that the last pass left behind, so the default state replaces
    // them first.
    RenderState().Apply();
    glClearColor(color.r, color.g, color.b, color.a);
    glClearDepthf(depth);
    glClear((clearColor ? GL_COLOR_BUFFER_BIT : 0) | (clearDepth ? GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT : 0));
    glDisable(GL_SCISSOR_TEST);
}

// Does all that a draw needs apart from its vertices. The built-ins must be set before the program
// is used, because that is when they are read.
bool Pipeline::BeginDraw(const DrawCall& call, const Mat4& model, bool instanced) {
    Program& program = call.effect.GetProgram(call.pass, call.effect.Choose(call.pass, call.material) |
                                                             (instanced ? Effect::kInstanced : 0));
    const Attachments attachments = FindAttachments();
    if (attachments.colorCount == 0)
        return false;

    const bool mirrored = glm::determinant(Mat3(model)) < 0;
    const Mat3 normalMatrix = NormalMatrix(Mat3(model), mirrored);
    const Vec2 size(attachments.colors[0]->shape().width, attachments.colors[0]->shape().height);
    m_builtIns.SetMatrix(kBuiltIn.model, model);
    m_builtIns.SetFloatArray(kBuiltIn.normalMatrix, {glm::value_ptr(normalMatrix), 9});
    // For a target of 800 x 600 this is (800, 600, 1/800, 1/600).
    m_builtIns.SetVector(kBuiltIn.targetSize, {size, 1.0f / size});
    m_builtIns.SetVector(kBuiltIn.time, {Time::time(), Time::deltaTime(), 0, 0});

    // This comes before the target is bound and the state is applied, since finding a texture may
    // make a snapshot. Whatever framebuffer and state that copy leaves behind is then replaced
    // before the draw.
    program.Use(
        Inputs(*this, call.effect, call.material, call.properties, call.material.effect().get(), attachments.colors));
    Bind(attachments);
    call.effect.file().passes[call.pass].state.Apply();
    // A mirroring matrix, such as a scale of (-1, 1, 1), reverses the winding of the triangles, so
    // the front face is swapped to keep culling the same sides.
    glFrontFace(mirrored ? GL_CCW : GL_CW);
    ++Context::counters().draws;
    return true;
}

void Pipeline::BindVertices(const Geometry& geometry, std::span<const Mat4> instances) {
    if (m_vertexArray == 0)
        m_vertexArray = MakeVertexArray();
    glBindVertexArray(m_vertexArray);
    for (GLuint i = 0; i < kAttributeCount; ++i) {
        // Procedural draws come without a mesh, and then every stream counts as absent.
        const GLuint stream = geometry.mesh ? geometry.mesh->streams[i].name() : 0;
        (stream ? glEnableVertexAttribArray : glDisableVertexAttribArray)(i);
        if (stream && geometry.skinned && i <= kTangents) {
            // The three skinned streams are interleaved: with 48 bytes for each vertex, positions
            // start at 0, normals at 16 and tangents at 32. A stream that the mesh itself lacks
            // stays absent even when skinned.
            glBindVertexBuffer(i, geometry.skinned, static_cast<GLintptr>(i * sizeof(Vec4)), sizeof(SkinnedVertex));
        } else {
            glBindVertexBuffer(i, stream, 0, kAttributes[i].stride);
        }
        // The constant belongs to the context and not to the vertex array, so it is set again on
        // each draw.
        if (!stream)
            glVertexAttrib4fv(i, glm::value_ptr(kAttributes[i].whenAbsent));
    }
    m_instances.Upload(instances);
    glBindVertexBuffer(kInstanceAttribute, m_instances.name(), 0, sizeof(Mat4));
    for (GLuint column = 0; column < 4; ++column) {
        (instances.empty() ? glDisableVertexAttribArray : glEnableVertexAttribArray)(kInstanceAttribute + column);
    }
}

void Pipeline::Draw(const DrawCall& call, const Geometry& geometry, int subMesh, std::span<const Mat4> instances) {
    const std::vector<int>& starts = geometry.mesh->subMeshStarts;
    // With starts of {0, 36, 60}, sub-mesh 1 has the 24 indices from 36 on, at byte offset 144,
    // and sub-mesh 2 is refused. A mesh that holds just the initial 0 has no sub-mesh at all.
    if (subMesh < 0 || subMesh + 1 >= std::ssize(starts))
        throw OutOfRangeError("There is no such sub-mesh.");
    const int indexCount = starts[subMesh + 1] - starts[subMesh];
    if (indexCount == 0 || !BeginDraw(call, geometry.model, !instances.empty()))
        return;
    BindVertices(geometry, instances);
    // The index buffer binding is stored in the vertex array, so it has to follow BindVertices,
    // which binds that array.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, geometry.mesh->streams[kIndices].name());
    // NOLINTNEXTLINE(performance-no-int-to-ptr): OpenGL takes the offset as a pointer.
    const auto* offset = reinterpret_cast<const void*>(starts[subMesh] * sizeof(std::int32_t));
    // Begins only after BeginDraw, so that the snapshots made there are not cut short either.
    const ScissorTest limit(m_scissor);
    glDrawElementsInstanced(GL_TRIANGLES, indexCount, GL_UNSIGNED_INT, offset,
                            std::max(1, static_cast<int>(instances.size())));
}

void Pipeline::DrawFullScreen(const DrawCall& call) {
    if (!m_triangle)
        m_triangle = MakeFullScreenTriangle();
    // The geometry keeps its identity matrix, and the triangle has a single sub-mesh.
    Draw(call, {&m_triangle->buffers()}, 0);
}

void Pipeline::DrawProcedural(const DrawCall& call, int vertexCount, int instanceCount) {
    if (vertexCount <= 0 || instanceCount <= 0 || !BeginDraw(call, Mat4(1), false))
        return;
    // No buffers are connected, so the attributes hold their constants. The instanced variant is
    // not asked for even with many instances, as there are no matrices for it to read.
    BindVertices({}, {});
    const ScissorTest limit(m_scissor);
    glDrawArraysInstanced(GL_TRIANGLES, 0, vertexCount, instanceCount);
}

// Leaves the program in use for Dispatch, so no draw may come between the two. Nothing is being
// drawn into, so textures are passed as they are and never as snapshots.
void Pipeline::UseKernel(Effect& effect, int kernel, const ShaderState& state, const PropertyBlock* bindings) {
    m_builtIns.SetVector(kBuiltIn.time, {Time::time(), Time::deltaTime(), 0, 0});
    effect.GetProgram(kernel, effect.Choose(kernel, state)).Use(Inputs(*this, effect, state, bindings));
}

void Pipeline::Dispatch(glm::ivec3 groups, GLbitfield barriers) {
    if (m_mostGroups.x < 0) {
        for (int axis = 0; axis < 3; ++axis)
            glGetIntegeri_v(GL_MAX_COMPUTE_WORK_GROUP_COUNT, static_cast<GLuint>(axis), &m_mostGroups[axis]);
    }
    // A count of 0 on an axis passes, and OpenGL then runs nothing.
    if (glm::any(glm::lessThan(groups, glm::ivec3(0))) || glm::any(glm::greaterThan(groups, m_mostGroups)))
        throw OutOfRangeError("The device cannot run that number of thread groups.");
    ++Context::counters().dispatches;
    glDispatchCompute(groups.x, groups.y, groups.z);
    glMemoryBarrier(barriers);
    // The flag was raised while the inputs were bound, and it spares the upload for dispatches
    // that never touched the zeros.
    if (std::exchange(m_zerosBound, false))
        m_zeros.Upload(std::array<std::byte, 256>{});
}

const Texture& Pipeline::Snapshot(const Texture& texture) {
    const glm::ivec2 size(texture.width(), texture.height());
    glm::ivec4 region(0, 0, size);
    if (m_scissor && m_scissorReads) {
        // A scissor of (10, 10, 20, 20) with reads of 4 gives the corners (6, 6) and (34, 34), and
        // so a region of (6, 6, 28, 28). The upper corner is clamped to no less than the lower
        // one, so the size is never negative, even for a rectangle outside the texture.
        const glm::ivec2 low =
            glm::clamp(glm::ivec2(m_scissor->x, m_scissor->y) - *m_scissorReads, glm::ivec2(0), size);
        const glm::ivec2 high = glm::clamp(
            glm::ivec2(m_scissor->x + m_scissor->z, m_scissor->y + m_scissor->w) + *m_scissorReads, low, size);
        region = {low, high - low};
    }
    const auto holds = [&](const glm::ivec4& copied) {
        return copied.x <= region.x && copied.y <= region.y && copied.x + copied.z >= region.x + region.z &&
               copied.y + copied.w >= region.y + region.w;
    };
    // An earlier copy serves again if it covers the region. It shows the target as it was when
    // copied, without what has been drawn since.
    for (const Copy& copy : m_snapshots) {
        if (copy.original == texture.instanceId() && holds(copy.region))
            return *copy.texture;
    }
    // The copy has the full size even when only a region is filled, so that the shader's texture
    // coordinates hold for it unchanged.
    const Handle<RenderTexture> copy = RenderTexture::GetTemporary({.width = texture.width(),
                                                                    .height = texture.height(),
                                                                    .format = texture.format(),
                                                                    .filterMode = texture.filterMode(),
                                                                    .wrapMode = texture.wrapMode()});
    if (!copy->IsCreated()) {
        DestroyImmediate(copy);
        throw OutOfMemoryError("There is no room for a copy of the render target.");
    }
    // This handle keeps the copy until SetTarget releases it, so the returned reference is valid
    // up to then.
    m_snapshots.push_back({texture.instanceId(), region, copy});
    texture.storage()->CopyTo(copy->storage(), region);
    return *copy;
}

GLuint Pipeline::zeroBuffer() {
    if (m_zeros.name() == 0)
        m_zeros.Upload(std::array<std::byte, 256>{});
    m_zerosBound = true;
    return m_zeros.name();
}

} // namespace engine::gl
