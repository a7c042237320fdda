/*
 * Runs the native face capture through one handle and turns its results into a deformed mesh, a
 * node rotation and a debug overlay. Awake creates the weight table that both the capture and the
 * bake use, so it must run before BindAvatar and Enable. Those two may come in either order,
 * because FixedUpdate does nothing until there is both a handle and a renderer. Disable keeps the
 * handle for a later Enable, while Stop closes it.
 */
#include "avatar/TestFaceMotion.h"

#include "avatar/AvatarHelper.h"
#include "core/FaceRequests.h"
#include "document/AvatarData.h"
#include "document/entities/BlendShapeDataEntities.h"
#include "document/entities/IDParameterTable.h"
#include "document/entities/MeshDataEntity.h"
#include "document/entities/MeshDiffDataEntity.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/Renderer.h"
#include "engine/graphics/Screen.h"
#include "engine/graphics/SkinnedMeshRenderer.h"
#include "engine/gui/Gui.h"
#include "engine/platform/Application.h"
#include "engine/scene/Node.h"
#include "shaping/Shapers.h"
#include "tessil/api/face_motion.h"

#include <imgui.h>

#include <algorithm>

namespace {

/// What the capture asks of the camera.
constexpr const char* kCameraId = "1";
constexpr std::uint32_t kFrameSize = 640;
constexpr std::uint32_t kFramesPerSecond = 15;
/// Without a rotation, the head goes back towards rest by this factor a step.
constexpr float kRotationDecay = 0.05f;
constexpr float kMarkSize = 30;
constexpr float kMarkFontSize = 36;

struct Instances {
    // Awake adds to this list and OnDestroy removes from it, which lets Shutdown reach every
    // component in between.
    std::vector<Handle<TestFaceMotion>> live;
};

Instances& instances() {
    return Global<Instances>();
}

} // namespace

TestFaceMotion::TestFaceMotion() = default;
TestFaceMotion::~TestFaceMotion() = default;

void TestFaceMotion::Shutdown() {
    // Stop calls out to the library: walk a copy.
    const std::vector<Handle<TestFaceMotion>> live = instances().live;
    for (const Handle<TestFaceMotion>& motion : live) {
        // The copy can hold components that were destroyed during the walk; their handles test
        // false.
        if (motion)
            motion->Stop();
    }
}

void TestFaceMotion::Awake() {
    instances().live.push_back(Handle<TestFaceMotion>(this));
    _BlendShapeParams = MakeRef<ADE::IDParameterTable>();
}

void TestFaceMotion::Start() {
    const Handle<TestFaceMotion> self(this);
    // The callback captures a handle and not `this`, so a draw after the component's destruction
    // finds the handle empty and does nothing.
    engine::Gui::AddWindow(self, [self] {
        if (self)
            self->DrawAlignments();
    });
}

void TestFaceMotion::BindAvatar(const Ref<AvatarData>& /*avatarData*/,
                                const Handle<engine::SkinnedMeshRenderer>& renderer,
                                const Ref<ADE::MeshDataEntity>& baseMeshData,
                                const Ref<ADE::MeshDiffDataEntity>& baseMeshDiffData) {
    _BlendShapeBaseMeshDiffData = baseMeshDiffData;
    if (!_BlendShapeCurMeshDiffData)
        _BlendShapeCurMeshDiffData = MakeRef<ADE::MeshDiffDataEntity>();
    // The shaper and its amplifies are set up once and reused; binding another head only
    // initializes the mesh again.
    if (!_BlendShape) {
        _BlendShape = MakeRef<AModules::BlendShape>();
        AModules::AvatarFaceShape::SetBlendShapeAmplifies(*_BlendShape);
    }
    const Ref<ADE::BlendShapeMeshDataEntity> shapes = AvatarHelper::GetAvatarMotionExpressionFaceBlendShapeDataEntity();
    // The order of the tests matters: both references are checked before InitializeMesh
    // dereferences them. A failure is only logged, and the renderer is bound all the same.
    if (!shapes || !baseMeshData || !_BlendShape->InitializeMesh(*baseMeshData, *shapes, *_BlendShapeParams, false))
        Log::Warning("TestFaceMotion has no motion-expression shapes for this head");
    m_targetRenderer = renderer;
}

void TestFaceMotion::Enable(const Ref<AvatarData>& avatarData) {
    // The handle is created on the first call and kept, so later calls merely enable it again.
    // When creation fails it stays empty, and the next call comes through here once more.
    if (!_FaceMotionHandle) {
        // The model that face analysis reads.
        AModules_FaceMotion_SetModelFolder(
            AAsyncRequest::DetectionModelFolder(engine::Application::streamingAssetsPath() + "/").c_str());
        _FaceMotionHandle = ABase::NativeRef::Adopt(AModules_FaceMotion_New(
            _BlendShapeParams->nativeHandle(), kCameraId, 1, kFrameSize, kFrameSize, kFramesPerSecond));
        if (!_FaceMotionHandle)
            return;
    }
    AModules_FaceMotion_Enable(_FaceMotionHandle.get(), avatarData ? avatarData->nativeHandle() : nullptr);
}

void TestFaceMotion::Disable() {
    if (_FaceMotionHandle)
        AModules_FaceMotion_Disable(_FaceMotionHandle.get());
}

void TestFaceMotion::Stop() {
    if (_FaceMotionHandle) {
        AModules_FaceMotion_Close(_FaceMotionHandle.get());
        _FaceMotionHandle.Reset();
    }
    // With no renderer, UpdateBlendShapeMesh and BakeWeights return false until BindAvatar or
    // setTargetRenderer supplies one.
    m_targetRenderer = nullptr;
}

bool TestFaceMotion::UpdateBlendShapeMesh() {
    // The capture is asked last, so without a renderer no weights are requested from it.
    if (!_FaceMotionHandle || !m_targetRenderer || !AModules_FaceMotion_GetWeights(_FaceMotionHandle.get()))
        return false;
    // The bake's own result is not passed on: true means that fresh weights arrived, even if the
    // mesh did not match and stayed as it was.
    BakeWeights();
    return true;
}

bool TestFaceMotion::BakeWeights() {
    // The result goes into a separate entity, so each bake starts from the head's own shape and
    // expressions do not pile up from one step to the next.
    if (!m_targetRenderer || !_BlendShape || !_BlendShapeBaseMeshDiffData ||
        !_BlendShape->BakeAndAccumMesh(*_BlendShapeCurMeshDiffData, *_BlendShapeBaseMeshDiffData))
        return false;
    // Must precede the reads of vertices, normals and tangents below, which come from the managed
    // side of the entity.
    _BlendShapeCurMeshDiffData->UpdateFromNative();
    // The renderer's mesh is the avatar's own, written in place.
    const Handle<engine::Mesh>& mesh = m_targetRenderer->sharedMesh();
    const std::vector<Vec3>& vertices = _BlendShapeCurMeshDiffData->vertices().vector();
    if (!mesh || static_cast<std::size_t>(mesh->vertexCount()) != vertices.size())
        return false;
    mesh->setVertices(vertices);
    mesh->setNormals(_BlendShapeCurMeshDiffData->normals().vector());
    mesh->setTangents(_BlendShapeCurMeshDiffData->tangents().vector());
    return true;
}

void TestFaceMotion::FixedUpdate() {
    if (!_FaceMotionHandle || !m_targetRenderer)
        return;
    AModules_FaceMotion_SetScreenSize(_FaceMotionHandle.get(), static_cast<std::uint32_t>(engine::Screen::width()),
                                      static_cast<std::uint32_t>(engine::Screen::height()));
    // A step without fresh weights ends here, so the rotation neither follows nor decays in it and
    // the last points remain.
    if (!UpdateBlendShapeMesh())
        return;
    // With no rotation tracked, the old one shrinks quickly: 20 degrees become 1 after one such
    // step and 0.05 after two.
    if (const float* rotation = AModules_FaceMotion_GetRotation(_FaceMotionHandle.get()))
        std::copy_n(rotation, _FaceRotation.size(), _FaceRotation.begin());
    else
        std::ranges::for_each(_FaceRotation, [](float& angle) { angle *= kRotationDecay; });
    // The array holds roll, pitch, yaw, while the node takes pitch as x, negated yaw as y and roll
    // as z: {10, 20, 30} becomes (20, -30, 10).
    node()->setLocalEulerAngles(Vec3(_FaceRotation[1], -_FaceRotation[2], _FaceRotation[0]));
    if (const float* points = AModules_FaceMotion_GetAlignmetns(_FaceMotionHandle.get())) {
        std::copy_n(points, _FaceAlignments.size(), _FaceAlignments.begin());
        m_hasAlignments = true;
    }
}

void TestFaceMotion::OnApplicationPause(bool paused) {
    if (!_FaceMotionHandle)
        return;
    // The handle survives the pause, so returning needs no new capture. A component that is
    // disabled by then is left off.
    if (paused)
        AModules_FaceMotion_Disable(_FaceMotionHandle.get());
    else if (enabled())
        AModules_FaceMotion_Enable(_FaceMotionHandle.get(), nullptr);
}

void TestFaceMotion::OnDestroy() {
    // The capture writes into the table: it stops before the table goes.
    Stop();
    // Matches the entry that Awake added, so that the list does not gather handles of destroyed
    // components.
    std::erase(instances().live, Handle<TestFaceMotion>(this));
    _BlendShapeParams = nullptr;
    _BlendShapeBaseMeshDiffData = nullptr;
    _BlendShapeCurMeshDiffData = nullptr;
    _BlendShape = nullptr;
}

void TestFaceMotion::DrawAlignments() const {
    if (!m_hasAlignments)
        return;
    ImDrawList* marks = ImGui::GetForegroundDrawList();
    // The array is flat, x before y, so a step of two visits each point once.
    for (std::size_t i = 0; i < _FaceAlignments.size(); i += 2) {
        const ImVec2 corner(_FaceAlignments[i], _FaceAlignments[i + 1]);
        // The point is the mark's top left corner, not its centre, and the box clips the glyph: a
        // point at (200, 300) draws within (200, 300) to (230, 330).
        const ImVec4 box(corner.x, corner.y, corner.x + kMarkSize, corner.y + kMarkSize);
        marks->AddText(ImGui::GetFont(), kMarkFontSize, corner, IM_COL32(255, 0, 0, 255), "o", nullptr, 0, &box);
    }
}
