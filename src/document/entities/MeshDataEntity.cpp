/*
 * Gives typed access to a mesh held by the native library and copies it into engine meshes.
 * `subtractInfo` holds the element counts, and every array fetch is sized by them, so they must be
 * refreshed when the native mesh changes. Fetched arrays stay in caches until Update or Assign
 * drops them. To fill a renderer, the bones are bound first, then the channels and triangles are
 * set, then the skin, and at the end the caches are released.
 */
#include "document/entities/MeshDataEntity.h"

#include "document/entities/MeshDiffDataEntity.h"
#include "document/entities/NativeExchange.h"
#include "engine/graphics/SkinnedMeshRenderer.h"
#include "engine/scene/Node.h"

namespace ADE {
namespace {

// The native library fills these structs directly, so their size has to match its own. A bone
// weight is four 4-byte indices and four 4-byte floats, 32 bytes in all.
static_assert(sizeof(MeshDataEntity::SubtractInfo) == 84 && sizeof(MeshDataEntity::AvatarBoneWeight) == 32);

std::size_t BoneSlot(int index) {
    // Checked before the cast, which would turn a negative index into a huge one.
    if (index < 0 || index > 3)
        throw engine::NotSupportedError("A bone weight has four slots.");
    return static_cast<std::size_t>(index);
}

// A hash that the map lacks gives `fallback` rather than an error.
Handle<Node> FindBone(const BoneMap& boneMap, std::int32_t nameHash, const Handle<Node>& fallback) {
    const auto found = boneMap.find(nameHash);
    return found != boneMap.end() ? found->second : fallback;
}

} // namespace

ADE_MeshChannels MeshChannels::native() const {
    // The result borrows the vectors' storage, so they must stay alive and unchanged until the
    // native call that uses it has returned.
    return {NativeArray(vertices), NativeArray(normals), NativeArray(tangents), NativeArray(colors32)};
}

float MeshDataEntity::AvatarBoneWeight::GetWeight(int index) const {
    return engine::BoneWeight(*this).weight[BoneSlot(index)];
}

std::int32_t MeshDataEntity::AvatarBoneWeight::GetBoneIndex(int index) const {
    return engine::BoneWeight(*this).boneIndex[BoneSlot(index)];
}

MeshDataEntity::AvatarBoneWeight::operator engine::BoneWeight() const {
    return {{boneIndex0, boneIndex1, boneIndex2, boneIndex3}, {weight0, weight1, weight2, weight3}};
}

std::vector<engine::BoneWeight> MeshDataEntity::AvatarBoneWeight::Convert(std::span<const AvatarBoneWeight> weights) {
    // This picks the vector's range constructor, which converts each element through the operator
    // above.
    return {weights.begin(), weights.end()};
}

MeshDataEntity::MeshDataEntity() : MeshDataEntity(ADE_MeshDataEntity_New()) {}

MeshDataEntity::MeshDataEntity(TessilHandle handle) : NativeDataEntity(handle, "MeshDataEntity.New") {
    // The counts are read at once, because without them every array would be fetched as empty.
    UpdateSubstractInfo();
}

void MeshDataEntity::Assign(const Contents& contents) {
    // These descriptors only point at the index lists, and `native` in turn points at them, so
    // both must outlive the call to Assign below.
    std::vector<ADE_Array> subMeshes;
    for (const std::vector<std::int32_t>& indices : contents.trianglesGroup)
        subMeshes.push_back(NativeArray(indices));
    ADE_MeshContents native{.meshCode = contents.meshCode,
                            .rootBoneName = contents.skin.rootBoneName,
                            .guid = contents.guid.c_str(),
                            .channels = contents.channels.native(),
                            .bindPoses = NativeArray(contents.skin.bindPoses),
                            .boneWeights = NativeArray(contents.skin.boneWeights),
                            .boneNames = NativeArray(contents.skin.boneNames),
                            .subMeshes = NativeArray(subMeshes)};
    std::ranges::transform(contents.uvs, native.uvs, NativeArray<std::vector<Vec2>>);
    // Throws on rejected contents before any cache is touched, so the old mesh and its cached
    // arrays still agree.
    RequireAccepted(ADE_MeshDataEntity_Assign(nativeHandle(), &native), "MeshDataEntity.Assign");

    // Everything cached belongs to the old mesh now. Unlike Update, this also drops the guid and
    // the bone weights, and it does so even when `forceCached` is set.
    m_guid.clear();
    m_arrays = {};
    m_boneWeights = {};
    UpdateSubstractInfo();
}

Ref<MeshDataEntity> MeshDataEntity::Clone() const {
    // The new object takes over the cloned handle and reads its own counts. Its caches start
    // empty, and `forceCached` is not carried over.
    return MakeRef<MeshDataEntity>(ADE_MeshDataEntity_Clone(nativeHandle()));
}

void MeshDataEntity::UpdateSubstractInfo() {
    ADE_MeshDataEntity_GetSubtractInfo(nativeHandle(), &subtractInfo);
}

void MeshDataEntity::Update(bool updateSubtractInfo) {
    if (updateSubtractInfo)
        UpdateSubstractInfo();
    // The bone weights and the guid are kept outside `m_arrays`, which is why they survive this.
    if (!forceCached)
        m_arrays = {};
}

// Fields

std::uint32_t MeshDataEntity::meshCode() const {
    return static_cast<std::uint32_t>(
        ADE_MeshDataEntity_GetIntegerFieldData(nativeHandle(), ADE_MeshField_MeshCode, 0));
}

std::int32_t MeshDataEntity::rootBoneName() const {
    return ADE_MeshDataEntity_GetIntegerFieldData(nativeHandle(), ADE_MeshField_RootBoneName, 0);
}

const std::string& MeshDataEntity::guid() {
    // Fetched on first use. A mesh with an empty guid is asked again on each call, since empty
    // also means not fetched yet.
    if (m_guid.empty()) {
        NameBuffer name;
        m_guid = name.Text(ADE_MeshDataEntity_GetStringFieldData(nativeHandle(), ADE_MeshField_Guid, 0,
                                                                 name.units.data(), NameBuffer::kCapacity));
    }
    return m_guid;
}

// `count` is in elements, not bytes, and `buffer` must have room for that many. `subIndex` selects
// the sub-mesh for triangles and is 0 for the other fields.
void MeshDataEntity::CopyField(FieldIndex field, std::uint32_t subIndex, void* buffer, std::size_t count) const {
    if (!nativeHandle())
        throw engine::NullReferenceError("AvatarMeshData found null nativeHandle !");
    ADE_MeshDataEntity_GetArrayFieldData(nativeHandle(), static_cast<std::uint32_t>(field), subIndex, buffer,
                                         static_cast<std::uint32_t>(count));
}

template <class T>
SharedArray<T> MeshDataEntity::GetFieldAsArray(SharedArray<T>& cache, FieldIndex field, int count, bool forceSync) {
    return cache.Fetch(count, forceSync, [&](T* buffer, std::size_t size) { CopyField(field, 0, buffer, size); });
}

SharedArray<Vec3> MeshDataEntity::GetVertices(bool forceSync) {
    return GetFieldAsArray(m_arrays.vertices, FieldIndex::Verts, subtractInfo.vertCount, forceSync);
}

SharedArray<Vec3> MeshDataEntity::normals() {
    return GetFieldAsArray(m_arrays.normals, FieldIndex::Normals, subtractInfo.normalCount);
}

SharedArray<Vec4> MeshDataEntity::tangents() {
    return GetFieldAsArray(m_arrays.tangents, FieldIndex::Tangents, subtractInfo.tangentCount);
}

SharedArray<Color32> MeshDataEntity::colors32() {
    return GetFieldAsArray(m_arrays.colors, FieldIndex::Colors32, subtractInfo.colorCount);
}

SharedArray<Vec2> MeshDataEntity::UvSet(int set) {
    // The four UV fields have consecutive numbers, so set 2 reads UV3 with `uv3Count` elements. A
    // set outside 0 to 3 throws from `at`.
    const std::array counts{subtractInfo.uvCount, subtractInfo.uv2Count, subtractInfo.uv3Count, subtractInfo.uv4Count};
    return GetFieldAsArray(m_arrays.uvs.at(set), static_cast<FieldIndex>(ADE_MeshField_UV + set), counts.at(set));
}

SharedArray<Mat4> MeshDataEntity::bindPoses() {
    return GetFieldAsArray(m_arrays.bindPoses, FieldIndex::BindPose, subtractInfo.bindPoseBoneCount);
}

SharedArray<MeshDataEntity::AvatarBoneWeight> MeshDataEntity::boneWeights() {
    return GetFieldAsArray(m_boneWeights, FieldIndex::BoneWeights, subtractInfo.boneWeightCount);
}

SharedArray<std::int32_t> MeshDataEntity::boneNames() {
    return GetFieldAsArray(m_arrays.boneNames, FieldIndex::BoneNames, subtractInfo.boneNameCount);
}

SharedArray<std::vector<std::int32_t>> MeshDataEntity::trianglesGroup() {
    // Each sub-mesh is a native copy of its own, so this cannot go through GetFieldAsArray.
    // `triangleCount` serves as the number of indices: a sub-mesh of two triangles has 6. Empty
    // sub-meshes keep an empty list and skip the copy.
    return m_arrays.triangles.Fetch(subtractInfo.subMeshCount, false, [this](auto* lists, std::size_t count) {
        for (std::uint32_t subMesh = 0; subMesh < count; ++subMesh) {
            std::vector<std::int32_t>& indices = lists[subMesh];
            indices.resize(subtractInfo.triangleCount[subMesh]);
            if (!indices.empty())
                CopyField(FieldIndex::Triangles, subMesh, indices.data(), indices.size());
        }
    });
}

// Engine meshes

Handle<engine::Mesh> MeshDataEntity::SetToEngineMesh(const Handle<engine::SkinnedMeshRenderer>& renderer,
                                                     const BoneMap& boneMap, MeshDiffDataEntity* meshDiff,
                                                     TriangleLists triangles) {
    // Bone names decide this, not weights. It also guarantees BindBones at least one bone.
    const bool skinned = subtractInfo.boneNameCount > 0;
    if (skinned)
        BindBones(*renderer, boneMap);

    // A renderer's existing mesh is refilled in place, so anything else that shows it changes too.
    // A new mesh stays owned here until Detach, so that it is not leaked if a step in between
    // throws.
    Owned<engine::Mesh> newMesh = renderer->sharedMesh() ? nullptr : engine::Create<engine::Mesh>();
    const Handle<engine::Mesh> mesh = newMesh ? newMesh : renderer->sharedMesh();
    FillUnskinned(*mesh, meshDiff, triangles);
    // The skin comes after FillUnskinned, which clears the mesh before filling it.
    if (skinned) {
        mesh->setBoneWeights(AvatarBoneWeight::Convert(boneWeights()));
        mesh->setBindPoses(bindPoses().vector());
    }
    renderer->setSharedMesh(mesh);
    newMesh.Detach();
    // The engine mesh has its data now, so the cached arrays can go; the counts are still valid.
    Update(false);
    return mesh;
}

void MeshDataEntity::SetToEngineStaticMesh(const Handle<engine::Mesh>& mesh) {
    FillUnskinned(*mesh, nullptr, {});
    Update(false);
}

void MeshDataEntity::BindBones(engine::SkinnedMeshRenderer& renderer, const BoneMap& boneMap) {
    // Bone indices in the weights refer to places in this list, so an unknown bone must still take
    // its place. If the second of three names is missing, place 1 gets the renderer's own node and
    // index 2 still means the third bone.
    std::vector<Handle<Node>> bones;
    for (const std::int32_t nameHash : boneNames())
        bones.push_back(FindBone(boneMap, nameHash, renderer.node()));
    // The root falls back to the first bone, so the list must not be empty, and this has to run
    // before the list is moved away.
    renderer.setRootBone(FindBone(boneMap, rootBoneName(), bones.front()));
    renderer.setBones(std::move(bones));
}

void MeshDataEntity::FillUnskinned(engine::Mesh& mesh, MeshDiffDataEntity* meshDiff, TriangleLists triangles) {
    // A diff channel is used only when it has exactly one element per vertex. For a mesh of 100
    // vertices, a diff with 100 positions and no normals replaces the positions and leaves the
    // mesh's own normals. `cmp_equal` compares the unsigned size with the signed count without
    // converting either.
    const auto channel = [&](auto replacement, auto own) {
        const bool replaced = meshDiff && std::cmp_equal((meshDiff->*replacement)().size(), subtractInfo.vertCount);
        return (replaced ? (meshDiff->*replacement)() : (this->*own)()).vector();
    };
    // Cleared first so that indices left from a former mesh cannot point past the new vertices.
    mesh.Clear();
    mesh.setVertices(channel(&MeshDiffDataEntity::vertices, &MeshDataEntity::vertices));
    mesh.setNormals(channel(&MeshDiffDataEntity::normals, &MeshDataEntity::normals));
    mesh.setTangents(channel(&MeshDiffDataEntity::tangents, &MeshDataEntity::tangents));
    mesh.setColors32(channel(&MeshDiffDataEntity::colors32, &MeshDataEntity::colors32));
    for (int set = 0; set < engine::Mesh::kUvSets; ++set)
        mesh.setUv(set, UvSet(set).vector());

    // The span does not own the lists. It relies on the cache in `m_arrays`, which the callers
    // drop only after this method returns.
    if (triangles.empty())
        triangles = trianglesGroup();
    mesh.setSubMeshCount(static_cast<int>(triangles.size()));
    for (int subMesh = 0; subMesh < mesh.subMeshCount(); ++subMesh)
        mesh.SetTriangles(triangles[subMesh], subMesh);
}

} // namespace ADE
