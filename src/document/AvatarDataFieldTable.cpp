// The traits of a document's fields, and the kinds of trait that need no name outside this file.

#include "content/assets/AssetManager.h"
#include "document/AvatarDataCache.h"
#include "document/AvatarDataFieldTrait.h"
#include "document/entities/AvatarPrimaryDataEntity.h"
#include "document/entities/DetectedFaceShapeDataEntity.h"
#include "document/entities/MeshDiffDataEntity.h"
#include "io/ASerialization.h"
#include "io/Utility.h"
#include "net/schema/AvatarDef.h"
#include "shaping/AvatarBodilyFormParam.h"
#include "wardrobe/AvatarClothesSuitInstance.h"
#include "wardrobe/AvatarClothesSuitSlotTraits.h"

#include <filesystem>

namespace {

using ABase::Utility::IsNullOrEmpty;
using AIO::DataChunk;
using Field = AvatarServerFieldID;
using Mesh = AvatarData::DiffMeshIndex;
using Texture = AvatarData::TextureIndex;

/// A field that holds one native-backed entity, which the document takes through `Setter`.
template <class Entity, auto Setter>
class EntityFieldTrait : public AvatarDataFieldTrait {
public:
    EntityFieldTrait(Field id, std::string propertyName) : AvatarDataFieldTrait(id, std::move(propertyName)) {}

protected:
    std::any Parse(const Ref<DataChunk>& bytes) const override {
        return AIO::ASerialization::LoadFromDataChunk<Entity>(bytes);
    }
    // any_cast needs exactly the type that Parse put in, and throws std::bad_any_cast for any
    // other, even for a Ref to a base class of the entity.
    void Apply(AvatarData& document, const std::any& parsed) const override {
        (document.*Setter)(std::any_cast<Ref<Entity>>(parsed));
    }
};

using AvatarDataPrimaryDataFieldTrait = EntityFieldTrait<ADE::AvatarPrimaryDataEntity, &AvatarData::setPrimaryData>;
using AvatarDataDetectedFaceShapeDataFieldTrait =
    EntityFieldTrait<ADE::DetectedFaceShapeDataEntity, &AvatarData::setDetectedShapeDataEntity>;

// A mesh difference; `Setter` fixes at compile time which of the document's slots receives it. The
// base class depends on that parameter, which is why its members are reached through `this->`
// below.
template <auto Setter>
class AvatarDataMeshFieldTrait final : public EntityFieldTrait<ADE::MeshDiffDataEntity, Setter> {
public:
    using EntityFieldTrait<ADE::MeshDiffDataEntity, Setter>::EntityFieldTrait;

    // Reads and parses the file within the call and invokes the main thread stage directly, with a
    // context made on the spot. That context has a null source, so nothing on this route may rely
    // on one. A null or empty chunk leaves the document's slot as it was.
    void AsyncLoadFromCache(const ResultBoxPtr&, AvatarData& document) const override {
        const auto file = MakeRef<DataChunk>(
            AvatarHelper::GetAvatarFieldCacheDir(document.roleId(), document.avatarId(), true) + this->cacheFileName());
        if (!IsNullOrEmpty(file))
            this->LoadStage2MainThreadJob(document, {.source = nullptr, .param1 = this->ParseCached(file)});
    }

private:
    bool isDamagedCacheCritical() const override { return true; }
};

// Does not fit EntityFieldTrait: the bytes are a message of the network schema, and the document
// holds the result by std::shared_ptr, not by Ref. Apply has to name that same pointer type.
class AvatarDataBodilyFormDataFieldTrait final : public AvatarDataFieldTrait {
public:
    AvatarDataBodilyFormDataFieldTrait() : AvatarDataFieldTrait(Field::BodilyFormParam, "bodilyFormParam") {}

private:
    std::any Parse(const Ref<DataChunk>& bytes) const override {
        return AvatarBodilyFormParam::FromPB(com::corvantad::qn::AvatarBodilyFormParam::ParseFrom(bytes->ToBytes()));
    }
    void Apply(AvatarData& document, const std::any& parsed) const override {
        document.setBodilyFormParam(std::any_cast<std::shared_ptr<AvatarBodilyFormParam>>(parsed));
    }
};

/// The server keeps the suit as five fields for each slot; the cache keeps it as one file.
class AvatarDataClothesSuitDataFieldTrait final : public AvatarDataFieldTrait {
public:
    AvatarDataClothesSuitDataFieldTrait() : AvatarDataFieldTrait(Field::ClothesSuit, "clothesSuitInstance") {}

    // LoadCacheFiles reads the suit under this name, and both the load below and the dirty set
    // write it, so a changed name leaves existing files unread.
    std::string cacheFileName() const override { return "clothesSuit.obj"; }

    // Gathers the suit from many fields where other traits parse the bytes of one. It works on the
    // source and on objects made here and leaves the document alone, since that belongs to the
    // main thread.
    void LoadStage1WorkThreadJob(LoadContext& context) const override {
        const LoadSource& source = *context.source;
        const Gathered suit = CreateDataEntity(source);
        // Has to be the same Ref type that Parse returns, because Apply casts the results of both.
        context.param1 = MakeRef<AvatarClothesSuitInstance>(suit.entity);
        // A suit put together from cached bytes alone is not written back. One byte field from the
        // server is enough to write the whole file, since it holds all slots together.
        if (source.cacheToLocal && !suit.isFullyFromLocalCache)
            Save(*suit.entity,
                 AvatarHelper::GetAvatarFieldCacheDir(source.roleId, source.avatarId, true) + cacheFileName());
    }

private:
    using Entity = ADE::AvatarClothesSuitInstanceDataEntity;

    // The flag starts true and is cleared by the first byte field that the server did send, so a
    // suit without any bytes counts as cached and is not saved.
    struct Gathered {
        Ref<Entity> entity = MakeRef<Entity>();
        bool isFullyFromLocalCache = true;
    };

    static Gathered CreateDataEntity(const LoadSource& source) {
        namespace Fields = AvatarServerFieldHelper;
        Gathered suit;
        // The server's bytes win, and an empty or absent field falls back to the cached chunk of
        // the same key. If the message carries one of a slot's three byte fields, the other two
        // come from the cache, and the flag turns false for the whole suit.
        const auto bytesOf = [&](Field id) {
            Ref<DataChunk> sent = Fields::GetFieldBytesValue(source.avatarFieldValues, id);
            if (IsNullOrEmpty(sent))
                return source.localCachedFileDatas.TryGetValue(Fields::GetFieldKey(id));
            suit.isFullyFromLocalCache = false;
            return sent;
        };
        for (const AvatarClothesSuitSlotTrait& slot : AvatarClothesSuitSlotTraits::traits()) {
            const auto item = slot.GetEntityItem(*suit.entity, true);
            // The id and the stamp are taken from the message alone; the cached chunks have no
            // counterpart to fall back on.
            item->id = Fields::GetFieldStringValue(source.avatarFieldValues, slot.afMainId);
            item->stamp = Fields::GetFieldIntValue(source.avatarFieldValues, slot.afStampId);
            item->setAppClosetItemData(bytesOf(slot.afAppItemDataId));
            item->setExtraDocDataChunk(bytesOf(slot.afExtraDocDataId));
            item->setExtraFileData(bytesOf(slot.afExtraFileId));
        }
        // The mask belongs to the suit as a whole, so it is read once, after the slots. It goes
        // through the same lookup and can therefore clear the flag too.
        if (Ref<DataChunk> mask = bytesOf(Field::BodySkinMaskTex); !IsNullOrEmpty(mask))
            suit.entity->setBodySkinMaskTextureBytes(std::move(mask));
        return suit;
    }

    /// A file that cannot be brought up to date is removed.
    static void Save(const Entity& entity, const std::string& path) {
        if (ABase::Utility::WriteToLocalFile(path, "", entity, AssetManager::resourcePlatform()))
            return;
        Log::Warning("Failed to save:: {} {}", path, "The file could not be written.");
        // An outdated file left in place would be read as the current suit by the next
        // LoadCacheFiles. When there was no file, remove reports no error and nothing more is
        // logged.
        if (std::error_code error; !std::filesystem::remove(path, error) && error)
            Log::Warning("Failed to delete:: {} {}", path, error.message());
    }

    // Reads the form in which the cache keeps the suit, one serialized entity, and not the
    // separate fields that CreateDataEntity gathers.
    std::any Parse(const Ref<DataChunk>& bytes) const override {
        return MakeRef<AvatarClothesSuitInstance>(ABase::Utility::ReadFromFileBytes<Entity>(bytes));
    }
    void Apply(AvatarData& document, const std::any& parsed) const override {
        document.setClothesSuitInstance(std::any_cast<Ref<AvatarClothesSuitInstance>>(parsed));
    }
};

// Holds the one object of each trait. The arrays at the end point at the members above them, so a
// copy of the table would still refer to the original. AvatarDataDirtyMember compares traits by
// address, which also requires that there be a single table.
struct FieldTable {
    using Plain = AvatarDataTexture2DFieldTrait;
    using Portable = AvatarDataPortableTexture2DFieldTrait;

    // clang-format off
    //                                                                                 delayed, any platform, generated
    Portable headImage{Field::HeadImage,       "headImage",       Texture::HeadImage,       true,  true,  false};
    Plain headOriginal{Field::HeadTexOriginal, "headTexOriginal", Texture::HeadOriginalTex, true,  true,  false};
    Plain headCurrent {Field::HeadTexCurrent,  "headTexCurrent",  Texture::HeadCurrentTex,  false, false, true};
    Plain bodyCurrent {Field::BodyTexCurrent,  "bodyTexCurrent",  Texture::BodyCurrentTex,  true,  false, true};
    Plain headNormal  {Field::HeadNormalTex,   "headNormalTex",   Texture::HeadNormalTex,   false, false, true};
    Plain headSpec    {Field::HeadSpecTex,     "headSpecTex",     Texture::HeadSpecTex,     false, false, true};
    Plain headGloss   {Field::HeadGlossTex,    "headGlossTex",    Texture::HeadGlossTex,    false, false, true};
    Plain headGMSA    {Field::HeadGMSATex,     "headGMSATex",     Texture::HeadGMSA,        false, false, true};
    // clang-format on
    AvatarDataMeshFieldTrait<&AvatarData::setHeadMeshData> headMesh{Field::HeadMeshData, "headMeshData"};
    AvatarDataMeshFieldTrait<&AvatarData::setCachedHeadMeshData> cachedHeadMesh{Field::CachedHeadMeshData,
                                                                                "cachedHeadMeshData"};
    AvatarDataMeshFieldTrait<&AvatarData::setEyelashMeshData> eyelashMesh{Field::EyelashMeshData, "eyelashMeshData"};
    AvatarDataPrimaryDataFieldTrait primaryData{Field::PrimaryData, "primaryData"};
    AvatarDataBodilyFormDataFieldTrait bodyForm;
    AvatarDataDetectedFaceShapeDataFieldTrait detectedFace{Field::DetectedFaceShape, "detectedShapeDataEntity"};
    AvatarDataClothesSuitDataFieldTrait suit;

    // The position is the value of TextureIndex: BodyCurrentTex is 3 and finds bodyCurrent. A new
    // index needs its trait at the matching place, since a missing one would leave a null pointer
    // that TextureFieldTraits dereferences.
    std::array<const Plain*, AvatarData::kTextureCount> textures{&headImage,  &headOriginal, &headCurrent, &bodyCurrent,
                                                                 &headNormal, &headSpec,     &headGloss,   &headGMSA};
    // In the order of DiffMeshIndex, so Eyelash, which is 2, finds eyelashMesh.
    std::array<const AvatarDataFieldTrait*, 3> meshes{&headMesh, &cachedHeadMesh, &eyelashMesh};
    /// Without the gloss, metal, specular and anisotropy map, which is only ever drawn or read on demand.
    std::array<const AvatarDataFieldTrait*, 14> loadOrder{
        &headImage, &headOriginal, &headCurrent, &bodyCurrent, &headNormal,     &headSpec,    &headGloss,
        &bodyForm,  &suit,         &primaryData, &headMesh,    &cachedHeadMesh, &eyelashMesh, &detectedFace};
};

const FieldTable& Table() {
    // Allocated once and never deleted, so references and addresses of traits stay valid even
    // while other static objects are destroyed at exit. The initialization of a local static is
    // thread-safe, which lets any thread be the first to ask.
    static const auto& table = *new FieldTable;
    return table;
}

} // namespace

const AvatarDataTexture2DFieldTrait& AvatarData::TextureFieldTraits(Texture index) {
    // `at` throws std::out_of_range for an index outside the table, such as Num, which is 8.
    return *Table().textures.at(static_cast<std::size_t>(index));
}

const AvatarDataFieldTrait& AvatarData::MeshDataFieldTraits(Mesh index) {
    // Checked in the same way; here Num is 3.
    return *Table().meshes.at(static_cast<std::size_t>(index));
}

const AvatarDataFieldTrait& AvatarData::PrimaryDataFieldTrait() {
    return Table().primaryData;
}

const AvatarDataFieldTrait& AvatarData::BodilyFormParamFieldTrait() {
    return Table().bodyForm;
}

const AvatarDataFieldTrait& AvatarData::DetectedFaceShapeFieldTrait() {
    return Table().detectedFace;
}

// Stands for the whole suit: the fields of its slots and the skin mask have no traits of their own
// in the table.
const AvatarDataFieldTrait& AvatarData::ClothesSuitFieldTrait() {
    return Table().suit;
}

// Views 14 of the table's 15 traits. The array behind the span lives as long as the process, so a
// caller may keep it.
std::span<const AvatarDataFieldTrait* const> AvatarData::FieldTraits() {
    return Table().loadOrder;
}
