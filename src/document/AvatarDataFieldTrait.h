#pragma once

#include "document/AvatarData.h"
#include "document/AvatarServerFieldHelper.h"
#include "io/DataChunk.h"

#include <any>

/// Knows one field of the avatar document: its place on the server and in the cache, and how its bytes become an
/// object. A load has two stages: the first parses on a worker, the second hands the result to the document on the main
/// thread. Traits are constant and shared by all loads; AvatarData hands them out.
class AvatarDataFieldTrait {
public:
    /// What the fields of one load have in common. Nothing changes it once the load has begun.
    struct LoadSource {
        std::string roleId;
        std::string avatarId;
        /// Whether bytes that came in the message are written to the cache.
        bool cacheToLocal = false;
        AIO::ADataChunkDictionary localCachedFileDatas;
        AvatarServerFieldHelper::ValueTable avatarFieldValues;
    };
    /// One field's share of one load.
    struct LoadContext {
        std::shared_ptr<const LoadSource> source;
        /// What the first stage leaves for the second.
        std::any param1;
    };

    AvatarDataFieldTrait(const AvatarDataFieldTrait&) = delete;
    AvatarDataFieldTrait& operator=(const AvatarDataFieldTrait&) = delete;
    virtual ~AvatarDataFieldTrait() = default;

    AvatarServerFieldID fieldId() const { return serverField ? serverField->fieldId : AvatarServerFieldID::None; }
    virtual std::string cacheFileName() const { return serverField->cacheFileName; }

    /// Parses the message's bytes and caches them or, when there are none, parses the cached ones. Any thread.
    virtual void LoadStage1WorkThreadJob(LoadContext& context) const;
    /// Does nothing when the first stage has left no result.
    void LoadStage2MainThreadJob(AvatarData& document, const LoadContext& context) const;
    /// Puts the field's cache file into the document before it returns. Only textures and meshes are loaded this way.
    /// `resultBox` may be none.
    virtual void AsyncLoadFromCache(const ResultBoxPtr& /*resultBox*/, AvatarData& /*document*/) const {}

    /// Null for the suit, which is spread over the fields of its slots.
    const AvatarServerFieldInfo* const serverField;
    const std::string avatarDataPropertyName;
    /// A load passes the field over unless the message names it.
    const bool delayedLoad;
    /// Whether the field's bytes are the same for every platform.
    const bool forceResourcePlatformAny;

protected:
    AvatarDataFieldTrait(AvatarServerFieldID id, std::string propertyName, bool delayed = false,
                         bool platformAny = true);

    /// The object that the bytes hold. Throws when they are damaged.
    virtual std::any Parse(const Ref<AIO::DataChunk>& bytes) const = 0;
    /// Gives the document an object that Parse returned.
    virtual void Apply(AvatarData& document, const std::any& parsed) const = 0;
    /// Whether damaged cached bytes raise the critical error box instead of failing the load.
    virtual bool isDamagedCacheCritical() const { return false; }

    /// Parse for bytes from the cache; nothing when they have raised the box.
    std::any ParseCached(const Ref<AIO::DataChunk>& bytes) const;

private:
    Ref<AIO::DataChunk> GetOrLoadFieldData(const LoadContext& context) const;
    void LoadFromCacheStage1WorkThreadJob(LoadContext& context) const;
};

/// A texture of the document, stored as a texture entity.
class AvatarDataTexture2DFieldTrait : public AvatarDataFieldTrait {
public:
    /// Gets the bytes and the cache file that they belong in; neither when there are no bytes.
    using SaveCallback = std::function<void(const Ref<AIO::DataChunk>& bytes, const std::string& path)>;

    AvatarDataTexture2DFieldTrait(AvatarServerFieldID id, std::string propertyName, AvatarData::TextureIndex index,
                                  bool delayed, bool platformAny, bool generated);

    /// Creates the folder. The name depends on the document's state; see AvatarData::GetTexturePartName.
    std::string GetLocalCacheFilePathName(const AvatarData& document) const;
    void AsyncLoadFromCache(const ResultBoxPtr& resultBox, AvatarData& document) const override;
    /// The texture that the cache file at `path` holds, decoded; none when there is no file. Throws for a damaged one.
    /// Any thread.
    Ref<ADE::TextureDataEntity> DecodeCacheFile(const std::string& path) const;
    /// Encodes the document's texture: in the background for a callback, else at once, and then returns the bytes.
    virtual Ref<AIO::DataChunk> AsyncSaveTextureToBytes(const ResultBoxPtr& resultBox, AvatarData& document,
                                                        SaveCallback callback = {}) const;

    const AvatarData::TextureIndex textureIndex;
    /// Drawn from the other fields, so building it is no change to the avatar.
    const bool genRuntimely;

protected:
    virtual Ref<ADE::TextureDataEntity> DecompressImageDataT(const Ref<AIO::DataChunk>& bytes) const;

private:
    std::any Parse(const Ref<AIO::DataChunk>& bytes) const override;
    void Apply(AvatarData& document, const std::any& parsed) const override;
    bool isDamagedCacheCritical() const override { return true; }
};

/// A texture whose bytes may also be a plain PNG or JPEG file. It is never encoded here.
class AvatarDataPortableTexture2DFieldTrait final : public AvatarDataTexture2DFieldTrait {
public:
    using AvatarDataTexture2DFieldTrait::AvatarDataTexture2DFieldTrait;

    Ref<AIO::DataChunk> AsyncSaveTextureToBytes(const ResultBoxPtr& resultBox, AvatarData& document,
                                                SaveCallback callback = {}) const override;

private:
    Ref<ADE::TextureDataEntity> DecompressImageDataT(const Ref<AIO::DataChunk>& bytes) const override;
};
