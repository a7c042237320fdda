#pragma once

#include "core/AsyncWorkSet.h"
#include "core/ObjectReferenceContainers.h"
#include "document/ContentDataType.h"
#include "document/WearableTypes.h"
#include "document/entities/AvatarAccessoryDataBase.h"

#include <array>
#include <map>

class AvatarBodilyFormParam;
class AvatarClothesSuitInstance;
class AvatarDataDirtyMember;
class AvatarDataFieldTrait;
class AvatarDataTexture2DFieldTrait;

namespace ADE {
class AvatarPrimaryDataEntity;
class DetectedFaceShapeDataEntity;
class MeshDiffDataEntity;
} // namespace ADE
namespace AIO {
class DataChunk;
}
namespace com::corvantad::qn {
class AvatarData;
}
namespace engine {
class RenderTexture;
class Texture;
} // namespace engine

/// The make-up layers whose outline is a texture.
enum class ShapeTextureIndex : std::uint32_t { Lip, FaceFoundation, Cheek, FaceBright, FaceDark, Eyeliner, Num };

/// The document of one avatar: whose it is, and the objects that its server fields hold. Its textures are made when
/// they are first asked for, and go with its last runtime reference. Main thread only.
class AvatarData final : public AvatarAccessoryDataBase {
public:
    /// Also the keys of the texture family.
    enum class TextureIndex : std::uint32_t {
        HeadImage,
        HeadOriginalTex,
        HeadCurrentTex,
        BodyCurrentTex,
        HeadNormalTex,
        HeadSpecTex,
        HeadGlossTex,
        HeadGMSA,
        Num,
    };
    enum class DiffMeshIndex : std::uint32_t { Head, CachedHead, Eyelash, Num };
    using ContentDataType = AContent::LocalContentTable::ContentDataType;

    static constexpr std::size_t kTextureCount = static_cast<std::size_t>(TextureIndex::Num);

    // The traits of the fields; see AvatarDataFieldTrait.h. Any thread may ask.
    static const AvatarDataTexture2DFieldTrait& TextureFieldTraits(TextureIndex index);
    static const AvatarDataFieldTrait& MeshDataFieldTraits(DiffMeshIndex index);
    static const AvatarDataFieldTrait& PrimaryDataFieldTrait();
    static const AvatarDataFieldTrait& BodilyFormParamFieldTrait();
    static const AvatarDataFieldTrait& DetectedFaceShapeFieldTrait();
    static const AvatarDataFieldTrait& ClothesSuitFieldTrait();
    /// Those that a load goes through, in its order.
    static std::span<const AvatarDataFieldTrait* const> FieldTraits();

    /// What has changed in the main avatar's document since its last upload.
    static AvatarDataDirtyMember& dirtyMembers();
    /// Writes each chunk that has bytes as its field's cache file of the avatar, at once. An id that cannot name a
    /// folder is logged, and nothing is written.
    static void SaveDirtyFieldsToLocalCache(const std::string& roleId, const std::string& avatarId,
                                            const std::map<const AvatarDataFieldTrait*, Ref<AIO::DataChunk>>& fields);

    AvatarData(std::string userId, std::string roleId, std::string avatarId);
    ~AvatarData() override;

    TessilHandle nativeHandle() const { return _NativeHandle.get(); }
    const std::string& userId() const { return _UserId; }
    const std::string& roleId() const { return _RoleId; }
    const std::string& avatarId() const { return _AvatarId; }
    void setAvatarId(std::string id) { _AvatarId = std::move(id); }
    /// Made here, and not known to the server yet.
    bool isLocalTemporary() const { return _IsLocalTemporary; }
    void setIsLocalTemporary(bool value) { _IsLocalTemporary = value; }
    AsyncWorkSet& asyncWorkSet() { return _AsyncWorkSet; }

    /// Bit 0 hides the face's own eyebrows.
    std::uint32_t runtimeFlags() const;
    void setRuntimeFlags(std::uint32_t flags);

    /// Fills the document from the server's message and, for the byte fields that it lacks, from the cached ones.
    /// Fields are parsed on workers and handed over one a frame; each that fails is recorded in `resultBox`. Calls back
    /// once, on the main thread, also during a shutdown. The load holds all that it needs, this document included.
    void SetAndCachePBDataAsync(const ResultBoxPtr& resultBox, const com::corvantad::qn::AvatarData& message,
                                bool cacheToLocal,
                                const ABase::ObjectReferenceDictionary<AIO::DataChunk>& localCachedFileDatas,
                                Action callback);

    /// The standard avatar's until another is set; none only once the document is destroyed.
    const Ref<ADE::AvatarPrimaryDataEntity>& primaryData();
    void setPrimaryData(Ref<ADE::AvatarPrimaryDataEntity> data);
    const std::shared_ptr<AvatarBodilyFormParam>& bodilyFormParam() const { return _BodilyFormParam; }
    void setBodilyFormParam(std::shared_ptr<AvatarBodilyFormParam> param) { _BodilyFormParam = std::move(param); }
    const Ref<ADE::DetectedFaceShapeDataEntity>& detectedShapeDataEntity() const { return _DetectedShapeDataEntity; }
    void setDetectedShapeDataEntity(Ref<ADE::DetectedFaceShapeDataEntity> entity);

    const Ref<AvatarClothesSuitInstance>& clothesSuitInstance() const { return _ClothesSuitInstance; }
    void setClothesSuitInstance(Ref<AvatarClothesSuitInstance> suit);
    /// While there is one, its clothes and decorations are shown in place of the worn suit's.
    const Ref<AvatarClothesSuitInstance>& replaceClothesSuitInstance() const { return _ReplaceSuitInstance; }
    void setReplaceClothesSuitInstance(Ref<AvatarClothesSuitInstance> suit);
    AvatarModelSubCategory_Shoe heelHeightGrade() const;

    /// An empty slot is filled from the local cache; none when that has nothing either.
    Ref<ADE::MeshDiffDataEntity> GetMeshDiffData(DiffMeshIndex index);
    void SetMeshDiffData(DiffMeshIndex index, Ref<ADE::MeshDiffDataEntity> diff);
    Ref<ADE::MeshDiffDataEntity> headMeshData() { return GetMeshDiffData(DiffMeshIndex::Head); }
    Ref<ADE::MeshDiffDataEntity> cachedHeadMeshData() { return GetMeshDiffData(DiffMeshIndex::CachedHead); }
    Ref<ADE::MeshDiffDataEntity> eyelashMeshData() { return GetMeshDiffData(DiffMeshIndex::Eyelash); }
    void setHeadMeshData(const Ref<ADE::MeshDiffDataEntity>& diff) { SetMeshDiffData(DiffMeshIndex::Head, diff); }
    void setCachedHeadMeshData(const Ref<ADE::MeshDiffDataEntity>& diff) {
        SetMeshDiffData(DiffMeshIndex::CachedHead, diff);
    }
    void setEyelashMeshData(const Ref<ADE::MeshDiffDataEntity>& diff) { SetMeshDiffData(DiffMeshIndex::Eyelash, diff); }

    /// Keeps a runtime reference on `data`, which may be none. Throws for a slot that avatars do not have.
    void SetShapeData(ContentDataType dataType, std::uint32_t shapeIndex, const Ref<AvatarAccessoryDataBase>& data);
    /// None for an empty or unknown slot.
    Ref<AvatarAccessoryDataBase> GetShapeContentData(ContentDataType dataType, std::uint32_t shapeIndex) const;

    /// None once the document is destroyed.
    Ref<AModules::TextureFamily> nativeTextureFamily() override;
    /// From the family, else from the local cache, else newly drawn. Only the original head texture cannot be drawn.
    Handle<engine::Texture> GetTexture(TextureIndex index);
    /// Decodes on a worker what the local cache holds for the texture, unless the family has it, and hands it to the
    /// family in a frame with heavy work to spare; then calls `done`, with which GetTexture finds it. A file that fails
    /// is left to GetTexture.
    void ReadCachedTextureAsync(TextureIndex index, Action done);
    /// Makes the textures that a build of the avatar draws from the fields, or takes them from what is kept, one in
    /// each frame with heavy work to spare and in the order in which the build asks for them, then calls `done` in
    /// another such frame, its heavy work taken, so that the build has a frame of its own. Without the original head
    /// texture in the family nothing is made ahead.
    void MakeBuildTexturesAsync(Action done);
    Handle<engine::Texture> bodyTexCurrent() { return GetTexture(TextureIndex::BodyCurrentTex); }
    Handle<engine::Texture> headGMSATex() { return GetTexture(TextureIndex::HeadGMSA); }
    /// The body's texture as it is shown: with a suit's mask, if there is one.
    Handle<engine::Texture> actualBodySkinMaskTex();
    /// What the name of the texture's cache file begins with.
    const std::string& GetTexturePartName(TextureIndex index) const;
    Handle<engine::Texture> LoadNativeTexture(TextureIndex index, const Ref<ADE::TextureDataEntity>& entity);
    void BuildNativeTexture(TextureIndex index);
    /// A make-up layer's shape with the eyebrows left out. Drawn anew only for another source.
    Handle<engine::Texture> BuildShapeTextureExcludeEyebrow(ShapeTextureIndex index,
                                                            const Handle<engine::Texture>& source);
    /// The crease of the eyelids in this avatar's skin tone. The target keeps the size of the first base.
    Handle<engine::Texture> UpdateEyelidRT(const Handle<engine::Texture>& baseEyelidTex);
    /// Hides the face's own eyebrows while a style or a product replaces them.
    void UpdateSelfEyebrowVisibility();

    void ClearRuntimeData() override;

private:
    static constexpr std::int32_t _FieldKey_SuitInstance = 100;
    static constexpr std::int32_t _FieldKey_ReplaceSuitInstance = 101;

    /// False when `slot` holds that suit already.
    bool ReplaceSuit(Ref<AvatarClothesSuitInstance>& slot, std::int32_t key, Ref<AvatarClothesSuitInstance> suit);
    Handle<engine::Texture> FindTexture(std::uint32_t key) const;
    Handle<engine::Texture> MakeRenderTarget(std::uint32_t key, int size, const std::string& name);
    bool wearsEyebrowMakeUp() const;
    void OnDestroy() override;

    ABase::NativeRef _NativeHandle;
    Ref<AModules::TextureFamily> _NativeTextureFamily;
    bool _IsLocalTemporary = false;
    std::string _UserId;
    std::string _RoleId;
    std::string _AvatarId;
    Ref<ADE::AvatarPrimaryDataEntity> _PrimaryData;
    std::array<Ref<ADE::MeshDiffDataEntity>, static_cast<std::size_t>(DiffMeshIndex::Num)> _MeshDiffDatas;
    std::shared_ptr<AvatarBodilyFormParam> _BodilyFormParam;
    Ref<ADE::DetectedFaceShapeDataEntity> _DetectedShapeDataEntity;
    Ref<AvatarClothesSuitInstance> _ClothesSuitInstance;
    Ref<AvatarClothesSuitInstance> _ReplaceSuitInstance;
    Owned<engine::RenderTexture> _EyelidRT;
    AsyncWorkSet _AsyncWorkSet;
    std::array<std::string, kTextureCount> _TextureNameInstancePart;
    std::array<Handle<engine::Texture>, static_cast<std::size_t>(ShapeTextureIndex::Num)> _LastFoundationShapeTexs;
    std::array<std::vector<RuntimeRef<AvatarAccessoryDataBase>>, static_cast<std::size_t>(ContentDataType::Num)>
        _ShapeContentData;
};
