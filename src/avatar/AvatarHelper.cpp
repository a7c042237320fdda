/*
 * Hands out the data that avatars share: standard meshes and skeletons, packaged face and hair
 * data, default materials and textures, and animation sets. Standard data is requested from the
 * resource manager on every call, and materials and textures from the basic resource bundle.
 * Packaged data goes through one global set of caches, where an empty slot is filled on first use
 * and returned from then on. Shutdown empties those caches, after which the next getter reads the
 * package again. The Create functions for materials and the body skin return copies, while the
 * matching getters pass on what the source gives them.
 */
#include "avatar/AvatarHelper.h"

#include "avatar/AvatarEx.h"
#include "avatar/animation/ECAnimationManager.h"
#include "content/assets/BasicResourceBundle.h"
#include "document/AvatarDataDirtyMember.h"
#include "document/entities/AvatarAnimationSetDataEntity.h"
#include "document/entities/BlendShapeDataEntities.h"
#include "document/entities/ControlVertexShapeDataEntity.h"
#include "document/entities/MeshDataEntity.h"
#include "document/entities/NamedMeshVertTableData.h"
#include "engine/base/NameHash.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Texture.h"
#include "engine/platform/Resources.h"
#include "engine/scene/Node.h"
#include "hair/SpringCollidersData.h"
#include "io/ASerialization.h"
#include "io/Utility.h"
#include "tessil/api/shaping.h"

namespace AvatarHelper {

using engine::Material, engine::Texture;
using Standard = StandardAvatarDataType;
namespace Archives = AModules::AResourceManager;

namespace {

// Names are appended directly, so both prefixes need their closing slash: "Idle" becomes
// "SdkApp/Animations/ClipSet/Idle".
constexpr const char* clipSetDir = "SdkApp/Animations/ClipSet/";
constexpr const char* optionsDir = "SdkApp/Animations/Options/";

// A null field means not loaded yet, or not found so far. The two maps are keyed by the bare name,
// without its directory.
struct Caches {
    Ref<ADE::BlendShapeMeshDataEntity> _MotionExpressionFaceBlendShapeDataEntity;
    Ref<ADE::BlendShapeMeshDataEntity> _FaceShapeBlendShapeDataEntity;
    Ref<ADE::ControlVertexShapeDataEntity> _HeadControlVertexDataEntity;
    std::shared_ptr<ADE::NamedMeshVertTableData> _HeadMeshNamedVertTable;
    std::map<std::string, Ref<ADE::AvatarAnimationSetDataEntity>> _AnimSetDataEntities;
    std::map<std::string, std::shared_ptr<ECAnimationOptionsData>> _AnimOptions;
    Ref<SpringDynamics::SpringCollidersData> _HairColliderListData;
};

Caches& caches() {
    return Global<Caches>();
}

/// `cache`, read from the packaged resource if it is empty. It stays empty while the package lacks the resource.
template <template <class> class Holder, class T>
const Holder<T>& Load(Holder<T>& cache, const std::string& resourceName) {
    if (cache)
        return cache;
    // A missing or empty resource stores nothing, so the failure is not remembered and the next
    // call tries the package again.
    if (const std::optional<Bytes> bytes = engine::Resources::LoadBytes(resourceName); bytes && !bytes->empty()) {
        // The choice is made at compile time, so a type has to work only with the reader for its
        // own branch.
        if constexpr (std::derived_from<T, ADE::NativeDataEntity>)
            cache = AIO::ASerialization::LoadFromBytes<T>(*bytes);
        else
            cache = ABase::Utility::ReadFromFileBytes<T>(ByteView(*bytes));
    }
    return cache;
}

// For data that callers cannot do without: a slot still empty after Load raises an error that
// names the resource, so the result is never null. A resource of zero bytes ends in the same error
// as a missing one.
template <class T>
const Ref<T>& LoadRequired(Ref<T>& cache, const std::string& resourceName) {
    if (!Load(cache, resourceName))
        throw engine::FileNotFoundError(fmt::format("The package has no resources/{}.", resourceName));
    return cache;
}

// An empty name means no clip set and leaves the map untouched. Any other name gets a map entry,
// which stays null while the resource is missing and is tried again on the next request.
Ref<ADE::AvatarAnimationSetDataEntity> GetClipSet(const std::string& name) {
    return name.empty() ? nullptr : Load(caches()._AnimSetDataEntities[name], clipSetDir + name);
}

// The entry is made before the name is tested, so an empty name has one too, and it stays null. A
// null result from the loader is likewise tried again next time.
std::shared_ptr<ECAnimationOptionsData> GetOptions(const std::string& name) {
    std::shared_ptr<ECAnimationOptionsData>& options = caches()._AnimOptions[name];
    if (!options && !name.empty())
        options = LoadOptionsFromResources(name);
    return options;
}

BasicResourceBundle& bundle() {
    return Require(BasicResourceBundle::instance(), "The basic resource bundle");
}

// The template is checked before it is copied. Changes to the new material do not reach the one
// that the bundle handed out.
Handle<Material> Copy(const Handle<Material>& material) {
    Require(material, "A default material");
    return engine::Create<Material>(material);
}

} // namespace

void Initialize() {
    // The native side is given the engine's own name hash, so that both sides derive the same
    // number from the same bone name. The lambda captures nothing, which lets it convert to a
    // plain function pointer.
    const auto hash = [](const char* name) -> std::int32_t { return engine::NameHash(name); };
    AvatarConfig_Initialize(nullptr, 0, hash, faceRTSize, bodyRTSize);
}

void Shutdown(bool /*clearEverything*/) {
    // Assigning a fresh value empties every slot at once, whatever the argument says. An object
    // that someone else still holds lives on; later getters load a new one beside it.
    caches() = {};
    AvatarData::dirtyMembers().Reset();
    // An upload whose steps the shutdown cut off never ends on its own.
    AvatarData::dirtyMembers().setIsUploading(false);
}

// Standard data

Ref<ADE::MeshDataEntity> LoadStandardAvatarMeshData(StandardAvatarDataType type, HeelGrade heelGrade) {
    return Archives::LoadStandardAvatarMeshData(type, static_cast<int>(heelGrade));
}
Ref<ADE::MeshDataEntity> GetStandardBodySkinMeshData(HeelGrade grade) {
    return LoadStandardAvatarMeshData(Standard::BodySkinMesh, grade);
}
// The clone gives the caller a mesh to reshape without altering the standard one.
Ref<ADE::MeshDataEntity> CreateStandardBodySkinMeshData(HeelGrade grade) {
    return GetStandardBodySkinMeshData(grade)->Clone();
}
Ref<ADE::SkeletonDataEntity> GetStandardSkeletonData(HeelGrade heelGrade) {
    return Archives::LoadStandardAvatarSkeletonData(Standard::Skeleton, static_cast<int>(heelGrade));
}
// Only the body skin and the skeleton take a heel grade from the caller. This getter and the other
// fixed meshes below always ask for H0.
Ref<ADE::MeshDataEntity> GetStandardEyeMeshData() {
    return LoadStandardAvatarMeshData(Standard::EyeMesh, HeelGrade::H0);
}
Ref<ADE::MeshDataEntity> GetStandardEyeShadowMeshData() {
    return LoadStandardAvatarMeshData(Standard::EyeShadowMesh, HeelGrade::H0);
}
Ref<ADE::MeshDataEntity> GetStandardHeadMeshData() {
    return LoadStandardAvatarMeshData(Standard::HeadMesh, HeelGrade::H0);
}
Ref<ADE::MeshDataEntity> GetGenFaceStandardSkeletonMeshData() {
    return LoadStandardAvatarMeshData(Standard::HeadGenFaceStandardSkeletonMeshData, HeelGrade::H0);
}
Ref<ADE::MeshDataEntity> GetStandardNailMeshData() {
    return LoadStandardAvatarMeshData(Standard::NailMesh, HeelGrade::H0);
}
Ref<ADE::MeshDataEntity> GetStandardDefaultEyelashMeshData() {
    return LoadStandardAvatarMeshData(Standard::EyelashDefaultMesh, HeelGrade::H0);
}
Ref<ADE::MeshVertMatchDataEntity> GetStandardHeadMeshVertMatchData(std::uint32_t runtimeMeshCode,
                                                                   std::uint32_t genAvatarMeshCode) {
    return Archives::LoadStandardAvatarMeshVertMatchData(Standard::HeadVertMatchData, runtimeMeshCode,
                                                         genAvatarMeshCode);
}
Ref<ADE::AvatarFaceDecalMeshTrianglesDataEntity> GetFaceDecalMeshTrianglesData() {
    return Archives::LoadFaceDecalMeshTrianglesData();
}

// Packaged face and hair data

Ref<ADE::BlendShapeMeshDataEntity> GetAvatarFaceShapeBlendShapeMeshDataEntity() {
    return LoadRequired(caches()._FaceShapeBlendShapeDataEntity, "Face/medical_beauty_blendshape");
}
Ref<ADE::ControlVertexShapeDataEntity> GetHeadControlVertexShapeDataEntity() {
    return LoadRequired(caches()._HeadControlVertexDataEntity, "Face/head_control_vertex_shape_data");
}
// Unlike the two getters above, this one and the vertex table below return null when the package
// lacks the resource, so callers have to test the result.
Ref<ADE::BlendShapeMeshDataEntity> GetAvatarMotionExpressionFaceBlendShapeDataEntity() {
    return Load(caches()._MotionExpressionFaceBlendShapeDataEntity, "Face/motion_expression_face_blendshape");
}
std::shared_ptr<ADE::NamedMeshVertTableData> GetHeadMeshNamedVertTable() {
    return Load(caches()._HeadMeshNamedVertTable, "Face/MedicalBeautyNamedVertTable");
}
// The colliders have a loader of their own that takes the resource name, so they bypass Load but
// follow the same rule: kept once loaded, tried again while null.
Ref<SpringDynamics::SpringCollidersData> GetHairColliderListData() {
    Ref<SpringDynamics::SpringCollidersData>& colliders = caches()._HairColliderListData;
    if (!colliders)
        colliders = SpringDynamics::SpringCollidersData::LoadFromResource("Face/hair_colliders");
    return colliders;
}

// Materials and textures

Handle<Material> GetHeadDefaultMaterial() {
    return bundle().LoadMaterial("HeadMat");
}
Handle<Material> CreateHeadDefaultMaterial() {
    return Copy(GetHeadDefaultMaterial());
}
Handle<Material> GetBodyDefaultMaterial() {
    return bundle().LoadMaterial("BodyMat");
}
Handle<Material> CreateBodyDefaultMaterial() {
    return Copy(GetBodyDefaultMaterial());
}
Handle<Material> GetLipDefaultMaterial() {
    return bundle().LoadMaterial("LipMat");
}
Handle<Material> GetEyelidDefaultMaterial() {
    return bundle().LoadMaterial("EyelidMat");
}
Handle<Material> GetEyeballDefaultMaterial() {
    return bundle().LoadMaterial("EyeballMat");
}
Handle<Material> GetEyeballOverlayDefaultMaterial() {
    return bundle().LoadMaterial("EyeballOverlayMat");
}
// The bundle does the cloning itself here, so the check in Copy is not involved.
Handle<Material> CreateEyelashDefaultMaterial() {
    return bundle().CloneMaterial("EyelashMat");
}
Handle<Texture> GetEyeshadow14ChannelsTex() {
    // The key is looked up exactly as written, "Channes" included, so it has to change together
    // with the bundle's entry. The same holds for the texture below.
    return bundle().LoadTexture("Eyeshadow14ChannesTex");
}
Handle<Texture> GetEyeshadow57ChannelsTex() {
    return bundle().LoadTexture("Eyeshadow57ChannesTex");
}
// The index becomes part of the key, so 3 asks for "EyeshadowGlossMap_3". No range is checked
// here; the bundle decides what an unknown key yields.
Handle<Texture> GetEyeshadowGlossMap(int glossMapIndex) {
    return bundle().LoadTexture(fmt::format("EyeshadowGlossMap_{}", glossMapIndex));
}
Handle<Texture> GetEyelashMap(int eyelashMapIndex) {
    return bundle().LoadTexture(fmt::format("EyelashMap_{}", eyelashMapIndex));
}
Handle<Texture> GetFacefoundationMaskWithMouth() {
    return bundle().LoadTexture("FacefoundationMaskWithMouth");
}
Handle<Texture> GetFacefoundationMaskWithoutMouth() {
    return bundle().LoadTexture("FacefoundationMaskWithoutMouth");
}

// Animation and bones

void LoadAndSetAnimationManager(const Handle<AvatarEx>& mainAvatar, const std::string& mainClipSetName,
                                const std::string& eyeClipSetName, const std::string& optionsName,
                                const std::string& openingAnimation) {
    if (mainAvatar) {
        // The new manager is complete before SetAnimationManager runs and ends the previous one.
        // An empty clip set or options name is passed to Create as null.
        mainAvatar->SetAnimationManager(
            ECGeneralAnimationManager::Create(mainAvatar->animator(), GetClipSet(mainClipSetName),
                                              GetClipSet(eyeClipSetName), GetOptions(optionsName), openingAnimation));
    }
}

// Reads the options anew on every call; GetOptions is what keeps them.
std::shared_ptr<ECAnimationOptionsData> LoadOptionsFromResources(const std::string& name) {
    return ECAnimationOptionsData::Load(optionsDir + name);
}

Handle<Node> CheckAddBoneNode(const Handle<Node>& parentXForm, BoneMap& boneMap, std::int32_t hashName,
                              const std::string& boneName) {
    // The hash alone decides: a bone already mapped is returned under whatever parent and name it
    // has, and the other arguments are ignored. The caller must therefore pass the hash that
    // belongs to the name.
    if (const auto existing = boneMap.find(hashName); existing != boneMap.end())
        return existing->second;
    // The right side is evaluated first, so if creating the node throws, no null entry is left in
    // the map.
    return boneMap[hashName] = Node::Create(boneName, parentXForm);
}

} // namespace AvatarHelper
