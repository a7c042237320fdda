#pragma once

#include "core/BoneMap.h"
#include "document/StandardAvatarData.h"
#include "document/WearableTypes.h"

#include <memory>

class AvatarEx;
class ECAnimationOptionsData;

namespace ADE {
class BlendShapeMeshDataEntity;
class ControlVertexShapeDataEntity;
class NamedMeshVertTableData;
} // namespace ADE
namespace SpringDynamics {
class SpringCollidersData;
}
namespace engine {
class Material;
class Texture;
} // namespace engine

/// What all avatars share. A `Get` gives the shared object, which must not be changed; a `Create` gives the caller's
/// own. Main thread only.
namespace AvatarHelper {

using HeelGrade = AvatarModelSubCategory_Shoe;

inline constexpr std::uint32_t faceRTSize = 1024;
inline constexpr std::uint32_t bodyRTSize = 1024;
inline constexpr std::uint32_t bodyMaskRTSize = 1024;

/// Configures the native library, which must have started.
void Initialize();
/// Empties the caches, whatever the flag says.
void Shutdown(bool clearEverything);

// Standard data of the resource archives. All but the match table throw when it is missing.

Ref<ADE::MeshDataEntity> LoadStandardAvatarMeshData(StandardAvatarDataType type, HeelGrade heelGrade);
Ref<ADE::MeshDataEntity> GetStandardBodySkinMeshData(HeelGrade grade);
Ref<ADE::MeshDataEntity> CreateStandardBodySkinMeshData(HeelGrade grade);
Ref<ADE::SkeletonDataEntity> GetStandardSkeletonData(HeelGrade heelGrade);
Ref<ADE::MeshDataEntity> GetStandardEyeMeshData();
Ref<ADE::MeshDataEntity> GetStandardEyeShadowMeshData();
Ref<ADE::MeshDataEntity> GetStandardHeadMeshData();
/// The head on which generated faces are based.
Ref<ADE::MeshDataEntity> GetGenFaceStandardSkeletonMeshData();
Ref<ADE::MeshDataEntity> GetStandardNailMeshData();
Ref<ADE::MeshDataEntity> GetStandardDefaultEyelashMeshData();
Ref<ADE::MeshVertMatchDataEntity> GetStandardHeadMeshVertMatchData(std::uint32_t runtimeMeshCode,
                                                                   std::uint32_t genAvatarMeshCode);
Ref<ADE::AvatarFaceDecalMeshTrianglesDataEntity> GetFaceDecalMeshTrianglesData();

// Packaged face and hair data, read on first use. These throw when it is missing...

Ref<ADE::BlendShapeMeshDataEntity> GetAvatarFaceShapeBlendShapeMeshDataEntity();
Ref<ADE::ControlVertexShapeDataEntity> GetHeadControlVertexShapeDataEntity();
Ref<SpringDynamics::SpringCollidersData> GetHairColliderListData();
// ...and these give none.
Ref<ADE::BlendShapeMeshDataEntity> GetAvatarMotionExpressionFaceBlendShapeDataEntity();
std::shared_ptr<ADE::NamedMeshVertTableData> GetHeadMeshNamedVertTable();

// Materials and textures of the basic resource bundle

Handle<engine::Material> GetHeadDefaultMaterial();
Handle<engine::Material> CreateHeadDefaultMaterial();
Handle<engine::Material> GetBodyDefaultMaterial();
Handle<engine::Material> CreateBodyDefaultMaterial();
Handle<engine::Material> GetLipDefaultMaterial();
Handle<engine::Material> GetEyelidDefaultMaterial();
Handle<engine::Material> GetEyeballDefaultMaterial();
Handle<engine::Material> GetEyeballOverlayDefaultMaterial();
Handle<engine::Material> CreateEyelashDefaultMaterial();
Handle<engine::Texture> GetEyeshadow14ChannelsTex();
Handle<engine::Texture> GetEyeshadow57ChannelsTex();
Handle<engine::Texture> GetEyeshadowGlossMap(int glossMapIndex);
Handle<engine::Texture> GetEyelashMap(int eyelashMapIndex);
Handle<engine::Texture> GetFacefoundationMaskWithMouth();
Handle<engine::Texture> GetFacefoundationMaskWithoutMouth();

/// Gives the avatar a new idle and eye animation manager. A set that the package lacks is left out.
void LoadAndSetAnimationManager(const Handle<AvatarEx>& mainAvatar, const std::string& mainClipSetName,
                                const std::string& eyeClipSetName, const std::string& optionsName,
                                const std::string& openingAnimation = {});
/// Read anew at every call; null when the package lacks it.
std::shared_ptr<ECAnimationOptionsData> LoadOptionsFromResources(const std::string& name);

/// The map's node for `hashName`; a new child of `parentXForm` when it has none.
Handle<Node> CheckAddBoneNode(const Handle<Node>& parentXForm, BoneMap& boneMap, std::int32_t hashName,
                              const std::string& boneName);

} // namespace AvatarHelper
