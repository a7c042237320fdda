/*
 * Carries out a host's edits to the face shape and reads the result back as slider values and
 * points on the screen. A setter refuses an unbuilt state or an index out of range, writes to the
 * shared table _ShapeParams, and then has the mesh or the head part updated where the edit calls
 * for it. Eyelid and eyebrow changes go on after the call returns, in a fade and a content load,
 * so their callbacks check again what still exists and is still wanted. The readers of positions
 * project baked head vertices through the main camera. Several readers return spans over buffers
 * of the state, which the next call of the same reader may overwrite.
 */
#include "avatar/AvatarEx.h"
#include "avatar/parts/AvatarHeadPart.h"
#include "content/LocalShapes.h"
#include "document/AvatarData.h"
#include "document/entities/IDParameterTable.h"
#include "document/entities/MaterialData.h"
#include "document/entities/NamedMeshVertTableData.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/Material.h"
#include "shaping/Shapers.h"
#include "states/MedicalBeautyState.h"
#include "states/camera/CameraAnimationAdjuster.h"
#include "states/camera/IAvatarCameraController.h"
#include "states/tweens/TweenUpdate.h"

#include <algorithm>

namespace SdkApp {

using namespace AModules::AvatarFaceShape;
namespace Content = AContent::LocalContentTable;

namespace {

constexpr float kEyelidFadeSeconds = 0.8f;
/// The document's shape material that holds a brow of one density.
constexpr std::uint32_t kEyebrowShapeIndex = 1;

// The enum may carry any number that the host cast into it, so both ends are tested. A value
// outside the range also serves as "no slider": callers pass over such a pair or axis and go on
// with the rest.
bool IsSlot(BlendShapeParam param) {
    return static_cast<int>(param) >= 0 && param < BlendShapeParam::Num;
}

bool IsHairLineParam(HairLineParam param) {
    return static_cast<int>(param) >= 0 && param < HairLineParam::Num;
}

/// Whether an index from the host lies in [0, count).
bool Within(int index, std::size_t count) {
    // The sign is tested before the cast, since -1 as std::size_t would be a huge number. With a
    // count of 3, the indices 0, 1 and 2 pass, and -1 and 3 fail; with a count of 0 nothing
    // passes.
    return index >= 0 && static_cast<std::size_t>(index) < count;
}

/// The main camera's projection, taken once for all the points of one reading.
struct MainView {
    Mat4 worldToCamera;
    Mat4 projection;
    engine::Rect pixels;

    // Copies the matrices and the pixel rectangle, so a view does not follow a camera that moves
    // afterwards; take a new one for each reading. Without a main camera the result is empty, and
    // callers must test it before they project.
    static std::optional<MainView> Get() {
        const Handle<engine::Camera> camera = GetMainCamera();
        if (!camera)
            return std::nullopt;
        return MainView{camera->worldToCameraMatrix(), camera->projectionMatrix(), camera->pixelRect()};
    }

    Vec2 size() const { return {pixels.width, pixels.height}; }
    Vec3 Project(Vec3 point) const { return ProjectToScreen(worldToCamera, projection, pixels, point); }
};

/// Adds to a slider and keeps it within its range.
void AddToSlider(ADE::IDParameterTable& shapeParams, BlendShapeParam slot, float delta) {
    // The clamp is on the sum, not on the step: a slider at 0.9 moved by 0.25 would reach 1.15 and
    // stops at 1, and a following step of -0.25 then leads to 0.75.
    SetSliderValue(shapeParams, slot, std::clamp(GetSliderValue(shapeParams, slot) + delta, -1.0f, 1.0f));
}

} // namespace

// Setting

void MedicalBeautyState::SetBlendShapeParam(BlendShapeParam param, BlendShapeParam pairedParam, float val) {
    // Only the first parameter must be a slider; the pair is optional and is checked on its own
    // below.
    if (!isBuilt() || !IsSlot(param))
        return;
    SetSliderValue(*_ShapeParams, param, val);
    // Comes after the slider is written, because the check is given the table and not the new
    // value. It may switch the eyelid type on, which starts the fade and tells the peer.
    CheckAndUpdateEyelidType(param);
    if (IsSlot(pairedParam))
        SetSliderValue(*_ShapeParams, pairedParam, val);
    // One update serves both sliders, so it has to follow the second write. The argument says
    // whether the hair mesh must be fitted again, and it is decided from the first parameter
    // alone.
    UpdateMesh(IsParamAffectHairMesh(param));
}

void MedicalBeautyState::ResetBlendShapeGroup(std::span<const int> blendShapeGroup) {
    if (!isBuilt())
        return;
    // Each entry is checked by itself, so one that is out of range is passed over and the others
    // are still reset. An empty group changes nothing.
    for (const int slot : blendShapeGroup) {
        if (Within(slot, static_cast<std::size_t>(BlendShapeParam::Num)))
            SetSliderValue(*_ShapeParams, static_cast<BlendShapeParam>(slot), 0);
    }
}

// Switches type 1 on when a slider that needs an eyelid type is edited while the stored type is 0.
// A type already chosen stays as it is. The result tells that the slider passed the check, not
// that the type changed: it is true in both cases.
bool MedicalBeautyState::CheckAndUpdateEyelidType(BlendShapeParam shapeParam) {
    if (!isBuilt() || !CheckEyelidType(shapeParam, _ShapeParams.get()))
        return false;
    if (_ShapeParams->GetByteParam(ParamKey_EyelidType) == 0)
        SetEyelidTypeParam(1);
    return true;
}

// Uses the table without a check, so the caller must have made sure that the state is built.
void MedicalBeautyState::ClearDoubleEyelids() {
    // Both ends belong to the range, hence the <= in the condition.
    for (int slot = static_cast<int>(BlendShapeParam::DoubleEyelidFirst);
         slot <= static_cast<int>(BlendShapeParam::DoubleEyelidLast); ++slot)
        SetSliderValue(*_ShapeParams, static_cast<BlendShapeParam>(slot), 0);
}

// Takes a wider number than the table stores so that the range can be tested before the cast: 256
// would otherwise become 0 and remove the eyelid, and 257 would become 1.
void MedicalBeautyState::SetEyelidTypeParam(unsigned eyelidType) {
    // The type is stored as a byte; a larger number must not wrap round to another type, or to none.
    if (!isBuilt() || eyelidType > 0xff)
        return;
    ApplyEyelidType(static_cast<std::uint8_t>(eyelidType));
    // Sent even if the type was stored already; BroadcastShapeToPeer itself does nothing unless
    // this side controls a peer.
    BroadcastShapeToPeer();
}

// Expects a built state and a type already within a byte. The stored type decides what happens:
// leaving 0 brings up an eyelid and fades it in, while returning to 0 ends the fade, tells the
// head and clears the double eyelid sliders.
void MedicalBeautyState::ApplyEyelidType(std::uint8_t eyelidType) {
    const std::uint8_t type = eyelidType;
    const std::uint8_t stored = _ShapeParams->GetByteParam(ParamKey_EyelidType);
    // An unchanged type starts no new fade. Type 0 still clears the sliders, since they can hold
    // values while the type is 0, for instance after a copy of a peer's table.
    if (type == stored) {
        if (type == 0)
            ClearDoubleEyelids();
        return;
    }
    // The old type was read before this write; the branches below compare against that copy, as
    // the table now holds the new one.
    _ShapeParams->SetByteParam(ParamKey_EyelidType, type);
    const std::shared_ptr<AvatarHeadPart> head = _Avatar ? _Avatar->headPart() : nullptr;
    if (stored == 0) {
        // Without a head, or when the head returns no material, there is nothing to fade, but the
        // type stays stored.
        if (const Handle<engine::Material> eyelid = head ? head->OnEyelidTypeChanged(type) : nullptr)
            FadeInEyelid(eyelid);
    } else if (type == 0) {
        // Otherwise the fade's next step would show the eyelid again.
        StopEyelidFade();
        if (head)
            head->OnEyelidTypeChanged(0);
        ClearDoubleEyelids();
    }
}

// Runs the material's opacity from 0 to 1 over kEyelidFadeSeconds. _EyelidFade refers to the tween
// while it runs, so that StopEyelidFade can reach it, and the handlers empty it when the fade
// ends.
void MedicalBeautyState::FadeInEyelid(const Handle<engine::Material>& eyelid) {
    // An earlier fade must lose its callback first, or it could go on writing an opacity of its
    // own.
    StopEyelidFade();
    // A new eyelid is opaque; it must not show so for the frame before the fade's first step.
    eyelid->SetFloat("_GlobalOpaque", 0);
    const Handle<TweenUpdate2> fade = TweenUpdate2::Add(_Avatar->node(), kEyelidFadeSeconds, 1)->From(0);
    // The tween may outlive the state, so its callbacks hold the state weakly and lock it only to
    // empty _EyelidFade.
    const std::weak_ptr<MedicalBeautyState> owner = self();
    // The material is held weakly: a comparison or a rebuild may replace it, which ends the fade.
    fade->UpdateCallback = [eyelid, fade, owner](float opaque) {
        if (eyelid) {
            eyelid->SetFloat("_GlobalOpaque", opaque);
            return;
        }
        fade->setEnabled(false);
        fade->UpdateCallback = nullptr;
        if (const auto state = owner.lock())
            state->_EyelidFade = {};
    };
    fade->AddCompletionHandler([owner](const Handle<engine::Tween>&) {
        if (const auto state = owner.lock())
            state->_EyelidFade = {};
    });
    // The avatar's tween of this kind is shared; whoever takes it over cuts the fade short, which then ends at once.
    fade->AddInterruptionHandler([eyelid, fade, owner](const Handle<engine::Tween>&) {
        if (eyelid)
            eyelid->SetFloat("_GlobalOpaque", 1);
        fade->UpdateCallback = nullptr;
        if (const auto state = owner.lock())
            state->_EyelidFade = {};
    });
    _EyelidFade = fade;
}

// Can be called with no fade running: the cast then gives an empty handle and only the field is
// reset. Dropping the callback as well as disabling the tween keeps a later step from touching the
// material.
void MedicalBeautyState::StopEyelidFade() {
    if (const Handle<TweenUpdate2> fade = _EyelidFade.As<TweenUpdate2>()) {
        fade->setEnabled(false);
        fade->UpdateCallback = nullptr;
    }
    _EyelidFade = {};
}

// The callback runs on the early returns as well as after a load, and an empty one is replaced so
// that the code below can call it without a test. It may run before this method returns, so a
// caller must not count on it being later.
void MedicalBeautyState::SetEyebrowParam(std::uint8_t eyebrowType, std::uint8_t eyebrowDensity, Finished callback) {
    const Finished finished = callback ? std::move(callback) : [] {};
    // Type and density together make up the choice: the same type in another density counts as a
    // change and loads its own content.
    if (!isBuilt() || (_ShapeParams->GetByteParam(ParamKey_EyebrowType) == eyebrowType &&
                       _ShapeParams->GetByteParam(ParamKey_EyebrowDensity) == eyebrowDensity)) {
        finished();
        return;
    }
    // Both bytes are stored before the load starts, because ApplyEyebrow compares them with the
    // values its request was made for.
    _ShapeParams->SetByteParam(ParamKey_EyebrowType, eyebrowType);
    _ShapeParams->SetByteParam(ParamKey_EyebrowDensity, eyebrowDensity);
    // Type 0 means no brow, and numbers from EyebrowType::Num up have no style; for these no
    // content is looked up and the peer is not told from here.
    const bool styled = eyebrowType > 0 && eyebrowType < static_cast<int>(EyebrowType::Num);
    const Content::ContentInfo* row = styled ? GetEyebrowContentInfo(eyebrowType, eyebrowDensity) : nullptr;
    if (!row) {
        // No brow, or a style that the package lacks: the head shows the face's own brows. The peer still hears of a
        // style, which its own package may hold.
        if (const auto head = _Avatar ? _Avatar->headPart() : nullptr)
            head->UpdateMedicalBeautyEyebrow();
        if (styled)
            BroadcastShapeToPeer();
        finished();
        return;
    }
    using AAsyncRequest::AsyncResultBox;
    const auto resultBox = std::make_shared<AsyncResultBox>(AsyncResultBox::ErrorActionType::CustomCallback);
    Content::AsyncLoadContent(
        resultBox, row->contentId,
        [state = self(), resultBox, eyebrowType, eyebrowDensity, finished](const Content::ContentInfo* loaded) {
            // The load's callback holds the state by a strong pointer, so the object lasts until
            // then, though it may have closed in the meantime. The values of the request are
            // captured by copy, as the table may hold a newer choice by now.
            state->Guarded(
                [&](MedicalBeautyState& open) { open.ApplyEyebrow(resultBox, loaded, eyebrowType, eyebrowDensity); },
                finished)();
        });
    BroadcastShapeToPeer();
}

// Puts a loaded brow on the head if it is still the wanted one. If type 2 is chosen and then type
// 3 while the first load runs, the table holds 3, so the result for type 2 is dropped whenever it
// arrives.
void MedicalBeautyState::ApplyEyebrow(const ResultBoxPtr& resultBox, const Content::ContentInfo* row,
                                      std::uint8_t eyebrowType, std::uint8_t eyebrowDensity) {
    // The error box polls the host, which may close this state or destroy the avatar.
    if (!resultBox->CheckAndProcessError() || !row || !isBuilt())
        return;
    // Loads end in any order: only the one of the latest choice may show.
    if (_ShapeParams->GetByteParam(ParamKey_EyebrowType) != eyebrowType ||
        _ShapeParams->GetByteParam(ParamKey_EyebrowDensity) != eyebrowDensity)
        return;
    const Ref<MaterialData> brow = Content::shapeMaterialData(*row);
    const std::shared_ptr<AvatarHeadPart> head = _Avatar->headPart();
    if (!brow || !head)
        return;
    // The document must hold the new material before the head is told to update its brow.
    _Avatar->avatarData()->SetShapeData(Content::ContentDataType::ShapeMaterial, kEyebrowShapeIndex, brow);
    head->UpdateMedicalBeautyEyebrow();
}

void MedicalBeautyState::SetSkinPreviewByTimeParam(float timeValue) {
    // The difference is measured from the stored value, not from the last one passed in, so small
    // steps add up: from 0.5, a call with 0.50005 is ignored, but a later 0.5002 is stored.
    if (!isBuilt() || std::abs(timeValue - _ShapeParams->GetFloatParam(ParamKey_SkinPreviewByTimeValue)) <= 0.0001f)
        return;
    _ShapeParams->SetFloatParam(ParamKey_SkinPreviewByTimeValue, timeValue);
    if (const auto head = _Avatar ? _Avatar->headPart() : nullptr)
        head->UpdateMedicalBeautySkinPreviewByTime();
}

// Moves a vertex of the selected region only. The index counts within that region: with 12 control
// vertices, 0 to 11 are accepted.
void MedicalBeautyState::MoveControlVertex(int controlVertIndex, Vec3 diff, float effectDist, float powerParam) {
    // The host's index reaches the native shaper unsigned: -1 must not become a vertex of another region.
    if (!isBuilt() || !_SelectedCVShapeRegion ||
        !Within(controlVertIndex, _SelectedCVShapeRegion->info.controlVertCount))
        return;
    _ControlVertexShape->AdjustParamWithMoveControlVertex(
        _SelectedRegionIndex, static_cast<std::uint32_t>(controlVertIndex), diff, effectDist, powerParam);
    UpdateMesh(false);
}

// Takes a region by its index, which need not be the selected one.
void MedicalBeautyState::ResetControlVertexShape(int regionIndex) {
    if (!isBuilt() || !Within(regionIndex, _ControlVertexShape->dataEntity()->subtractInfo.regionCount))
        return;
    _ControlVertexShape->ResetShapeParams(static_cast<std::uint32_t>(regionIndex));
    UpdateMesh(true);
}

// Adds a movement to the sliders behind one point of the selected line, one slider for each axis.
// An axis without a slider drops its part of the movement, so the point may follow the drag in
// some directions only.
void MedicalBeautyState::SetCurveLineWithBlendShapePointDeltaVal(int linePointIndex, Vec3 deltaVal) {
    if (!isBuilt() || !_CurCurveLineWBSDef || !Within(linePointIndex, _CurCurveLineWBSDef->points.size()))
        return;
    const CurveLineWithBlendShapePoint& point = _CurCurveLineWBSDef->points[static_cast<std::size_t>(linePointIndex)];
    const std::array slots{point.xBlendShapeParam, point.yBlendShapeParam, point.zBlendShapeParam};
    for (int axis = 0; axis < 3; ++axis) {
        if (IsSlot(slots[axis]))
            AddToSlider(*_ShapeParams, slots[axis], deltaVal[axis]);
    }
    UpdateMesh(false);
}

// Works on a line by its index in curveLineWithBlendShapeDefs, whether or not it is the selected
// one.
void MedicalBeautyState::ResetCurveLineWithBlendShape(int lineIndex) {
    if (!isBuilt() || !Within(lineIndex, curveLineWithBlendShapeDefs.size()))
        return;
    for (const CurveLineWithBlendShapePoint& point :
         curveLineWithBlendShapeDefs[static_cast<std::size_t>(lineIndex)].points) {
        for (const BlendShapeParam slot : {point.xBlendShapeParam, point.yBlendShapeParam, point.zBlendShapeParam}) {
            if (IsSlot(slot))
                SetSliderValue(*_ShapeParams, slot, 0);
        }
    }
    UpdateMesh(false);
}

void MedicalBeautyState::SetHairLineParam(HairLineParam param, float val) {
    if (!isBuilt() || !IsHairLineParam(param))
        return;
    _ShapeParams->SetFloatParam(hairlineParamItems[static_cast<std::size_t>(param)].paramId, val);
    UpdateHairLineMesh(false);
}

// Reading

float MedicalBeautyState::GetBlendShapeParamVal(BlendShapeParam param) const {
    return isBuilt() && IsSlot(param) ? GetSliderValue(*_ShapeParams, param) : 0;
}

std::uint8_t MedicalBeautyState::GetEyelidTypeParamVal() const {
    return isBuilt() ? _ShapeParams->GetByteParam(ParamKey_EyelidType) : 0;
}

float MedicalBeautyState::GetHairLineParamVal(HairLineParam param) const {
    if (!isBuilt() || !IsHairLineParam(param))
        return 0;
    return _ShapeParams->GetFloatParam(hairlineParamItems[static_cast<std::size_t>(param)].paramId);
}

// Finds a vertex of the baked head by its name. The name is copied into a member string because
// the lookup takes a string and not a view; as that member is rewritten on each call, the method
// is not const.
std::optional<Vec3> MedicalBeautyState::NamedBakedVertex(std::string_view vertName) {
    if (!isBuilt() || !_MedicalBeautyNamedVertTable || vertName.empty())
        return std::nullopt;
    m_vertName.assign(vertName);
    const ADE::NamedMeshVertTableData::VertInfo* vertex = _MedicalBeautyNamedVertTable->FindVertInfo(m_vertName);
    // The table and the baked mesh are separate data, so an index found by name may still lie past
    // the last baked vertex.
    if (!vertex || vertex->index >= _BakedHeadMeshVertPositions.size())
        return std::nullopt;
    return _BakedHeadMeshVertPositions[vertex->index];
}

// The zero vector stands for failure, and screenDim is then left untouched; a caller should set it
// beforehand if it reads it regardless.
Vec3 MedicalBeautyState::GetBlendShapeParamScreenPosition(BlendShapeParam shapeParam, Vec2& screenDim) {
    if (!IsSlot(shapeParam))
        return Vec3(0);
    const std::optional<Vec3> vertex = NamedBakedVertex(itemOf(shapeParam).displayName);
    const std::optional<MainView> view = MainView::Get();
    if (!vertex || !view)
        return Vec3(0);
    screenDim = view->size();
    return view->Project(*vertex);
}

Vec3 MedicalBeautyState::GetHairLineParamScreenPosition(HairLineParam hairLineParam, Vec2& screenDim) {
    if (!IsHairLineParam(hairLineParam))
        return Vec3(0);
    const std::optional<Vec3> vertex =
        NamedBakedVertex(hairlineParamItems[static_cast<std::size_t>(hairLineParam)].displayName);
    const std::optional<MainView> view = MainView::Get();
    if (!vertex || !view)
        return Vec3(0);
    screenDim = view->size();
    return view->Project(*vertex);
}

// Gives one vector for each control vertex of the selected region, unpacked from the single
// unsigned number that the table keeps under that vertex's name hash.
std::span<const Vec3> MedicalBeautyState::GetControlVertexShapeParamValues() {
    if (!isBuilt() || !_SelectedCVShapeRegion || !_CVRegionDef)
        return {};
    const std::vector<std::uint32_t>& keys =
        _SelectedCVShapeRegion->GetControlVertexNameHashes(_CVRegionDef->regionName);
    _CurCVValues.resize(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i)
        _CurCVValues[i] = AModules::ControlVertexShape::UnpackVec3Position(_ShapeParams->GetUIntParam(keys[i]));
    return _CurCVValues;
}

std::span<const Vec3> MedicalBeautyState::GetControlVeretexShapeParamScreenPosition(Vec2& screenDim) {
    if (!isBuilt() || !_SelectedCVShapeRegion)
        return {};
    const ADE::SharedArray<std::int32_t> indices =
        _ControlVertexShape->dataEntity()->GetControlVertexInMeshIndices(_SelectedRegionIndex);
    const std::optional<MainView> view = MainView::Get();
    if (indices.empty() || !view)
        return {};
    _CurRegionCVPositions.resize(_SelectedCVShapeRegion->info.controlVertCount);
    screenDim = view->size();
    for (std::size_t i = 0; i < _CurRegionCVPositions.size() && i < indices.size(); ++i) {
        // Bounded: the region's indices come from the standard head, the baked vertices from the avatar's.
        if (Within(indices[i], _BakedHeadMeshVertPositions.size()))
            _CurRegionCVPositions[i] = view->Project(_BakedHeadMeshVertPositions[static_cast<std::size_t>(indices[i])]);
    }
    return _CurRegionCVPositions;
}

std::span<const float> MedicalBeautyState::GetControlVeretexDistances() const {
    if (!isBuilt() || !_SelectedCVShapeRegion)
        return {};
    return _ControlVertexShape->dataEntity()->GetControlVertexDistances(_SelectedRegionIndex).vector();
}

std::span<const Vec3> MedicalBeautyState::GetCurveLineWithBlendShapePointValues() {
    if (!isBuilt() || !_CurCurveLineWBSDef)
        return {};
    // An axis without a slider reads as 0, so a point always has three components.
    const auto value = [&](BlendShapeParam slot) { return IsSlot(slot) ? GetSliderValue(*_ShapeParams, slot) : 0; };
    _CurCurveLineWBSValues.resize(_CurCurveLineWBSDef->points.size());
    for (std::size_t i = 0; i < _CurCurveLineWBSValues.size(); ++i) {
        const CurveLineWithBlendShapePoint& point = _CurCurveLineWBSDef->points[i];
        _CurCurveLineWBSValues[i] =
            Vec3(value(point.xBlendShapeParam), value(point.yBlendShapeParam), value(point.zBlendShapeParam));
    }
    return _CurCurveLineWBSValues;
}

std::span<const Vec3> MedicalBeautyState::GetCurveLineWithBlendShapeScreenPosition(Vec2& screenDim) {
    if (!isBuilt() || !_CurCurveLineWBSDef)
        return {};
    const std::vector<CurveLineWithBlendShapePoint>& points = _CurCurveLineWBSDef->points;
    // Names are looked up only when the buffer's size differs from the line's point count. Whoever
    // selects another line must therefore empty the buffer: two lines of 5 points each could not
    // be told apart by size.
    if (_CurCurveLineWBSScreenPositions.size() != points.size()) {
        _CurCurveLineWBSScreenPositions.assign(points.size(), Vec3(0));
        // Marks a point whose name is not found. The largest unsigned number is never below the
        // count of baked vertices, so the bounds test in the loop below passes over it.
        _CurCurveLinePointInMeshIndices.assign(points.size(), ~0u);
        for (std::size_t i = 0; i < points.size(); ++i) {
            if (const auto* vertex = _MedicalBeautyNamedVertTable
                                         ? _MedicalBeautyNamedVertTable->FindVertInfo(std::string(points[i].vertName))
                                         : nullptr)
                _CurCurveLinePointInMeshIndices[i] = vertex->index;
        }
    }
    const std::optional<MainView> view = MainView::Get();
    // Without a camera the last positions are returned, not an empty span, and screenDim keeps its
    // value.
    if (!view)
        return _CurCurveLineWBSScreenPositions;
    screenDim = view->size();
    for (std::size_t i = 0; i < points.size(); ++i) {
        // A point without a vertex keeps what it had: the zero vector at first.
        if (const std::uint32_t index = _CurCurveLinePointInMeshIndices[i]; index < _BakedHeadMeshVertPositions.size())
            _CurCurveLineWBSScreenPositions[i] = view->Project(_BakedHeadMeshVertPositions[index]);
    }
    return _CurCurveLineWBSScreenPositions;
}

std::span<const float> MedicalBeautyState::GetCurveLineWithBlendShapeDistances() const {
    if (!isBuilt() || !_CurCurveLineWBSDef)
        return {};
    return _CurCurveLineWBSDef->normalizedDistances;
}

// Gives the camera's distance from the point it last looked at as a multiple of the desired one:
// 0.75 against a desired 0.5 gives 1.5. The answer is 1, as if the distance were right, when there
// is no camera or adjuster, or when the desired distance is too small to divide by.
float MedicalBeautyState::GetNormalizedViewDistance() const {
    const Handle<engine::Camera> camera = GetMainCamera();
    const Handle<CameraAnimationAdjuster> player = SceneCameraAdjuster();
    if (!camera || !player || _DesiredViewDistance <= 0.01f)
        return 1;
    return glm::distance(camera->node()->position(), player->lastLookAtPosition()) / _DesiredViewDistance;
}

} // namespace SdkApp
