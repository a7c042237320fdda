#pragma once

#include "core/ObjectReferenceContainers.h"
#include "document/entities/AvatarAccessoryDataEntityBase.h"

namespace ADE {

class TextureDataEntity;

/// The textures of a material, or of a whole group of them.
using TextureTablePtr = std::shared_ptr<ABase::ObjectReferenceArray<TextureDataEntity>>;

/// A material as data: the name of a shader and the values for it.
class MaterialDataEntity final : public Framed<"mat_____", 8> {
public:
    template <class Value>
    using Params = std::vector<std::pair<std::string, Value>>;

    /// Appends `texture` to the material's own table and names it as the property `name`.
    void AddTexture(std::string name, Ref<TextureDataEntity> texture);

    void WriteTo(AIO::ABinaryWriter& writer) const override;
    void ReadFrom(AIO::ABinaryReader& reader, const AIO::FileInfo& header) override;

    std::string guid;
    /// Without one no engine material is built.
    std::string shaderName;
    std::string materialName;
    Params<Color> colorParams;
    Params<float> floatParams;
    Params<Vec4> vector4Params;
    /// Non-zero enables the keyword.
    Params<std::int32_t> keywordParams;
    /// Indices into the texture table.
    Params<std::int32_t> textureParams;
    /// The table is the group's, and is stored with the group.
    bool useSharedTextureTable = false;
    TextureTablePtr textureTable;

private:
    void ReadOldTextureBlock(AIO::ABinaryReader& reader, std::uint32_t version);
    void OnDestroy() override;
};

/// The materials of one model, which may share a table of textures. A place in it may be empty.
class MaterialArrayDataEntity final : public Framed<"matgrp__", 2> {
public:
    int Length() const { return static_cast<int>(_MaterialDatas.size()); }
    /// Throws when the index is out of range.
    const Ref<MaterialDataEntity>& Item(std::size_t index) const { return _MaterialDatas.at(index); }
    /// Grows the group as needed.
    void setItem(std::size_t index, Ref<MaterialDataEntity> material);

    /// Appends `texture` to the shared table, which becomes valid, and returns its index there.
    std::int32_t AddSharedTexture(Ref<TextureDataEntity> texture);

    void WriteTo(AIO::ABinaryWriter& writer) const override;
    void ReadFrom(AIO::ABinaryReader& reader, const AIO::FileInfo& header) override;

    bool sharedTextureTableValid = false;
    TextureTablePtr sharedTextureTable;

private:
    void OnDestroy() override;

    std::vector<Ref<MaterialDataEntity>> _MaterialDatas;
};

} // namespace ADE
