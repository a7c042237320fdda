#pragma once

#include "core/AObject.h"
#include "core/Types.h"
#include "engine/scene/Component.h"

#include <array>

class AvatarData;
namespace ADE {
class IDParameterTable;
class MeshDataEntity;
class MeshDiffDataEntity;
} // namespace ADE
namespace AModules {
class BlendShape;
}
namespace engine {
class SkinnedMeshRenderer;
}

/// Makes a head follow the face that the front camera sees: the native capture writes expression weights into this
/// component's table, and each physics step with fresh weights bakes them into the bound head renderer's mesh, turns
/// this component's node by the tracked rotation and keeps the tracked points, which a debug overlay marks in red.
/// Main thread only.
class TestFaceMotion final : public engine::Component {
public:
    static constexpr std::size_t kPointCount = 106;

    TestFaceMotion();
    ~TestFaceMotion() override;

    /// Stops every live component.
    static void Shutdown();

    /// Prepares the bake for a head: `baseMeshData` is the mesh that the expressions are made for, and
    /// `baseMeshDiffData` the head's own shape, which they are added onto.
    void BindAvatar(const Ref<AvatarData>& avatarData, const Handle<engine::SkinnedMeshRenderer>& renderer,
                    const Ref<ADE::MeshDataEntity>& baseMeshData, const Ref<ADE::MeshDiffDataEntity>& baseMeshDiffData);
    /// Starts the capture; without a camera the component stays idle, and a later call tries again.
    void Enable(const Ref<AvatarData>& avatarData);
    void Disable();
    /// Closes the capture and forgets the renderer. The component can be bound and enabled again.
    void Stop();
    /// One bake with fresh weights; false, changing nothing, without them or without a head.
    bool UpdateBlendShapeMesh();

    /// The table of expression weights that the capture writes, by shape name hash, in percent.
    const Ref<ADE::IDParameterTable>& weights() const { return _BlendShapeParams; }
    /// Bakes the weights that the table holds now into the bound head; false without one. A mesh whose vertex count
    /// is not that of the result is another head's and stays as it is.
    bool BakeWeights();

    /// A renderer that has been destroyed counts as none.
    const Handle<engine::SkinnedMeshRenderer>& targetRenderer() const { return m_targetRenderer; }
    void setTargetRenderer(const Handle<engine::SkinnedMeshRenderer>& renderer) { m_targetRenderer = renderer; }
    TessilHandle faceMotionHandle() const { return _FaceMotionHandle.get(); }
    /// Roll, pitch and yaw in degrees.
    const std::array<float, 3>& faceRotation() const { return _FaceRotation; }
    /// (x, y) pairs in screen pixels from the top left.
    const std::array<float, 2 * kPointCount>& faceAlignments() const { return _FaceAlignments; }

private:
    void Awake() override;
    void Start() override;
    void FixedUpdate() override;
    void OnApplicationPause(bool paused) override;
    void OnDestroy() override;
    void DrawAlignments() const;

    Ref<ADE::IDParameterTable> _BlendShapeParams;
    Ref<ADE::MeshDiffDataEntity> _BlendShapeBaseMeshDiffData;
    Ref<ADE::MeshDiffDataEntity> _BlendShapeCurMeshDiffData;
    Ref<AModules::BlendShape> _BlendShape;
    Handle<engine::SkinnedMeshRenderer> m_targetRenderer;
    ABase::NativeRef _FaceMotionHandle;
    std::array<float, 3> _FaceRotation{};
    std::array<float, 2 * kPointCount> _FaceAlignments{};
    /// No mark is drawn before the first points.
    bool m_hasAlignments = false;
};
