/*
 * Maps entity types and wearable sub-categories to the functions that create, load and wrap them.
 * Bind fills a compile-time table of bindings, FindBinding searches it, and the public lookups,
 * readers and factories go through that search. A second table describes how make-up is laid on
 * the face and is offered both in drawing order and by slot. The tables are constant, so the
 * pointers and spans handed out stay valid for the whole run.
 */
#include "document/entities/AvatarDefHelper.h"

#include "document/entities/AvatarAnimationSetDataEntity.h"
#include "document/entities/AvatarClothAnimationSetDataEntity.h"
#include "document/entities/AvatarFaceDecalContainerDataEntity.h"
#include "document/entities/AvatarHairDataEntity.h"
#include "document/entities/AvatarLightingDataEntity.h"
#include "document/entities/MeshDataEntity.h"
#include "document/entities/MeshDiffDataEntity.h"
#include "document/entities/SingleMaterialOrnaments.h"
#include "document/entities/SkeletonDataEntity.h"
#include "document/entities/SkinnedClothBlueprintDataEntity.h"
#include "document/entities/TextureData.h"
#include "io/ASerialization.h"
#include "io/Utility.h"
#include "wardrobe/AvatarClothesSuitInstance.h"

#include <algorithm>

// Kinds bound without a Data type, such as MeshDiff, have no createData and end in the log and a
// null result.
Ref<AvatarAccessoryDataBase> DataEntityBindAttribute::CreateDataInstance(const EntityRef& dataEntity) const {
    if (createData)
        return createData(dataEntity);
    Log::Error("{} DataEntityEditorAttribute config error, Constructor can not be found. DataType:, DataEntityType:{}",
               displayName, dataEntityType->name());
    return nullptr;
}

namespace AvatarDefHelper {
namespace {

using Binding = DataEntityBindAttribute;
using Slot = ResourceSlotInClosetItem;
using Ornament = AvatarModelSubCategory_Ornament;

// With Data left as void, dataType and createData keep their null defaults. The lambdas capture
// nothing, so they convert to plain function pointers and the table can be a constant. Whether a
// type is make-up follows from its base class, so it needs no separate flag in a row.
template <class Entity, class Data = void>
constexpr Binding Bind(const char* name, Slot slot) {
    Binding binding{.displayName = name,
                    .category = AvatarModelCategory::ACC_Unknown,
                    .subCategory = 0,
                    .slotInClosetItem = slot,
                    .isMakeUp = std::derived_from<Entity, ADE::AvatarFaceDecalContainerDataEntity>,
                    .dataEntityType = &typeid(Entity),
                    .createEntity = []() -> Binding::EntityRef { return MakeRef<Entity>(); }};
    if constexpr (!std::is_void_v<Data>) {
        binding.dataType = &typeid(Data);
        // The entity must really be of type Entity; CreateDataInstance ensures that by finding the
        // row from the exact type.
        binding.createData = [](const Binding::EntityRef& entity) -> Ref<AvatarAccessoryDataBase> {
            return MakeRef<Data>(entity.As<Entity>());
        };
    }
    return binding;
}

// Chosen when the second argument is an Ornament rather than a Slot. It starts from the plain
// binding with the Base slot and then overwrites the category and sub-category.
template <class Entity, class Data>
constexpr Binding Bind(const char* name, Ornament ornament) {
    Binding binding = Bind<Entity, Data>(name, Slot::Base);
    binding.category = AvatarModelCategory::Ornament;
    binding.subCategory = static_cast<std::uint32_t>(ornament);
    return binding;
}

// Each entity type has one row, since a search stops at the first match. The eyelash has no row,
// although it has a decal trait, so it does not count as a decal container.
constexpr std::array kBindings{
    Bind<ADE::AvatarLightingDataEntity, AvatarLightingData>("LightingData", Slot::LightingData),
    Bind<ADE::MeshDataEntity, MeshData>("Mesh", Slot::Mesh),
    Bind<ADE::SkeletonDataEntity, SkeletonData>("Skeleton", Slot::Skeleton),
    Bind<ADE::MaterialArrayDataEntity, MaterialArrayData>("MaterialSet", Slot::MaterialSet),
    Bind<ADE::AvatarClothAnimationSetDataEntity>("ClothAnimationSet", Slot::ClothAnimationSet),
    Bind<ADE::AvatarAnimationSetDataEntity>("AnimationSet", Slot::AnimationSet),
    Bind<ADE::TextureDataEntity, TextureData>("Texture", Slot::Texture),
    Bind<ADE::SkinnedClothBlueprintDataEntity>("SkinnedCloth", Slot::SkinnedCloth),
    Bind<ADE::AvatarHairDataEntity, AvatarHairData>("Hair", Ornament::Hair),
    Bind<ADE::AvatarEyeballDataEntity, AvatarEyeballData>("Eye", Ornament::EyeBall),
    Bind<ADE::AvatarNailDataEntity, AvatarNailData>("Nail", Ornament::Nail),
    Bind<ADE::AvatarLipDataEntity, AvatarLipData>("Lip", Ornament::Lip),
    Bind<ADE::AvatarFacefoundationDataEntity, AvatarFacefoundationData>("FaceFoundation", Ornament::FaceFoundation),
    Bind<ADE::AvatarEyeShadowDataEntity, AvatarEyeShadowData>("EyeShadow", Ornament::EyeShadow),
    Bind<ADE::AvatarEyelinerDataEntity, AvatarEyelinerData>("EyeLiner", Ornament::EyeLiner),
    Bind<ADE::AvatarCheekDataEntity, AvatarCheekData>("Cheek", Ornament::Cheek),
    Bind<ADE::AvatarFacebrightDataEntity, AvatarFacebrightData>("FaceBright", Ornament::FaceBright),
    Bind<ADE::AvatarFacedarkDataEntity, AvatarFacedarkData>("FaceDark", Ornament::FaceDark),
    Bind<ADE::AvatarEyebrowDataEntity, AvatarEyebrowData>("EyeBrow", Ornament::EyeBrow),
    Bind<ADE::AvatarWholeFaceDataEntity, AvatarWholeFaceData>("WholeFace", Ornament::WholeFace),
    Bind<ADE::AvatarClothesSuitInstanceDataEntity, AvatarClothesSuitInstance>("ClosetSuitInstance", Slot::None),
    Bind<ADE::MeshDiffDataEntity>("MeshDiff", Slot::None),
};

using Index = ClothesSuitOrnamentIndex;
using Shape = AContent::LocalContentTable::ContentDataType;

// Slot, shape type and index, overlaps the eyebrows, needs the head's textures.
constexpr std::array<FaceDecalTrait, 10> kFaceDecalTraits{{
    {Index::FaceDark, Shape::ShapeTexture, 4, false, true},
    {Index::FaceFoundation, Shape::Num, -1, true, false},
    {Index::EyeShadow, Shape::Num, -1, false, false},
    {Index::Eyeliner, Shape::ShapeTexture, 5, false, true},
    {Index::Cheek, Shape::ShapeTexture, 2, false, true},
    {Index::FaceBright, Shape::ShapeTexture, 3, false, true},
    {Index::Eyebrow, Shape::ShapeMaterial, 0, false, true},
    {Index::Lip, Shape::ShapeTexture, 0, false, false},
    {Index::EyeLash, Shape::ShapeMesh, 0, false, true},
    {Index::WholeFace, Shape::Num, -1, false, true},
}};

// Turns the past-the-end result into null, so that callers only have to test a pointer. The
// pointer leads into the constant table and is never to be freed.
template <class Predicate>
const Binding* FindBinding(Predicate matches) {
    const auto* const found = std::find_if(kBindings.begin(), kBindings.end(), matches);
    return found == kBindings.end() ? nullptr : found;
}

Binding::EntityRef Read(const Binding& binding, const Ref<AIO::DataChunk>& fileData) {
    Binding::EntityRef entity = binding.CreateDataEntityInstance();
    // The header tag decides the format: an entity without one goes through ASerialization, while
    // a tagged one is read together with its file header.
    if (entity->headerTag().empty())
        AIO::ASerialization::LoadFromDataChunk(*entity, fileData);
    else
        ABase::Utility::ReadFromFileBytes(*entity, fileData);
    return entity;
}

} // namespace

std::span<const std::uint32_t> GetSubCategoryEnum(std::uint32_t categoryIndex) {
    using List = std::span<const std::uint32_t>;
    // The lists stand in the same order as the categories, so index 1 gives the shoe list 0, 10,
    // 100, and index 4 or above an empty span. The local array may go away on return because the
    // spans point to the namespace-level lists.
    constexpr std::array<List, category.size()> kLists{sortedCloth, shoe, ornament, decoration};
    return categoryIndex < kLists.size() ? kLists[categoryIndex] : List();
}

std::span<const Index::Value> faceDecalIndicesInClosetSuit() {
    // Static, because the returned span points into it after the call.
    static constexpr std::array kIndices{Index::Lip,     Index::FaceFoundation, Index::EyeShadow,  Index::Eyeliner,
                                         Index::EyeLash, Index::Cheek,          Index::FaceBright, Index::FaceDark,
                                         Index::Eyebrow, Index::WholeFace};
    return kIndices;
}

// The order of the rows is the order of drawing, from the face dark layer up to the whole face, so
// moving a row changes what covers what.
std::span<const FaceDecalTrait> orderedFaceDecalWithShapeTraits() {
    return kFaceDecalTraits;
}

const std::array<const FaceDecalTrait*, Index::Num>& suitInstanceOrnamentFaceDecalTraits() {
    // Inverts the trait table once, at compile time. Slots without a decal keep the null from the
    // initialiser, and a trait with an index out of range would not compile. If two traits named
    // one slot, the later would replace the earlier.
    static constexpr auto kBySlot = [] {
        std::array<const FaceDecalTrait*, Index::Num> bySlot{};
        for (const FaceDecalTrait& trait : kFaceDecalTraits)
            bySlot[trait.ornamentIndex] = &trait;
        return bySlot;
    }();
    return kBySlot;
}

bool IsFaceDecalContainerOrnament(std::uint32_t subCategory) {
    return GetFaceDecalContainerDataEntityBindAttribute(subCategory) != nullptr;
}

const Binding* GetDataEntityBindAttribute(const std::type_info& entityType) {
    // Compares the type itself, so an object of a class derived from a bound type is not found.
    return FindBinding([&](const Binding& binding) { return *binding.dataEntityType == entityType; });
}

const Binding* GetFaceDecalContainerDataEntityBindAttribute(std::uint32_t subCategory) {
    // The sub-category alone would not do: the rows for plain resources carry 0 as well, so the
    // make-up flag has to match too.
    return FindBinding([&](const Binding& binding) { return binding.isMakeUp && binding.subCategory == subCategory; });
}

Ref<AvatarAccessoryDataBase> CreateDataInstance(const Ref<AvatarAccessoryDataEntityBase>& dataEntity) {
    // typeid on a reference to a polymorphic object gives its actual type, not the base type. The
    // reference must not be null, as it is dereferenced first.
    const AvatarAccessoryDataEntityBase& entity = *dataEntity;
    const Binding* binding = GetDataEntityBindAttribute(typeid(entity));
    return binding ? binding->CreateDataInstance(dataEntity) : nullptr;
}

// An unknown sub-category throws here, whereas ReadDataEntity logs an unknown type and returns
// null.
Ref<ADE::AvatarFaceDecalContainerDataEntity> ReadFaceDecalContainerDataEntity(std::uint32_t subCategory,
                                                                              const Ref<AIO::DataChunk>& fileData) {
    const Binding* binding = GetFaceDecalContainerDataEntityBindAttribute(subCategory);
    if (!binding)
        throw engine::NullReferenceError("FaceDecalContainerDataEntityBindAttribute lost.");
    // Holds for every row found this way, as the make-up flag is set only for types derived from
    // this container.
    return Read(*binding, fileData).As<ADE::AvatarFaceDecalContainerDataEntity>();
}

Ref<AvatarAccessoryDataEntityBase> ReadDataEntity(const std::type_info& entityType,
                                                  const Ref<AIO::DataChunk>& fileData) {
    if (const Binding* binding = GetDataEntityBindAttribute(entityType))
        return Read(*binding, fileData);
    Log::Error("invalid Face decal container type. DataEntity Type:{}", entityType.name());
    return nullptr;
}

} // namespace AvatarDefHelper

std::span<const std::uint32_t> AvatarHelper::GetAllClothesConflicts() {
    // Built on the first call, which the language guards against concurrent callers. The vector is
    // deliberately left allocated, so spans stay valid even while other static objects are being
    // destroyed at exit.
    static const auto& kKeys = *new std::vector<std::uint32_t>([] {
        std::vector<std::uint32_t> keys;
        // Goes through the categories in their listed order and through the sub-categories within
        // each, which gives 6 + 3 + 13 + 17 = 39 keys.
        for (std::uint32_t i = 0; i < AvatarDefHelper::category.size(); ++i)
            for (const std::uint32_t subCategory : AvatarDefHelper::GetSubCategoryEnum(i))
                keys.push_back(WearableKey(AvatarDefHelper::category[i], subCategory));
        return keys;
    }());
    return kKeys;
}
