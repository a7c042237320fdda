/*
 * Works out the head's sub-meshes and the material of each: skin, neck, eyelid, eyebrow and
 * make-up. Triangles and materials lie in two parallel lists, whose shared index is the sub-mesh
 * number. The constructor settles the sub-meshes; later calls exchange or change materials in the
 * slots that exist, and UpdateRenderer passes the list on. Materials that show the head's texture
 * are also remembered, so that SetFaceTexture can reach them.
 */
#include "avatar/parts/FaceMaterials.h"

#include "avatar/AvatarEx.h"
#include "avatar/AvatarHelper.h"
#include "avatar/parts/WornOrnament.h"
#include "document/AvatarData.h"
#include "document/entities/AvatarDefHelper.h"
#include "document/entities/AvatarFaceDecalContainerDataEntity.h"
#include "document/entities/AvatarFaceDecalMeshTrianglesDataEntity.h"
#include "document/entities/AvatarPrimaryDataEntity.h"
#include "document/entities/MeshDataEntity.h"
#include "document/entities/TextureData.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/SkinnedMeshRenderer.h"
#include "engine/graphics/Texture.h"
#include "shaping/AvatarFaceDecal.h"
#include "shaping/AvatarFaceShape.h"
#include "tessil/api/document.h"
#include "wardrobe/SlotDocData.h"

using engine::Material;
using engine::Texture;

namespace {

namespace FaceShape = AModules::AvatarFaceShape;
using AModules::AvatarFaceDecal::regionOf;
using ShapeType = AvatarData::ContentDataType;
using Slot = ClothesSuitOrnamentIndex;

/// Among the document's shape materials.
constexpr std::uint32_t kEyebrowStyleShapeIndex = 1;
/// The colours that one mask texture can place.
constexpr std::size_t kColorsPerMask = 4;

std::uint8_t FaceShapeByte(AvatarData& document, std::uint32_t key) {
    return document.primaryData()->faceShapeParamters()->GetByteParam(key);
}

// Five colours need two masks and switch on the C8 keyword, four or fewer the C4 one. Properties
// count from 1, so the first colour goes to _CombineColor1. A material without that property takes
// just the first colour, as _MainColor, as long as one mask would do.
void SetDecalColors(Material& material, std::span<const Color32> colors) {
    const auto toFloats = [](Color32 color) { return Color(color) / 255.0f; };
    if (colors.empty())
        return;
    const bool needsTwoMasks = colors.size() > kColorsPerMask;
    if (!needsTwoMasks && !material.HasProperty("_CombineColor1")) {
        material.SetColor("_MainColor", toFloats(colors.front()));
        return;
    }
    material.EnableKeyword(needsTwoMasks ? "_KEYWORD_DECAL_COLORELEMENT_C8" : "_KEYWORD_DECAL_COLORELEMENT_C4");
    for (std::size_t i = 0; i < colors.size(); ++i)
        material.SetColor("_CombineColor" + std::to_string(i + 1), toFloats(colors[i]));
}

void FillLipMaterialWithDefaultMaterial(Material& decalMat) {
    const Handle<Material> defaults = AvatarHelper::GetLipDefaultMaterial();
    for (const char* name : {"_MainTex", "_NormalTex", "_GlossMetalSpecAnisoMap"}) {
        // Fills gaps only: a texture that the lipstick brings itself is kept.
        if (defaults && !decalMat.GetTexture(name))
            decalMat.SetTexture(name, defaults->GetTexture(name));
    }
}

void FillEyebrowMaterialWithShapeMaterial(Material& decalMat, const Material& shapeMat) {
    decalMat.SetTexture("_MainTex", shapeMat.GetTexture("_MainTex"));
    for (const char* name : {"_NormalTex", "_GlossMetalSpecMap"}) {
        // The main texture is always taken over, but these two only where the shape's material has
        // them; otherwise the decal keeps its own.
        if (shapeMat.HasProperty(name))
            decalMat.SetTexture(name, shapeMat.GetTexture(name));
    }
}

} // namespace

FaceMaterials::FaceMaterials(const Handle<AvatarEx>& avatarEx, ADE::MeshDataEntity& headMeshData) : m_avatar(avatarEx) {
    // The head's texture is drawn with or without its own eyebrows.
    document().UpdateSelfEyebrowVisibility();
    // Both textures must be cached before InitializeFaceDecals, whose materials are filled from
    // the cache.
    _CachedHeadCurrentTex = document().GetTexture(AvatarData::TextureIndex::HeadCurrentTex);
    _CachedHeadGMSATex = document().headGMSATex();
    InitializeFaceDecals(headMeshData);
    // Comes last, as it needs the eyebrow slot and the foundation material that
    // InitializeFaceDecals sets up.
    UpdateMedicalBeautyEyebrow();
}

AvatarData& FaceMaterials::document() const {
    return Require(m_avatar->avatarData(), "The avatar's document");
}

void FaceMaterials::UpdateRenderer() {
    if (!m_renderer)
        return;
    std::vector<Handle<Material>> materials(_FaceMaterials.begin(), _FaceMaterials.end());
    // The body's material is put into this copy only, so the list of owned materials does not take
    // it over. Without a neck sub-mesh it is not used.
    if (neckSubMeshIndex)
        materials[*neckSubMeshIndex] = m_neckMaterial;
    m_renderer->setSharedMaterials(std::move(materials));
}

// The sub-meshes

std::size_t FaceMaterials::AddSubMesh(std::vector<std::int32_t> triangles, Owned<Material> material) {
    // Both lists grow together, and the returned index is kept in members. Removing or inserting
    // an entry later would make those indices point at the wrong sub-mesh.
    _FaceMeshTriangles.push_back(std::move(triangles));
    _FaceMaterials.push_back(std::move(material));
    return _FaceMaterials.size() - 1;
}

void FaceMaterials::AddSkinSubMeshes(ADE::MeshDataEntity& meshData) {
    const auto groups = meshData.trianglesGroup();
    AddSubMesh(groups[0]);
    // With one group, or an empty second one, no neck index is set and the whole skin is treated
    // as face.
    if (groups.size() < 2 || groups[1].empty())
        return;
    // Of two groups, the smaller is the neck.
    AddSubMesh(groups[1]);
    // With 600 and 9000 indices the face is sub-mesh 1 and the neck 0. Equal sizes make the face 0
    // and the neck 1.
    faceSubMeshIndex = groups[0].size() < groups[1].size() ? 1 : 0;
    neckSubMeshIndex = 1 - faceSubMeshIndex;
}

void FaceMaterials::InitializeFaceDecals(ADE::MeshDataEntity& meshData) {
    AddSkinSubMeshes(meshData);
    const auto regions = AvatarHelper::GetFaceDecalMeshTrianglesData();
    // The eyelid and the eyebrow get their sub-meshes even when they have no material yet, so that
    // a later change of style fills a slot and does not need a new mesh.
    _EyelidSubMeshIndex = AddSubMesh(regions->Item(Region::Eyelid), CreateEyelidMaterial());
    _EyebrowSubMeshIndex = AddSubMesh(regions->Item(Region::Eyebrow));

    // Whole-face make-up takes the place of the skin, and no other decal is collected beside it.
    if (const auto wholeFace = FindWornDecal(Slot::WholeFace)) {
        CollectWholeFace(*wholeFace);
        return;
    }
    // The order of the traits becomes the order of the added sub-meshes. The eyebrow is the
    // exception, since it has its slot already.
    for (const Trait& trait : AvatarDefHelper::orderedFaceDecalWithShapeTraits()) {
        if (trait.shapeContentDataType != ShapeType::ShapeMesh && trait.ornamentIndex != Slot::WholeFace)
            CollectGeneralFaceDecal(trait);
    }
}

// Make-up

std::optional<FaceMaterials::WornDecal> FaceMaterials::FindWornDecal(Slot::Value slot) const {
    const auto [runtimeItem, item] = WornOrnament(document().clothesSuitInstance(), slot);
    const auto container = runtimeItem ? runtimeItem->data().As<AvatarFaceDecalContainerData>() : nullptr;
    if (!container || !container->decalData() || container->decalData()->Length() == 0)
        return std::nullopt;
    const auto& layer = container->decalData()->Item(0);
    if (!layer)
        return std::nullopt;
    return WornDecal{container, layer->decalLayerData()->decalRegionType(), layer->materialData(),
                     item->faceDecalDocData()};
}

Owned<Material> FaceMaterials::InstantiateDecal(const WornDecal& decal) {
    Owned<Material> material = decal.materialData ? decal.materialData->CreateInstance() : nullptr;
    if (material)
        m_decalSources.emplace_back(decal.materialData);
    return material;
}

void FaceMaterials::CollectWholeFace(const WornDecal& decal) {
    Owned<Material> material = InstantiateDecal(decal);
    if (!material)
        return;
    FillMaterialWithHeadTextures(material);
    if (decal.slotDocData)
        material->SetFloat("_MorphLayerIntensity", decal.slotDocData->decalOpaque());
    // The make-up becomes the skin material, so UpdateMedicalBeautySkinPreviewByTime finds the
    // slot filled and creates no default skin.
    _FaceMaterials[faceSubMeshIndex] = std::move(material);
}

void FaceMaterials::CollectGeneralFaceDecal(const Trait& trait) {
    const Slot::Value slot = trait.ornamentIndex;
    const std::optional<WornDecal> decal = FindWornDecal(slot);
    Owned<Material> material = decal ? InstantiateDecal(*decal) : nullptr;
    if (!decal || !material)
        return;

    material->SetVector("_MorphLayerUVParams", regionOf(decal->region));
    const std::vector<Color32> colors = decal->container->skuColorValue();
    SetDecalColors(*material, colors);
    // One branch at most applies: a trait that asks for the head's textures does not get the
    // filling of its slot as well.
    if (trait.needAvatarHeadTextures)
        FillMaterialWithHeadTextures(material);
    else if (slot == Slot::EyeShadow)
        FillEyeshadowMaterialWithDefaultMaterial(material, colors.size());
    else if (slot == Slot::FaceFoundation)
        FillFacefoundationMaterial(material);
    else if (slot == Slot::Lip)
        FillLipMaterialWithDefaultMaterial(*material);
    if (decal->slotDocData)
        material->SetFloat("_GlobalOpaque", decal->slotDocData->decalOpaque());
    // Must follow the fillings above: the shape's textures replace theirs, and a material that
    // they listed as using the head's texture may have to leave that list.
    ApplyShapeContent(material, trait);

    // The eyebrow decal goes into its fixed slot, which lets RemoveEyebrowStyle call this again
    // without adding a sub-mesh.
    if (slot == Slot::Eyebrow)
        _FaceMaterials[_EyebrowSubMeshIndex] = std::move(material);
    else
        AddSubMesh(AvatarHelper::GetFaceDecalMeshTrianglesData()->Item(decal->region), std::move(material));
}

void FaceMaterials::ApplyShapeContent(const Handle<Material>& decalMat, const Trait& trait) {
    // A negative index marks a trait without shape content.
    if (trait.shapeIndex < 0)
        return;
    const auto shape = document().GetShapeContentData(trait.shapeContentDataType, trait.shapeIndex);
    // The type of the content decides: a texture becomes the decal's alpha map, and a material
    // lends its own textures. Content that is neither, or has not been built, changes nothing.
    if (const auto texture = shape.As<TextureData>(); texture && texture->tex()) {
        decalMat->SetTexture("_DecalAlphaMap", texture->tex());
    } else if (const auto material = shape.As<MaterialData>(); material && material->runtimeMaterial()) {
        FillEyebrowMaterialWithShapeMaterial(*decalMat, *material->runtimeMaterial());
        // Its main texture is the eyebrow now, which a new face texture must not replace.
        std::erase(_MaterialsUseHeadCurrentTex, decalMat);
    }
}

// Setting and listing belong together. A material that got the texture without being listed would
// go on showing the old one after SetFaceTexture.
void FaceMaterials::UseHeadCurrentTex(const Handle<Material>& material) {
    material->SetTexture("_MainTex", _CachedHeadCurrentTex);
    _MaterialsUseHeadCurrentTex.push_back(material);
}

void FaceMaterials::FillMaterialWithHeadTextures(const Handle<Material>& material) {
    if (_CachedHeadCurrentTex)
        UseHeadCurrentTex(material);
    else
        Log::Info("FillMaterialWithHeadTextures _CachedHeadCurrentTex is null.");

    for (const char* name : {"_GlossMetalSpecAnisoMap", "_GlossMetalSpecMap"}) {
        // The first of the two properties that the material has takes the map, and the break
        // leaves the other alone.
        if (_CachedHeadGMSATex && material->HasProperty(name)) {
            material->SetTexture(name, _CachedHeadGMSATex);
            break;
        }
    }
}

void FaceMaterials::FillEyeshadowMaterialWithDefaultMaterial(const Handle<Material>& decalMat, std::size_t colorCount) {
    UseHeadCurrentTex(decalMat);
    // Three colours need the first mask only, six need both, and without colours neither mask is
    // set.
    if (colorCount > 0)
        decalMat->SetTexture("_CombineColorMaskMap1", AvatarHelper::GetEyeshadow14ChannelsTex());
    if (colorCount > kColorsPerMask)
        decalMat->SetTexture("_CombineColorMaskMap2", AvatarHelper::GetEyeshadow57ChannelsTex());

    const int glossIndex = decalMat->GetInt("_MorphLayerGlossIndex");
    // Index 0 asks for no gloss map, and a map that the material already has is kept.
    if (glossIndex != 0 && !decalMat->GetTexture("_MorphLayerGlossMetalSpecAnisoMap"))
        decalMat->SetTexture("_MorphLayerGlossMetalSpecAnisoMap", AvatarHelper::GetEyeshadowGlossMap(glossIndex));
}

void FaceMaterials::FillFacefoundationMaterial(const Handle<Material>& decalMat) {
    FillMaterialWithHeadTextures(decalMat);
    // The lips are covered only as a base for lipstick.
    const auto& lip = document().clothesSuitInstance()->ornamentRuntimeItems[Slot::Lip];
    const Handle<Texture> withMouth = lip && lip->data() ? AvatarHelper::GetFacefoundationMaskWithMouth() : nullptr;
    // The mask is only chosen here. UpdateFoundationMask puts it on, because it also depends on
    // whether the face's own eyebrows show, and that can change later.
    m_foundation = decalMat;
    m_foundationMask = withMouth ? withMouth : AvatarHelper::GetFacefoundationMaskWithoutMouth();
}

void FaceMaterials::UpdateFoundationMask() {
    if (!m_foundation)
        return;
    // Other eyebrows are drawn over the foundation, but the face's own lie under it.
    const bool showsOwnEyebrows = (document().runtimeFlags() & TessilDocumentFlag_HideEyebrow) == 0;
    // Cut out only while the face's own eyebrows are visible. If no cut-out can be built, the
    // whole mask is used.
    const Handle<Texture> cutOut =
        showsOwnEyebrows && m_foundationMask
            ? document().BuildShapeTextureExcludeEyebrow(ShapeTextureIndex::FaceFoundation, m_foundationMask)
            : nullptr;
    m_foundation->SetTexture("_DecalAlphaMap", cutOut ? cutOut : m_foundationMask);
}

// The skin

void FaceMaterials::setupHeadMaterial(const Handle<Material>& material) {
    for (const char* name : {"_SubdermisMap", "_TranslucencyMap", "_EmissionMap", "_RimMap"})
        material->SetTexture(name, _CachedHeadCurrentTex);
    FillMaterialWithHeadTextures(material);
    material->SetFloat("_HeightIntensity", 0);
    // A negative rim level gets these fixed rim values; from 0 upwards the material keeps what it
    // has.
    if (m_avatar->rimLevel() < 0) {
        material->SetFloat("_SSSRimIntensity", 3);
        material->SetFloat("_SSSRimPow", 6);
        material->SetVector("_SSSRimColor", {0.69f, 0.83f, 0.91f, 0});
    }
}

void FaceMaterials::UpdateMedicalBeautySkinPreviewByTime() {
    // Creates the skin once, if neither whole-face make-up nor an earlier call has filled the
    // slot. Later calls just pass the list to the renderer again.
    if (Owned<Material>& face = _FaceMaterials[faceSubMeshIndex]; !face) {
        face = AvatarHelper::CreateHeadDefaultMaterial();
        setupHeadMaterial(face);
    }
    UpdateRenderer();
}

void FaceMaterials::SetFaceTexture(const Handle<Texture>& faceTex) {
    _CachedHeadCurrentTex = faceTex;
    // Handles that have become null, such as that of a decal replaced since, are dropped before
    // the loop uses them. The renderer needs no update, as its material objects stay the same.
    // Materials made later take the new texture from the cache.
    std::erase(_MaterialsUseHeadCurrentTex, nullptr);
    for (const Handle<Material>& material : _MaterialsUseHeadCurrentTex)
        material->SetTexture("_MainTex", faceTex);
}

Handle<Texture> FaceMaterials::GetFaceTexture() const {
    // Asks the skin material and not the cache, so there is no texture before that material
    // exists.
    const Owned<Material>& face = _FaceMaterials[faceSubMeshIndex];
    return face ? face->GetTexture("_MainTex") : nullptr;
}

void FaceMaterials::SetBodyMaterial(const Handle<Material>& bodyMat) {
    m_neckMaterial = bodyMat;
    UpdateRenderer();
}

// Eyelids and eyebrows

Owned<Material> FaceMaterials::CreateEyelidMaterial() const {
    const Handle<Material> original = AvatarHelper::GetEyelidDefaultMaterial();
    // Type 0 leaves the eyelid's slot without a material.
    if (!original || FaceShapeByte(document(), FaceShape::ParamKey_EyelidType) == 0)
        return {};
    Owned<Material> material = engine::Create<Material>(original);
    // The crease is read from the default material and not from an earlier copy, whose main
    // texture is already the result of UpdateEyelidRT.
    if (const Handle<Texture> crease = original->GetTexture("_MainTex"))
        material->SetTexture("_MainTex", document().UpdateEyelidRT(crease));
    return material;
}

// Type 0 makes the present material transparent and keeps it in its slot, so the renderer's list
// still holds. Another type builds a new material, for which CreateEyelidMaterial reads the type
// from the document and not from the argument, so the document has to be changed before this call.
Handle<Material> FaceMaterials::OnEyelidTypeChanged(std::uint8_t eyelidType) {
    Owned<Material>& eyelid = _FaceMaterials[_EyelidSubMeshIndex];
    if (eyelidType != 0) {
        eyelid = CreateEyelidMaterial();
        UpdateRenderer();
    } else if (eyelid) {
        eyelid->SetFloat("_GlobalOpaque", 0);
    }
    return eyelid;
}

void FaceMaterials::UpdateMedicalBeautyEyebrow() {
    document().UpdateSelfEyebrowVisibility();
    const std::uint8_t type = FaceShapeByte(document(), FaceShape::ParamKey_EyebrowType);
    // Type 0 and types from Num upwards mean no style. Removal runs only if a style is showing, so
    // a worn eyebrow decal is not rebuilt needlessly.
    if (type > 0 && type < static_cast<int>(FaceShape::EyebrowType::Num))
        ShowEyebrowStyle(type, FaceShapeByte(document(), FaceShape::ParamKey_EyebrowDensity));
    else if (m_showsEyebrowStyle)
        RemoveEyebrowStyle();
    // Needed on each path: the mask depends on the eyebrows' visibility, and the renderer has its
    // own list, which does not see an exchanged slot.
    UpdateFoundationMask();
    UpdateRenderer();
}

void FaceMaterials::ShowEyebrowStyle(std::uint8_t type, std::uint8_t density) {
    const auto style =
        document().GetShapeContentData(ShapeType::ShapeMaterial, kEyebrowStyleShapeIndex).As<MaterialData>();
    Owned<Material> material = style ? style->CreateInstance() : nullptr;
    // Without a material the slot and the flag stay as they were, so eyebrows shown before remain.
    if (!material) {
        Log::Error("eyebrow material shape data not found. type:{0}, density:{1}", type, density);
        return;
    }
    material->SetVector("_MorphLayerUVParams", regionOf(Region::Eyebrow));
    // Replaces a worn eyebrow decal too, which is why RemoveEyebrowStyle has to build that one
    // again.
    _FaceMaterials[_EyebrowSubMeshIndex] = std::move(material);
    m_showsEyebrowStyle = true;
}

void FaceMaterials::RemoveEyebrowStyle() {
    // Under whole-face make-up the slot then stays empty, just as InitializeFaceDecals leaves it.
    _FaceMaterials[_EyebrowSubMeshIndex].Reset();
    m_showsEyebrowStyle = false;
    // Worn make-up keeps the face's own eyebrows hidden, so it has to return.
    if (!FindWornDecal(Slot::WholeFace))
        CollectGeneralFaceDecal(*AvatarDefHelper::suitInstanceOrnamentFaceDecalTraits()[Slot::Eyebrow]);
}
