/*
 * Builds a working copy of the main avatar's head, re-bakes it from the face-shape table and moves
 * the camera between the edit modes. OnShow collects the document's head diff, the generated face
 * and two bakers, and isBuilt then gates the operations. UpdateMesh bakes the table over the
 * untouched server head and hands the result to the head, lashes, body, hairline and the handle
 * positions. The Enter methods record the kind, restore the avatar's pose if needed and go through
 * SetParamCamera, whose callbacks hold the state. A comparison swaps values in the live table
 * against one backup, so OnClose ends it before storing the head.
 */
#include "states/MedicalBeautyState.h"

#include "avatar/AvatarEx.h"
#include "avatar/AvatarHelper.h"
#include "avatar/TestFaceMotion.h"
#include "avatar/animation/ECAnimationManager.h"
#include "avatar/parts/AvatarBodySkinPart.h"
#include "avatar/parts/AvatarHairPart.h"
#include "avatar/parts/AvatarHeadPart.h"
#include "document/AvatarData.h"
#include "document/entities/AvatarPrimaryDataEntity.h"
#include "document/entities/IDParameterTable.h"
#include "document/entities/MeshDataEntity.h"
#include "document/entities/MeshDiffDataEntity.h"
#include "document/entities/MeshVertMatchDataEntity.h"
#include "document/entities/NamedMeshVertTableData.h"
#include "document/entities/SkeletonDataEntity.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/SkinnedMeshRenderer.h"
#include "engine/scene/Node.h"
#include "host/SdkClient.h"
#include "shaping/Shapers.h"
#include "states/AvatarViewport.h"
#include "states/IAppFramework.h"
#include "states/camera/CameraAnimationAdjuster.h"
#include "states/camera/IAvatarCameraController.h"
#include "states/camera/MedicalBeautyScopedRegionCameraController.h"
#include "wardrobe/ECAvatarManager.h"

#include <algorithm>

namespace SdkApp {

using namespace AModules::AvatarFaceShape;

namespace {

// Num is the count of slots, so the valid slots are 0 to Num - 1; IsSlot relies on that.
constexpr int kSlotCount = static_cast<int>(BlendShapeParam::Num);
constexpr std::string_view kEyeEditPose = "biao_zhun_zhan_li";
constexpr std::string_view kViewportClip = "Default2JawViewport";

bool IsSlot(BlendShapeParam param) {
    return static_cast<int>(param) >= 0 && static_cast<int>(param) < kSlotCount;
}

bool IsEyeSlot(BlendShapeParam param) {
    return param >= BlendShapeParam::EyeFirst && param <= BlendShapeParam::EyeLast;
}

// A value that is no slot gets the default preset, so itemOf is not asked about an index outside
// its slots.
ParamCameraType PresetOf(BlendShapeParam param) {
    return IsSlot(param) ? itemOf(param).cameraType : ParamCameraType::Default;
}

/// The nose bridge and the chin; the values above them select nothing.
bool IsNamedRegion(MedicalBeautyState::RegionName region) {
    // The cast folds both bounds into one comparison: a negative value turns into a very large
    // unsigned one and fails as surely as Num itself does.
    return static_cast<unsigned>(region) < static_cast<unsigned>(MedicalBeautyState::RegionName::Num);
}

ParamCameraType PresetOf(MedicalBeautyState::RegionName region) {
    return IsNamedRegion(region) ? cvFrontFaceRegionDefs[static_cast<std::size_t>(region)].cameraType
                                 : ParamCameraType::Default;
}

ParamCameraType PresetOf(MedicalBeautyState::CurveLineName line) {
    // As with the regions, one unsigned comparison covers a negative value and one past the table;
    // both end at the default preset.
    const auto index = static_cast<std::size_t>(line);
    return index < curveLineWithBlendShapeDefs.size() ? curveLineWithBlendShapeDefs[index].cameraType
                                                      : ParamCameraType::Default;
}

/// Every mode answers once, also when there is nothing to edit.
bool AnsweredUnbuilt(bool built, const MedicalBeautyState::Finished& finishedCallback) {
    if (built)
        return false;
    if (finishedCallback)
        finishedCallback();
    // True tells the caller to return at once, since the callback has already run; running it
    // again further down would answer twice.
    return true;
}

// Looked up afresh on each call instead of being kept, because the framework may end while the
// state still exists. Callers must expect null.
std::shared_ptr<IAvatarCameraController> DefaultCameraController() {
    const auto framework = IAppFramework::running();
    return framework ? framework->cameraController() : nullptr;
}

/// Gives a renderer's mesh the vertices, and the normals and tangents where they fit, of a baked mesh.
void PutVertices(const Handle<engine::SkinnedMeshRenderer>& renderer, std::vector<Vec3> vertices,
                 std::vector<Vec3> normals = {}, std::vector<Vec4> tangents = {}) {
    const Handle<engine::Mesh> mesh = renderer ? renderer->sharedMesh() : Handle<engine::Mesh>();
    // A mesh with another vertex count is left as it is: its triangles and skin weights refer to
    // vertices by index, so a shorter or longer array would not fit them.
    if (!mesh || vertices.size() != static_cast<std::size_t>(mesh->vertexCount()))
        return;
    // Taken before the move below, after which the size of `vertices` can no longer be relied on.
    // Normals or tangents of another size, such as the empty defaults, leave what the mesh has.
    const std::size_t count = vertices.size();
    mesh->setVertices(std::move(vertices));
    if (normals.size() == count)
        mesh->setNormals(std::move(normals));
    if (tangents.size() == count)
        mesh->setTangents(std::move(tangents));
}

} // namespace

MedicalBeautyState::MedicalBeautyState() = default;
MedicalBeautyState::~MedicalBeautyState() = default;

// Needs a shared pointer that already owns the state, so it must not be called from the
// constructor.
std::shared_ptr<MedicalBeautyState> MedicalBeautyState::self() {
    return std::static_pointer_cast<MedicalBeautyState>(shared_from_this());
}

bool MedicalBeautyState::isBuilt() const {
    // An unload or another main load destroys the avatar under the state, and its document with it.
    return !m_closed && _ShapeParams && _BlendShape && _Avatar;
}

Ref<ADE::IDParameterTable> MedicalBeautyState::shapeParams() const {
    return isBuilt() ? _ShapeParams : nullptr;
}

Handle<AvatarEx> MedicalBeautyState::avatarEx() const {
    return _Avatar;
}

// The returned action holds the state by shared pointer, so it can run after the owner has let go.
// `work` is skipped once the state is closed or its avatar gone, while `finished` runs in either
// case, and after `work`, so the host sees the finished change.
Action MedicalBeautyState::Guarded(std::function<void(MedicalBeautyState&)> work, Finished finished) {
    return [state = self(), work = std::move(work), finished = std::move(finished)] {
        if (work && state->isBuilt())
            work(*state);
        if (finished)
            finished();
    };
}

// Build and close

void MedicalBeautyState::OnShow() {
    _Avatar = ECAvatarManager::mainAvatar();
    // A second OnShow on a built state stops here, which keeps the working head and a running
    // comparison. A closed state is not built again.
    if (!_Avatar || !_Avatar->avatarData() || _ShapeParams || m_closed)
        return;
    if (!_Avatar->headPart())
        return;
    AvatarData& document = *_Avatar->avatarData();
    const Ref<ADE::MeshDiffDataEntity> origin = document.headMeshData();
    if (!origin)
        return;
    // Relates the standard head mesh, which the renderer shows, to the mesh of the server's diff.
    // UpdateMesh needs it to carry the baked face over to the shown head.
    const Ref<ADE::MeshVertMatchDataEntity> match = AvatarHelper::GetStandardHeadMeshVertMatchData(
        AvatarHelper::GetStandardHeadMeshData()->meshCode(), origin->meshCode());
    const Ref<ADE::MeshDataEntity> standard = AvatarHelper::GetGenFaceStandardSkeletonMeshData();
    if (!match || !standard)
        return;
    // Baking, skinning and every named-vertex lookup index the server's diff by the generated face's vertices.
    if (origin->subtractInfo.vertCount != standard->subtractInfo.vertCount) {
        Log::Warning("MedicalBeautyState.OnShow",
                     "The avatar's head does not fit the generated face; nothing to edit.");
        return;
    }
    // This is the document's own table and not a copy: a slider that writes to it changes the
    // document in the same step.
    const Ref<ADE::IDParameterTable> shapeParams = document.primaryData()->faceShapeParamters();

    const auto baker = MakeRef<AModules::BlendShape>();
    SetBlendShapeAmplifies(*baker);
    const auto shaper = MakeRef<AModules::ControlVertexShape>(AvatarHelper::GetHeadControlVertexShapeDataEntity());
    if (!baker->InitializeMesh(*standard, *AvatarHelper::GetAvatarFaceShapeBlendShapeMeshDataEntity(), *shapeParams,
                               false) ||
        !shaper->InitializeForFrontFace(*standard, *shapeParams)) {
        Log::Warning("MedicalBeautyState.OnShow", "The face-shape bakers cannot take this head; nothing to edit.");
        return;
    }

    // The members are filled only after the last check has passed. An early return above therefore
    // leaves _ShapeParams and _BlendShape null, isBuilt stays false and no operation meets half a
    // set-up.
    _MedicalBeautyNamedVertTable = AvatarHelper::GetHeadMeshNamedVertTable();
    _OriginGenFaceHeaDiffMeshData = origin;
    _MeshVertMatchData = match;
    _GenAvatarStandardSkeletonMeshData = standard;
    _ShapeParams = shapeParams;
    _BlendShape = baker;
    _ControlVertexShape = shaper;
    // The working head starts as a copy, so baking writes into it while the origin keeps the
    // server's vertices as the base of each later bake.
    _CurGenFaceHeadDiffMeshData = MakeRef<ADE::MeshDiffDataEntity>();
    _CurGenFaceHeadDiffMeshData->CopyFrom(*origin);
    _CurMatchedHeadDiffMeshData = MakeRef<ADE::MeshDiffDataEntity>();
    UpdateMesh(true);
    // The face is edited at rest: live face motion would bake over the edits.
    TestFaceMotion::Shutdown();
}

void MedicalBeautyState::OnUpdate() {
    if (_ScopedRegionCameraController && !_ScopedRegionCameraController->IsStopped())
        _ScopedRegionCameraController->Update();
}

void MedicalBeautyState::OnClose() {
    if (_ScopedRegionCameraController)
        _ScopedRegionCameraController->Stop();
    HideAvatarViewport();
    if (isBuilt()) {
        // Must come before the rebuild: during a comparison the table holds reset values, and the
        // head stored below would otherwise show the face without the edits.
        EndRunningComparison();
        // The table may have changed without a rebuild (a group reset, an eyelid switched off).
        UpdateMesh(true);
        // Has to run while the state still counts as built; after m_closed is set or the table
        // dropped it would return without storing anything.
        StoreWorkingHeadInDocument();
        _BlendShape->Clear();
    }
    // The blend runs on the avatar, which outlives the state; the glides only move what still exists.
    StopShapeBlend();
    _LastTargetShapeParams = nullptr;
    _BlendStartShapeParams = nullptr;
    // From here on isBuilt is false for good, so a camera or pose callback that arrives later
    // skips its work and just answers its caller.
    m_closed = true;
    m_comparing = false;
    m_comparingAll = false;
    _BlendShape = nullptr;
    _ControlVertexShape = nullptr;
    _ShapeParams = nullptr;
    _OriginGenFaceHeaDiffMeshData = nullptr;
    _CurGenFaceHeadDiffMeshData = nullptr;
    _CurMatchedHeadDiffMeshData = nullptr;
    _CurMainAvatarPose = nullptr;
    _MeshVertMatchData = nullptr;
    _GenAvatarStandardSkeletonMeshData = nullptr;
    _MedicalBeautyNamedVertTable = nullptr;
    _CloneShapeParams = nullptr;
    _SelectedCVShapeRegion = nullptr;
    // Forgets the preset, so that no later request can be taken for the one that is already on.
    _CurEditParamCameraType = ParamCameraType::Invalid;
}

void MedicalBeautyState::StoreWorkingHeadInDocument() {
    if (!isBuilt() || !_Avatar->avatarData())
        return;
    // A copy, so that later edits do not change what the document holds.
    const auto cached = MakeRef<ADE::MeshDiffDataEntity>();
    cached->CopyFrom(*_CurGenFaceHeadDiffMeshData);
    cached->UpdateFromNative();
    _Avatar->avatarData()->setCachedHeadMeshData(cached);
}

// The working head

void MedicalBeautyState::UpdateMesh(bool updateHairMesh) {
    // The steps below depend on their order: bake the working head, match it to the shown mesh,
    // then derive the handles, lashes, shadow, neck and hairline from those two. Without a head or
    // a body skin part nothing is baked at all.
    if (!isBuilt())
        return;
    const std::shared_ptr<AvatarHeadPart> head = _Avatar->headPart();
    const auto body = _Avatar->GetAvatarPart<AvatarBodySkinPart>(AvatarPartType::BodySkin);
    if (!head || !body)
        return;
    ADE::MeshDiffDataEntity& working = *_CurGenFaceHeadDiffMeshData;
    ADE::MeshDiffDataEntity& matched = *_CurMatchedHeadDiffMeshData;
    // Starts from the origin on each call, so the result depends on the table alone. With a slider
    // at 0.3 that then goes to 0.5, the head shows 0.5 and not the sum 0.8. The control vertices
    // are then added in place on top of the blend shapes; in the other order this first bake would
    // overwrite them.
    _BlendShape->BakeAndAccumMesh(working, *_OriginGenFaceHeaDiffMeshData);
    _ControlVertexShape->BakeAndAccumMesh(working, working);

    // The working head has the generated face's vertices, the shown one those of the standard
    // head. The renderers, the lashes and the neck take the matched mesh; the handles, the eye
    // shadow and the hairline take the working one.
    matched.BuildWithMatchMesh(*_MeshVertMatchData, working);
    matched.UpdateFromNative();
    PutVertices(head->mainMeshRenderer(), matched.vertices().vector(), matched.normals().vector(),
                matched.tangents().vector());
    working.GetVertidces(true);
    BakeHeadMeshVertPosition();

    if (head->eyelashMeshRender()) {
        if (const Ref<ADE::MeshDataEntity> lashes = _Avatar->UpdateEyelashMeshWithHeadMesh(matched))
            PutVertices(head->eyelashMeshRender(), lashes->GetVertices(true).vector());
    }
    head->UpdateEyeOverlayShadow(_CurGenFaceHeadDiffMeshData);
    // The body's vertices follow the head at the neck; without this step a changed jaw or chin
    // would leave the body at the old shape. An avatar without a baked body mesh skips it.
    if (const Ref<ADE::MeshDataEntity> bodyMesh = _Avatar->bakedBodyMeshDataEntity()) {
        _Avatar->UpdateBodyMeshWithHeadMesh(*bodyMesh, matched);
        PutVertices(body->mainMeshRenderer(), bodyMesh->GetVertices(true).vector());
    }
    if (updateHairMesh)
        UpdateHairLineMesh(true);
}

void MedicalBeautyState::UpdateHairLineMesh(bool headMeshChanged) {
    if (!isBuilt())
        return;
    // An avatar without a hair part is normal and has no hairline to move. The hair compares
    // against the generated face, so it gets the working head and not the matched one.
    if (const auto hair = _Avatar->GetAvatarPart<AvatarHairPart>(AvatarPartType::Hair))
        hair->UpdateHairLineMesh(headMeshChanged, _GenAvatarStandardSkeletonMeshData, _CurGenFaceHeadDiffMeshData);
}

// Skins on the CPU, and just the vertices that need it. While the pose and the holder stay put, a
// vertex is done again if its source position differs from the last bake; a new pose or a moved
// holder does all of them. Dragging a handle that shifts vertices 10 and 11 gives a moved list of
// {10, 11}, and the others keep their earlier world positions.
void MedicalBeautyState::BakeHeadMeshVertPosition() {
    if (!isBuilt() || !_Avatar->rootBone())
        return;
    if (!_CurMainAvatarPose) {
        _CurMainAvatarPose = MakeRef<ADE::SkeletonDataEntity>();
        _CurMainAvatarPose->setNeedSyncToNative(false);
    }
    // A camera glide ends in the frame's update, after the animator has posed the bones afresh.
    _Avatar->FinishPose();
    _CurMainAvatarPose->CopySkeleton(_Avatar->rootBone());
    ADE::MeshDataEntity& skin = *_GenAvatarStandardSkeletonMeshData;
    std::vector<Mat4> boneMatrices = _CurMainAvatarPose->BuildBoneMatrixTable(skin.boneNames(), skin.bindPoses());
    // The pose is taken from the root bone down, relative to the holder, which may be turned and moved.
    const Handle<Node> holder = _Avatar->holderTransform();
    const std::optional<Mat4> toWorld = holder ? std::optional(holder->localToWorldMatrix()) : std::nullopt;
    const ADE::SharedArray<Vec3> working = _CurGenFaceHeadDiffMeshData->vertices();
    const std::vector<Vec3>& vertices = working.vector();
    // Sized by the first bake and kept. The minimum below guards both arrays should the working
    // head ever have another number of vertices.
    if (_BakedHeadMeshVertPositions.empty())
        _BakedHeadMeshVertPositions.resize(vertices.size());
    const std::size_t count = std::min(vertices.size(), _BakedHeadMeshVertPositions.size());
    // The size test catches the first bake, when no source positions exist yet, so that every
    // vertex counts as moved. Two missing holders compare equal; gaining or losing one counts as a
    // new pose. This must be read before the resize below, which makes the sizes match.
    const bool samePose = boneMatrices == _HandleBoneMatrices && toWorld == _HandleToWorld &&
                          _HandleSourcePositions.size() == _BakedHeadMeshVertPositions.size();
    _HandleSourcePositions.resize(_BakedHeadMeshVertPositions.size());
    _HandleMovedVertices.clear();
    for (std::size_t i = 0; i < count; ++i) {
        if (!samePose || vertices[i] != _HandleSourcePositions[i]) {
            _HandleMovedVertices.push_back(i);
            // The handle position goes back to the unskinned one first. It still holds a world
            // position from the last bake, and skinning that again would apply the pose twice.
            _HandleSourcePositions[i] = _BakedHeadMeshVertPositions[i] = vertices[i];
        }
    }
    ADE::SkeletonDataEntity::SkinVertPositions(_BakedHeadMeshVertPositions, _HandleMovedVertices, skin, boneMatrices);
    if (toWorld) {
        for (const std::size_t i : _HandleMovedVertices)
            _BakedHeadMeshVertPositions[i] = engine::TransformPoint(*toWorld, _BakedHeadMeshVertPositions[i]);
    }
    // Remembered last, after the skinning has used the matrices, as the pose that the next call
    // compares with.
    _HandleBoneMatrices = std::move(boneMatrices);
    _HandleToWorld = toWorld;
}

// Camera and modes

void MedicalBeautyState::SetParamCamera(ParamCameraType paramCameraType, Finished finishedCallback) {
    // A pose restore that ends after the close must leave the camera to the next state.
    if (AnsweredUnbuilt(isBuilt(), finishedCallback))
        return;
    // Both controllers stop before the preset is compared, so the user's hand is off the camera
    // even when no move follows. EnterPreview relies on this and starts the default controller
    // again in its callback.
    if (_ScopedRegionCameraController)
        _ScopedRegionCameraController->Stop();
    if (const auto controller = DefaultCameraController())
        controller->Stop();
    if (paramCameraType == _CurEditParamCameraType) {
        if (finishedCallback)
            finishedCallback();
        return;
    }
    const Handle<CameraAnimationAdjuster> player = SceneCameraAdjuster();
    const int preset = static_cast<int>(paramCameraType);
    if (player && preset >= 0 && preset < static_cast<int>(paramCameraDefs.size())) {
        const std::string_view clip = paramCameraDefs[static_cast<std::size_t>(preset)].cameraClipName;
        // The distance that belongs to the preset, from the clip's end pose. An end position of
        // (0, 1.5, 1) that looks at (0, 1.5, 0.2) gives 0.8. A clip without such info keeps the
        // distance of the preset before.
        float viewDistance = _DesiredViewDistance;
        if (const auto* info = player->FindClipAdjustInfo(clip))
            viewDistance = glm::length(info->endPosition - info->endLookAtPosition);
        // A refused move has called back already; recording the preset then would make the next entry a no-op.
        if (player->PlayCameraSimpleTransition(clip, player->lastLookAtPosition(), false, false,
                                               Guarded(
                                                   [](MedicalBeautyState& state) {
                                                       state.BakeHeadMeshVertPosition();
                                                       state.BroadcastPlacementToPeer();
                                                   },
                                                   finishedCallback))) {
            _CurEditParamCameraType = paramCameraType;
            _DesiredViewDistance = viewDistance;
        }
        return;
    }
    // Without camera poses in the scene, or for a preset outside the table, the camera stays where
    // it is. The preset still counts as reached, the handles are baked for the present pose and
    // the caller is answered at once.
    _CurEditParamCameraType = paramCameraType;
    BakeHeadMeshVertPosition();
    if (finishedCallback)
        finishedCallback();
}

// `next` must run in either case, since it carries the camera move and the host's callback. Coming
// from ParamCameraType it is handed to the controller, to follow the restore; otherwise, or
// without a controller, it runs before this returns.
void MedicalBeautyState::RestoreThen(ParamKind previousKind, Action next) {
    const auto controller = DefaultCameraController();
    if (previousKind == ParamKind::ParamCameraType && controller)
        controller->RestoreDefaultAvatarPosition(std::move(next));
    else
        next();
}

void MedicalBeautyState::EnterBlendShapeParamEditMode(BlendShapeParam shapeParam, Finished finishedCallback) {
    if (AnsweredUnbuilt(isBuilt(), finishedCallback))
        return;
    // Read before the kind is overwritten: RestoreThen needs to know which mode is being left. The
    // other edit modes follow the same order.
    const ParamKind previous = _CurEditParamKind;
    SetCurEditrParamKind(ParamKind::BlendShape);
    _CurBSShapeParam = shapeParam;
    RestoreThen(previous, [state = self(), preset = PresetOf(shapeParam), finished = std::move(finishedCallback)] {
        state->SetParamCamera(preset, finished);
    });
    // Does not wait for the camera: the pose and the eyelid change while the move may still be
    // under way. The move's end bakes the handles again, so they match the final pose.
    UpdateAvatarAnimationWithBlendShape(shapeParam);
    // Choosing a fan-shaped double-eyelid slot switches that family on at once.
    if (CheckAndUpdateEyelidType(shapeParam))
        UpdateMesh(false);
}

void MedicalBeautyState::EnterControlVertexShapeParamEditMode(RegionName regionName, Finished finishedCallback) {
    if (AnsweredUnbuilt(isBuilt(), finishedCallback))
        return;
    const ParamKind previous = _CurEditParamKind;
    SetCurEditrParamKind(ParamKind::ControlVertexShape);
    // From the preview a value above the named regions keeps the selection; from any other mode it clears it.
    const bool fromPreview = previous == ParamKind::ParamCameraType;
    RestoreThen(previous, [state = self(), regionName, fromPreview, finished = std::move(finishedCallback)] {
        if (!fromPreview || IsNamedRegion(regionName))
            state->setSelectedCVRegionName(regionName);
        state->SetParamCamera(PresetOf(regionName), finished);
    });
}

void MedicalBeautyState::EnterCurveLineWithBlendShapeParamEditMode(CurveLineName shapeParam,
                                                                   Finished finishedCallback) {
    if (AnsweredUnbuilt(isBuilt(), finishedCallback))
        return;
    const ParamKind previous = _CurEditParamKind;
    SetCurEditrParamKind(ParamKind::CurveLineWithBlendShape);
    setSelectedCurveLineWBSName(shapeParam);
    RestoreThen(previous, [state = self(), preset = PresetOf(shapeParam), finished = std::move(finishedCallback)] {
        state->SetParamCamera(preset, finished);
    });
}

void MedicalBeautyState::EnterHairLineParamEditMode(HairLineParam hairLineParam, Finished finishedCallback) {
    if (AnsweredUnbuilt(isBuilt(), finishedCallback))
        return;
    const ParamKind previous = _CurEditParamKind;
    if (previous != ParamKind::HairLine)
        SetCurEditrParamKind(ParamKind::HairLine);
    _CurHairLineParam = hairLineParam;
    // The user may have turned the avatar in the preview, as before the other modes.
    RestoreThen(previous, [state = self(), finished = std::move(finishedCallback)] {
        state->SetParamCamera(ParamCameraType::Default, finished);
    });
}

void MedicalBeautyState::EnterPreviewMode(Finished finishedCallback) {
    EnterPreview(ParamKind::ParamCameraType, std::move(finishedCallback));
}

void MedicalBeautyState::EnterSkinPreviewByTimeMode(Finished finishedCallback) {
    EnterPreview(ParamKind::SkinPreviewByTime, std::move(finishedCallback));
}

void MedicalBeautyState::EnterPreview(ParamKind paramKind, Finished finishedCallback) {
    if (AnsweredUnbuilt(isBuilt(), finishedCallback))
        return;
    // Set before the camera starts, so that an edit mode entered while the move is still running
    // already sees the preview as the mode it leaves.
    SetCurEditrParamKind(paramKind);
    setSelectedCVRegionName(RegionName::Num);
    const auto letUserTurnAvatar = [](MedicalBeautyState& state) {
        if (const auto controller = DefaultCameraController(); controller && state._Avatar)
            controller->Reset(state._Avatar);
    };
    // The controller takes over in the callback, after the move, because SetParamCamera has just
    // stopped it. If the default preset is already on, the callback comes at once and the user can
    // turn the avatar without any move.
    SetParamCamera(ParamCameraType::Default, Guarded(letUserTurnAvatar, std::move(finishedCallback)));
}

void MedicalBeautyState::SetCurEditrParamKind(ParamKind paramKind) {
    // Entering the curve lines again keeps the viewport that is there, since ShowAvatarViewport
    // creates one only when none exists. The second branch hides it on a real change of kind, not
    // on a repeat.
    if (paramKind == ParamKind::CurveLineWithBlendShape && SdkClient::caps().isShowAvatarViewport)
        ShowAvatarViewport();
    else if (_CurEditParamKind == ParamKind::CurveLineWithBlendShape && paramKind != _CurEditParamKind)
        HideAvatarViewport();
    _CurEditParamKind = paramKind;
}

void MedicalBeautyState::setSelectedCVRegionName(RegionName regionName) {
    if (regionName == _SelectedCVRegionName)
        return;
    _SelectedCVRegionName = regionName;
    // The old region is dropped before the new one is looked up, so a name that the region table
    // lacks ends with no region selected and not with the earlier one.
    _SelectedRegionIndex = ~0u;
    _SelectedCVShapeRegion = nullptr;
    if (!IsNamedRegion(regionName))
        return;
    _CVRegionDef = cvFrontFaceRegionDefs[static_cast<std::size_t>(regionName)];
    if (!_ControlVertexShape)
        return;
    ADE::ControlVertexShapeDataEntity& regions = *_ControlVertexShape->dataEntity();
    const std::uint32_t regionIndex = regions.GetRegionIndex(std::string(_CVRegionDef->regionName));
    // The lookup's answer is used only when it lies inside the table; anything else leaves the
    // index at ~0u and the region null.
    if (regionIndex < regions.subtractInfo.regionCount) {
        _SelectedRegionIndex = regionIndex;
        _SelectedCVShapeRegion = regions.GetRegion(regionIndex);
    }
}

void MedicalBeautyState::setSelectedCurveLineWBSName(CurveLineName lineName) {
    if (lineName == _SelectedCurveLineWBSName)
        return;
    _SelectedCurveLineWBSName = lineName;
    const auto index = static_cast<std::size_t>(lineName);
    _CurCurveLineWBSDef = index < curveLineWithBlendShapeDefs.size() ? &curveLineWithBlendShapeDefs[index] : nullptr;
}

void MedicalBeautyState::UpdateAvatarAnimationWithBlendShape(BlendShapeParam shapeParam) {
    const auto manager = _Avatar ? _Avatar->GetAnimationManager() : nullptr;
    if (!manager)
        return;
    // Eye slots play the pose and hold its end; any other slot ends that hold, so the avatar does
    // not stay frozen after the eyes.
    if (IsEyeSlot(shapeParam))
        manager->PlayAndStopAtEnd(std::string(kEyeEditPose));
    else
        manager->setIsPlayAndStopAtEnd(false);
}

void MedicalBeautyState::setEnableScopedRegionCameraController(bool enable) {
    if (!enable) {
        if (_ScopedRegionCameraController)
            _ScopedRegionCameraController->Stop();
        return;
    }
    // One controller is made at the first use and then reused. Enabling it while it runs changes
    // nothing, so a repeated call does not throw the user's zoom back to the start.
    if (!_ScopedRegionCameraController)
        _ScopedRegionCameraController = std::make_shared<MedicalBeautyScopedRegionCameraController>();
    else if (!_ScopedRegionCameraController->IsStopped())
        return;
    const Handle<CameraAnimationAdjuster> player = SceneCameraAdjuster();
    if (!player || !isBuilt())
        return;
    ParamCameraType preset = ParamCameraType::Invalid;
    if (_CurEditParamKind == ParamKind::ControlVertexShape)
        preset = PresetOf(_SelectedCVRegionName);
    else if (_CurEditParamKind == ParamKind::BlendShape)
        preset = PresetOf(_CurBSShapeParam);
    const int index = static_cast<int>(preset);
    if (index < 0 || index >= static_cast<int>(paramCameraDefs.size()))
        return;
    if (const auto* clip = player->GetClipInfo(paramCameraDefs[static_cast<std::size_t>(index)].cameraClipName)) {
        _ScopedRegionCameraController->SetDesiredViewPosition(clip->endPosition, clip->endLookAtPosition, 0.15f, 0.05f,
                                                              0.06f);
        _ScopedRegionCameraController->Reset(_Avatar);
        // Passed on at each start, because the controlling role may have been taken before this
        // controller existed.
        _ScopedRegionCameraController->setIsBroadcastToOther(_IsControllingOther);
    }
}

void MedicalBeautyState::ShowAvatarViewport() {
    // A handle whose viewport has been destroyed tests as empty, so a new one is made then;
    // otherwise the existing one is just switched on again.
    if (!_AvatarViewport && _Avatar) {
        _AvatarViewport = AvatarViewport::ShowShared(_Avatar, 0, 0.02f, 0.5f, 0.5f, AvatarViewport::BaseAxis::Width);
        _AvatarViewport->SetCameraClip(kViewportClip);
        _AvatarViewport->SetOverlayMaterial({});
    }
    if (_AvatarViewport)
        _AvatarViewport->node()->SetActive(true);
}

void MedicalBeautyState::HideAvatarViewport() {
    // Held weakly: another viewport shown since has destroyed this one.
    if (_AvatarViewport)
        engine::Destroy(_AvatarViewport->node());
    _AvatarViewport = {};
}

// Before and after

bool MedicalBeautyState::BeginCompare() {
    if (!isBuilt())
        return false;
    if (!m_comparing) {
        if (!_CloneShapeParams)
            _CloneShapeParams = MakeRef<ADE::IDParameterTable>();
        // The backup is copied before the caller resets anything, and only for the first start. If
        // a group is reset and then the whole face, the backup still holds the edits from before
        // both.
        _CloneShapeParams->CopyFrom(*_ShapeParams);
        m_comparing = true;
    }
    return true;
}

bool MedicalBeautyState::RestoreBackup() {
    if (!isBuilt() || !m_comparing)
        return false;
    // Copies the values back into the same table object. Pointing _ShapeParams at the backup
    // instead would cut the edits off from the document, which keeps its own table.
    _ShapeParams->CopyFrom(*_CloneShapeParams);
    m_comparing = false;
    m_comparingAll = false;
    return true;
}

void MedicalBeautyState::EndRunningComparison() {
    // Saved first, because RestoreBackup clears the flag. Eyebrow and eyelid are put back only if
    // the comparison had taken them away.
    const bool all = m_comparingAll;
    if (RestoreBackup() && all)
        CheckUpdateDiscreteParams();
}

void MedicalBeautyState::CheckUpdateDiscreteParams() {
    if (const auto head = _Avatar ? _Avatar->headPart() : nullptr) {
        head->UpdateMedicalBeautyEyebrow();
        head->OnEyelidTypeChanged(_ShapeParams->GetByteParam(ParamKey_EyelidType));
    }
}

void MedicalBeautyState::StartCompareBlendShape(std::span<const int> blendShapeGroup) {
    // The empty group is tested before BeginCompare, so a call that resets nothing opens no
    // comparison that a later end would have to consume.
    if (blendShapeGroup.empty() || !BeginCompare())
        return;
    ResetBlendShapeGroup(blendShapeGroup);
    UpdateMesh(true);
}

void MedicalBeautyState::EndCompareBlendShape() {
    if (RestoreBackup())
        UpdateMesh(true);
}

void MedicalBeautyState::StartCompareControlVertexShape(int regionIndex) {
    // The bounds are tested before the backup is made, for the same reason as with an empty group;
    // isBuilt comes first because _ControlVertexShape is null without a set-up.
    if (!isBuilt() || regionIndex < 0 ||
        static_cast<std::uint32_t>(regionIndex) >= _ControlVertexShape->dataEntity()->subtractInfo.regionCount)
        return;
    BeginCompare();
    ResetControlVertexShape(regionIndex);
}

void MedicalBeautyState::EndCompareControlVertexShape() {
    RestoreBackup();
    UpdateMesh(true);
}

void MedicalBeautyState::StartCompareCurveLineWithBlendShape(int lineIndex) {
    if (lineIndex < 0 || static_cast<std::size_t>(lineIndex) >= curveLineWithBlendShapeDefs.size() || !BeginCompare())
        return;
    ResetCurveLineWithBlendShape(lineIndex);
}

void MedicalBeautyState::EndCompareCurveLineWithBlendShape() {
    if (RestoreBackup())
        UpdateMesh(true);
}

void MedicalBeautyState::StartCompareAll() {
    if (!BeginCompare())
        return;
    m_comparingAll = true;
    // Resets the parameters of the document's primary data, whose table BeginCompare has just
    // backed up. BeginCompare has also made sure that the avatar exists.
    _Avatar->avatarData()->primaryData()->ResetShapeParams();
    UpdateMesh(true);
    CheckUpdateDiscreteParams();
}

void MedicalBeautyState::EndCompareAll() {
    if (!RestoreBackup())
        return;
    // The mesh follows the restored table first; the brow and the lid need their own step, as the
    // bakes do not touch the materials that show them.
    UpdateMesh(true);
    CheckUpdateDiscreteParams();
}

} // namespace SdkApp
