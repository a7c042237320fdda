/*
 * Writes the suit a new avatar starts in, and one server message for each sample avatar. Both look
 * products up in the shop by id and use the trait of a product's slot to find where it belongs: an
 * item of the suit entity, or a set of field ids in the message. SlotDocument supplies the extra
 * data of a slot to both, and empty bytes from it mean that there is none. The shop must therefore
 * be filled before either writer runs.
 */
#include "tools/content/Avatars.h"

#include "content/LocalContentTable.h"
#include "document/entities/AvatarClothesSuitInstanceDataEntity.h"
#include "document/entities/AvatarPrimaryDataEntity.h"
#include "document/entities/ClothesItem.h"
#include "document/entities/MeshDiffDataEntity.h"
#include "engine/base/NameHash.h"
#include "hair/HairParam.h"
#include "io/DataChunk.h"
#include "net/schema/AvatarDef.h"
#include "tools/content/Entities.h"
#include "tools/content/art/FaceShapes.h"
#include "wardrobe/AvatarClothesSuitSlotTraits.h"
#include "wardrobe/SkuAdapter.h"
#include "wardrobe/SlotDocData.h"

namespace Sample {
namespace {

using Field = AvatarServerFieldID;

std::string ContentIdOf(const std::string& name) {
    return std::string(Require(AContent::LocalContentTable::GetContentInfoByName(name), name.c_str()).contentId);
}

const AvatarClothesSuitSlotTrait& TraitOf(const Product& product) {
    return Require(AvatarClothesSuitSlotTraits::GetTraitByConflictType(product.slot), "A product's slot");
}

// The SKU id also stands in for the closet item id and the SPU id, so one id finds the item in all
// three roles.
Bytes ClosetItemBytes(const qn::SKU& sku, bool fromSystem) {
    return qn::SKUAdapter::CreateBuilder()
        .SetClosetItemOrSkuId(sku.SkuId())
        .SetSpuId(sku.SkuId())
        .SetSku(sku)
        .SetFromSystem(fromSystem ? 1 : 0)
        .Build()
        .ToByteArray();
}

/// The document of a slot: a hair's colour, or a make-up's opacity and shape. Empty for the other slots.
Bytes SlotDocument(const Studio& studio, const Product& product, const Json& settings) {
    // A "color" setting alone marks a hair, and the slot's trait is not asked in that case. The
    // setting is a key into the stage's hairColors.
    if (settings.contains("color")) {
        const auto hair = MakeRef<HairParam>();
        // Reset goes first so that the colours are set over what it leaves.
        hair->Reset();
        hair->rgbaColor = hair->matTRgbaColor =
            Color(ToColor(studio.stage.at("hairColors").at(settings["color"].get<std::string>()).at("_MainColor")), 1);
        return FileOf(*hair);
    }
    // The cast gives null both for a slot without a document and for one with a document of
    // another type, and either ends in empty bytes.
    const auto document = std::dynamic_pointer_cast<AvatarClothesSuitSlotFaceDecalDocDataBase>(
        TraitOf(product).CreateExtraDocDataInstance());
    if (!document)
        return {};
    // Opacity is required for a decal. A shape is optional and is given by content name, which is
    // stored as its content id.
    document->setDecalOpaque(settings.at("opacity"));
    if (settings.contains("shape"))
        document->setShapeContentId(ContentIdOf(settings["shape"]));
    return FileOf(*document);
}

// Stores whole positions and normals, not offsets: the shape's offsets are added to the standard
// head vertex by vertex. The shape must keep the head's vertex order and count.
Ref<ADE::MeshDiffDataEntity> HeadDiff(const Head& head, const Json& face) {
    const HeadShape shape = ShapeHead(head, face);
    ADE::MeshChannels channels;
    for (size_t i = 0; i < shape.positions.size(); ++i) {
        const Vertex& vertex = head.model().vertices[i];
        channels.vertices.push_back(vertex.position + shape.positions[i]);
        // The sum of a unit normal and an offset is rarely of unit length: (0, 1, 0) plus (1, 0,
        // 0) has length 1.41, so it is normalized again.
        channels.normals.push_back(glm::normalize(vertex.normal + shape.normals[i]));
        channels.tangents.push_back(vertex.tangent);
    }
    auto diff = MakeRef<ADE::MeshDiffDataEntity>();
    diff->Assign(MeshCode(kGenFaceMesh), channels);
    return diff;
}

/// The head measures stay those of the standard avatar, since a sample face keeps its eyes and its size.
Bytes PrimaryDataFile(const Json& avatar) {
    using Index = ADE::AvatarPrimaryDataEntity::FieldIndex;
    const auto data = MakeRef<ADE::AvatarPrimaryDataEntity>();
    // Height is divided here but not in BodyFormMessage: a recipe height of 1750 is stored as 175
    // in this entity and sent as 1750 in that message.
    data->SetFloat(Index::IntHeight, avatar.at("height").get<float>() / 10);
    data->SetFloat(Index::IntWeight, avatar.at("weight"));
    // Sliders are keyed by the hash of their name, so renaming one changes its key. The value goes
    // into a byte.
    for (const auto& [shape, percent] : avatar.at("sliders").items())
        data->faceShapeParamters()->SetByteParam(static_cast<std::uint32_t>(engine::NameHash(shape)), percent);
    return FileOf(*data);
}

Bytes BodyFormMessage(const BodyForm& bodyForm, const Json& avatar) {
    auto message = qn::AvatarBodilyFormParam::CreateBuilder();
    message.SetHeight(avatar.at("height").get<std::uint32_t>()).SetWeight(avatar.at("weight").get<std::uint32_t>());
    // Parts are numbered from 1 in the order Measurements returns them, so reordering that list
    // would give values to other parts.
    std::uint32_t type = 0;
    for (const auto& [name, value] : bodyForm.Measurements(avatar.at("height"), avatar.at("weight")))
        message.AddParts(
            qn::AvatarBodilyFormParam::Types::BodyPart::CreateBuilder().SetKey(++type).SetValue(value).Build());
    return message.Build().ToByteArray();
}

Bytes AvatarMessage(const Studio& studio, const Shop& shop, const Json& avatar) {
    auto message = qn::AvatarData::CreateBuilder();
    const auto key = [](Field field) { return static_cast<std::int32_t>(field); };
    // Empty bytes add no pair, which is how a slot without a document stays out of the message.
    const auto add = [&](Field field, const Bytes& bytes) {
        if (!bytes.empty())
            message.AddBPair(qn::KeyValueBytes::CreateBuilder().SetKey(key(field)).SetValue(bytes).Build());
    };
    add(Field::PrimaryData, PrimaryDataFile(avatar));
    add(Field::BodilyFormParam, BodyFormMessage(studio.bodyForm, avatar));
    add(Field::HeadMeshData, FileOf(*HeadDiff(studio.head, avatar.at("face"))));
    // The module draws the other textures from this one.
    add(Field::HeadTexOriginal, FileOf(*ToTexture("head", studio.skin.HeadColor(avatar.at("complexion")))));

    // Wears are stamped 1, 2, 3 in iteration order, so no two in a message share a stamp.
    std::uint32_t stamp = 0;
    for (const auto& [id, settings] : avatar.at("wears").items()) {
        const Product& product = shop.at(id);
        const AvatarClothesSuitSlotTrait& slot = TraitOf(product);
        // One wear is spread over the string, integer and byte lists, tied together only by the
        // field ids of its slot.
        message.AddSPair(qn::KeyValueString::CreateBuilder().SetKey(key(slot.afMainId)).SetValue(id).Build());
        message.AddIPair(qn::KeyValueInteger::CreateBuilder().SetKey(key(slot.afStampId)).SetValue(++stamp).Build());
        add(slot.afAppItemDataId, ClosetItemBytes(product.sku, false));
        add(slot.afExtraDocDataId, SlotDocument(studio, product, settings));
    }
    return message.Build().ToByteArray();
}

} // namespace

void WriteBornSuit(const Studio& studio, const Shop& shop, const Output& output) {
    const Json& outfit = studio.avatars.at("bornSuit");
    const std::string id = ContentIdOf("closettime_born_suit");
    auto builder = qn::SKU::CreateBuilder();
    builder.SetSkuId(id).SetName("Born suit").AddTags("sys-suit");
    // Filled in the same loop as the SKU's components, so entry n here belongs to component n
    // there.
    std::vector<AShop::SkuComponent> resources;
    for (const auto& [product, settings] : outfit.items()) {
        // Only the first component of each product is taken, so a product in the suit needs at
        // least one.
        builder.AddComponents(shop.at(product).sku.GetComponents(0));
        resources.push_back(shop.at(product).resources);
    }
    const qn::SKU sku = builder.Build();
    const auto closetItem = MakeRef<AShop::SkuAdapter>();
    // emplace returns the adapter just made from the SKU, and its components are then replaced
    // with the products' own resources.
    closetItem->sku.emplace(sku).components = resources;
    output.Content("ecclosetitem/" + id, FileOf(*closetItem, Compression::SevenZip));

    const auto suit = MakeRef<ADE::AvatarClothesSuitInstanceDataEntity>();
    // One chunk is shared by all items of the suit, marked as coming from the system, unlike the
    // wears in AvatarMessage.
    const auto itemBytes = MakeRef<AIO::DataChunk>(ClosetItemBytes(sku, true));
    for (const auto& [product, settings] : outfit.items()) {
        const auto item = TraitOf(shop.at(product)).GetEntityItem(*suit, true);
        // Each slot gets the suit's id and not the product's, so all of them lead to the one
        // closet item written above.
        item->Reset(id, 0, itemBytes);
        // The document is moved into its chunk only when it has bytes; otherwise the item is left
        // without one.
        if (Bytes document = SlotDocument(studio, shop.at(product), settings); !document.empty())
            item->setExtraDocDataChunk(MakeRef<AIO::DataChunk>(std::move(document)));
    }
    output.Content("default_suit_instance_data_entity", FileOf(*suit));
}

void WriteAvatars(const Studio& studio, const Shop& shop, const Output& output) {
    // The avatar's id in the recipe becomes the file name, so it must be valid as one.
    for (const auto& [id, avatar] : studio.avatars.at("avatars").items())
        output.ServerFile("avatars/" + id + ".pb", AvatarMessage(studio, shop, avatar));
}

} // namespace Sample
