#pragma once

#include "engine/graphics/ComputeBuffer.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/RenderTexture.h"
#include "engine/graphics/gl/Effect.h"
#include "engine/graphics/gl/MeshBuffers.h"

#include <optional>

namespace engine::gl {

/// A camera as shaders see it.
struct View {
    Mat4 worldToView{1};
    Mat4 projection{1};
    Vec4 cameraParams{0, 1, 1, 0};
};

struct DrawCall {
    Effect& effect; ///< The material's own, or a replacement.
    int pass;
    const Material& material;
    const PropertyBlock* properties = nullptr;
};

inline constexpr Vec4 kWholeTarget{0, 0, 1, 1};

/// The state that draws share, and the one place that issues them. Setting a target costs nothing until something is
/// drawn.
class Pipeline {
public:
    /// Use instance.
    Pipeline() { SetView({}); }
    static Pipeline& instance();

    const RenderTarget& target() const { return m_target; }
    /// In fractions of the target: x, y, width, height.
    const Vec4& viewport() const { return m_viewport; }
    void SetTarget(const RenderTarget& target, const Vec4& viewport = kWholeTarget);
    const View& view() const { return m_view; }
    void SetView(const View& view);
    /// Limits the draws that follow to these pixels of whatever target they draw into: x, y, width, height. None
    /// lifts the limit. Clears and copies are never limited.
    const std::optional<glm::ivec4>& scissor() const { return m_scissor; }
    /// How far beyond the scissor rectangle the draws read the target that they draw into; none for anywhere.
    const std::optional<int>& scissorReads() const { return m_scissorReads; }
    void SetScissor(const std::optional<glm::ivec4>& pixels, const std::optional<int>& reads = std::nullopt) {
        m_scissor = pixels;
        m_scissorReads = pixels ? reads : std::nullopt;
    }

    void Clear(bool clearDepth, bool clearColor, const Color& color, float depth);
    /// With instances, their matrices replace the geometry's.
    void Draw(const DrawCall& call, const Geometry& geometry, int subMesh, std::span<const Mat4> instances = {});
    void DrawFullScreen(const DrawCall& call);
    void DrawProcedural(const DrawCall& call, int vertexCount, int instanceCount);

    void UseKernel(Effect& effect, int kernel, const ShaderState& state, const PropertyBlock* bindings);
    /// Runs the kernel in use. `barriers` name the readers of what it writes.
    void Dispatch(glm::ivec3 groups, GLbitfield barriers);

    std::array<Handle<ComputeBuffer>, 8> randomWriteTargets;

private:
    class Inputs;

    /// The storage behind the target. It has no colours when a texture could not be created.
    struct Attachments {
        std::array<TextureStorage*, RenderTarget::kMaxColors> colors{};
        std::size_t colorCount = 0;
        TextureStorage* depth = nullptr;
    };

    Attachments FindAttachments() const;
    /// Returns the viewport in pixels.
    glm::ivec4 Bind(const Attachments& attachments) const;
    /// False when there is nothing to draw into.
    bool BeginDraw(const DrawCall& call, const Mat4& model, bool instanced);
    void BindVertices(const Geometry& geometry, std::span<const Mat4> instances);
    /// A copy of one of the target's own textures, of as much of it as the draw may read.
    const Texture& Snapshot(const Texture& texture);
    /// Stands for a missing buffer. A kernel may write into it, so it is cleared again after each dispatch that
    /// bound it.
    GLuint zeroBuffer();

    RenderTarget m_target;
    Vec4 m_viewport = kWholeTarget;
    std::optional<glm::ivec4> m_scissor;
    std::optional<int> m_scissorReads;
    View m_view;
    PropertyBlock m_builtIns;
    struct Copy {
        std::uint64_t original;
        glm::ivec4 region; ///< The pixels copied: x, y, width, height.
        Handle<RenderTexture> texture;
    };
    std::vector<Copy> m_snapshots;

    Name m_vertexArray;
    Buffer m_instances;
    Buffer m_zeros;
    bool m_zerosBound = false;
    Owned<Mesh> m_triangle;
    glm::ivec3 m_mostGroups{-1}; ///< The device's limit of thread groups on each axis, read at the first dispatch.
};

/// The render texture that stands for the screen.
Handle<RenderTexture> ScreenTexture();

} // namespace engine::gl
