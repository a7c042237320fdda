/*
 * Builds the hair that the suit wears as its Hair ornament, by one of four routes: spring mesh,
 * static mesh, simulated strands or a plain decoration. Each route collects its materials in
 * _MainMaterials, and colour and brightness are then applied to that list, both at the end of a
 * build and when a setter is called later. Mesh hair also needs the avatar's head part, whose face
 * shape goes into the builder. DestroyMesh empties the list and takes down whichever route was
 * used.
 */
#include "avatar/parts/AvatarHairPart.h"

#include "avatar/AvatarEx.h"
#include "avatar/AvatarHelper.h"
#include "avatar/BoneHashNameHelper.h"
#include "avatar/parts/AvatarHeadPart.h"
#include "avatar/parts/WornOrnament.h"
#include "avatar/strand/HairSimObject.h"
#include "document/AvatarData.h"
#include "document/entities/AvatarDecorationDataEntity.h"
#include "document/entities/AvatarHairDataEntity.h"
#include "document/entities/AvatarStrandHairDataEntity.h"
#include "engine/graphics/Material.h"
#include "engine/scene/Node.h"
#include "hair/HairColoring.h"
#include "hair/HairParam.h"
#include "hair/HairSimPartAsset.h"

namespace {

constexpr const char* kStrandHairNodeName = "Hair";

// Stands in freshly reset parameters for missing ones, so the colouring functions can take a
// reference and hair without parameters gets the defaults.
Ref<HairParam> OrDefault(const Ref<HairParam>& hairParam) {
    if (hairParam)
        return hairParam;
    auto defaults = MakeRef<HairParam>();
    defaults->Reset();
    return defaults;
}

} // namespace

void AvatarHairPart::setHairData(const Ref<AvatarHairData>& data) {
    _HairData = data;
}

void AvatarHairPart::setDecorationData(const Ref<AvatarDecorationData>& data) {
    _DecorationData = data;
}

void AvatarHairPart::BuildMesh(const Handle<AvatarEx>& avatarEx, AvatarUseCase useCase) {
    setAvatarEx(avatarEx);
    // Other use cases only store the avatar.
    if (useCase != AvatarUseCase::Normal)
        return;
    const auto [runtimeItem, item] = WornOrnament(avatarData().clothesSuitInstance(), ClothesSuitOrnamentIndex::Hair);
    if (!runtimeItem)
        return;

    // The order decides when several kinds are present: hair data goes before decoration data, and
    // within it a spring mesh before a static one and a static one before strands.
    if (const Ref<AvatarHairData> hair = runtimeItem->hairData()) {
        // Hair data of none of the three kinds builds nothing.
        if (hair->hasSpringMeshHair())
            BuildMeshHair(_SpringHairHelper, hair);
        else if (hair->hasStaticMeshHair())
            BuildMeshHair(_StaticMeshHairHelper, hair);
        else if (hair->hairSimAsset())
            BuildStrandHair(hair);
    } else if (const Ref<AvatarDecorationData> decoration = runtimeItem->decorationData()) {
        BuildDecorationHair(decoration);
    }
    // Without materials there is nothing to colour, and the ambient occlusion source is not marked
    // as changed. Strand data with no part assets adds none, for example.
    if (_MainMaterials.empty())
        return;

    SetHairColor(item->hairParam());
    SetHairBrghtness(item->hairParam());
    avatarEx->avatarAOMaker().setSourceDirty();
}

template <class Builder>
void AvatarHairPart::AdoptMaterials(Builder& builder) {
    _MainMaterials = builder.materials();
    // Lets the loop below dereference each entry. Positions may then differ from the sub-mesh
    // numbers: of A, null, B, the material B moves from 2 to 1.
    std::erase(_MainMaterials, nullptr);
    for (const Handle<engine::Material>& material : _MainMaterials) {
        // These take the vertices from the strand simulation's buffers.
        material->DisableKeyword("_KEYWORDVERTEXREPLACE_PNT");
        material->DisableKeyword("_KEYWORDVERTEXREPLACE_PNTT2DB");
        // May be reached once for each transparent material. AvatarDecorationHelper registers its
        // node only once, as its flag turns later calls away.
        if (HairColoring::IsOrderIndependent(*material))
            builder.AddToOITManager();
    }
}

template <class Builder>
void AvatarHairPart::BuildMeshHair(std::optional<Builder>& slot, const Ref<AvatarHairData>& data) {
    setHairData(data);
    // The head part must exist before mesh hair is built, since its current face difference is
    // passed to Initialize together with the standard mesh.
    const AvatarHeadPart& head = Require(_AvatarEx->headPart(), "The head part");
    if (slot)
        slot->Destroy();
    Builder& builder = slot.emplace();
    _MainMeshRenderer = builder.Initialize(data, _AvatarEx, AvatarHelper::GetGenFaceStandardSkeletonMeshData(),
                                           head.curGenFaceHeadDiffMeshData());
    AdoptMaterials(builder);
    // A negative rim level gives the hair a fixed rim intensity; at 0 or above the materials keep
    // their own.
    if (_AvatarEx->rimLevel() < 0) {
        for (const Handle<engine::Material>& material : _MainMaterials)
            material->SetFloat("_SSSRimIntensity", 1.5f);
    }
}

void AvatarHairPart::BuildStrandHair(const Ref<AvatarHairData>& data) {
    const Ref<HairSim::AvatarStrandHairData>& strands = data->hairSimAsset();
    const Ref<ADE::AvatarStrandHairDataEntity>& entity = strands->dataEntity();
    // Checked before anything is stored or created, so empty strand data changes nothing.
    if (!entity || entity->m_part_assets.empty())
        return;
    setHairData(data);
    const BoneMap& bones = _AvatarEx->mainBoneMap();
    const auto bone = bones.find(BoneHashNameHelper::boneHashNameTable()[BoneHashNameHelper::HeadLine]);
    // Thrown before a node is made, so a missing bone leaves no half-built strand object in the
    // scene.
    if (bone == bones.end() || !bone->second)
        throw engine::KeyNotFoundError("The avatar has no bone HeadLine for its strand hair");
    const Handle<Node> parent = bone->second;
    // The node is found by its name under the head bone, so building again replaces the earlier
    // strands instead of adding a second set. The simulation is shut down before its node is
    // destroyed.
    if (const Handle<Node> old = parent->Find(kStrandHairNodeName)) {
        if (const Handle<HairSim::HairSimObject> object = old->GetComponent<HairSim::HairSimObject>())
            object->uninitializeObject();
        engine::Destroy(old);
    }
    const Handle<Node> node = Node::Create(kStrandHairNodeName, parent);
    _StrandHairObject = node->AddComponent<HairSim::HairSimObject>();
    HairSim::HairSimObject& object = *_StrandHairObject;
    // The switches are set ahead of initializeObject, so they already hold when it runs.
    object.m_do_collision = true;
    object.m_do_update = true;
    object.m_do_render_object = true;
    object.m_do_render_shadow = true;
    object.m_do_render_effective_transmittance = false;
    object.m_do_render_for_test_collision = false;
    object.m_do_render_for_test_part = false;
    object.m_do_auto_run = false;
    object.initializeObject(strands, nullptr);

    // Appends where AdoptMaterials assigns, so it counts on the list being empty, as DestroyMesh
    // leaves it. A part gives up to four materials: two parts with one and three set yield four
    // entries, and a material used by both is listed twice.
    for (const std::shared_ptr<HairSim::HairSimPartAsset>& part : entity->m_part_assets) {
        if (!part)
            continue;
        const HairSim::HairSimAssetRenderConfig& render = part->m_renderConfig;
        for (const Handle<engine::Material>& material :
             {render.colorMaterial, render.meshColorMaterial0, render.meshColorMaterial1, render.meshColorMaterial2}) {
            if (material)
                _MainMaterials.push_back(material);
        }
    }
    for (const Handle<engine::Material>& material : _MainMaterials) {
        // These take their vertices from the strand simulation's buffers and textures.
        material->DisableKeyword("_KEYWORDVERTEXREPLACE_PNT");
        // The opposite of AdoptMaterials, which turns this keyword off, so a material is switched
        // to suit the route that last took it. Strand materials are not offered to the OIT manager
        // here.
        material->EnableKeyword("_KEYWORDVERTEXREPLACE_PNTT2DB");
    }
}

void AvatarHairPart::BuildDecorationHair(const Ref<AvatarDecorationData>& data) {
    setDecorationData(data);
    // Destroy is needed before emplace, because the flag that records the OIT registration is lost
    // with the old helper.
    if (_DecorationHelper)
        _DecorationHelper->Destroy();
    AvatarDecorationHelper& builder = _DecorationHelper.emplace();
    _MainMeshRenderer = builder.Initialize(_AvatarEx, data, "Hair");
    AdoptMaterials(builder);
}

void AvatarHairPart::DestroyMesh() {
    _MainMaterials.clear();
    if (_StrandHairObject) {
        // The component is shut down while its node still exists, in the same order as when
        // strands are replaced.
        _StrandHairObject->uninitializeObject();
        engine::Destroy(_StrandHairObject->node());
    }
    _StrandHairObject = nullptr;
    // Each builder destroys the renderer that it made.
    if (_DecorationHelper)
        _DecorationHelper->Destroy();
    if (_StaticMeshHairHelper)
        _StaticMeshHairHelper->Destroy();
    if (_SpringHairHelper)
        _SpringHairHelper->Destroy();
    _DecorationHelper.reset();
    _StaticMeshHairHelper.reset();
    _SpringHairHelper.reset();
    _MainMeshRenderer = nullptr;
    // The data is let go only after the builders that showed it are gone.
    setHairData(nullptr);
    setDecorationData(nullptr);
    AvatarPart::DestroyMesh();
}

// Passes a changed head on to mesh hair, asking the static builder first. Strand and decoration
// hair have neither builder, so the call does nothing for them.
void AvatarHairPart::UpdateHairLineMesh(bool headMeshChanged, const Ref<ADE::MeshDataEntity>& genFaceHeadMeshData,
                                        const Ref<ADE::MeshDiffDataEntity>& genFaceHeadDiffMeshData) {
    if (_StaticMeshHairHelper)
        _StaticMeshHairHelper->EditUpdateHairLineMesh(headMeshChanged, genFaceHeadMeshData, genFaceHeadDiffMeshData);
    else if (_SpringHairHelper)
        _SpringHairHelper->EditUpdateHairLineMesh(headMeshChanged, genFaceHeadMeshData, genFaceHeadDiffMeshData);
}

void AvatarHairPart::SetHairColor(const Ref<HairParam>& hairParam) {
    ForEachMaterial(HairColoring::SetColor, hairParam);
}

void AvatarHairPart::SetHairBrghtness(const Ref<HairParam>& hairParam) {
    ForEachMaterial(HairColoring::SetBrightness, hairParam);
}

// Settles the parameters once, so all materials of the hair get the same values even when the
// defaults are used.
void AvatarHairPart::ForEachMaterial(void (*apply)(engine::Material&, const HairParam&),
                                     const Ref<HairParam>& hairParam) const {
    const Ref<HairParam> param = OrDefault(hairParam);
    for (const Handle<engine::Material>& material : _MainMaterials) {
        if (material)
            apply(*material, *param);
    }
}
