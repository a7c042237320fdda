#pragma once

#include "engine/graphics/PropertyBlock.h"
#include "engine/graphics/RenderTexture.h"

#include <optional>
#include <span>

namespace engine {

class Camera;
class Material;
class Mesh;

/// Drawing outside renderers. Wherever a target is asked for, none means the screen. A pass or sub-mesh that does not
/// exist throws; a material without a shader draws nothing.
namespace Graphics {

inline constexpr int kAllPasses = -1;

RenderTarget activeTarget();
void SetRenderTarget(const RenderTarget& target);
/// Clears the active target; the stencil goes with the depth.
void Clear(bool clearDepth, bool clearColor, const Color& color, float depth = 1.0f);

/// Makes a target active until the end of a scope.
class TargetScope {
public:
    explicit TargetScope(const RenderTarget& target);
    TargetScope(const TargetScope&) = delete;
    TargetScope& operator=(const TargetScope&) = delete;
    ~TargetScope();

private:
    RenderTarget m_previous;
    Vec4 m_previousViewport;
};

/// Limits the draws in a scope to a rectangle of pixels of the target they draw into, which they still read whole.
/// Clears and copies are not limited.
class ScissorScope {
public:
    explicit ScissorScope(const Rect& pixels);
    /// For draws that read the target they draw into no farther than `reads` pixels beyond the rectangle: the copy of
    /// it that such a draw reads then holds only that part.
    ScissorScope(const Rect& pixels, int reads);
    ScissorScope(const ScissorScope&) = delete;
    ScissorScope& operator=(const ScissorScope&) = delete;
    ~ScissorScope();

private:
    std::optional<glm::ivec4> m_previous;
    std::optional<int> m_previousReads;
};

/// Copies colour, stretched and converted as needed. Without a source it writes transparent black, and from a texture
/// to itself it does nothing. No blit changes the active target.
void Blit(const Handle<Texture>& source, const Handle<RenderTexture>& destination);
/// Draws a full-screen pass. The source, when there is one, is "_MainTex" for this draw.
void Blit(const Handle<Texture>& source, const Handle<RenderTexture>& destination, const Handle<Material>& material,
          int pass = kAllPasses);

/// Draws one full-screen pass into `target`, whose depth buffer may be another texture's: the pass's depth test then
/// picks the pixels that it shades.
void DrawFullScreen(const RenderTarget& target, const Handle<Material>& material, int pass);

/// Draw at once into the active target, with the view of the camera that is rendering (identity matrices outside any).
void DrawMeshNow(const Handle<Mesh>& mesh, const Mat4& matrix, const Handle<Material>& material, int pass,
                 int subMesh = 0);
void DrawProceduralNow(const Handle<Material>& material, int pass, int vertexCount, int instanceCount = 1);

struct QueuedDraw {
    Handle<Mesh> mesh;
    Handle<Material> material;
    int subMesh = 0;
    int layer = 0;
    Handle<Camera> camera; ///< None for every camera.
    PropertyBlock properties;
};

/// Queue a draw that is sorted and replaced like a renderer's and is never culled. It is in every render until the
/// frame ends.
void DrawMesh(QueuedDraw draw, const Mat4& matrix);
void DrawMeshInstanced(QueuedDraw draw, std::span<const Mat4> matrices);

/// Offers a buffer to storage blocks with this binding whose name has no value (docs/shaders.md). Slots are 0 to 7.
void SetRandomWriteTarget(int slot, Handle<ComputeBuffer> buffer);
void ClearRandomWriteTargets();

/// Orders shaders' writes to buffers and images: whatever is issued after Wait sees all that was issued before it.
/// The CPU does not wait.
class Fence {
public:
    void Wait() const;
};

/// The material that a camera which clears to the skybox draws as a full-screen pass behind everything.
Handle<Material> skybox();
void setSkybox(Handle<Material> material);

} // namespace Graphics
} // namespace engine
