#pragma once

#include "document/ContentDataType.h"
#include "document/WearableTypes.h"
#include "document/entities/AvatarAccessoryDataEntityBase.h"

#include <array>
#include <typeinfo>

class AvatarAccessoryDataBase;

namespace ADE {
class AvatarFaceDecalContainerDataEntity;
}
namespace AIO {
class DataChunk;
}

/// Ties a type of entity to the wearable or the resource slot that it serves, and to its runtime data.
struct DataEntityBindAttribute {
    using EntityRef = Ref<AvatarAccessoryDataEntityBase>;

    EntityRef CreateDataEntityInstance() const { return createEntity(); }
    /// None, and logged, when the type has no runtime data.
    Ref<AvatarAccessoryDataBase> CreateDataInstance(const EntityRef& dataEntity) const;

    const char* displayName;
    /// ACC_Unknown for what is only a resource of a wearable.
    AvatarModelCategory category;
    std::uint32_t subCategory;
    ResourceSlotInClosetItem slotInClosetItem;
    bool isMakeUp;
    const std::type_info* dataEntityType;
    EntityRef (*createEntity)();
    // Both null when there is no runtime data.
    const std::type_info* dataType = nullptr;
    Ref<AvatarAccessoryDataBase> (*createData)(const EntityRef&) = nullptr;
};

/// The constant tables of wearables and entity types. Any thread may use them.
namespace AvatarDefHelper {

inline constexpr std::array category{AvatarModelCategory::SortedCloth, AvatarModelCategory::Shoe,
                                     AvatarModelCategory::Ornament, AvatarModelCategory::Decoration};

inline constexpr std::array<std::uint32_t, 6> sortedCloth{0, 10, 20, 30, 40, 50};
inline constexpr std::array<std::uint32_t, 3> shoe{0, 10, 100};
inline constexpr std::array<std::uint32_t, 13> ornament{0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
inline constexpr std::array<std::uint32_t, 17> decoration{0,   10,  20,  30,  40,  60,  70,  80, 90,
                                                          100, 110, 120, 130, 140, 150, 160, 170};

/// The sub-categories of `category[categoryIndex]`; none for any other index.
std::span<const std::uint32_t> GetSubCategoryEnum(std::uint32_t categoryIndex);

/// How the make-up of one slot is laid on the face.
struct FaceDecalTrait {
    ClothesSuitOrnamentIndex::Value ornamentIndex;
    /// The avatar's own shape that the decal is combined with: Num and -1 for none.
    AContent::LocalContentTable::ContentDataType shapeContentDataType;
    std::int32_t shapeIndex;
    /// Its shape covers the eyebrows, so it needs one without them while the natural ones show.
    bool overlapEyebrow;
    bool needAvatarHeadTextures;
};

/// The ornament slots that carry decals, ascending.
std::span<const ClothesSuitOrnamentIndex::Value> faceDecalIndicesInClosetSuit();
/// In the order of drawing.
std::span<const FaceDecalTrait> orderedFaceDecalWithShapeTraits();
/// By ornament slot; null where it carries no decal.
const std::array<const FaceDecalTrait*, ClothesSuitOrnamentIndex::Num>& suitInstanceOrnamentFaceDecalTraits();

/// Whether the ornament is make-up. The eyelash is not.
bool IsFaceDecalContainerOrnament(std::uint32_t subCategory);

// Null when there is no such binding.
const DataEntityBindAttribute* GetDataEntityBindAttribute(const std::type_info& entityType);
const DataEntityBindAttribute* GetFaceDecalContainerDataEntityBindAttribute(std::uint32_t subCategory);

/// None when the entity's exact type is not bound.
Ref<AvatarAccessoryDataBase> CreateDataInstance(const Ref<AvatarAccessoryDataEntityBase>& dataEntity);

/// Throws when the ornament is no make-up, or the file is damaged.
Ref<ADE::AvatarFaceDecalContainerDataEntity> ReadFaceDecalContainerDataEntity(std::uint32_t subCategory,
                                                                              const Ref<AIO::DataChunk>& fileData);
/// None, and logged, when the type is not bound. Throws when the file is damaged.
Ref<AvatarAccessoryDataEntityBase> ReadDataEntity(const std::type_info& entityType,
                                                  const Ref<AIO::DataChunk>& fileData);

} // namespace AvatarDefHelper

namespace AvatarHelper {

/// What kAllClothesKey stands for: the key of every slot but the sock's, ascending.
std::span<const std::uint32_t> GetAllClothesConflicts();

} // namespace AvatarHelper
