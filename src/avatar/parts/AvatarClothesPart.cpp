#include "avatar/parts/AvatarClothesPart.h"

#include "avatar/AvatarEx.h"
#include "avatar/AvatarHelper.h"
#include "avatar/SkinMaskTexGenerator.h"
#include "avatar/parts/MainTexture.h"
#include "core/MainThreadWork.h"
#include "document/AvatarData.h"
#include "document/AvatarDataCache.h"
#include "document/TextureFamily.h"
#include "document/entities/AvatarClothesDataEntity.h"
#include "document/entities/MaterialData.h"
#include "document/entities/MeshDataEntity.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/SkinnedMeshRenderer.h"
#include "engine/scene/Node.h"
#include "io/Utility.h"
#include "wardrobe/AvatarCloth.h"
#include "wardrobe/AvatarClothesSuitInstance.h"
#include "wardrobe/AvatarClothesSuitSlotTrait.h"

#include <optional>
#include <set>

using engine::Material;
namespace MaskGenerator = AModules::SkinMaskTexGenerator;

namespace {

constexpr std::array<const char*, ClothesSuitClothLayerIndex::Num> kClothLayerNames = {"Bra",   "Brief", "Underware",
                                                                                       "Pants", "Dress", "Coat"};

/// One for each sub-mesh; the group's last material serves the rest.
std::vector<Handle<Material>> CreateMaterials(const Ref<MaterialArrayData>& group, int subMeshCount) {
    std::vector<Handle<Material>> materials;
    materials.reserve(subMeshCount);
    for (int i = 0; i < subMeshCount; ++i) {
        materials.push_back(group && group->Length() > 0
                                ? group->CreateInstance(std::min(i, group->Length() - 1))
                                : engine::Create<Material>(engine::Shader::Find("Corvanta/DefaultShader")));
    }
    return materials;
}

bool Intersect(const engine::Bounds& a, const engine::Bounds& b) {
    return glm::all(glm::lessThanEqual(glm::abs(a.center - b.center), a.extents + b.extents));
}

/// Lends the mask generator each garment once, and empties it again, unless it is to keep them for the next pass on
/// the same skeleton.
class MaskPass {
public:
    explicit MaskPass(const ADE::SkeletonDataEntity& skeleton, bool keep = false) : m_keep(keep) {
        MaskGenerator::ResetForClothesMask(skeleton);
    }
    MaskPass(const MaskPass&) = delete;
    MaskPass& operator=(const MaskPass&) = delete;
    ~MaskPass() {
        if (!m_keep)
            MaskGenerator::ClearClothesMaskGenerator();
    }

    void Add(std::uint32_t layerId, const AvatarClothesData& garment) {
        if (m_added.insert(layerId).second)
            MaskGenerator::AddClothesData(layerId, *garment.meshData(), garment.skinOverlayMask());
    }

private:
    bool m_keep;
    std::set<std::uint32_t> m_added;
};

/// A garment that a build takes on with a mask.
struct WornLayer {
    std::shared_ptr<RuntimeClothesItem> runtimeItem;
    Ref<AvatarClothesData> garment;
};

/// Those that BuildMesh takes on with masks, in its order: the cloth layers, then the shoes.
std::vector<WornLayer> WornLayers(const AvatarClothesSuitInstance& suit) {
    std::vector<std::shared_ptr<RuntimeClothesItem>> runtimeItems(suit.clothLayerRuntimeItems.begin(),
                                                                  suit.clothLayerRuntimeItems.end());
    runtimeItems.push_back(suit.shoeRuntimeItem);
    const Ref<ADE::AvatarClothesSuitInstanceDataEntity> stored = suit.dataEntity();
    std::vector<std::shared_ptr<ADE::ClothesItem>> items(stored->clothLayers.begin(), stored->clothLayers.end());
    items.push_back(stored->shoeItem);

    std::vector<WornLayer> worn;
    for (std::size_t i = 0; i < runtimeItems.size(); ++i) {
        const Ref<AvatarClothesData> garment = items[i] && runtimeItems[i] ? runtimeItems[i]->clothesData() : nullptr;
        if (garment && garment->meshData())
            worn.push_back({runtimeItems[i], garment});
    }
    return worn;
}

/// Of the layers above `target`, below `layerCount`, those that the build masks it under: the garments that hide what
/// they cover, the shoes excepted, whose boxes meet the target's. The build chooses with it, and so does the guess
/// ahead of it, so that what is begun ahead is what the build takes.
template <class Covers, class BoxOf>
std::vector<std::uint32_t> UpperLayers(std::uint32_t target, std::uint32_t layerCount, const Covers& covers,
                                       BoxOf&& boxOf) {
    std::vector<std::uint32_t> upperLayers;
    std::optional<engine::Bounds> targetBox;
    for (std::uint32_t above = target + 1; above < layerCount; ++above) {
        if (!covers(above))
            continue;
        if (!targetBox)
            targetBox = boxOf(target);
        if (Intersect(boxOf(above), *targetBox))
            upperLayers.push_back(above);
    }
    return upperLayers;
}

/// The boxes that a build's renderers of `worn` have, numbered as in BuildMesh: each garment skinned to bones at rest,
/// which a rebuild makes anew where the avatar stands, at the origin. Each is worked out when first asked for.
class RestBoxes {
public:
    explicit RestBoxes(std::span<const WornLayer> worn) : m_worn(worn), m_boxes(worn.size() + 1) {}
    RestBoxes(const RestBoxes&) = delete;
    RestBoxes& operator=(const RestBoxes&) = delete;
    ~RestBoxes() {
        if (m_holder)
            engine::DestroyImmediate(m_holder);
    }

    const engine::Bounds& operator()(std::uint32_t layer) {
        std::optional<engine::Bounds>& box = m_boxes.at(layer);
        if (!box)
            box = BoxOf(*m_worn[layer - 1].garment->meshData());
        return *box;
    }

private:
    /// As MeshDataEntity::SetToEngineMesh fills and binds a build's renderer, with only what its box depends on.
    engine::Bounds BoxOf(ADE::MeshDataEntity& data) {
        if (!m_holder) {
            m_holder = Node::Create("__MaskBoxes");
            AvatarEx::CreateBones(m_holder, *AvatarHelper::GetStandardSkeletonData(AvatarHelper::HeelGrade::H100),
                                  m_bones);
        }
        const Handle<Node> node = Node::Create("__MaskBox", m_holder);
        const auto renderer = node->AddComponent<engine::SkinnedMeshRenderer>();
        const Owned<engine::Mesh> mesh = engine::Create<engine::Mesh>();
        mesh->setVertices(data.vertices().vector());
        if (data.subtractInfo.boneNameCount > 0) {
            std::vector<Handle<Node>> bones;
            for (const std::int32_t nameHash : data.boneNames()) {
                const auto bone = m_bones.find(nameHash);
                bones.push_back(bone != m_bones.end() ? bone->second : node);
            }
            renderer->setBones(std::move(bones));
            mesh->setBoneWeights(ADE::MeshDataEntity::AvatarBoneWeight::Convert(data.boneWeights()));
            mesh->setBindPoses(data.bindPoses().vector());
        }
        renderer->setSharedMesh(mesh);
        const engine::Bounds box = renderer->bounds();
        engine::DestroyImmediate(node);
        return box;
    }

    std::span<const WornLayer> m_worn;
    std::vector<std::optional<engine::Bounds>> m_boxes;
    Handle<Node> m_holder;
    BoneMap m_bones;
};

/// A layer that BuildMesh masks under others, and those over it.
struct LayerUnder {
    std::uint32_t layer;
    std::vector<std::uint32_t> upperLayers;
};

/// Those of `worn` whose masks are not made, numbered as in BuildMesh, where layer 0 is the body, under the layers
/// that the build will choose.
std::vector<LayerUnder> LayersUnderOthers(const AvatarClothesSuitInstance& suit, std::span<const WornLayer> worn) {
    const auto layerCount = static_cast<std::uint32_t>(worn.size() + 1);
    const auto covers = [&](std::uint32_t layer) {
        const WornLayer& upper = worn[layer - 1];
        return upper.runtimeItem->data() && upper.garment->skinOverlayMask() != 0 &&
               upper.runtimeItem != suit.shoeRuntimeItem;
    };
    RestBoxes boxes(worn);
    std::vector<LayerUnder> layers;
    for (std::uint32_t i = 1; i + 1 < layerCount; ++i) {
        if (worn[i - 1].runtimeItem->skinMaskTexture())
            continue;
        LayerUnder under{i, UpperLayers(i, layerCount, covers, boxes)};
        if (!under.upperLayers.empty())
            layers.push_back(std::move(under));
    }
    return layers;
}

/// Lends the generator, for a pass before the build that it keeps for the build, the garments of `under`.
void LendAhead(std::optional<MaskPass>& pass, const LayerUnder& under, std::span<const WornLayer> worn) {
    if (!pass)
        pass.emplace(*AvatarHelper::GetStandardSkeletonData(AvatarHelper::HeelGrade::H100), true);
    pass->Add(under.layer, *worn[under.layer - 1].garment);
    for (const std::uint32_t upper : under.upperLayers)
        pass->Add(upper, *worn[upper - 1].garment);
}

/// Where the avatar's field cache keeps what hides the garment in `slot` and its mask, for the garment's texture
/// `colour`; nowhere for an avatar without a cache.
KeptMask KeptGarmentMask(const AvatarData& document, const AvatarClothesSuitSlotTrait& slot,
                         const AvatarClothesData& garment, const Handle<engine::Texture>& colour) {
    const Ref<MaterialArrayData>& materials = garment.materialData();
    return {materials ? materials->PixelsDigestOf(colour) : 0,
            AvatarHelper::GetAvatarFieldKeptFile(document.roleId(), document.avatarId(),
                                                 slot.clothesMaskTextureFieldId(), "")};
}

/// Where the avatar's field cache keeps the body's mask, for the body texture that the build shows.
KeptMask KeptBodyMask(AvatarData& document) {
    const Ref<AModules::TextureFamily> textures = document.nativeTextureFamily();
    return {textures ? textures->PixelsDigest(static_cast<std::uint32_t>(AvatarData::TextureIndex::BodyCurrentTex)) : 0,
            AvatarHelper::GetAvatarFieldKeptFile(document.roleId(), document.avatarId(),
                                                 AvatarServerFieldID::BodySkinMaskTex, "")};
}

/// The masks of what the garments of `worn` hide of the body, as the build multiplies them in.
std::vector<Ref<ADE::TextureDataEntity>> BodyCovers(std::span<const WornLayer> worn) {
    std::vector<Ref<ADE::TextureDataEntity>> covers;
    for (const WornLayer& layer : worn) {
        const Ref<ADE::TextureDataEntity> cover = layer.garment->dataEntity()->bodyMaskTextureData();
        if (layer.garment->skinOverlayMask() != 0 && !ABase::Utility::IsNullOrEmpty(cover))
            covers.push_back(cover);
    }
    return covers;
}

/// Runs `build` in a later frame, once what was begun for it on tessil's threads has finished, so that the frames go on
/// meanwhile where the build would hold the main thread to wait for it.
engine::Task BuildOnceBegunFinished(Action build) {
    do
        co_await engine::NextFrame();
    while (!MaskGenerator::BegunFinished() || !AvatarClothesSuitInstance::BodyMaskCoversDecoded());
    build();
}

} // namespace

void AvatarClothesPart::BuildMesh(const Handle<AvatarEx>& avatarEx, AvatarUseCase useCase) {
    _AvatarEx = avatarEx;
    const Ref<AvatarClothesSuitInstance> suit = useCase == AvatarUseCase::GenFace ? nullptr : shownSuit();
    if (!suit)
        return;

    ClothesLayer body;
    body.renderer = avatarEx->GetAvatarPartMeshRenderer(AvatarPartType::BodySkin);
    body.maskTex = suit->bodySkinMaskTex();
    SetMainTexture(*body.renderer, body.maskTex ? body.maskTex : avatarData().bodyTexCurrent());
    _ClothesLayers = {body};

    const Ref<ADE::AvatarClothesSuitInstanceDataEntity> stored = suit->dataEntity();
    TakeOnClothes("Sock", stored->sockItem, suit->sockRuntimeItem, false);
    for (std::size_t i = 0; i < kClothLayerNames.size(); ++i)
        TakeOnClothes(kClothLayerNames[i], stored->clothLayers[i], suit->clothLayerRuntimeItems[i], true);
    TakeOnClothes("Shoe", stored->shoeItem, suit->shoeRuntimeItem, true);
    CheckClothesSkinMask(*suit);
}

void AvatarClothesPart::TakeOnClothes(const std::string& partName, const std::shared_ptr<ADE::ClothesItem>& item,
                                      const std::shared_ptr<RuntimeClothesItem>& runtimeItem,
                                      bool needSkinOverlayMask) {
    const Ref<AvatarClothesData> garment = item && runtimeItem ? runtimeItem->clothesData() : nullptr;
    if (!garment || !garment->meshData())
        return;

    // Only the first garment with cloth clips is deformed. One that the component cannot take stays skinned.
    bool deformed = false;
    if (!clothAnimationSet && garment->clothAnimationSetDataEntity()) {
        clothAnimationSet = garment->clothAnimationSetDataEntity();
        const Handle<Node> holder = _AvatarEx->holderTransform();
        _ClothesAnimator = holder->AddComponent<AModules::AvatarCloth>();
        _ClothesAnimator->Initialize(garment, holder, _AvatarEx->mainBoneMap(), _AvatarEx);
        deformed = _ClothesAnimator->initialized();
    }
    // A garment without a layer is never replaced, so it stays drawn skinned and managed.
    const bool temporary = deformed && needSkinOverlayMask;

    const auto renderer = _AvatarEx->AddSkinnedMeshRender(partName, *garment->meshData());
    m_garmentNodes.push_back(renderer->node());
    if (!temporary)
        AddManagedObject(renderer->sharedMesh());
    if (!renderer->sharedMaterial() && garment->dataEntity()->materialArrayData()) {
        renderer->setSharedMaterials(CreateMaterials(garment->materialData(), renderer->sharedMesh()->subMeshCount()));
        if (!temporary)
            AddManagedObject(renderer->sharedMaterials());
        _AvatarEx->avatarAOMaker().setSourceDirty();
    }

    const Handle<engine::Texture> mask = runtimeItem->skinMaskTexture();
    if (mask)
        SetMainTexture(*renderer, mask);
    if (needSkinOverlayMask)
        _ClothesLayers.push_back({garment->skinOverlayMask(), item, runtimeItem, renderer, mask,
                                  temporary ? renderer : Handle<engine::SkinnedMeshRenderer>()});
}

void AvatarClothesPart::CheckClothesSkinMask(AvatarClothesSuitInstance& suit) {
    if (_ClothesLayers.size() < 2)
        return;
    CheckBodySkinMask(suit);
    CheckClothesLayersMasks(suit);
    for (ClothesLayer& layer : _ClothesLayers) {
        const Handle<engine::SkinnedMeshRenderer> renderer = std::exchange(layer.tmpClothRenderer, {});
        if (!renderer)
            continue;
        layer.renderer = {};
        for (const Handle<Material>& material : renderer->sharedMaterials())
            engine::Destroy(material);
        engine::DestroyImmediate(renderer->sharedMesh());
        const Handle<Node> node = renderer->node();
        std::erase(m_garmentNodes, node);
        engine::DestroyImmediate(node);
    }
}

void AvatarClothesPart::CheckBodySkinMask(AvatarClothesSuitInstance& suit) {
    // A copy, like every layer below: a mask that fails raises a box, and the host may then take this part away.
    const ClothesLayer body = _ClothesLayers.front();
    if (body.maskTex)
        return;

    std::vector<Ref<ADE::TextureDataEntity>> covers;
    for (const ClothesLayer& layer : _ClothesLayers) {
        if (layer.skinOverlayMask == 0)
            continue;
        const Ref<ADE::TextureDataEntity> cover = layer.runtimeItem->clothesData()->dataEntity()->bodyMaskTextureData();
        if (!ABase::Utility::IsNullOrEmpty(cover))
            covers.push_back(cover);
    }
    if (const Handle<engine::Texture> mask = DrawBodyMask(avatarData(), suit, covers))
        SetMainTexture(*body.renderer, mask);
}

Handle<engine::Texture> AvatarClothesPart::DrawBodyMask(AvatarData& document, AvatarClothesSuitInstance& suit,
                                                        std::span<const Ref<ADE::TextureDataEntity>> covers) {
    const Handle<engine::Texture> skin = document.bodyTexCurrent();
    const KeptMask kept = KeptBodyMask(document);
    const Handle<engine::Texture> mask = covers.empty() ? suit.UpdateBodyMaskTextureWithColorAndAlpha(skin, {}, kept)
                                                        : suit.UpdateBodyMaskTexture(skin, covers, kept);
    suit.dataEntity()->ResetBodySkinTexture();
    return mask;
}

void AvatarClothesPart::MakeBodyMaskAhead(AvatarData& document) {
    const Ref<AvatarClothesSuitInstance> suit = ShownSuit(document);
    if (!suit || suit->bodySkinMaskTex())
        return;
    const std::vector<WornLayer> worn = WornLayers(*suit);
    if (worn.empty())
        return;
    DrawBodyMask(document, *suit, BodyCovers(worn));
}

bool AvatarClothesPart::BeginBodyMaskAhead(AvatarData& document) {
    const Ref<AvatarClothesSuitInstance> suit = ShownSuit(document);
    if (!suit || suit->bodySkinMaskTex())
        return false;
    const std::vector<Ref<ADE::TextureDataEntity>> covers = BodyCovers(WornLayers(*suit));
    return !covers.empty() && AvatarClothesSuitInstance::BeginBodyMaskCovers(covers, KeptBodyMask(document));
}

std::vector<std::uint32_t> AvatarClothesPart::BeginLayerMasksAhead(AvatarData& document) {
    const Ref<AvatarClothesSuitInstance> suit = ShownSuit(document);
    if (!suit)
        return {};
    const std::vector<WornLayer> worn = WornLayers(*suit);
    std::vector<std::uint32_t> begun;
    std::optional<MaskPass> pass;
    for (const LayerUnder& under : LayersUnderOthers(*suit, worn)) {
        const WornLayer& target = worn[under.layer - 1];
        LendAhead(pass, under, worn);
        if (MaskGenerator::BeginVisibility(
                under.layer, under.upperLayers,
                AvatarHelper::GetAvatarFieldKeptFile(document.roleId(), document.avatarId(),
                                                     target.runtimeItem->trait().clothesMaskTextureFieldId(), "")))
            begun.push_back(under.layer);
    }
    return begun;
}

void AvatarClothesPart::KeepLayerMasksAhead(AvatarData& document, std::span<const std::uint32_t> layers) {
    const Ref<AvatarClothesSuitInstance> suit = ShownSuit(document);
    if (!suit || layers.empty())
        return;
    const std::vector<WornLayer> worn = WornLayers(*suit);
    std::optional<MaskPass> pass;
    for (const LayerUnder& under : LayersUnderOthers(*suit, worn)) {
        const WornLayer& target = worn[under.layer - 1];
        if (std::ranges::find(layers, under.layer) == layers.end())
            continue;
        // The texture that the build gives the garment's renderer. Should the build's be another, its key differs
        // and it draws its own.
        const Ref<MaterialArrayData> materials = target.garment->materialData();
        const Ref<MaterialData> first = materials && materials->Length() > 0 ? materials->Item(0) : nullptr;
        const Handle<Material> material = first ? first->runtimeMaterial() : nullptr;
        const Handle<engine::Texture> colour = material ? material->GetTexture("_MainTex") : nullptr;
        if (!colour)
            continue;
        const AvatarClothesSuitSlotTrait& slot = target.runtimeItem->trait();
        const KeptMask kept = KeptGarmentMask(document, slot, *target.garment, colour);
        if (kept.colorDigest == 0 || kept.keptIn.empty())
            continue;
        // Again, in case another pass has reset the generator since the bakes began; it keeps what is unchanged.
        LendAhead(pass, under, worn);
        suit->UpdateClothesMaskTexture(slot, under.layer, colour, under.upperLayers, kept);
        // The build decides whether the layer is masked, and takes what is kept.
        suit->RemoveMaskTexture(slot.clothesMaskTextureFieldId());
    }
}

void AvatarClothesPart::BuildAfterMasksAhead(const Ref<AvatarData>& document, Action build) {
    bool begun = false;
    try {
        if (document) {
            begun = !BeginLayerMasksAhead(*document).empty();
            begun = BeginBodyMaskAhead(*document) || begun;
        }
    } catch (...) {
        // The build works out and reports what failed to begin here.
        begun = false;
    }
    if (!begun)
        return build();
    MainThreadWork::StartRoutine(BuildOnceBegunFinished(std::move(build)));
}

std::vector<AvatarClothesPart::DirtyMaskLayerData>
AvatarClothesPart::CheckAndCollectClothesMaskDirtyLayers(const AvatarClothesSuitInstance& suit) const {
    const auto layerCount = static_cast<std::uint32_t>(_ClothesLayers.size());
    const auto covers = [&](std::uint32_t layer) {
        const ClothesLayer& upper = _ClothesLayers[layer];
        return upper.runtimeItem->data() && upper.skinOverlayMask != 0 && upper.runtimeItem != suit.shoeRuntimeItem;
    };
    const auto boxOf = [&](std::uint32_t layer) { return _ClothesLayers[layer].renderer->bounds(); };
    std::vector<DirtyMaskLayerData> dirtyLayers;
    // The shoes, being last, are never a target.
    for (std::uint32_t i = 1; i + 1 < layerCount; ++i) {
        const ClothesLayer& target = _ClothesLayers[i];
        if (target.maskTex || !MainTexture(*target.renderer))
            continue;
        DirtyMaskLayerData dirty{i, UpperLayers(i, layerCount, covers, boxOf)};
        if (!dirty.upperLayers.empty())
            dirtyLayers.push_back(std::move(dirty));
    }
    return dirtyLayers;
}

void AvatarClothesPart::CheckClothesLayersMasks(AvatarClothesSuitInstance& suit) {
    const std::vector<DirtyMaskLayerData> dirtyLayers = CheckAndCollectClothesMaskDirtyLayers(suit);
    if (dirtyLayers.empty())
        return;

    MaskPass pass(*_AvatarEx->skeletonData());
    for (const DirtyMaskLayerData& dirty : dirtyLayers) {
        const ClothesLayer target = _ClothesLayers.at(dirty.targetLayerID);
        pass.Add(dirty.targetLayerID, *target.runtimeItem->clothesData());
        for (const std::uint32_t upper : dirty.upperLayers)
            pass.Add(upper, *_ClothesLayers.at(upper).runtimeItem->clothesData());

        const AvatarClothesSuitSlotTrait& slot = target.runtimeItem->trait();
        const Handle<engine::Texture> colour = MainTexture(*target.renderer);
        const Handle<engine::Texture> mask = suit.UpdateClothesMaskTexture(
            slot, dirty.targetLayerID, colour, dirty.upperLayers,
            KeptGarmentMask(avatarData(), slot, *target.runtimeItem->clothesData(), colour));
        target.item->setExtraFileData(nullptr);
        SetMainTexture(*target.renderer, mask);
    }
}

void AvatarClothesPart::DestroyMesh() {
    if (const Handle<AModules::AvatarCloth> cloth = std::exchange(_ClothesAnimator, {})) {
        cloth->Clear();
        engine::DestroyImmediate(cloth);
    }
    clothAnimationSet = {};
    for (const Handle<Node>& node : std::exchange(m_garmentNodes, {}))
        engine::DestroyImmediate(node);
    _ClothesLayers.clear();
    AvatarPart::DestroyMesh();
}
