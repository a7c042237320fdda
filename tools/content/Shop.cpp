/*
 * Turns the "shop" recipes into wearable products and the server files that carry them. The work
 * has two stages: a Workshop for each recipe builds its meshes, materials and entities in memory,
 * on several threads, and then a single thread serialises the results, writes them and composes
 * the message that refers to them by id. A recipe's slot number decides which path it takes:
 * ornaments become one base file, everything else a mesh with its material and optional cloth
 * clips. The finished products are also returned, resources included, for the caller to use.
 */
#include "tools/content/Shop.h"

#include "document/WearableTypes.h"
#include "document/entities/AvatarClothAnimationSetDataEntity.h"
#include "document/entities/AvatarDefHelper.h"
#include "document/entities/AvatarFaceDecalContainerDataEntity.h"
#include "document/entities/AvatarHairDataEntity.h"
#include "document/entities/MeshHairDataEntity.h"
#include "document/entities/SingleMaterialOrnaments.h"
#include "document/entities/SkeletonDataEntity.h"
#include "engine/base/NameHash.h"
#include "hair/RandomWindBase.h"
#include "hair/SpringManagerData.h"
#include "io/DataChunk.h"
#include "tools/content/Entities.h"
#include "tools/content/StrandHair.h"
#include "tools/content/art/ClothBake.h"
#include "tools/content/art/Details.h"
#include "tools/content/art/HairChain.h"
#include "tools/content/art/MakeUp.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <numeric>
#include <thread>
#include <vector>

namespace Sample {
namespace {

using Ornament = AvatarModelSubCategory_Ornament;

/// Hides the skin and the garments beneath.
constexpr std::uint32_t kCoversSkin = 2;
/// Announces cloth clips, whose swing the skin mask makes room for.
constexpr std::uint32_t kSwings = 1;

// Adding a half before the fraction is dropped rounds to the nearest step: 0.5 gives 127.5 + 0.5 =
// 128, and 1 gives 255.5, which stays 255.
Color32 ToColor32(const Json& color) {
    return Color32(Vec4(ToColor(color), 1) * 255.0f + 0.5f);
}

Ref<ADE::MaterialArrayDataEntity> GroupOf(Ref<ADE::MaterialDataEntity> material) {
    auto group = MakeRef<ADE::MaterialArrayDataEntity>();
    group->setItem(0, std::move(material));
    return group;
}

template <class Entity>
Bytes SingleMaterialFile(Ref<ADE::MaterialDataEntity> material) {
    const auto entity = MakeRef<Entity>();
    entity->setMaterialData(std::move(material));
    return FileOf(*entity);
}

/// Each hair vertex follows its three nearest points of the scalp, and the hairline values near their landmarks.
ADE::MeshHairDataEntity::HeadBinding BindHair(const Model& hair, const Head& head) {
    constexpr float kHairlineReach = 0.06f;
    constexpr std::array kHairline{"HairLineBase", "HairLineTip", "HairFringe", "HairLineRect"};
    const std::vector<Vertex>& scalp = head.face().vertices;
    ADE::MeshHairDataEntity::HeadBinding binding{static_cast<std::uint32_t>(head.model().vertices.size())};
    // Needs at least three scalp points. The indices count through the face's vertices, while the
    // binding is opened with the vertex count of the whole head model.
    std::vector<std::pair<float, std::int32_t>> nearest(scalp.size());
    for (const Vertex& vertex : hair.vertices) {
        // The list is filled anew for each hair vertex because the partial sort leaves it
        // shuffled. The small addition keeps the division below from meeting a zero when a hair
        // vertex lies exactly on a scalp point.
        for (std::int32_t i = 0; i < static_cast<std::int32_t>(scalp.size()); ++i)
            nearest[i] = {glm::distance(scalp[i].position, vertex.position) + 1e-4f, i};
        std::ranges::partial_sort(nearest, nearest.begin() + 3);
        // Nearer points get larger shares, which sum to 1: distances of 0.01, 0.02 and 0.02 give
        // 100, 50 and 50, so 0.5, 0.25 and 0.25.
        Vec3 shares = 1.0f / Vec3(nearest[0].first, nearest[1].first, nearest[2].first);
        shares /= shares.x + shares.y + shares.z;
        binding.scalpPoints.push_back(
            {{nearest[0].second, nearest[1].second, nearest[2].second}, {shares.x, shares.y, shares.z}});

        // Dropping the sign of x lets one landmark serve both sides of the head.
        const auto folded = [](Vec3 p) { return Vec3(std::abs(p.x), p.y, p.z); };
        Vec4& weights = binding.hairlineWeights.emplace_back();
        // Each weight is 1 at its landmark, 0.5 at 0.03 and 0 from 0.06 on. The four are
        // independent and need not sum to 1; their order is that of kHairline.
        for (int i = 0; i < 4; ++i)
            weights[i] =
                1 - glm::smoothstep(0.0f, kHairlineReach,
                                    glm::distance(folded(vertex.position), folded(head.PositionOf(kHairline.at(i)))));
    }
    return binding;
}

/// One record for each bone of the chain that has a bone below it, meeting the colliders of the bones named.
std::shared_ptr<SpringDynamics::SpringManagerData> SpringSettings(const HairChain& chain, const Rig& rig,
                                                                  const Json& recipe) {
    auto settings = std::make_shared<SpringDynamics::SpringManagerData>();
    std::vector<std::int32_t> colliders;
    for (const Json& bone : recipe.at("colliders"))
        colliders.push_back(engine::NameHash(bone.get<std::string>()));
    // The first bone gets no record either: a chain of five gives records for bones 1, 2 and 3.
    // The indices point into the rig that was handed to RigHangingHair, not into the studio's.
    // Writing the test as i + 1 keeps an empty chain from wrapping round below zero.
    for (size_t i = 1; i + 1 < chain.bones.size(); ++i)
        settings->bones.push_back({.boneNameHash = engine::NameHash(rig.bones[chain.bones[i]].name),
                                   .radius = recipe.at("radius"),
                                   .colliders = colliders});
    settings->stiffnessForce = recipe.at("stiffness");
    settings->dragForce = recipe.at("drag");
    settings->gravityForce = recipe.at("gravity");
    return settings;
}

std::shared_ptr<SpringDynamics::RandomWindBase> Wind(const Json& recipe) {
    auto wind = std::make_shared<SpringDynamics::RandomWindBase>();
    wind->windForce = recipe.at("force");
    return wind;
}

/// Turns one entry of the shop's recipe into the resources of its slot.
class Workshop {
public:
    // The studio and the recipe are kept by reference and must outlive the workshop; the id is its
    // own copy.
    Workshop(const Studio& studio, std::string id, const Json& recipe)
        : m_studio(studio), m_id(std::move(id)), m_recipe(recipe) {}

    // The slot packs two numbers: with N keys to a category, slot 2N + 3 is category 2,
    // sub-category 3. Describe's message and IsSlow rely on the same split.
    AShop::SkuComponent Make(std::uint32_t slot) const {
        AShop::SkuComponent component{slot / kWearableKeysPerCategory, slot % kWearableKeysPerCategory};
        const auto category = static_cast<AvatarModelCategory>(component.category);
        if (category == AvatarModelCategory::Ornament) {
            component.baseResourceData = MakeRef<AIO::DataChunk>(OrnamentFile(component.subCategory));
            return component;
        }
        const std::string pattern = m_recipe.at("pattern");
        // The mesh and the cloth clips are both made from this one model, because the clips hold
        // displacements by vertex and fit only a mesh with the same vertices.
        const Model garment = WithTangents(m_studio.tailor.Heeled(pattern));
        component.meshData = ToMesh(m_id, garment, m_studio.rig);
        component.materialDatas = GroupOf(Fabric(pattern));
        // Decorations leave the body visible, so they get neither the covering flag nor a body
        // mask.
        if (category != AvatarModelCategory::Decoration) {
            component.skinOverlayMask = kCoversSkin;
            component.bodyMaskTextureData = ToTexture(m_id, m_studio.tailor.BodyMask(pattern));
        }
        if (m_recipe.contains("cloth")) {
            // Added as a bit, so that a garment keeps its covering flag: 2 | 1 = 3.
            component.skinOverlayMask |= kSwings;
            component.clothAnimationSet = ClothClips(garment);
        }
        return component;
    }

private:
    Ref<ADE::AvatarClothAnimationSetDataEntity> ClothClips(const Model& garment) const {
        const Json motion = m_studio.Recipe("motion");
        const Choreographer choreographer(m_studio.rig, motion);
        // A copy, since the clip names are added to it and the recipe is read-only. The caller has
        // checked that "cloth" is there, which the const operator[] requires.
        Json cloth = m_recipe["cloth"];
        for (const auto& [name, clip] : motion.at("clips").items())
            cloth["clips"].push_back(name);
        auto set = MakeRef<ADE::AvatarClothAnimationSetDataEntity>();
        for (const ClothClip& clip : BakeCloth(garment, m_studio.figure.skin(), m_studio.rig, choreographer, cloth))
            set->AddClip(clip.name, static_cast<std::uint32_t>(garment.vertices.size()), clip.displacements);
        return set;
    }

    Ref<ADE::MaterialDataEntity> Material(const std::string& shader, const Picture& color) const {
        auto material = NewMaterial(m_id, shader);
        material->AddTexture("_MainTex", ToTexture(m_id, color));
        if (m_recipe.contains("gloss"))
            material->floatParams.emplace_back("_Gloss", m_recipe["gloss"]);
        return material;
    }

    Ref<ADE::MaterialDataEntity> Fabric(const std::string& pattern) const {
        // An unknown fabric name throws here, and MakeAll passes the error on once the other
        // products are done.
        const Json fabric = m_studio.Recipe("fabrics").at(m_recipe.at("fabric").get<std::string>());
        auto material = Material("Cloth", m_studio.tailor.Color(pattern, fabric));
        material->floatParams.emplace_back("_Gloss", fabric.at("gloss"));
        // Not every fabric yields a normal map; without one the material has no "_NormalTex" at
        // all. The suffix sets its name apart from the colour map, which already carries the plain
        // id.
        if (const auto normals = m_studio.tailor.Normals(pattern, fabric))
            material->AddTexture("_NormalTex", ToTexture(m_id + "-normals", *normals));
        return material;
    }

    Bytes OrnamentFile(std::uint32_t subCategory) const {
        switch (static_cast<Ornament>(subCategory)) {
        case Ornament::Hair: return HairFile();
        case Ornament::EyeBall:
            return SingleMaterialFile<ADE::AvatarEyeballDataEntity>(
                Material("Eyeball", EyeTexture(m_studio.art, m_recipe)));
        case Ornament::Nail:
            return SingleMaterialFile<ADE::AvatarNailDataEntity>(
                Material("Cloth", NailTexture(ToColor(m_recipe.at("paint")), ToColor(m_recipe.at("tip")))));
        // Lashes choose their look by an index rather than by a picture, so this material is made
        // without the Material helper and takes no "_MainTex" or "gloss".
        case Ornament::EyeLash: {
            auto material = NewMaterial(m_id, "Eyelash");
            material->floatParams.emplace_back("_EyelashMapIndex", m_recipe.at("map"));
            return SingleMaterialFile<ADE::AvatarEyelashDataEntity>(material);
        }
        // Whatever is not listed above is taken for make-up; MakeUpFile throws if the sub-category
        // has no face decal container.
        default: return MakeUpFile(subCategory);
        }
    }

    Bytes HairFile() const {
        Model cards = m_studio.tailor.Heeled(m_recipe.at("pattern"));
        const Picture texture =
            HairTexture(m_studio.art.ReadPicture(m_recipe.at("art")), cards, m_recipe.value("matchSeams", false));
        CombHair(cards, texture);
        const auto hair = MakeRef<ADE::AvatarHairDataEntity>();
        // Strand hair leaves early: "springs" is not read for it, and StrandStyle takes the wind
        // from the recipe itself. There "wind" is required, while for cards it is optional.
        if (m_recipe.contains("strands")) {
            hair->setHairSimAsset(StrandStyle(m_studio, m_id, cards, texture, m_recipe));
            return FileOf(*hair);
        }
        // A copy, because the hanging hair's chain belongs to this product alone, while the
        // studio's rig is shared by all threads.
        Rig rig = m_studio.rig;
        Ref<ADE::SkeletonDataEntity> skeleton;
        if (m_recipe.contains("springs")) {
            // This has to run before the skeleton and the mesh are made, as both are built from
            // the rig passed in here. Without springs the skeleton stays null.
            const HairChain chain = RigHangingHair(cards, rig, m_recipe["springs"]);
            skeleton = ToSkeleton(rig, chain.bones);
            hair->springManagerData = SpringSettings(chain, rig, m_recipe["springs"]);
        }
        if (m_recipe.contains("wind"))
            hair->randomWindData = Wind(m_recipe["wind"]);
        const auto mesh = MakeRef<ADE::MeshHairDataEntity>();
        // The head binding holds one entry for each card vertex, in order, so the cards must not
        // change between ToMesh and BindHair.
        mesh->Assign(ToMesh(m_id, cards, rig), skeleton, BindHair(cards, m_studio.head));
        hair->setMeshHairData(mesh);
        hair->setMaterialDatas(GroupOf(Material("ECAvatarHairTwice", texture)));
        return FileOf(*hair);
    }

    Bytes MakeUpFile(std::uint32_t subCategory) const {
        using Layer = ADE::AvatarFaceDecalDataEntity::DecalLayer;
        const auto material = NewMaterial(m_id, m_recipe.at("shader"));
        // Held in a local because items() only refers to its object: called on the temporary that
        // value() returns, it could leave the loop reading a destroyed one.
        const Json floats = m_recipe.value("floats", Json::object());
        for (const auto& [name, value] : floats.items())
            material->floatParams.emplace_back(name, value);
        if (m_recipe.contains("layer")) {
            const Picture layer =
                MakeUp::Texture(m_studio.head, m_studio.makeUp.at("looks").at(m_recipe["layer"].get<std::string>()));
            material->AddTexture("_MorphLayerTex", ToTexture(m_id, layer));
        }
        const auto decal = MakeRef<ADE::AvatarFaceDecalDataEntity>();
        // The recipe gives the region by name, and the head's table turns it into the key that the
        // decal layer stores. An unknown name throws.
        decal->AddLayer(MakeRef<Layer>(
            static_cast<Layer::Region>(m_studio.head.regions().at(m_recipe.at("region")).key), material));

        // The sub-category decides which container class is created, so one path serves all kinds
        // of make-up. The cast by reference below throws if that class is not a face decal
        // container.
        const auto* binding = AvatarDefHelper::GetFaceDecalContainerDataEntityBindAttribute(subCategory);
        if (!binding)
            throw std::runtime_error(m_id + " is in no slot");
        const auto entity = binding->CreateDataEntityInstance();
        auto& item = dynamic_cast<ADE::AvatarFaceDecalContainerDataEntity&>(*entity);
        item.setDecalData(decal);
        std::vector<Color32> colors;
        for (const Json& color : m_recipe.value("colors", Json::array()))
            colors.push_back(ToColor32(color));
        item.setCombineColors(colors);
        return FileOf(item);
    }

    const Studio& m_studio;
    std::string m_id;
    const Json& m_recipe;
};

/// Puts the resources on the server and gives the message that names them.
qn::SKUComponent Publish(const std::string& id, const AShop::SkuComponent& resources, const Output& output) {
    // The file name and the id in the message come from the same string, so they cannot drift
    // apart: for id "x" the mesh is written as content/resfile/x-mesh.bytes and named "x-mesh". A
    // resource that is null is neither written nor named.
    const auto upload = [&](const char* suffix, const Bytes& file) {
        output.ServerContent(id + suffix, file);
        return id + suffix;
    };
    auto message = qn::SKUComponent::CreateBuilder();
    message.SetComponentId(id).SetName(id).SetCategory(resources.category).SetSubCategory(resources.subCategory);
    message.SetSkinOverlayMask(resources.skinOverlayMask);
    if (resources.baseResourceData)
        message.SetBaseResourceId(upload("-base", resources.baseResourceData->ToBytes()));
    if (resources.meshData)
        message.SetMeshId(upload("-mesh", FileOf(*resources.meshData, Compression::SevenZip)));
    if (resources.materialDatas)
        message.SetMaterialId(upload("-material", FileOf(*resources.materialDatas)));
    if (resources.clothAnimationSet)
        message.SetClothAnimationId(upload("-cloth", FileOf(*resources.clothAnimationSet, Compression::SevenZip)));
    if (resources.bodyMaskTextureData)
        message.SetBodyMaskTextureId(upload("-mask", FileOf(*resources.bodyMaskTextureData)));
    return message.Build();
}

qn::SKU Describe(const std::string& id, const Json& recipe, const qn::SKUComponent& component) {
    auto sku = qn::SKU::CreateBuilder();
    sku.SetSkuId(id).SetName(recipe.at("name").get<std::string>()).AddComponents(component);
    for (const Json& slot : recipe.value("conflicts", Json::array()))
        sku.AddConflictTypes(slot.get<std::uint32_t>());
    for (const Json& tag : recipe.value("tags", Json::array()))
        sku.AddTags(tag.get<std::string>());
    // The colours are joined without a separator and without alpha: white and black give
    // "(255,255,255)(0,0,0)". With no colours the field stays unset.
    std::string colors;
    for (const Json& color : recipe.value("colors", Json::array())) {
        const Color32 c = ToColor32(color);
        colors += fmt::format("({},{},{})", c.r, c.g, c.b);
    }
    if (!colors.empty())
        sku.SetColorValue(colors);
    return sku.Build();
}

/// Products whose making takes seconds (cloth baked through every clip, hair combed or grown) start first, so that
/// none of them is left to run alone at the end.
bool IsSlow(const Json& recipe) {
    const auto slot = recipe.at("slot").get<std::uint32_t>();
    return recipe.contains("cloth") ||
           (slot / kWearableKeysPerCategory == std::uint32_t(AvatarModelCategory::Ornament) &&
            slot % kWearableKeysPerCategory == std::uint32_t(Ornament::Hair));
}

/// Makes each product's resources on threads of its own: the products share nothing but the studio, which they only
/// read. What they write is put out afterwards, in the recipes' order, so the files are the same however the
/// threads ran.
std::vector<AShop::SkuComponent> MakeAll(const Studio& studio,
                                         const std::vector<std::pair<std::string, Json>>& recipes) {
    // Only indices are reordered, never the recipes: if 1 and 3 of four are slow, the order is 1,
    // 3, 0, 2, and results still land at their recipe's own index.
    std::vector<std::size_t> order(recipes.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_partition(order.begin(), order.end(), [&](std::size_t i) { return IsSlow(recipes[i].second); });

    // Both vectors have their full size before a thread starts, and each thread writes only the
    // elements of the indices it took, so no lock is needed.
    std::vector<AShop::SkuComponent> made(recipes.size());
    std::vector<std::exception_ptr> errors(recipes.size());
    std::atomic<std::size_t> next = 0;
    const auto work = [&] {
        // The atomic step hands each position to exactly one thread. A thread stops once the
        // number it draws is past the end.
        for (std::size_t taken; (taken = next.fetch_add(1)) < order.size();) {
            const auto& [id, recipe] = recipes[order[taken]];
            try {
                made[order[taken]] = Workshop(studio, id, recipe).Make(recipe.at("slot"));
            } catch (...) {
                // An exception that left a thread's function would end the program, so it is kept
                // for the calling thread. The remaining products are still made.
                errors[order[taken]] = std::current_exception();
            }
        }
    };
    // hardware_concurrency may return 0, which becomes 1. The calling thread works too: 8 cores
    // and 3 recipes give a count of 3, so two threads are started.
    const auto count = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, recipes.size());
    std::vector<std::jthread> threads;
    for (std::size_t i = 1; i < count; ++i)
        threads.emplace_back(work);
    work();
    // Destroying the jthreads joins them. This must come before the errors and results are read,
    // since the calling thread may run out of work while others are still busy.
    threads.clear();
    // Going through them in the recipes' order reports the same failure on each run, whichever
    // thread failed first.
    for (const auto& error : errors)
        if (error)
            std::rethrow_exception(error);
    return made;
}

} // namespace

// Writing begins only after MakeAll has returned, so a product that cannot be made stops the shop
// before any of its files are written.
Shop WriteShop(const Studio& studio, const Output& output) {
    const Json book = studio.Recipe("shop");
    std::vector<std::pair<std::string, Json>> recipes;
    for (const auto& [id, recipe] : book.items())
        recipes.emplace_back(id, recipe);
    std::vector<AShop::SkuComponent> made = MakeAll(studio, recipes);

    Shop shop;
    for (std::size_t i = 0; i < recipes.size(); ++i) {
        const auto& [id, recipe] = recipes[i];
        Product& product = shop[id];
        product.slot = recipe.at("slot");
        product.resources = std::move(made[i]);
        // The same bytes go into the package as a built-in resource. Only ornaments have base
        // data, so "packagedAs" belongs in their recipes alone.
        if (recipe.contains("packagedAs"))
            output.Resource(recipe["packagedAs"], product.resources.baseResourceData->ToBytes());
        product.sku = Describe(id, recipe, Publish(id, product.resources, output));
        output.ServerFile("skus/" + id + ".pb", product.sku.ToByteArray());
    }
    return shop;
}

} // namespace Sample
