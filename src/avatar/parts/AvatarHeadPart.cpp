/*
 * Turns the avatar's document into a visible head: a skinned mesh with the face shape baked in,
 * and separate renderers for the eyes, the lids' shade and the lashes. BuildMesh runs the stages
 * in a fixed order, because the later ones read what the earlier ones store: first the shape in
 * generated order, then its match in standard order, to which the lashes are baked. The bake and
 * its match are kept on the avatar and not in the part, so a rebuild can take them again. Calls
 * about face textures and materials go on to the FaceMaterials in m_face.
 */
#include "avatar/parts/AvatarHeadPart.h"

#include "avatar/AvatarEx.h"
#include "avatar/AvatarHelper.h"
#include "avatar/BoneHashNameHelper.h"
#include "avatar/parts/FacePlacement.h"
#include "avatar/parts/WornOrnament.h"
#include "document/AvatarData.h"
#include "document/entities/AvatarPrimaryDataEntity.h"
#include "document/entities/BlendShapeDataEntities.h"
#include "document/entities/ControlVertexShapeDataEntity.h"
#include "document/entities/MeshDataEntity.h"
#include "document/entities/MeshDiffDataEntity.h"
#include "document/entities/MeshVertMatchDataEntity.h"
#include "document/entities/NamedMeshVertTableData.h"
#include "document/entities/SingleMaterialOrnaments.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/SkinnedMeshRenderer.h"
#include "engine/scene/Node.h"
#include "io/ASerialization.h"
#include "io/DataChunk.h"
#include "render/RenderLayers.h"
#include "shaping/Shapers.h"

#include <algorithm>

using ADE::MeshDataEntity;
using ADE::MeshDiffDataEntity;
using engine::Material;
using engine::SkinnedMeshRenderer;

namespace {

// Position of the document's own lash mesh among its contents of type ShapeMesh.
constexpr std::uint32_t kEyelashShapeIndex = 0;
// UpdateEyeOverlayShadow wants all eight in the named vertex table before it changes anything,
// although it measures only three of the left eye.
constexpr std::array kEyeVertexNames{"LeftEyeLowerMid",     "LeftEyeUpperMid",     "RightEyeLowerMid",
                                     "RightEyeUpperMid",    "LeftEyeInnerCorner",  "LeftEyeOutterCorner",
                                     "RightEyeInnerCorner", "RightEyeOutterCorner"};

[[noreturn]] void RefuseHead() {
    throw engine::InvalidDataError("The avatar's head does not have the vertices of the standard head");
}

/// `head` with the blend shapes and then the control vertices of `shapeParams` applied.
Ref<MeshDiffDataEntity> BakeFaceShape(const MeshDataEntity& headMeshData, const MeshDiffDataEntity& head,
                                      ADE::IDParameterTable& shapeParams) {
    auto baked = MakeRef<MeshDiffDataEntity>();
    const auto blendShapes = MakeRef<AModules::BlendShape>();
    AModules::AvatarFaceShape::SetBlendShapeAmplifies(*blendShapes);
    blendShapes->InitializeMesh(headMeshData, *AvatarHelper::GetAvatarFaceShapeBlendShapeMeshDataEntity(), shapeParams,
                                true);
    const auto profiles = MakeRef<AModules::ControlVertexShape>(AvatarHelper::GetHeadControlVertexShapeDataEntity());
    profiles->InitializeForFrontFace(*AvatarHelper::GetGenFaceStandardSkeletonMeshData(), shapeParams);
    // The first bake reads `head` and writes `baked`; the second reads and writes `baked`, so the
    // control vertices move the face that the blend shapes have made. When the first fails, the
    // second is not run, and either failure throws.
    if (!blendShapes->BakeAndAccumMesh(*baked, head) || !profiles->BakeAndAccumMesh(*baked, *baked))
        RefuseHead();
    return baked;
}

/// Whether `kept` was baked from the same head, standard meshes and shape data, and parameters of these bytes.
bool Holds(const AvatarEx::KeptFaceShape& kept, std::span<const Ref<ABase::AObject>> from, const Bytes& parameters) {
    // An empty entry has no shape and fails at once. The inputs are compared pair by pair, so
    // `from` must list them in the same order each time.
    return kept.shape && std::ranges::equal(kept.from, from) && kept.parameters == parameters;
}

/// None when the avatar lacks that bone.
Handle<Node> FindBone(const AvatarEx& avatar, BoneHashNameHelper::Slot slot) {
    const auto found = avatar.mainBoneMap().find(BoneHashNameHelper::boneHashNameTable()[slot]);
    return found != avatar.mainBoneMap().end() ? found->second : nullptr;
}

} // namespace

// GenFace gets the head and the eyeballs, Normal gets everything, and other use cases get
// everything but the lashes. BuildHeadMesh comes first since the lids' shade and the lashes need
// the shapes that it stores.
void AvatarHeadPart::BuildMesh(const Handle<AvatarEx>& avatarEx, AvatarUseCase useCase) {
    setAvatarEx(avatarEx);
    BuildHeadMesh();
    if (useCase != AvatarUseCase::GenFace) {
        PlaceEyes();
        PlaceTeeth();
        // Applies the placements once now, so that the bones are right before the first call of
        // the frame loop.
        LateUpdate();
        LoadDefaultEyeShadow();
    }
    LoadDefaultEye();
    if (useCase == AvatarUseCase::Normal)
        LoadDefaultEyelash();
}

// The part's own references go before the base class destroys the managed objects. With no placed
// bones left, LateUpdate has nothing to move. The shape kept on the avatar is not touched. All
// steps accept empty members, as after a build that threw early.
void AvatarHeadPart::DestroyMesh() {
    m_face.reset();
    m_placedBones.clear();
    _CurGenFaceHeadMeshData = nullptr;
    _CurHeadMatchedMeshData = nullptr;
    _EyeShadowMaterial = nullptr;
    AvatarPart::DestroyMesh();
}

Handle<SkinnedMeshRenderer> AvatarHeadPart::AddRenderer(const std::string& name, MeshDataEntity& meshData,
                                                        MeshDiffDataEntity* meshDiffData,
                                                        std::span<const std::vector<std::int32_t>> triangles) {
    const auto renderer = _AvatarEx->AddSkinnedMeshRender(name, meshData, meshDiffData, triangles);
    AddManagedObject(renderer->sharedMesh());
    return renderer;
}

// The head's shape

void AvatarHeadPart::BuildHeadMesh() {
    const Ref<MeshDataEntity> standardHead = AvatarHelper::GetStandardHeadMeshData();
    // The constructor collects a triangle list and a material slot for each sub-mesh, so it has to
    // run before face.triangles() is handed to the renderer below.
    FaceMaterials& face = m_face.emplace(_AvatarEx, *standardHead);

    UpdateMedicalBeautyShapes(*standardHead);
    // Forced, since a match stored for an earlier shape would otherwise be returned as it is.
    const Ref<MeshDiffDataEntity> shape = GetHeadMatchedDiffMeshData(true);
    // The shape is laid over the standard mesh vertex by vertex, so the counts must agree. When
    // there is no match data the shape keeps its own order, and this test refuses a head of
    // another size.
    if (shape->subtractInfo.vertCount != standardHead->subtractInfo.vertCount)
        RefuseHead();

    _MainMeshRenderer = AddRenderer("Head", *standardHead, shape.get(), face.triangles());
    // Skin: the scattering pass spreads its light.
    _MainMeshRenderer->node()->setLayer(RenderLayers::kSubsurface);
    // The renderer must be known before the update, which makes the skin material if no make-up
    // has taken its slot and then passes the full material list on.
    face.setRenderer(_MainMeshRenderer);
    face.UpdateMedicalBeautySkinPreviewByTime();
}

// Without byte or int parameters the document's head is used as it stands. Otherwise a head cached
// in the document is preferred to a bake. One byte parameter and no cached head, for example, lead
// to KeptFaceShapeOf.
void AvatarHeadPart::UpdateMedicalBeautyShapes(const MeshDataEntity& headMeshData) {
    AvatarData& document = avatarData();
    ADE::IDParameterTable& shapeParams = *document.primaryData()->faceShapeParamters();
    if (shapeParams.byteParamsCount() == 0 && shapeParams.intParamsCount() == 0)
        _CurGenFaceHeadMeshData = document.headMeshData();
    else if (const Ref<MeshDiffDataEntity> cached = document.cachedHeadMeshData())
        _CurGenFaceHeadMeshData = cached;
    else
        _CurGenFaceHeadMeshData = KeptFaceShapeOf(headMeshData, document.headMeshData(), shapeParams);
    _CurGenFaceHeadMeshData->UpdateFromNative();
}

// A take-on rebuilds the head as it was: the bake of the same head and parameters is taken again, since the bake of
// both shapers is most of the head's build.
Ref<MeshDiffDataEntity> AvatarHeadPart::KeptFaceShapeOf(const MeshDataEntity& headMeshData,
                                                        const Ref<MeshDiffDataEntity>& head,
                                                        ADE::IDParameterTable& shapeParams) {
    Require(head, "The avatar's head");
    AvatarEx::KeptFaceShape& kept = _AvatarEx->keptFaceShape();
    // The key names the five inputs of BakeFaceShape besides the parameters. An input added to the
    // bake has to be added here too, or the old shape would be returned after that input changed.
    const std::vector<Ref<ABase::AObject>> from{
        Ref<ABase::AObject>(head), Ref<ABase::AObject>(AvatarHelper::GetStandardHeadMeshData()),
        Ref<ABase::AObject>(AvatarHelper::GetAvatarFaceShapeBlendShapeMeshDataEntity()),
        Ref<ABase::AObject>(AvatarHelper::GetHeadControlVertexShapeDataEntity()),
        Ref<ABase::AObject>(AvatarHelper::GetGenFaceStandardSkeletonMeshData())};
    // Compared as bytes, so a value changed inside the same table object is noticed too.
    Bytes parameters = AIO::ASerialization::SaveToDataChunk(&shapeParams)->ToBytes();
    if (!Holds(kept, from, parameters)) {
        // Cleared before the bake, so that a throw leaves an empty entry, which Holds turns down,
        // and not a new shape under an old key. It also drops the match that belonged to the old
        // shape.
        kept = {};
        kept.shape = BakeFaceShape(headMeshData, *head, shapeParams);
        kept.from = from;
        kept.parameters = std::move(parameters);
    }
    return kept.shape;
}

// Returns the stored match unless a new one is forced. Before UpdateMedicalBeautyShapes has set a
// shape there is nothing to match, and the stored value comes back even when forced.
Ref<MeshDiffDataEntity> AvatarHeadPart::GetHeadMatchedDiffMeshData(bool forceUpdate) {
    if ((_CurHeadMatchedMeshData && !forceUpdate) || !_CurGenFaceHeadMeshData)
        return _CurHeadMatchedMeshData;

    // The kept shape's match was made from the same head, whose mesh code is in its key.
    AvatarEx::KeptFaceShape& kept = _AvatarEx->keptFaceShape();
    // Taken even when an update is forced, because the comparison ties the match to the current
    // shape. A head that is not the kept shape is matched afresh below.
    if (kept.matched && kept.shape == _CurGenFaceHeadMeshData)
        return _CurHeadMatchedMeshData = kept.matched;
    // Match data is looked up by two mesh codes, the standard head's and the document head's.
    // Without it the generated shape itself serves as the match: both members then refer to one
    // object, not to a copy.
    const auto match = AvatarHelper::GetStandardHeadMeshVertMatchData(
        AvatarHelper::GetStandardHeadMeshData()->meshCode(), avatarData().headMeshData()->meshCode());
    _CurHeadMatchedMeshData = match ? MakeRef<MeshDiffDataEntity>() : _CurGenFaceHeadMeshData;
    if (match)
        _CurHeadMatchedMeshData->BuildWithMatchMesh(*match, *_CurGenFaceHeadMeshData);
    // Stored only beside the shape that it was made from, so that the next rebuild can skip the
    // matching as well as the bake.
    if (kept.shape == _CurGenFaceHeadMeshData)
        kept.matched = _CurHeadMatchedMeshData;
    return _CurHeadMatchedMeshData;
}

// The bones of the eyes and the teeth

void AvatarHeadPart::PlaceEyes() {
    using FacePlacement::Side;
    const ADE::AvatarPrimaryDataEntity& measures = *avatarData().primaryData();
    for (const Side side : {Side::Left, Side::Right}) {
        const Handle<Node> eye =
            FindBone(*_AvatarEx, side == Side::Left ? BoneHashNameHelper::LeftEye : BoneHashNameHelper::RightEye);
        // Read before BuildMesh calls LateUpdate, which overwrites the bone's position with the
        // computed one. An eye bone is required, whereas missing teeth are passed over.
        const Vec3 rest = Require(eye, "An eye bone").localPosition();
        // The measured scale applies to all three axes and replaces the bone's own, while
        // PlaceTeeth multiplies the bone's scale.
        m_placedBones.push_back(
            {eye, FacePlacement::EyePosition(rest, measures.eyeWidthScale(), side), Vec3(measures.eyeballScale())});
    }
}

void AvatarHeadPart::PlaceTeeth() {
    const ADE::AvatarPrimaryDataEntity& measures = *avatarData().primaryData();
    const Handle<Node> upper = FindBone(*_AvatarEx, BoneHashNameHelper::ToothUp);
    const Handle<Node> lower = FindBone(*_AvatarEx, BoneHashNameHelper::ToothDown);
    // Upper teeth that are missing hold nothing back.
    const auto depthOf = [](const Handle<Node>& bone) { return bone ? bone->localPosition().z : INFINITY; };
    const FacePlacement::TeethDepths depths = FacePlacement::Teeth(
        {depthOf(upper), depthOf(lower)}, {measures.upperMouthOffsetZ(), measures.lowerMouthOffsetZ()});
    // Only x follows the width of the mouth. With a factor of 0.5, a bone scale of (2, 2, 2)
    // becomes (1, 2, 2).
    const Vec3 narrowing(FacePlacement::TeethWidthScale(measures.mouthWidthScale()), 1, 1);

    for (const auto& [bone, depth] : {std::pair(upper, depths.upper), std::pair(lower, depths.lower)}) {
        // A missing bone is skipped, so the infinite depth that stands for it is not placed. A
        // present one keeps its x and y and takes the new depth as z.
        if (bone)
            m_placedBones.push_back({bone, Vec3(Vec2(bone->localPosition()), depth), bone->localScale() * narrowing});
    }
}

void AvatarHeadPart::LateUpdate() {
    for (const PlacedBone& placed : m_placedBones) {
        // The bone was there when it was recorded, so the test matters for a handle that has
        // become null since. The values are absolute, so repeated calls do not add up.
        if (placed.bone) {
            placed.bone->setLocalPosition(placed.position);
            placed.bone->setLocalScale(placed.scale);
        }
    }
}

// The eyes

void AvatarHeadPart::LoadDefaultEyeShadow() {
    const auto renderer = AddRenderer("EyeShadow", *AvatarHelper::GetStandardEyeShadowMeshData());
    // A copy of the default material, so that the shade values of this face do not change the
    // default that other avatars start from.
    _EyeShadowMaterial = engine::Create<Material>(AvatarHelper::GetEyeballOverlayDefaultMaterial());
    AddManagedObject(_EyeShadowMaterial);
    // Has to follow the creation of the material, without which the update returns at once.
    UpdateEyeOverlayShadow(_CurGenFaceHeadMeshData);
    renderer->setSharedMaterial(_EyeShadowMaterial);
}

// Measures how far the lid vertices lie from their places in the named table and turns this into
// shade offsets. A missing head, material or table ends it quietly, an empty vertex array or a
// missing name is logged, and an index beyond the head's vertices throws.
void AvatarHeadPart::UpdateEyeOverlayShadow(const Ref<MeshDiffDataEntity>& headDiffData) {
    if (!headDiffData || !_EyeShadowMaterial)
        return;
    const ADE::SharedArray<Vec3> vertices = headDiffData->vertices();
    if (vertices.empty()) {
        Log::Error("AvatarEx.UpdateEyeOverlayShadow need headDiffData.vertices ready.");
        return;
    }
    const auto namedVertices = AvatarHelper::GetHeadMeshNamedVertTable();
    if (!namedVertices)
        return;
    if (!std::ranges::all_of(kEyeVertexNames, [&](const char* name) { return namedVertices->FindVertInfo(name); })) {
        Log::Error("Eye Mid Named Vert not configured in Face/MedicalBeautyNamedVertTable.bytes");
        return;
    }

    const auto movementOf = [&](const char* name) {
        const auto& named = *namedVertices->FindVertInfo(name);
        // The index comes from the table and not from this head: with 100 vertices, 99 is the last
        // one accepted.
        if (named.index >= vertices.size())
            RefuseHead();
        return vertices[named.index] - named.pos;
    };
    // The left eye alone is measured. An upper lid at y 1.5 whose place in the table is y 1.25 has
    // moved by 0.25.
    const FacePlacement::LidShade shade = FacePlacement::LidShadeFor(
        movementOf("LeftEyeUpperMid").y, movementOf("LeftEyeInnerCorner").x, movementOf("LeftEyeOutterCorner").x);
    _EyeShadowMaterial->SetFloat("_AlbedoAlphaUVIndividuallyValueY", shade.y);
    _EyeShadowMaterial->SetFloat("_AlbedoAlphaUVIndividuallyValueXL", shade.xLeft);
    _EyeShadowMaterial->SetFloat("_AlbedoAlphaUVIndividuallyValueYL", 0);
    _EyeShadowMaterial->SetFloat("_AlbedoAlphaUVIndividuallyValueXR", shade.xRight);
    _EyeShadowMaterial->SetFloat("_AlbedoAlphaUVIndividuallyValueYR", 0);
}

// The runtime reference is taken on the data and lasts until DestroyMesh clears the list. The
// material is not added as a managed object, so the part does not destroy it.
Handle<Material> AvatarHeadPart::HoldMaterial(const Ref<MaterialData>& materialData) {
    if (!materialData || !materialData->runtimeMaterial())
        return {};
    AddRuntimeData(materialData);
    return materialData->runtimeMaterial();
}

void AvatarHeadPart::LoadDefaultEye() {
    const auto item = WornOrnament(avatarData().clothesSuitInstance(), ClothesSuitOrnamentIndex::EyeBall).runtimeItem;
    const Ref<AvatarEyeballData> eyeball = item ? item->eyeballData() : nullptr;
    // No worn item, no eyeball data and no built material all end at the default material. That
    // one is used without a copy, so it is not registered for destruction.
    const Handle<Material> worn = eyeball ? HoldMaterial(eyeball->materialData()) : nullptr;
    AddRenderer("EyeBall", *AvatarHelper::GetStandardEyeMeshData())
        ->setSharedMaterial(worn ? worn : AvatarHelper::GetEyeballDefaultMaterial());
}

void AvatarHeadPart::LoadDefaultEyelash() {
    const auto shape =
        avatarData().GetShapeContentData(AvatarData::ContentDataType::ShapeMesh, kEyelashShapeIndex).As<MeshData>();
    const Ref<MeshDataEntity> source = shape ? shape->dataEntity() : AvatarHelper::GetStandardDefaultEyelashMeshData();
    // The lashes are baked against the matched head, so BuildHeadMesh must have stored it already.
    _EyelashMeshRenderer = AddRenderer("Eyelash", *_AvatarEx->BakeEyelashMesh(*source, *_CurHeadMatchedMeshData));

    // At least one material is set even if the mesh reports no sub-meshes. EyelashMaterial runs
    // once, so three sub-meshes get three handles to the same material.
    const int subMeshCount = std::max(_EyelashMeshRenderer->sharedMesh()->subMeshCount(), 1);
    _EyelashMeshRenderer->setSharedMaterials(std::vector(subMeshCount, EyelashMaterial()));
}

// An empty slot, or an item without data or built material, gives a new default material, which is
// registered to go with the part. Data of another type in the slot throws.
Handle<Material> AvatarHeadPart::EyelashMaterial() {
    const auto item = WornOrnament(avatarData().clothesSuitInstance(), ClothesSuitOrnamentIndex::EyeLash).runtimeItem;
    const Ref<AvatarEyelashData> lashes = item ? item->data().As<AvatarEyelashData>() : nullptr;
    if (item && item->data() && !lashes)
        throw engine::InvalidCastError("The item in the eyelash slot is no eyelash");

    Handle<Material> material = lashes ? HoldMaterial(lashes->materialData()) : nullptr;
    if (!material) {
        material = AvatarHelper::CreateEyelashDefaultMaterial();
        AddManagedObject(material);
    }
    // An index of 0 or less leaves the material's own main texture in place.
    if (const int mapIndex = material->GetInt("_EyelashMapIndex"); mapIndex > 0)
        material->SetTexture("_MainTex", AvatarHelper::GetEyelashMap(mapIndex));
    // Only the first colour counts. Its channels are scaled from bytes to the range 0 to 1, so 51
    // becomes 0.2.
    if (lashes && !lashes->skuColorValue().empty())
        material->SetColor("_MainColor", Color(lashes->skuColorValue().front()) / 255.0f);
    return material;
}

// The face's materials

void AvatarHeadPart::SetFaceTexture(const Handle<engine::Texture>& faceTex) {
    if (m_face)
        m_face->SetFaceTexture(faceTex);
}

Handle<engine::Texture> AvatarHeadPart::GetFaceTexture() const {
    return m_face ? m_face->GetFaceTexture() : nullptr;
}

void AvatarHeadPart::SetBodyMaterial(const Handle<Material>& bodyMat) {
    if (m_face)
        m_face->SetBodyMaterial(bodyMat);
}

Handle<Material> AvatarHeadPart::OnEyelidTypeChanged(std::uint8_t eyelidType) {
    return m_face ? m_face->OnEyelidTypeChanged(eyelidType) : nullptr;
}

void AvatarHeadPart::UpdateMedicalBeautyEyebrow() {
    if (m_face)
        m_face->UpdateMedicalBeautyEyebrow();
}

void AvatarHeadPart::UpdateMedicalBeautySkinPreviewByTime() {
    if (m_face)
        m_face->UpdateMedicalBeautySkinPreviewByTime();
}
