#pragma once

#include "core/AsyncResultBox.h"
#include "document/entities/MaterialDataEntity.h"
#include "document/entities/MeshDataEntity.h"
#include "document/entities/SkeletonDataEntity.h"
#include "document/entities/TextureDataEntity.h"
#include "engine/base/NameHash.h"
#include "io/ASerialization.h"
#include "io/Utility.h"

#include <bit>

namespace test {

/// Puts a file together byte by byte, without the module's writer.
class HandBytes {
public:
    HandBytes& Flag(bool value) { return Raw(Bytes{value}); }
    HandBytes& Ints(std::initializer_list<std::int32_t> values);
    HandBytes& Floats(std::initializer_list<float> values);
    HandBytes& Text(std::string_view text);
    /// ASCII in the obsolete encoding.
    HandBytes& OldText(std::string_view text);
    HandBytes& Raw(ByteView bytes);
    /// A presence flag and a nested frame.
    HandBytes& Embed(Bytes file);

    /// What was added, as a complete file.
    Bytes Framed(std::string_view tag, std::int32_t version) const;

private:
    Bytes m_bytes;
};

/// Gives a file whose bytes were changed or cut the length and checksum that let it reach its parser.
void Reseal(Bytes& file);

/// The file of an entity of either kind.
template <class Holder>
Bytes FileOf(const Holder& entity) {
    if constexpr (requires { entity->nativeHandle(); }) {
        if (entity->nativeHandle())
            return AIO::ASerialization::SaveToDataChunk(entity)->ToBytes();
    }
    return ABase::Utility::WriteToDataChunk(*entity)->ToBytes();
}

template <class T>
AIO::Stored<T> Load(const Bytes& file) {
    if constexpr (std::derived_from<T, ADE::NativeDataEntity>)
        return AIO::ASerialization::LoadFromBytes<T>(file);
    else
        return ABase::Utility::ReadFromFileBytes<T>(ByteView(file));
}

template <class T>
Ref<T> Reloaded(const Ref<T>& entity) {
    return Load<T>(FileOf(entity));
}

/// A unit quad that faces -z. Its lower edge follows the bone "Root" and its upper edge the bone "Tip".
ADE::MeshDataEntity::Contents QuadContents();
Ref<ADE::MeshDataEntity> MeshOf(const ADE::MeshDataEntity::Contents& contents = QuadContents());

ADE::SkeletonDataEntity::AvatarBone Bone(const std::string& name, std::string_view parent, Vec3 position = Vec3(0));
Ref<ADE::SkeletonDataEntity> SkeletonOf(std::vector<ADE::SkeletonDataEntity::AvatarBone> bones);
/// The quad's two bones in its bind pose.
Ref<ADE::SkeletonDataEntity> QuadSkeleton();

/// One row of pixels.
Ref<ADE::TextureDataEntity> TextureOf(const std::vector<Color32>& pixels);
Ref<ADE::MaterialDataEntity> MaterialOf(const std::string& name);
Ref<ADE::MaterialArrayDataEntity> GroupOf(const std::vector<Ref<ADE::MaterialDataEntity>>& materials);

ResultBoxPtr NewResultBox();

inline constexpr Color32 kRed{255, 0, 0, 255};
inline constexpr Color32 kGreen{0, 255, 0, 255};
inline constexpr Color32 kBlue{0, 0, 255, 255};

} // namespace test
