#pragma once

#include "avatar/AvatarRig.h"
#include "avatar/AvatarTransformSetter.h"
#include "avatar/AvatarTypes.h"
#include "core/AObject.h"
#include "core/AsyncResultBox.h"
#include "document/entities/AvatarAccessoryDataBase.h"
#include "engine/scene/Node.h"
#include "render/AvatarAOMaker.h"

#include <array>
#include <optional>

class AvatarData;
class AvatarHeadPart;
class AvatarPart;
class BodilyFormAdjuster;
class TestFaceMotion;
class ECAnimationManagerBase;
class VNAnimator;
class VNRuntimeAnimatorController;

namespace ADE {
class MeshDataEntity;
class MeshDiffDataEntity;
class SkeletonDataEntity;
} // namespace ADE
namespace engine {
class MeshRenderer;
class SkinnedMeshRenderer;
class Texture;
} // namespace engine

/// One shown avatar: the skeleton, the parts and the animator that are built from a document. They all lie under the
/// holder, a child of this component's node, which every rebuild empties. Main thread only.
class AvatarEx final : public AvatarRig {
public:
    using NoneMainBoneMap = std::unordered_map<std::int32_t, TransformEX>;

    AvatarEx();
    ~AvatarEx() override;

    // Building. Both builds end before they return: a failure is in `resultBox`, and the callbacks run either way.

    /// Gives a document that lacks them the standard face texture and head shape.
    void AsyncBuild(const ResultBoxPtr& resultBox, const Ref<AvatarData>& avatarData, AvatarUseCase useCase,
                    const Action& onFinishBuild = {}, const Action& onFinishPostBuild = {});
    /// Also resets the placement of the avatar's node. The animator plays on.
    void AsyncRebuild(const ResultBoxPtr& resultBox, AvatarUseCase useCase, const Action& onFinishBuild = {},
                      const Action& onFinishPostBuild = {});
    void SetAvatarDataWithoutBuild(const Ref<AvatarData>& avatarData) { setAvatarData(avatarData); }
    /// Lets go of the document, the parts and the animation manager. The avatar can be built again.
    void Clear();

    const Ref<AvatarData>& avatarData() const { return _AvatarData.ref(); }
    void setAvatarData(const Ref<AvatarData>& avatarData);
    AvatarUseCase useCase() const { return _UseCase; }
    const std::string& avatarId() const { return _AvatarId; }
    void setAvatarId(std::string id) { _AvatarId = std::move(id); }
    /// The light cameras follow the main avatar.
    bool isMainAvatar() const { return _MainAvatar; }
    /// Builds finished so far, failed ones included.
    int buildCount() const { return m_buildCount; }
    void setIsMainAvatar(bool value);

    // Parts

    /// Null for an empty slot.
    std::shared_ptr<AvatarPart> GetAvatarPart(AvatarPartType type) const;
    template <class Part>
    std::shared_ptr<Part> GetAvatarPart(AvatarPartType type) const {
        return std::dynamic_pointer_cast<Part>(GetAvatarPart(type));
    }
    std::shared_ptr<AvatarHeadPart> headPart() const;
    Handle<engine::SkinnedMeshRenderer> GetAvatarPartMeshRenderer(AvatarPartType type) const;
    /// Builds the slot's part, which is made when there is none.
    std::shared_ptr<AvatarPart> AddAvatarPart(AvatarPartType type, AvatarUseCase useCase);
    void RemoveAvatarPart(AvatarPartType type);
    void RemoveAvatarParts();

    // Bones and renderers

    Handle<Node> holderTransform() const { return _HolderTransform; }
    Handle<Node> rootBone() const override { return _RootBone; }
    const BoneMap& mainBoneMap() const override { return _MainBoneMap; }
    const NoneMainBoneMap& noneMainBoneMap() const { return _NoneMainBoneMap; }
    const BoneMap& allBoneMap() override;
    void MarkSkeletonChanged() { _IsSkeletonChanged = true; }
    const Ref<ADE::SkeletonDataEntity>& skeletonData() const override { return _SkeletonData; }
    void setSkeletonData(Ref<ADE::SkeletonDataEntity> skeleton) { _SkeletonData = std::move(skeleton); }
    /// Makes the bones of `skeleton` at rest under `holder`, as a rebuild makes the avatar's, and maps them. The root.
    static Handle<Node> CreateBones(const Handle<Node>& holder, ADE::SkeletonDataEntity& skeleton, BoneMap& bones);

    /// Counts one more user of the extra bone with that node's name. AttachedSkeleton makes both calls.
    void AddNoneMainBone(const Handle<Node>& bone);
    /// The last user's removal destroys the node.
    void RemoveNoneMainBone(std::int32_t nameHash);

    /// Shows the mesh on the holder's child "__Mesh_<name>", bound to the main bones unless `boneMap` has any. The
    /// renderer's mesh is the caller's to destroy.
    Handle<engine::SkinnedMeshRenderer> AddSkinnedMeshRender(const std::string& name, ADE::MeshDataEntity& meshData,
                                                             ADE::MeshDiffDataEntity* meshDiffData = nullptr,
                                                             std::span<const std::vector<std::int32_t>> triangles = {},
                                                             const BoneMap* boneMap = nullptr);
    /// The active renderers under the holder.
    void takeMeshRenderers(std::vector<Handle<engine::SkinnedMeshRenderer>>& skinnedRenderers,
                           std::vector<Handle<engine::MeshRenderer>>& meshRenderers) const;

    // Animation and body form

    Handle<VNAnimator> animator() const override { return _Animator; }
    void setAnimator(const Handle<VNAnimator>& animator) { _Animator = animator; }
    /// The animator's; null without one.
    std::shared_ptr<VNRuntimeAnimatorController> controller() const;
    const std::shared_ptr<ECAnimationManagerBase>& GetAnimationManager() const { return _AnimationManager; }
    /// Ends the previous manager.
    void SetAnimationManager(std::shared_ptr<ECAnimationManagerBase> manager);
    bool animationPaused() const { return _AnimationPaused; }
    void setAnimationPaused(bool paused);
    /// Poses the avatar now, without advancing time, so that the frame of a build shows no rest pose.
    void ForceUpdate();
    /// Puts the body form and the parts' own bone placements over the animator's pose, as the late update does: until
    /// then, a skeleton read in the same frame lacks them.
    void FinishPose();

    /// Made anew by every build for the normal use case; null before the first.
    const std::shared_ptr<BodilyFormAdjuster>& bodilyFormAdjuster() const { return _BodilyFormAdjuster; }
    std::shared_ptr<AvatarBodilyFormParam> bodilyFormParam() const override;
    AvatarTransformSetter& transformSetter() override { return m_transform_setter; }
    BodyTraits bodyTraits() const override;

    // Poses, animation kinds and rotation controls, for a caller that takes the bones over from the animation.

    enum class AnimatorType { None = 0, TPose = 1, General = 2, Clothes = 3 };

    /// Places the mapped bones under the holder as the skeleton has them, then applies the recorded bone overrides.
    void SetPose(ADE::SkeletonDataEntity& pose);
    /// Saves the bones' pose and the holder's placement, then applies `pose` as SetPose does and puts the holder at the
    /// origin. The pose saved first is the avatar's skeleton itself when an animator plays it; otherwise, and for every
    /// later push, the bones as they stand. False, saving nothing, without a root bone.
    bool PushPose(ADE::SkeletonDataEntity& pose);
    /// Puts back the last saved pose and holder placement, without the bone overrides; nothing when none is saved.
    void PopPose();
    std::size_t savedPoseCount() const { return _PoseStack ? _PoseStack->size() : 0; }
    /// Takes the animator on the holder, adding one, removes its controller and plays "start", which without a
    /// controller plays nothing. The kind is not kept, so only None does nothing.
    void SetAnimation(AnimatorType type);
    /// Removes the rotation controls and destroys the animator at once; whoever still holds it finds it gone.
    void ClearAnimation();
    /// The holder's component of that type, added and kept as a control when there is none.
    template <class T>
    Handle<T> AddIKControl() {
        if (const Handle<T> existing = _HolderTransform->GetComponent<T>())
            return existing;
        const Handle<T> added = _HolderTransform->AddComponent<T>();
        _IKControls.emplace_back(added);
        return added;
    }
    /// Destroys every control at once.
    void RemoveIKControls();

    // Appearance. Without the part concerned, a setter does nothing and a getter gives none.

    void SetMaterialFaceTexture(const Handle<engine::Texture>& texture);
    Handle<engine::Texture> GetMaterialFaceTexture() const;
    void SetMaterialBodyTexture(const Handle<engine::Texture>& texture);
    Handle<engine::Texture> GetMaterialBodyTexture() const;
    /// Keeps a copy of `source` in the avatar's texture family.
    Handle<engine::Texture> UpdateAOTexture(std::uint32_t index, const Handle<engine::Texture>& source);
    const Ref<AModules::TextureFamily>& nativeTextureFamily();
    AvatarAOMaker& avatarAOMaker() { return _AvatarAOMaker; }
    /// -1 for a small skull or a thick neck, whose skin gets a rim light; else 1. Taken from the first document.
    float rimLevel();

    // Meshes fitted to the head. A matched diff is one in the vertex order of the standard head mesh.

    /// Baked on first use; none without a head part.
    const Ref<ADE::MeshDataEntity>& bakedBodyMeshDataEntity();
    const Ref<ADE::MeshDataEntity>& bakedEyelashMeshDataEntity() const { return _BakedEyelashMeshDataEntity; }
    Ref<ADE::MeshDataEntity> BakeEyelashMesh(const ADE::MeshDataEntity& sourceMesh,
                                             const ADE::MeshDiffDataEntity& matchedHeadDiff);
    /// Refits the baked lashes; none when there are none.
    Ref<ADE::MeshDataEntity> UpdateEyelashMeshWithHeadMesh(const ADE::MeshDiffDataEntity& matchedHeadDiff);
    void UpdateBodyMeshWithHeadMesh(ADE::MeshDataEntity& bodyMesh, const ADE::MeshDiffDataEntity& matchedHeadDiff);
    void ClearBakedMeshes();

    /// The face shape that the head part baked last, with all that it was baked from, so that a rebuild whose head and
    /// shape are the same takes it again; the head part alone reads and fills it. What it holds is never changed.
    struct KeptFaceShape {
        /// The document's head, the standard meshes and shape data, and the shape's parameters as stored.
        std::vector<Ref<ABase::AObject>> from;
        Bytes parameters;
        Ref<ADE::MeshDiffDataEntity> shape;
        /// The shape in the vertex order of the standard head.
        Ref<ADE::MeshDiffDataEntity> matched;
    };
    KeptFaceShape& keptFaceShape() { return m_keptFaceShape; }

    // Live face motion

    /// At most one; a destroyed component counts as none.
    const Handle<TestFaceMotion>& faceMotion() const { return _FaceMotion; }
    /// Disables the one held before and enables the new one with this avatar's document.
    void setFaceMotion(const Handle<TestFaceMotion>& faceMotion);
    /// Binds the held face motion, or else the one on this avatar's node, to the head and enables it. Without a
    /// component it does nothing and logs that, once for the avatar; without a head it does nothing.
    void StartFaceExpression();

private:
    using Parts = std::array<std::shared_ptr<AvatarPart>, static_cast<std::size_t>(AvatarPartType::Num)>;

    void Awake() override;
    void Start() override { MarkSkeletonChanged(); }
    void Update() override;
    void LateUpdate() override;
    void OnDestroy() override;

    void Build(const ResultBoxPtr& resultBox, const Action& steps, const Action& onFinishBuild,
               const Action& onFinishPostBuild);
    void Rebuild(AvatarUseCase useCase);
    void SetSkeleton(const Ref<ADE::SkeletonDataEntity>& skeleton);
    void ResetHolder();
    void CheckAnimator();
    void AdjustAvatarSkeleton();

    bool _IsSkeletonChanged = true;
    /// 0 until it is first asked for.
    float _RimLevel = 0;
    ABase::NativeRef _NativeHandle;
    std::string _AvatarId;
    Ref<AModules::TextureFamily> _NativeTextureFamily;
    bool _MainAvatar = false;
    int m_buildCount = 0;
    Handle<Node> _HolderTransform;
    std::shared_ptr<ECAnimationManagerBase> _AnimationManager;
    Handle<Node> _RootBone;
    Parts _Parts;
    RuntimeRef<AvatarData> _AvatarData;
    Ref<ADE::MeshDataEntity> _BakedBodyMeshDataEntity;
    Ref<ADE::MeshDataEntity> _BakedEyelashMeshDataEntity;
    KeptFaceShape m_keptFaceShape;
    BoneMap _MainBoneMap;
    NoneMainBoneMap _NoneMainBoneMap;
    BoneMap _AllBoneMap;
    Handle<VNAnimator> _Animator;
    std::shared_ptr<VNRuntimeAnimatorController> _AnimatorController;
    AvatarUseCase _UseCase = AvatarUseCase::Normal;
    Ref<ADE::SkeletonDataEntity> _SkeletonData;
    AvatarTransformSetter m_transform_setter;
    std::shared_ptr<BodilyFormAdjuster> _BodilyFormAdjuster;
    bool _AnimationPaused = false;
    AvatarAOMaker _AvatarAOMaker;
    Handle<TestFaceMotion> _FaceMotion;
    bool m_saidNoFaceMotion = false;
    /// The holder's local placement.
    struct HolderPlacement {
        Vec3 position;
        Quat rotation;
        Vec3 scale;
    };
    /// Both made by the first push.
    std::optional<std::vector<Ref<ADE::SkeletonDataEntity>>> _PoseStack;
    std::optional<std::vector<HolderPlacement>> _AvatarPosStack;
    AnimatorType _CurAnimatorType = AnimatorType::None;
    std::vector<Handle<engine::Component>> _IKControls;
};
