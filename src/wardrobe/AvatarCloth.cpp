/*
 * Swings a garment by having native code compute its vertices into textures, which the garment's
 * material reads in place of the mesh's own. Initialize binds the bones, builds a static mesh
 * object and hands mesh, clips and bone list to the native side. LateUpdate then runs Step each
 * frame, which sends the current pose and animator state and sets the textures on the material.
 * Clear undoes all this except the native handle, so the component can be initialized again. The
 * bone lists and the arrays built from them must keep the same order throughout.
 */
#include "wardrobe/AvatarCloth.h"

#include "avatar/AvatarEx.h"
#include "avatar/BoneHashNameHelper.h"
#include "avatar/animation/VNAnimator.h"
#include "content/assets/BasicResourceBundle.h"
#include "core/EngineHelper.h"
#include "document/entities/AvatarClothAnimationSetDataEntity.h"
#include "document/entities/AvatarClothesDataEntity.h"
#include "document/entities/MaterialData.h"
#include "document/entities/MeshDataEntity.h"
#include "engine/base/Error.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/PropertyId.h"
#include "engine/graphics/Renderer.h"
#include "io/ASerialization.h"
#include "io/DataChunk.h"
#include "shaping/BodilyFormAdjuster.h"
#include "tessil/api/wardrobe.h"
#include "ui/BootStringTable.h"
#include "ui/TipCriticalErrorWindow.h"

#include <glm/gtc/type_ptr.hpp>

namespace AModules {
namespace {

// In the order of _VertexTextures, with which Step pairs them by index.
const std::array<engine::PropertyId, 3>& VertexTextureNames() {
    static const auto& kNames =
        *new std::array<engine::PropertyId, 3>{"g_VertexPositions", "g_VertexNormals", "g_VertexTangents"};
    return kNames;
}

// Keeps glm's column-major order, so a translation lands in elements 12 to 14.
std::array<float, 16> Flat(const Mat4& matrix) {
    std::array<float, 16> values{};
    std::copy_n(glm::value_ptr(matrix), values.size(), values.begin());
    return values;
}

} // namespace

AvatarCloth::AvatarCloth() : _NativeHandle(ABase::NativeRef::Adopt(AModules_AvatarCloth_New(), "AvatarCloth.New")) {}

AvatarCloth::~AvatarCloth() = default;

void AvatarCloth::setClothesData(Ref<AvatarClothesData> data) {
    _ClothesData = std::move(data);
}

Handle<engine::Mesh> AvatarCloth::ClothMeshFilter() const {
    return _ClothesMesh;
}

void AvatarCloth::Initialize(const Ref<AvatarClothesData>& clothesData, const Handle<Node>& attachXForm,
                             const BoneMap& boneMap, const Handle<AvatarEx>& avatarEx) {
    // Puts a component that is in use back to its empty state, as the lists below are only
    // appended to. If the checks that follow fail, it stays empty and LateUpdate does nothing.
    Clear();
    if (!clothesData)
        return;
    Ref<ADE::AvatarClothAnimationSetDataEntity> clips = clothesData->clothAnimationSetDataEntity();
    const Ref<ADE::MeshDataEntity> mesh = clothesData->meshData();
    if (!clips || clips->clipCount() == 0 || !mesh)
        return;
    _ClothesData = clothesData;
    _AttachXForm = attachXForm ? attachXForm : node();
    _AvatarEx = avatarEx;
    // A handle whose avatar was destroyed looks like one that was never set. This tells the two
    // apart for Step.
    _WithAvatar = static_cast<bool>(avatarEx);
    _ClothAnimationSetDataEntity = std::move(clips);

    _RootXForm = _AttachXForm->Find("Root");
    // The caller's map wins. With an empty map and no "Root" child, each cloth bone ends up null,
    // and Step returns before any calculation.
    const BoneMap bones =
        boneMap.empty() && _RootXForm ? EngineHelper::BuildBoneTable(_RootXForm, "Root", true) : boneMap;
    BindBones(bones, *mesh);
    // Without this bone, Step passes the identity matrix instead.
    if (const auto root = bones.find(BoneHashNameHelper::boneHashNameTable()[BoneHashNameHelper::Root]);
        root != bones.end())
        _BoneMapRoot = root->second;
    _Animator = node()->GetOrAddComponent<VNAnimator>();
    MakeMeshObject(*mesh);

    const Ref<AIO::DataChunk> chunk = AIO::ASerialization::SaveToDataChunk(mesh);
    std::vector<AModules_AvatarCloth_BoneInfo> boneInfos;
    // One loop fills both lists, so entry i of the pose that Step sends belongs to the bone whose
    // hash the native side got as entry i.
    for (const auto& [hash, bone] : bones) {
        _SkeletonBones.push_back(bone);
        boneInfos.push_back({static_cast<std::uint32_t>(BoneHashNameHelper::GetBoneNameHash(bone->name()))});
    }
    const AModules_AvatarCloth_InitializeResult result =
        Cloth_AvatarCloth_Initialize(nativeHandle(), chunk->nativeHandle(), clothesData->skinOverlayMask(),
                                     _ClothAnimationSetDataEntity->nativeHandle(), boneInfos.data(),
                                     static_cast<std::uint32_t>(boneInfos.size()), VNAnimator::stopAtStartion());
    if (result.posTexHandle == 0) {
        // The garment stays skinned, so its static copy must not be drawn over it.
        Clear();
        return;
    }
    // From here on LateUpdate steps and Clear also clears the native side. The failure branch
    // above comes before this, so its Clear leaves the native side alone.
    _Initialized = true;
    // The static mesh stays at rest, while the textures swing it out of its own bounds.
    _ClothesMesh->setBounds(
        engine::Bounds::FromMinMax(glm::make_vec3(result.boundsMin), glm::make_vec3(result.boundsMax)));
    // Rounds up to whole rows: if a row held 100 vertices, 250 would give 349 / 100 = 3.
    const int height = static_cast<int>((mesh->subtractInfo.vertCount + kVerticesPerRow - 1) / kVerticesPerRow);
    const std::array<std::uint32_t, 3> names = {result.posTexHandle, result.normalTexHandle, result.tangentsTexHandle};
    for (std::size_t i = 0; i < names.size(); ++i)
        _VertexTextures[i] =
            engine::Create<engine::Texture2D>(kTextureWidth, height, engine::TextureFormat::RFloat, false, names[i]);
    // Sized once here, because Step writes by index without growing them.
    _NativeSkeletonBoneDatas.resize(_SkeletonBones.size());
    _LocalToWorldMatrixArray.resize(_ClothBoneTransforms.size());
}

// Fills _ClothBoneTransforms in the order of the mesh's bone names, with the root standing in for
// a bone that is not found, so that index i still means the mesh's bone i. The list is never empty
// afterwards, which Step relies on when it takes the first matrix.
void AvatarCloth::BindBones(const BoneMap& boneMap, ADE::MeshDataEntity& mesh) {
    const auto boneOrRoot = [&](std::int32_t hash) {
        const auto found = boneMap.find(hash);
        if (found != boneMap.end() && found->second)
            return found->second;
        Log::Error("Can't find bone!!!");
        return _RootXForm;
    };
    const std::int32_t clothDown = BoneHashNameHelper::boneHashNameTable()[BoneHashNameHelper::ClothDown];
    std::optional<std::size_t> downIndex;
    for (const std::int32_t hash : mesh.boneNames()) {
        if (hash == clothDown)
            downIndex = _ClothBoneTransforms.size();
        _ClothBoneTransforms.push_back(boneOrRoot(hash));
    }
    // A mesh that does not name this bone gets it appended: with three bones of its own, the index
    // is 3.
    if (!downIndex) {
        downIndex = _ClothBoneTransforms.size();
        _ClothBoneTransforms.push_back(boneOrRoot(clothDown));
    }
    _ClothDownBoneIndex = *downIndex;
}

void AvatarCloth::MakeMeshObject(ADE::MeshDataEntity& mesh) {
    // A child that already has this name is reused, not doubled.
    _MeshGO = _AttachXForm->Find("__Mesh_Cloth_");
    if (_MeshGO) {
        _MeshGO->SetActive(true);
    } else {
        _MeshGO = Node::Create("__Mesh_Cloth_", _AttachXForm);
    }
    _ClothesMeshRender = _MeshGO->GetOrAddComponent<engine::MeshRenderer>();
    _ClothesMesh = engine::Create<engine::Mesh>();
    mesh.SetToEngineStaticMesh(_ClothesMesh);
    _ClothesMeshRender->setSharedMesh(_ClothesMesh);

    // A garment without a material group is one without a first material.
    const Ref<MaterialArrayData>& group = _ClothesData->materialData();
    const Handle<engine::Material> first =
        group && group->Length() > 0 && group->Item(0) ? group->Item(0)->runtimeMaterial() : Handle<engine::Material>();
    Handle<engine::Material> chosen = first;
    // There are three cases. A first material with a shader is used through a new one made from
    // it, so that the keyword and textures set in Step stay off the original. One without a shader
    // is given the fallback shader and used directly; _ClothesMaterial stays empty, and Clear does
    // not release it. With no first material, a new one is made from the fallback shader.
    if (!first || !first->shader()) {
        const Handle<BasicResourceBundle> bundle = BasicResourceBundle::instance();
        const Handle<engine::Shader> shader = bundle ? bundle->TryLoadShader("AvatarClothShader") : nullptr;
        if (first) {
            first->setShader(shader);
        } else {
            _ClothesMaterial = engine::Create<engine::Material>(shader);
            chosen = _ClothesMaterial;
        }
    } else {
        _ClothesMaterial = engine::Create<engine::Material>(first);
        chosen = _ClothesMaterial;
    }
    _ClothesMeshRender->setSharedMaterial(chosen);
}

void AvatarCloth::Clear() {
    _ClothMaterialUpdated = false;
    _ClothesMaterial.Reset();
    _ClothesMesh.Reset();
    _ClothesMeshRender = {};
    // Destroyed at once, because Initialize clears first and then searches for a child of this
    // name, and must not pick up a node that is about to go.
    if (_MeshGO)
        engine::DestroyImmediate(_MeshGO);
    _MeshGO = {};
    if (_Initialized && _NativeHandle)
        AModules_AvatarCloth_Clear(nativeHandle());
    _Initialized = false;
    _ClothAnimationSetDataEntity = {};
    for (Owned<engine::Texture2D>& texture : _VertexTextures)
        texture.Reset();
    _ClothesData = {};
    _ClothBoneTransforms.clear();
    _SkeletonBones.clear();
    _NativeSkeletonBoneDatas.clear();
    _LocalToWorldMatrixArray.clear();
    _AttachXForm = {};
    _RootXForm = {};
    _Animator = {};
    _AvatarEx = {};
    _WithAvatar = false;
    _BoneMapRoot = {};
}

void AvatarCloth::OnDestroy() {
    Clear();
}

void AvatarCloth::LateUpdate() {
    if (!_Initialized || !_ClothAnimationSetDataEntity)
        return;
    try {
        Step();
    } catch (...) {
        const engine::ErrorReport report = engine::Describe(std::current_exception());
        // Logged here as well, since ShowMe returns without a log entry during a shutdown.
        Log::Error("AvatarCloth.LateUpdate desc:{0} stack:{1}", report.message, report.stack);
        TipCriticalErrorWindow::ShowMe(std::current_exception(), BootStringTable::Get("GeneralError"),
                                       TipCriticalErrorWindow::ActionType::Relogin_QuitApp);
    }
}

void AvatarCloth::Step() {
    // A rebuild of the avatar destroys its bones, and may destroy the avatar, before this component.
    if (!_Animator || !_AttachXForm || (_WithAvatar && !_AvatarEx))
        return;
    const auto alive = [](const std::vector<Handle<Node>>& nodes) {
        return std::ranges::all_of(nodes, [](const Handle<Node>& bone) { return static_cast<bool>(bone); });
    };
    // One missing bone skips the whole step, as the loops below use each handle unchecked.
    if (!alive(_ClothBoneTransforms) || !alive(_SkeletonBones))
        return;

    const VNAnimatorStateInfo current = _Animator->GetCurrentAnimatorStateInfo(0);
    const VNAnimatorStateInfo next = _Animator->GetNextAnimatorStateInfo(0);
    const float transition = _Animator->GetTransitionNormalizedTime(0);
    // For a state without a cloth clip the textures keep their last contents. Before the first
    // calculated frame the keyword is still off, and the mesh shows its rest shape.
    if (!_ClothAnimationSetDataEntity->clipInfos().contains(static_cast<std::uint32_t>(current.shortNameHash)))
        return;

    for (std::size_t i = 0; i < _SkeletonBones.size(); ++i)
        _NativeSkeletonBoneDatas[i] = {_SkeletonBones[i]->position(), _SkeletonBones[i]->localScale()};
    // Transposed, so this matrix goes over row by row, unlike the cloth bone matrices below, which
    // stay column by column.
    const std::array<float, 16> toRootMatrix =
        Flat(_BoneMapRoot ? glm::transpose(_BoneMapRoot->worldToLocalMatrix()) : Mat4(1.0f));
    const BodilyFormAdjuster* adjuster = _AvatarEx ? _AvatarEx->bodilyFormAdjuster().get() : nullptr;
    // Without an avatar or an adjuster the legs count as unscaled.
    const float legScale = adjuster ? adjuster->getAdjustAction().legScale() : 1.0f;
    const Mat4 toAttach = _AttachXForm->worldToLocalMatrix();
    // Despite the array's name, the matrices lead into the attach node's space: with that node at
    // x = 3 and a bone at x = 5, neither rotated nor scaled, the translation is 2.
    for (std::size_t i = 0; i < _ClothBoneTransforms.size(); ++i)
        _LocalToWorldMatrixArray[i] = Flat(toAttach * _ClothBoneTransforms[i]->localToWorldMatrix());

    // Guards the cast below, which passes the array as the native type. It compares sizes only, so
    // the order of the fields must be kept in step by hand.
    static_assert(sizeof(BoneData) == sizeof(AModules_AvatarCloth_BoneData));
    AModules_AvatarCloth_CalculateFrameData(
        nativeHandle(), reinterpret_cast<const AModules_AvatarCloth_BoneData*>(_NativeSkeletonBoneDatas.data()),
        static_cast<std::uint32_t>(_NativeSkeletonBoneDatas.size()), toRootMatrix.data(), legScale,
        _LocalToWorldMatrixArray.front().data(), static_cast<std::uint32_t>(_LocalToWorldMatrixArray.size()),
        static_cast<std::uint32_t>(current.shortNameHash), current.normalizedTime,
        static_cast<std::uint32_t>(next.shortNameHash), next.normalizedTime, transition);

    if (!_ClothesMeshRender)
        return;
    // Asked of the renderer, because _ClothesMaterial is empty when the garment's own material is
    // used directly.
    const Handle<engine::Material> material = _ClothesMeshRender->sharedMaterial();
    if (!material)
        return;
    // The keyword is needed once per material; Clear resets the flag for the next garment.
    if (!_ClothMaterialUpdated) {
        material->EnableKeyword(kVertexReplaceKeyword);
        _ClothMaterialUpdated = true;
    }
    for (std::size_t i = 0; i < _VertexTextures.size(); ++i)
        material->SetTexture(VertexTextureNames()[i], _VertexTextures[i]);
}

} // namespace AModules
