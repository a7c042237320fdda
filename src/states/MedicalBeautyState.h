#pragma once

#include "core/AsyncResultBox.h"
#include "core/ObjectReference.h"
#include "core/Types.h"
#include "document/entities/ControlVertexShapeDataEntity.h"
#include "shaping/AvatarFaceShape.h"
#include "ui/WindowScriptBase.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class AvatarEx;
class MedicalBeautyScopedRegionCameraController;

namespace engine {
class Material;
class Tween;
} // namespace engine

namespace AModules {
class BlendShape;
class ControlVertexShape;
} // namespace AModules

namespace ADE {
class AvatarPrimaryDataEntity;
class IDParameterTable;
class MeshDataEntity;
class MeshDiffDataEntity;
class MeshVertMatchDataEntity;
class NamedMeshVertTableData;
class SkeletonDataEntity;
} // namespace ADE

namespace com::corvantad::qn {
enum class ErrorCode : int;
}

namespace SdkApp {

class AvatarViewport;

/// The state in which the host edits the main avatar's face shape. Edits go straight into the avatar's own face-shape
/// table, so the document holds them at once; only SaveToServer sends them. Every change re-bakes the whole working
/// head into the head, the lashes, the eye shadow, the body's neck and, where asked, the hairline.
///
/// When OnShow could not build the set-up (no main avatar, no head, or a head diff that does not fit the generated
/// face), every operation does nothing and every reading answers its empty value. So it does once the avatar has been
/// destroyed, and after OnClose: callbacks that are still on their way find an emptied state, skip their work and still
/// run once.
class MedicalBeautyState final : public WindowScriptBase {
public:
    static constexpr std::string_view kName = "MedicalBeautyState";

    using ParamKind = AModules::AvatarFaceShape::ParamKind;
    using ParamCameraType = AModules::AvatarFaceShape::ParamCameraType;
    using BlendShapeParam = AModules::AvatarFaceShape::BlendShapeParam;
    using HairLineParam = AModules::AvatarFaceShape::HairLineParam;
    using RegionName = AModules::AvatarFaceShape::ControlVertexShapeRegionName;
    using CurveLineName = AModules::AvatarFaceShape::CurveLineWithBlendShapeName;
    /// Runs once, when the camera has arrived or the change is on.
    using Finished = std::function<void()>;
    using Done = std::function<void(com::corvantad::qn::ErrorCode)>;

    MedicalBeautyState();
    ~MedicalBeautyState() override;

    void OnShow() override;
    /// Runs the face-region camera while it is on.
    void OnUpdate() override;
    /// The back key does nothing here.
    void OnBack() override {}
    /// Stops the face-region camera, hides the viewport, ends a comparison still running, and stores the edited head as
    /// the document's cached head, so that the next build of this avatar shows the face as edited.
    void OnClose() override;

    bool isBuilt() const;
    ParamKind curEditParamKind() const { return _CurEditParamKind; }
    /// None when not built.
    Ref<ADE::IDParameterTable> shapeParams() const;
    /// None once the avatar is destroyed.
    Handle<AvatarEx> avatarEx() const;

    // Edit modes. Each moves the camera to its preset and calls back once it has arrived.
    void EnterBlendShapeParamEditMode(BlendShapeParam shapeParam, Finished finishedCallback);
    /// A region above the two named ones clears the selection, unless the mode is entered from the preview.
    void EnterControlVertexShapeParamEditMode(RegionName regionName, Finished finishedCallback);
    void EnterCurveLineWithBlendShapeParamEditMode(CurveLineName shapeParam, Finished finishedCallback);
    void EnterHairLineParamEditMode(HairLineParam hairLineParam, Finished finishedCallback);
    /// Lets the user turn the avatar once the camera has arrived.
    void EnterPreviewMode(Finished finishedCallback);
    void EnterSkinPreviewByTimeMode(Finished finishedCallback);
    /// Kind 7 shows the viewport when the host allows it; leaving kind 7 hides it.
    void SetCurEditrParamKind(ParamKind paramKind);
    void setSelectedCVRegionName(RegionName regionName);
    void setSelectedCurveLineWBSName(CurveLineName lineName);
    /// Calls back at once when the preset is the current one; records the preset only once its move has started.
    void SetParamCamera(ParamCameraType paramCameraType, Finished finishedCallback);
    /// The eye slots hold the standing pose, so that the eyes do not move while being edited.
    void UpdateAvatarAnimationWithBlendShape(BlendShapeParam shapeParam);
    /// The two-finger zoom and one-finger slide around the current region's pose; only in kinds 0 and 1.
    void setEnableScopedRegionCameraController(bool enable);

    // The working head.
    void UpdateMesh(bool updateHairMesh);
    /// Skins the working head's vertices with the avatar's current pose, in world space, for the handles.
    void BakeHeadMeshVertPosition();
    void UpdateHairLineMesh(bool headMeshChanged);
    /// Stores a copy of the working head as the document's cached head, which a later build of the head prefers.
    void StoreWorkingHeadInDocument();

    // Before and after. A start backs the table up and resets one part of it; the end puts the backup back and
    // consumes it. A second start during a comparison keeps the first backup; an end without one restores nothing.
    void StartCompareBlendShape(std::span<const int> blendShapeGroup);
    void EndCompareBlendShape();
    /// An index outside the region table changes nothing.
    void StartCompareControlVertexShape(int regionIndex);
    /// Rebuilds the head even without a comparison.
    void EndCompareControlVertexShape();
    void StartCompareCurveLineWithBlendShape(int lineIndex);
    void EndCompareCurveLineWithBlendShape();
    /// Also puts back eyebrow and eyelid, which the head shows through materials.
    void StartCompareAll();
    void EndCompareAll();

    // Setting parameters. A slider value is clamped to [-1, 1] and kept in whole percent; an index outside the
    // selected region or line changes nothing.
    void SetBlendShapeParam(BlendShapeParam param, BlendShapeParam pairedParam, float val);
    /// Negative entries are skipped. Does not rebuild the head.
    void ResetBlendShapeGroup(std::span<const int> blendShapeGroup);
    /// For a double-eyelid slot: keeps the two families apart and switches the eyelid on. Whether anything changed.
    bool CheckAndUpdateEyelidType(BlendShapeParam shapeParam);
    /// 0 switches the double eyelid off; switching it on fades the eyelid in. Does not rebuild the head.
    void SetEyelidTypeParam(unsigned eyelidType);
    /// Calls back once the brow is on, or at once for no brow.
    void SetEyebrowParam(std::uint8_t eyebrowType, std::uint8_t eyebrowDensity, Finished callback);
    void SetSkinPreviewByTimeParam(float timeValue);
    void MoveControlVertex(int controlVertIndex, Vec3 diff, float effectDist, float powerParam);
    void ResetControlVertexShape(int regionIndex);
    void SetCurveLineWithBlendShapePointDeltaVal(int linePointIndex, Vec3 deltaVal);
    void ResetCurveLineWithBlendShape(int lineIndex);
    void SetHairLineParam(HairLineParam param, float val);

    // Reading. Screen positions are in pixels from the bottom left of the main camera's view, z the depth in front of
    // it; `screenDim` gets the view's size whenever a position is computed. The spans stay valid until the next call.
    float GetBlendShapeParamVal(BlendShapeParam param) const;
    std::uint8_t GetEyelidTypeParamVal() const;
    float GetHairLineParamVal(HairLineParam param) const;
    Vec3 GetBlendShapeParamScreenPosition(BlendShapeParam shapeParam, Vec2& screenDim);
    Vec3 GetHairLineParamScreenPosition(HairLineParam hairLineParam, Vec2& screenDim);
    std::span<const Vec3> GetControlVertexShapeParamValues();
    std::span<const Vec3> GetControlVeretexShapeParamScreenPosition(Vec2& screenDim);
    std::span<const float> GetControlVeretexDistances() const;
    std::span<const Vec3> GetCurveLineWithBlendShapePointValues();
    std::span<const Vec3> GetCurveLineWithBlendShapeScreenPosition(Vec2& screenDim);
    std::span<const float> GetCurveLineWithBlendShapeDistances() const;
    /// The camera's distance to the point it looks at, over the preset's own.
    float GetNormalizedViewDistance() const;

    // The server.
    /// Ends a comparison still running, and sends the face shape and the edited head of the main avatar. No answer
    /// without an avatar.
    void SaveToServer(Done callback, std::string otherAvatarToken, std::string createAvatarSeverCallBackUrl,
                      std::string extParam);
    /// Deletes an avatar of the current role; `roleId` is not used.
    void DeleteAvatar(Done callback, std::string roleId, std::string avatarId, std::string deleteAvatarSeverCallBackUrl,
                      std::string extParam);

    // Co-editing with a peer, through the link in AvatarCloudStation. Controlled, this side takes over what the peer
    // sends; controlling, it sends its camera steps, gestures, eyelid and eyebrow. Both roles share the peer's id, so
    // clearing either clears the id. A role held for one peer ends when the other role is taken for another.
    const std::string& otherUserId() const { return _OtherUserId; }
    bool isControlledByOther() const { return _IsControlledByOther; }
    bool isControllingOther() const { return _IsControllingOther; }
    /// An empty id leaves the role. Entering it stops this side's camera controllers.
    void SetControlledByOther(std::string otherUserId);
    void SetControllingOther(std::string otherUserId);
    /// The takeovers act only while controlled and built. A smooth face shape blends the blend-shape and
    /// control-vertex values towards the peer's in 0.8 s; a discrete one takes every value at once.
    void SyncFaceShapeWithPeer(const Ref<ADE::IDParameterTable>& peerFaceShape, bool isDiscrete);
    /// Rebuilds no head; the next rebuild shows it.
    void SyncPrimaryDataWithPeer(const ADE::AvatarPrimaryDataEntity& primaryData, bool isDiscrete);
    /// Glide in 0.6 s from where they are; a new placement starts them again from there. The camera's placement is
    /// its pose in the scene, the avatar's its local one.
    void SyncCameraXFormWithPeer(Vec3 pos, Quat rot, float fieldOfView, float nearClipPlane, float farClipPlane);
    void SyncAvatarXFormWithPeer(Vec3 pos, Quat rot, Vec3 scale);

private:
    /// A peer other than the one that this side shares a joint edit with, if any.
    bool IsAnotherPeer(const std::string& otherUserId) const;
    /// Enters or leaves the controlling role, for the face-region camera too.
    void SetBroadcastToOther(bool controlling);
    /// Puts the eyebrow and the eyelid back to what the table says; used where a comparison ends.
    void CheckUpdateDiscreteParams();
    void ShowAvatarViewport();
    void HideAvatarViewport();
    /// The edit modes that restore the default pose when entered from the preview.
    void RestoreThen(ParamKind previousKind, Action next);
    /// The two preview modes, in which the user turns the avatar.
    void EnterPreview(ParamKind paramKind, Finished finishedCallback);
    /// Copies the live table into the backup, unless a comparison runs; false without a table.
    bool BeginCompare();
    /// Puts the backup back and consumes it; false when no comparison runs.
    bool RestoreBackup();
    /// Ends a comparison that is still running as its own end would, so that the edits are what is kept or sent. The
    /// caller rebuilds the head.
    void EndRunningComparison();
    /// Wraps a callback so that it runs once and only touches the state while it is open.
    Action Guarded(std::function<void(MedicalBeautyState&)> work, Finished finished);
    std::shared_ptr<MedicalBeautyState> self();
    /// Clears both families of double eyelids.
    void ClearDoubleEyelids();
    void ApplyEyelidType(std::uint8_t eyelidType);
    void FadeInEyelid(const Handle<engine::Material>& eyelid);
    void StopEyelidFade();
    /// Puts on a brow that has loaded, unless another style or density has been chosen since.
    void ApplyEyebrow(const ResultBoxPtr& resultBox, const AContent::LocalContentTable::ContentInfo* row,
                      std::uint8_t eyebrowType, std::uint8_t eyebrowDensity);
    /// The head vertex of that name as the avatar stands; none when it has none.
    std::optional<Vec3> NamedBakedVertex(std::string_view vertName);

    std::vector<Vec3> _BakedHeadMeshVertPositions;
    /// What the handle positions were skinned from last: the working head, the skinning matrices and the holder's
    /// world matrix, so that a bake in the same pose skins only the vertices that have moved.
    std::vector<Vec3> _HandleSourcePositions;
    std::vector<Mat4> _HandleBoneMatrices;
    std::optional<Mat4> _HandleToWorld;
    std::vector<std::size_t> _HandleMovedVertices;
    Ref<ADE::SkeletonDataEntity> _CurMainAvatarPose;
    Ref<ADE::MeshDiffDataEntity> _OriginGenFaceHeaDiffMeshData;
    Ref<ADE::MeshDiffDataEntity> _CurGenFaceHeadDiffMeshData;
    Ref<ADE::MeshDiffDataEntity> _CurMatchedHeadDiffMeshData;
    Ref<ADE::MeshVertMatchDataEntity> _MeshVertMatchData;
    Ref<ADE::MeshDataEntity> _GenAvatarStandardSkeletonMeshData;
    Ref<ADE::IDParameterTable> _ShapeParams;
    /// The comparisons' backup alone.
    Ref<ADE::IDParameterTable> _CloneShapeParams;
    bool m_comparing = false;
    /// Whether the running comparison has taken the eyebrow and the eyelid away too.
    bool m_comparingAll = false;
    ParamCameraType _CurEditParamCameraType = ParamCameraType::Invalid;
    ParamKind _CurEditParamKind = ParamKind::Invalid;
    std::shared_ptr<ADE::NamedMeshVertTableData> _MedicalBeautyNamedVertTable;
    Ref<AModules::BlendShape> _BlendShape;
    Ref<AModules::ControlVertexShape> _ControlVertexShape;
    BlendShapeParam _CurBSShapeParam = BlendShapeParam::Invalid;
    HairLineParam _CurHairLineParam = HairLineParam::Invalid;
    Handle<AvatarViewport> _AvatarViewport;

    RegionName _SelectedCVRegionName = RegionName::Num;
    std::optional<AModules::AvatarFaceShape::ControlVertexShapeFrontFaceRegionDef> _CVRegionDef;
    std::uint32_t _SelectedRegionIndex = ~0u;
    std::shared_ptr<ADE::ControlVertexShapeDataEntity::Region> _SelectedCVShapeRegion;
    std::vector<Vec3> _CurRegionCVPositions;
    std::vector<Vec3> _CurCVValues;

    CurveLineName _SelectedCurveLineWBSName = CurveLineName::Num;
    const AModules::AvatarFaceShape::CurveLineWithBlendShapeDef* _CurCurveLineWBSDef = nullptr;
    std::vector<Vec3> _CurCurveLineWBSScreenPositions;
    std::vector<std::uint32_t> _CurCurveLinePointInMeshIndices;
    std::vector<Vec3> _CurCurveLineWBSValues;

    /// The eyelid's fade while this state runs it.
    Handle<engine::Tween> _EyelidFade;

    /// Sends the face-shape table to the peer as a discrete change, while controlling.
    void BroadcastShapeToPeer();
    /// Sends the camera's and the avatar's placement to the peer, while controlling.
    void BroadcastPlacementToPeer();
    void StopShapeBlend();

    std::string _OtherUserId;
    bool _IsControlledByOther = false;
    bool _IsControllingOther = false;
    /// The last face shape that the peer sent.
    Ref<ADE::IDParameterTable> _LastTargetShapeParams;
    /// Where a smooth takeover starts from; apart from the comparisons' backup, which it must not overwrite.
    Ref<ADE::IDParameterTable> _BlendStartShapeParams;
    Handle<engine::Tween> _ShapeBlend;
    /// Set while a new camera glide replaces the running one, which then stops where it is.
    bool m_restartingCameraGlide = false;
    /// Reused for the lookups of named vertices, so that reading handles again allocates nothing.
    std::string m_vertName;

    std::shared_ptr<MedicalBeautyScopedRegionCameraController> _ScopedRegionCameraController;
    float _DesiredViewDistance = 1;
    Handle<AvatarEx> _Avatar;
    bool m_closed = false;
};

} // namespace SdkApp
