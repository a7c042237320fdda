/*
 * Builds an avatar from its document and keeps it posed. AsyncBuild and AsyncRebuild both go
 * through Build to Rebuild, which empties the holder node, creates the bones, makes sure of the
 * animator and then builds the parts in a fixed order. After that, Update drives the animation
 * manager, and LateUpdate applies the bone adjustments before the parts do their late work. The
 * full bone table, the baked meshes and the texture family are caches filled on first use; a
 * changed skeleton marks the bone table stale, and a rebuild drops the baked meshes.
 */
#include "avatar/AvatarEx.h"

#include "avatar/AvatarEngineHelper.h"
#include "avatar/AvatarHelper.h"
#include "avatar/BoneHashNameHelper.h"
#include "avatar/TestFaceMotion.h"
#include "avatar/animation/ECAnimationManager.h"
#include "avatar/animation/VNAnimator.h"
#include "avatar/parts/AvatarBodySkinPart.h"
#include "avatar/parts/AvatarClothesPart.h"
#include "avatar/parts/AvatarDecorationPart.h"
#include "avatar/parts/AvatarHairPart.h"
#include "avatar/parts/AvatarHeadPart.h"
#include "avatar/parts/AvatarNailPart.h"
#include "avatar/parts/MainTexture.h"
#include "content/ContentManager.h"
#include "content/assets/AssetManager.h"
#include "core/EngineHelper.h"
#include "document/AvatarData.h"
#include "document/TextureFamily.h"
#include "document/entities/AvatarPrimaryDataEntity.h"
#include "document/entities/MeshDataEntity.h"
#include "document/entities/MeshDiffDataEntity.h"
#include "document/entities/SkeletonDataEntity.h"
#include "engine/base/NameHash.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/SkinnedMeshRenderer.h"
#include "engine/graphics/Texture.h"
#include "engine/platform/Resources.h"
#include "render/CustomLightManager.h"
#include "shaping/BodilyFormAdjuster.h"
#include "tessil/api/shaping.h"
#include "ui/BootStringTable.h"
#include "ui/TipCriticalErrorWindow.h"

using AvatarHelper::HeelGrade;
using engine::SkinnedMeshRenderer, engine::Texture;

namespace {

// UpdateAOTexture adds its index to this: index 3 gets the key 1003 and the name "ao_3".
constexpr std::uint32_t kFirstAOTextureKey = 1000;
constexpr int kDefaultBraCup = 2;
constexpr float kMillimetresPerCentimetre = 10;
// Rebuild, RemoveAvatarParts and FinishPose all walk this list, so a type that is missing here is
// not built, removed or updated by them. Head comes first, so its part is in its slot when the
// others are built; bakedBodyMeshDataEntity yields nothing without it.
constexpr AvatarPartType kBuildOrder[] = {AvatarPartType::Head, AvatarPartType::BodySkin, AvatarPartType::Hair,
                                          AvatarPartType::Nail, AvatarPartType::Clothes,  AvatarPartType::Decoration};

std::size_t SlotOf(AvatarPartType type) {
    return static_cast<std::size_t>(type);
}

std::shared_ptr<AvatarPart> MakePart(AvatarPartType type) {
    switch (type) {
    case AvatarPartType::Head: return std::make_shared<AvatarHeadPart>();
    case AvatarPartType::BodySkin: return std::make_shared<AvatarBodySkinPart>();
    case AvatarPartType::Hair: return std::make_shared<AvatarHairPart>();
    case AvatarPartType::Nail: return std::make_shared<AvatarNailPart>();
    case AvatarPartType::Clothes: return std::make_shared<AvatarClothesPart>();
    case AvatarPartType::Decoration: return std::make_shared<AvatarDecorationPart>();
    default: throw engine::ArgumentError("An avatar has no part of that type.");
    }
}

void ResetPlacement(Node& node) {
    node.setLocalPosition(Vec3(0));
    node.setLocalRotation(engine::kNoRotation);
    node.setLocalScale(Vec3(1));
}

/// Each document gets a texture of its own, since a family destroys what it holds.
void SupplyFaceTexture(AvatarData& document) {
    constexpr auto kIndex = AvatarData::TextureIndex::HeadOriginalTex;
    if (document.GetTexture(kIndex))
        return;
    const std::optional<Bytes> file = engine::Resources::LoadBytes("Face/callback_face");
    if (!file)
        throw engine::FileNotFoundError("The package has no resources/Face/callback_face.");
    document.nativeTextureFamily()->SetTexture(
        static_cast<std::uint32_t>(kIndex), engine::Create<engine::Texture2D>(engine::DecodePng(*file), true), false);
}

void SupplyHeadShape(AvatarData& document) {
    if (document.headMeshData())
        return;
    // The document gets an entity of its own, filled from the standard head, rather than a
    // reference to the shared one.
    const auto shape = MakeRef<ADE::MeshDiffDataEntity>();
    shape->CopyFrom(*AvatarHelper::GetGenFaceStandardSkeletonMeshData(), true, false, false, false);
    shape->UpdateFromNative();
    document.setHeadMeshData(shape);
}

/// The body form of a document that has none, from what its photographs gave.
void SetInitialBodyForm(BodilyFormAdjuster& adjuster, const ADE::AvatarPrimaryDataEntity& primary) {
    using enum EBodilyFormAdjustType;
    // The numbers come from a server, and not every float has an int.
    const auto truncate = [](float value) {
        // NaN and the infinities give 0, 3e9 is held to 1000000, and 2.7 is cut to 2. Converting a
        // float outside int's range would be undefined.
        return std::isfinite(value) ? static_cast<int>(std::clamp(value, -1e6f, 1e6f)) : 0;
    };
    // Multiplies what the adjuster holds at the time of the call: a value of 301 with a factor of
    // 1.25 gives 376.25, stored as 376. A parameter without a value is left alone.
    const auto scale = [&](EBodilyFormAdjustType type, float factor) {
        if (const std::optional<int> value = adjuster.getParamValue(type))
            adjuster.setParamValue(type, truncate(factor * static_cast<float>(*value)));
    };
    // The height is multiplied by ten before it is cut to an int, so half centimetres survive:
    // 165.5 becomes 1655. The weight has no such factor and loses its fraction.
    adjuster.setParamHW(truncate(primary.initHeight() * kMillimetresPerCentimetre), truncate(primary.initWeight()));
    adjuster.setParamValue(EBFAT_Bra, kDefaultBraCup);
    scale(EBFAT_NeckCircumference, primary.neckScale());
    scale(EBFAT_SkullCircumference, primary.skullScale());
}

template <class Step>
void GuardFrameStep(std::string_view where, Step step) {
    // Whatever the step throws is logged and shown as a box, so it does not leave the frame
    // callback. The rest of that step is skipped, and the next frame tries again.
    try {
        step();
    } catch (...) {
        Log::Exception(where);
        TipCriticalErrorWindow::ShowMe({}, BootStringTable::Get("GeneralError"),
                                       TipCriticalErrorWindow::ActionType::Relogin_QuitApp);
    }
}

} // namespace

AvatarEx::AvatarEx() : _NativeHandle(ABase::NativeRef::Adopt(AModules_AvatarEx_New(), "AvatarEx.New")) {}

AvatarEx::~AvatarEx() = default;

void AvatarEx::Awake() {
    // On an inactive node the avatar may have been built before it wakes.
    if (!_HolderTransform)
        ResetHolder();
    _AvatarAOMaker.initMaker(this);
}

void AvatarEx::OnDestroy() {
    Log::Guard("AvatarEx.OnDestroy", [this] { Clear(); });
    _AvatarAOMaker.uninitMaker();
    // The native handle goes last, because the texture family that Clear lets go of was obtained
    // through it.
    _NativeHandle.Reset();
}

// Drops the document and what was built from it, but leaves the holder with its bones and
// animator. A later Rebuild empties the holder and can use the avatar again.
void AvatarEx::Clear() {
    setIsMainAvatar(false);
    RemoveAvatarParts();
    if (_PoseStack) {
        _PoseStack->clear();
        _AvatarPosStack->clear();
    }
    _AvatarData = nullptr;
    _SkeletonData = nullptr;
    _NativeTextureFamily = nullptr;
    SetAnimationManager(nullptr);
    setFaceMotion(nullptr);
    ClearBakedMeshes();
    m_keptFaceShape = {};
}

void AvatarEx::setAvatarData(const Ref<AvatarData>& avatarData) {
    if (avatarData != _AvatarData.ref())
        _AvatarData = avatarData;
}

void AvatarEx::setIsMainAvatar(bool value) {
    // Acts only on a change, so an avatar that was not the main one does not take the shadow
    // camera's target from another. Set to true before there are bones, the flag is only
    // remembered, and Rebuild sets the target later.
    if (std::exchange(_MainAvatar, value) != value && (!value || _RootBone))
        CustomLightManager::setShadowMapCameraTargetRoot(value ? _RootBone : nullptr);
}

// Building

void AvatarEx::AsyncBuild(const ResultBoxPtr& resultBox, const Ref<AvatarData>& avatarData, AvatarUseCase useCase,
                          const Action& onFinishBuild, const Action& onFinishPostBuild) {
    const auto steps = [this, document = avatarData, useCase] {
        // The document is set and completed before Rebuild, so that the parts are built from one
        // that has both a face texture and a head shape.
        setAvatarData(document);
        SupplyFaceTexture(*document);
        SupplyHeadShape(*document);
        Rebuild(useCase);
    };
    Build(resultBox, steps, onFinishBuild, onFinishPostBuild);
}

void AvatarEx::AsyncRebuild(const ResultBoxPtr& resultBox, AvatarUseCase useCase, const Action& onFinishBuild,
                            const Action& onFinishPostBuild) {
    const auto steps = [this, useCase] { Rebuild(useCase); };
    Build(resultBox, steps, onFinishBuild, onFinishPostBuild);
}

// Runs the steps and both callbacks before it returns. A failure goes to the result box instead of
// the caller, and the callbacks run after a failure too, so they can't take being called as a sign
// of success.
void AvatarEx::Build(const ResultBoxPtr& resultBox, const Action& steps, const Action& onFinishBuild,
                     const Action& onFinishPostBuild) {
    try {
        steps();
    } catch (...) {
        Require(resultBox, "The result box").SetError(std::current_exception(), "AvatarEx.AsyncRebuild");
    }
    // Counts attempts, failed ones included.
    ++m_buildCount;
    if (onFinishBuild)
        onFinishBuild();
    if (onFinishPostBuild)
        onFinishPostBuild();
    AssetManager::GarbageCollection(GCLevel::Trivial, true);
    ContentManager::instance().SetCheckDeadContents();
}

void AvatarEx::Rebuild(AvatarUseCase useCase) {
    // An error box inside a part's build polls the host, which may clear this avatar.
    const RuntimeRef<AvatarData> document = _AvatarData;

    // The baked meshes were fitted to the earlier head shape, so they must be gone before the
    // parts are built and ask for them.
    ClearBakedMeshes();
    _UseCase = useCase;
    ResetPlacement(*node());
    // Face generation uses the H0 skeleton, and the other use cases use H100. This also removes
    // the old parts, so the loop below starts with empty slots.
    SetSkeleton(
        AvatarHelper::GetStandardSkeletonData(useCase == AvatarUseCase::GenFace ? HeelGrade::H0 : HeelGrade::H100));
    // Comes after SetSkeleton, which makes the holder that the animator is added to.
    CheckAnimator();
    for (const AvatarPartType type : kBuildOrder)
        AddAvatarPart(type, useCase);
    // Body form is applied for normal use only, and needs the bones made above.
    if (useCase == AvatarUseCase::Normal)
        AdjustAvatarSkeleton();
    // The root bone is a new one, and setIsMainAvatar does nothing when its value is unchanged, so
    // the shadow camera has to be given the new target here.
    if (_MainAvatar)
        CustomLightManager::setShadowMapCameraTargetRoot(_RootBone);
}

void AvatarEx::SetSkeleton(const Ref<ADE::SkeletonDataEntity>& skeleton) {
    // The parts destroy their meshes while the holder still has its contents. ResetHolder then
    // clears the main bone map, which CreateBones fills anew.
    RemoveAvatarParts();
    ResetHolder();
    setSkeletonData(skeleton);
    _RootBone = CreateBones(_HolderTransform, *skeleton, _MainBoneMap);
}

Handle<Node> AvatarEx::CreateBones(const Handle<Node>& holder, ADE::SkeletonDataEntity& skeleton, BoneMap& bones) {
    using namespace BoneHashNameHelper;
    const Handle<Node> root = skeleton.CreateTransformSkeleton(holder, nullptr, bones);
    // Hips is the node that the ClothDown bone is handed over with, so the build cannot go on with
    // a skeleton that lacks it.
    const auto hips = bones.find(boneHashNameTable()[Hips]);
    if (hips == bones.end())
        throw engine::KeyNotFoundError("The avatar's skeleton has no bone \"Hips\".");
    AvatarHelper::CheckAddBoneNode(Handle<Node>(hips->second), bones, boneHashNameTable()[ClothDown],
                                   kBoneNames[ClothDown]);
    return root;
}

// The holder is emptied rather than replaced, because the animation manager keeps the animator that sits on it.
void AvatarEx::ResetHolder() {
    if (!_HolderTransform)
        _HolderTransform = Node::Create("__SkinHolder", node());
    // Walks a copy of the list, since destroying a child changes the holder's own. The same holds
    // for the components below.
    for (const Handle<Node>& child : std::vector(_HolderTransform->children()))
        engine::DestroyImmediate(child);
    for (const Handle<Component>& component : std::vector(_HolderTransform->components())) {
        if (component != _Animator)
            engine::DestroyImmediate(component);
    }
    ResetPlacement(*_HolderTransform);

    _RootBone = nullptr;
    _MainBoneMap.clear();
    // Added bones that were destroyed with the holder's children now have a null handle and lose
    // their entries. Those that live elsewhere keep their entry and count.
    std::erase_if(_NoneMainBoneMap, [](const auto& entry) { return !entry.second.xform; });
    MarkSkeletonChanged();
}

void AvatarEx::CheckAnimator() {
    if (_Animator)
        return;
    // The controller is made once and kept by the avatar, so a new animator gets the same one with
    // its layers. The eyes layer is additive: its motion is added to that of the layers under it
    // rather than replacing it.
    if (!_AnimatorController) {
        _AnimatorController = std::make_shared<VNRuntimeAnimatorController>();
        _AnimatorController->AddLayer(std::string("Eyes Layer"))->blendingMode = VNAnimatorLayerBlendingMode::Additive;
    }
    _Animator = _HolderTransform->AddComponent<VNAnimator>();
    _Animator->avatar = this;
    _Animator->setRuntimeAnimatorController(_AnimatorController);
    // A pause set before there was an animator was only stored in the flag, and takes effect here.
    _Animator->setTimeScale(_AnimationPaused ? 0 : 1);
}

void AvatarEx::AdjustAvatarSkeleton() {
    AvatarData& document = *_AvatarData;
    _BodilyFormAdjuster = std::make_shared<BodilyFormAdjuster>();
    _BodilyFormAdjuster->initAdjuster(this);
    // A form already in the document wins. Otherwise one is worked out from the primary data and
    // stored in the document, so the next rebuild takes the first branch and does not compute it
    // again.
    if (document.bodilyFormParam()) {
        _BodilyFormAdjuster->setParamAccomplished(*document.bodilyFormParam());
    } else {
        SetInitialBodyForm(*_BodilyFormAdjuster, *document.primaryData());
        document.setBodilyFormParam(_BodilyFormAdjuster->getBodilyFormParam());
    }
    // Applied at once, so that the bones have the body form when the build ends and not only after
    // the next LateUpdate.
    m_transform_setter.apply();
}

std::shared_ptr<AvatarBodilyFormParam> AvatarEx::bodilyFormParam() const {
    return _AvatarData ? _AvatarData->bodilyFormParam() : nullptr;
}

// Needs a document to be set, unlike bodilyFormParam, which returns null without one.
BodyTraits AvatarEx::bodyTraits() const {
    const ADE::AvatarPrimaryDataEntity& primary = *_AvatarData->primaryData();
    return {.headScale = primary.headScale(),
            .headOffset = primary.headOffset(),
            .heelGrade = static_cast<int>(_AvatarData->heelHeightGrade())};
}

// Parts

std::shared_ptr<AvatarPart> AvatarEx::GetAvatarPart(AvatarPartType type) const {
    return _Parts.at(SlotOf(type));
}

std::shared_ptr<AvatarHeadPart> AvatarEx::headPart() const {
    return GetAvatarPart<AvatarHeadPart>(AvatarPartType::Head);
}

Handle<SkinnedMeshRenderer> AvatarEx::GetAvatarPartMeshRenderer(AvatarPartType type) const {
    const std::shared_ptr<AvatarPart> part = GetAvatarPart(type);
    return part ? part->mainMeshRenderer() : nullptr;
}

std::shared_ptr<AvatarPart> AvatarEx::AddAvatarPart(AvatarPartType type, AvatarUseCase useCase) {
    Require(_AvatarData, "The avatar's document");
    std::shared_ptr<AvatarPart> part = GetAvatarPart(type);
    // A part already in the slot is kept and only its mesh is built again. A new one enters its
    // slot before BuildMesh, so it can be found through the avatar during its own build, and the
    // local pointer keeps it alive if the slot is emptied meanwhile.
    if (!part)
        part = _Parts[SlotOf(type)] = MakePart(type);
    part->BuildMesh(this, useCase);
    // A part made while the animation is paused has missed the earlier notice, so it is told now.
    part->OnAnimationPauseChanged();
    return part;
}

void AvatarEx::RemoveAvatarPart(AvatarPartType type) {
    // The slot is emptied before the mesh is destroyed, so a lookup made meanwhile finds no part
    // and a second removal does nothing.
    if (const std::shared_ptr<AvatarPart> part = std::exchange(_Parts.at(SlotOf(type)), nullptr))
        part->DestroyMesh();
}

void AvatarEx::RemoveAvatarParts() {
    for (const AvatarPartType type : kBuildOrder)
        RemoveAvatarPart(type);
}

// Bones and renderers

const BoneMap& AvatarEx::allBoneMap() {
    // Built on demand: several skeleton changes in a row cost one walk of the bones, at the next
    // call. The returned reference shows the new contents after a later rebuild of the table.
    if (std::exchange(_IsSkeletonChanged, false))
        _AllBoneMap = EngineHelper::BuildBoneTable(_RootBone, "Root", true);
    return _AllBoneMap;
}

void AvatarEx::AddNoneMainBone(const Handle<Node>& bone) {
    // Bones are counted by the hash of their name. A second bone of the same name only raises the
    // count, and the first node stays the stored one. If the stored node has been destroyed, the
    // entry starts again at 1 with the new bone.
    TransformEX& entry = _NoneMainBoneMap[engine::NameHash(bone->name())];
    if (entry.xform)
        ++entry.refCount;
    else
        entry = {bone, 1};
    MarkSkeletonChanged();
}

void AvatarEx::RemoveNoneMainBone(std::int32_t nameHash) {
    const auto entry = _NoneMainBoneMap.find(nameHash);
    // With a count of 2 the first call leaves 1 and returns; the second reaches 0 and removes the
    // bone. An unknown hash is ignored.
    if (entry == _NoneMainBoneMap.end() || --entry->second.refCount > 0)
        return;
    // Copied out because erasing destroys the entry. The node is destroyed last, when the map no
    // longer lists it and the full table is marked stale.
    const Handle<Node> bone = entry->second.xform;
    _NoneMainBoneMap.erase(entry);
    MarkSkeletonChanged();
    engine::DestroyImmediate(bone);
}

Handle<SkinnedMeshRenderer> AvatarEx::AddSkinnedMeshRender(const std::string& name, ADE::MeshDataEntity& meshData,
                                                           ADE::MeshDiffDataEntity* meshDiffData,
                                                           std::span<const std::vector<std::int32_t>> triangles,
                                                           const BoneMap* boneMap) {
    // A mesh called "Hair" sits on the node "__Mesh_Hair", and adding it again reuses that node. A
    // null or empty bone map is replaced by the avatar's main one.
    return EngineHelper::AddSkinnedMeshRender(_HolderTransform, "__Mesh_" + name, meshData, meshDiffData, triangles,
                                              boneMap && !boneMap->empty() ? boneMap : &_MainBoneMap);
}

void AvatarEx::takeMeshRenderers(std::vector<Handle<SkinnedMeshRenderer>>& skinnedRenderers,
                                 std::vector<Handle<engine::MeshRenderer>>& meshRenderers) const {
    // Before there is a holder, both lists are left as the caller passed them; otherwise their
    // contents are replaced.
    if (!_HolderTransform)
        return;
    skinnedRenderers = _HolderTransform->GetComponentsInChildren<SkinnedMeshRenderer>();
    meshRenderers = _HolderTransform->GetComponentsInChildren<engine::MeshRenderer>();
}

// Animation

std::shared_ptr<VNRuntimeAnimatorController> AvatarEx::controller() const {
    return _Animator ? _Animator->runtimeAnimatorController() : nullptr;
}

void AvatarEx::SetAnimationManager(std::shared_ptr<ECAnimationManagerBase> manager) {
    // The new manager is in place before the old one is told to end, so code run from OnDestroy
    // already sees the new one. Passing the current manager again does not end it.
    const auto previous = std::exchange(_AnimationManager, std::move(manager));
    if (previous && previous != _AnimationManager)
        previous->OnDestroy();
}

void AvatarEx::setAnimationPaused(bool paused) {
    _AnimationPaused = paused;
    if (_Animator)
        _Animator->setTimeScale(paused ? 0 : 1);
    // Goes over a copy of the slots, so a part that changes them in its handler does not disturb
    // the loop.
    for (const std::shared_ptr<AvatarPart>& part : Parts(_Parts)) {
        if (part)
            part->OnAnimationPauseChanged();
    }
}

void AvatarEx::Update() {
    // The local pointer keeps the manager alive through its own update, even if that update
    // replaces it or clears the avatar.
    if (const std::shared_ptr<ECAnimationManagerBase> manager = _AnimationManager)
        GuardFrameStep("AvatarEx.Update", [&manager] { manager->FrameUpdate(); });
}

void AvatarEx::LateUpdate() {
    GuardFrameStep("AvatarEx.LateUpdate", [this] { FinishPose(); });
}

void AvatarEx::FinishPose() {
    // The bone adjustments go first, so that the parts work on the adjusted bones. Each part is
    // fetched from its slot when its turn comes, so one removed by an earlier part is skipped.
    m_transform_setter.apply();
    for (const AvatarPartType type : kBuildOrder) {
        if (const std::shared_ptr<AvatarPart> part = GetAvatarPart(type))
            part->LateUpdate();
    }
}

// Gives a finished pose without waiting for a frame: manager, then animator, then the late work.
// The animator is updated with a step of 0, so its time does not move on.
void AvatarEx::ForceUpdate() {
    Update();
    if (_Animator)
        _Animator->Update(0);
    LateUpdate();
}

// Appearance

void AvatarEx::SetMaterialFaceTexture(const Handle<Texture>& texture) {
    // A renderer is found only through an existing part, so this check also covers the use of
    // headPart() below.
    if (GetAvatarPartMeshRenderer(AvatarPartType::Head))
        headPart()->SetFaceTexture(texture);
}

Handle<Texture> AvatarEx::GetMaterialFaceTexture() const {
    return GetAvatarPartMeshRenderer(AvatarPartType::Head) ? headPart()->GetFaceTexture() : nullptr;
}

void AvatarEx::SetMaterialBodyTexture(const Handle<Texture>& texture) {
    if (const auto body = GetAvatarPartMeshRenderer(AvatarPartType::BodySkin))
        SetMainTexture(*body, texture);
}

Handle<Texture> AvatarEx::GetMaterialBodyTexture() const {
    const auto body = GetAvatarPartMeshRenderer(AvatarPartType::BodySkin);
    return body ? MainTexture(*body) : nullptr;
}

Handle<Texture> AvatarEx::UpdateAOTexture(std::uint32_t index, const Handle<Texture>& source) {
    return nativeTextureFamily()->UpdateTexture(fmt::format("ao_{}", index), kFirstAOTextureKey + index, source);
}

const Ref<AModules::TextureFamily>& AvatarEx::nativeTextureFamily() {
    // Fetched on first use. After Clear, the next call gets it again from the same native avatar.
    if (!_NativeTextureFamily)
        _NativeTextureFamily =
            MakeRef<AModules::TextureFamily>(AModules_AvatarEx_GetTextureFamily(_NativeHandle.get()));
    return _NativeTextureFamily;
}

float AvatarEx::rimLevel() {
    // Zero means not worked out yet; the result is 1 or -1, so it is computed once and then kept.
    if (_RimLevel == 0) {
        const ADE::AvatarPrimaryDataEntity& primary = *_AvatarData->primaryData();
        // A skull scale of 0.9 gives -1, and a skull of 1 with a neck of 1.05 gives 1. The
        // comparison is made in double, where the float 0.95 is slightly below 0.95 and the float
        // 1.1 slightly above 1.1, so both limits themselves give -1; comparing as floats would
        // change that.
        _RimLevel = double{primary.skullScale()} < 0.95 || double{primary.neckScale()} > 1.1 ? -1 : 1;
    }
    return _RimLevel;
}

// Meshes fitted to the head

const Ref<ADE::MeshDataEntity>& AvatarEx::bakedBodyMeshDataEntity() {
    // Baked once and kept until ClearBakedMeshes. Without a head part the result is empty, and the
    // next call tries again. The bake uses H100 whatever skeleton the avatar was built with.
    if (const auto head = headPart(); head && !_BakedBodyMeshDataEntity) {
        const Ref<ADE::MeshDiffDataEntity> shape = head->GetHeadMatchedDiffMeshData(false);
        _BakedBodyMeshDataEntity = MakeRef<ADE::MeshDataEntity>(AModules_AvatarEx_BakeBodyMesh(
            _NativeHandle.get(), shape->nativeHandle(), static_cast<std::uint32_t>(HeelGrade::H100)));
    }
    return _BakedBodyMeshDataEntity;
}

Ref<ADE::MeshDataEntity> AvatarEx::BakeEyelashMesh(const ADE::MeshDataEntity& sourceMesh,
                                                   const ADE::MeshDiffDataEntity& matchedHeadDiff) {
    // Replaces any earlier baked eyelashes, and UpdateEyelashMeshWithHeadMesh works on this one
    // from now on.
    _BakedEyelashMeshDataEntity = MakeRef<ADE::MeshDataEntity>(AModules_AvatarEx_BakeEyelashMesh(
        _NativeHandle.get(), sourceMesh.nativeHandle(), matchedHeadDiff.nativeHandle()));
    return _BakedEyelashMeshDataEntity;
}

Ref<ADE::MeshDataEntity> AvatarEx::UpdateEyelashMeshWithHeadMesh(const ADE::MeshDiffDataEntity& matchedHeadDiff) {
    // Empty until BakeEyelashMesh has run since the last clearing, as there is then nothing to
    // refit.
    if (!_BakedEyelashMeshDataEntity)
        return {};
    if (!AModules_AvatarEx_UpdateEyelashMeshhWithHeadMesh(_NativeHandle.get(), matchedHeadDiff.nativeHandle()))
        throw engine::InvalidDataError("The eyelashes cannot be fitted to this head.");
    // The native call worked on the mesh behind the handle, so the entity is updated after it, and
    // only when the call succeeded.
    _BakedEyelashMeshDataEntity->Update(false);
    return _BakedEyelashMeshDataEntity;
}

void AvatarEx::UpdateBodyMeshWithHeadMesh(ADE::MeshDataEntity& bodyMesh,
                                          const ADE::MeshDiffDataEntity& matchedHeadDiff) {
    if (!AModules_AvatarEx_UpdateBodyMeshWithHeadMesh(_NativeHandle.get(), bodyMesh.nativeHandle(),
                                                      matchedHeadDiff.nativeHandle()))
        throw engine::InvalidDataError("The body cannot be fitted to this head.");
    bodyMesh.Update(false);
}

void AvatarEx::ClearBakedMeshes() {
    _BakedBodyMeshDataEntity = nullptr;
    _BakedEyelashMeshDataEntity = nullptr;
}

// Live face motion

void AvatarEx::setFaceMotion(const Handle<TestFaceMotion>& faceMotion) {
    // Setting the same motion again neither disables nor re-enables it. On a change the old one is
    // disabled before the new one is enabled.
    if (faceMotion == _FaceMotion)
        return;
    if (_FaceMotion)
        _FaceMotion->Disable();
    _FaceMotion = faceMotion;
    if (_FaceMotion)
        _FaceMotion->Enable(_AvatarData.ref());
}

void AvatarEx::StartFaceExpression() {
    if (!_FaceMotion)
        _FaceMotion = node()->GetComponent<TestFaceMotion>();
    if (!_FaceMotion) {
        // The exchange returns the earlier value, so the message is logged on the first miss only,
        // however often this is called.
        if (!std::exchange(m_saidNoFaceMotion, true))
            Log::Info("AvatarEx.StartFaceExpression: the avatar has no face motion");
        return;
    }
    const std::shared_ptr<AvatarHeadPart> head = headPart();
    if (!head)
        return;
    // Binding comes before enabling and uses the head as it is now, so after a rebuild this must
    // be called again to reach the new renderer and head shape.
    _FaceMotion->BindAvatar(_AvatarData.ref(), head->mainMeshRenderer(), AvatarHelper::GetStandardHeadMeshData(),
                            head->curGenFaceHeadDiffMeshData());
    _FaceMotion->Enable(_AvatarData.ref());
}
