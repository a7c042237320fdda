#pragma once

#include "core/BoneMap.h"
#include "core/Types.h"
#include "engine/graphics/ComputeBuffer.h"
#include "engine/scene/Node.h"

#include <array>
#include <string>

namespace engine {
class AnimationCurve;
class Material;
class Mesh;
class RenderTexture;
} // namespace engine

/// Small services over the engine's objects. Those over the avatar's meshes and animators are in
/// avatar/AvatarEngineHelper.h.
namespace EngineHelper {

// Screen quads, with their vertices in clip space

/// A new quad, the caller's to destroy, that is never culled. The rectangle is in fractions of the screen from the top
/// left.
Handle<engine::Mesh> CreateScreenOverlayMesh(float x, float y, float width, float height);
/// The shared overlay quad of the whole screen.
Handle<engine::Mesh> GetPlatformScreenMesh();
/// The same shape with its true bounds.
Handle<engine::Mesh> GetScreenMesh();

// Render textures. None of these changes the active target.

void DrawScreenQuadToRenderTexture(const Handle<engine::RenderTexture>& rt, const Handle<engine::Material>& material,
                                   int pass = 0);
void ClearRenderTexture(const Handle<engine::RenderTexture>& rt, const Color& color);
void ClearRenderTextureByShader(const Handle<engine::RenderTexture>& rt, const Color& color);
void ClearRFloatRenderTextureByShader(const Handle<engine::RenderTexture>& rt, float value);
/// Gives the texture's depth buffer the depth of the G pass.
void CopyGBufferDepthAndClearStencil(const Handle<engine::RenderTexture>& destRT);

// Nodes and bones

/// The first node of that name from `anyBone`, which counts, upwards.
Handle<Node> FindParentTransform(const Handle<Node>& anyBone, std::string_view parentName);
/// Not true of a node and itself.
bool IsChildOf(const Handle<Node>& child, const Handle<Node>& parent);
/// Enters the bone and its descendants, depth first. Of two with one name the first stays if `checkNameConflict` is
/// set; otherwise the second throws DuplicateKeyError.
void AddToBoneTable(BoneMap& boneTable, const Handle<Node>& bone, bool checkNameConflict);
/// The table of the ancestor named `rootBoneName`; empty when there is none.
BoneMap BuildBoneTable(const Handle<Node>& anyBone, std::string_view rootBoneName, bool checkNameConflict);

/// Adds the component when the node has none.
template <class T>
Handle<T> GetComponent(const Handle<Node>& node) {
    return node->GetOrAddComponent<T>();
}

template <class T>
void DisableComponent(const Handle<Node>& node) {
    if (const Handle<T> component = node->GetComponent<T>())
        component->setEnabled(false);
}

/// At the end of the frame.
void Destroy(std::span<const Handle<engine::Material>> materials);

// Paths and conversions

/// What follows the last slash, unless that slash comes first.
std::string GetSceneObjectNameFromPathName(std::string_view fileName);
/// "/a/b" becomes "a/b/". An empty text stays empty.
std::string StandarizeMidPathName(std::string_view pathName);
std::array<float, 16> MatrixToColumnMajorFloatArray(const Mat4& matrix);
Vec4 QuaternionToVector(const Quat& rotation);
/// Replaces a curve of fewer than two keys by one that eases between the two values, from time 0 to 1.
void CheckCreateCurve(engine::AnimationCurve& curve, float startValue, float endValue);

/// A new buffer, the caller's to destroy.
template <class Range>
Handle<engine::ComputeBuffer> CreateComputeBuffer(const Range& data, int stride) {
    Owned<engine::ComputeBuffer> buffer =
        engine::Create<engine::ComputeBuffer>(static_cast<int>(std::size(data)), stride);
    buffer->SetData(data);
    return buffer.Detach();
}

/// The shared quads and materials outlast a shutdown, so there is nothing to release.
inline void Shutdown() {}

} // namespace EngineHelper
