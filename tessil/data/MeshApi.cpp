// The entry points of meshes, mesh diffs, match tables, skeletons and mesh hair.

#include "tessil/data/Exchange.h"
#include "tessil/data/MeshHair.h"
#include "tessil/io/Text.h"

#include <glm/gtc/type_ptr.hpp>

using namespace tessil;

namespace {

MeshChannels ChannelsFrom(const ADE_MeshChannels& channels) {
    return {.vertices = CopyIn(channels.vertices),
            .normals = CopyIn(channels.normals),
            .tangents = CopyIn(channels.tangents),
            .colors = CopyIn(channels.colors)};
}

// Builds a mesh that owns copies of the caller's arrays. Attributes are not taken from the
// contents and start empty; uvs and sub-meshes need loops and are filled after the initializer.
Mesh MeshFrom(const ADE_MeshContents& contents) {
    Mesh mesh{.code = contents.meshCode,
              .guid = contents.guid ? contents.guid : "",
              .channels = ChannelsFrom(contents.channels),
              .rootBoneName = contents.rootBoneName,
              .boneNames = CopyIn(contents.boneNames),
              .bindPoses = CopyIn(contents.bindPoses),
              .boneWeights = CopyIn(contents.boneWeights)};
    for (std::size_t set = 0; set < mesh.uvs.size(); ++set)
        mesh.uvs[set] = CopyIn(contents.uvs[set]);
    // The outer array holds array descriptors, so it is copied first and each descriptor is then
    // copied in turn. CopyIn takes its element type from the vector it is converted to: ADE_Array
    // here, std::int32_t in the loop.
    const std::vector<ADE_Array> subMeshes = CopyIn(contents.subMeshes);
    for (const ADE_Array& indices : subMeshes)
        mesh.subMeshes.push_back(CopyIn(indices));
    return mesh;
}

ADE_MeshDiffInfo InfoOf(const MeshChannels& channels) {
    return {CountOf(channels.vertices), CountOf(channels.normals), CountOf(channels.tangents),
            CountOf(channels.colors)};
}

ADE_MeshInfo InfoOf(const Mesh& mesh) {
    const ADE_MeshDiffInfo channels = InfoOf(mesh.channels);
    ADE_MeshInfo info{.vertCount = channels.vertCount,
                      .normalCount = channels.normalCount,
                      .tangentCount = channels.tangentCount,
                      .colorCount = channels.colorCount,
                      .uvCount = CountOf(mesh.uvs[0]),
                      .uv2Count = CountOf(mesh.uvs[1]),
                      .uv3Count = CountOf(mesh.uvs[2]),
                      .uv4Count = CountOf(mesh.uvs[3]),
                      .bindPoseBoneCount = CountOf(mesh.bindPoses),
                      .boneWeightCount = CountOf(mesh.boneWeights),
                      .boneNameCount = CountOf(mesh.boneNames),
                      .attributeCount = CountOf(mesh.attributes),
                      .subMeshCount = CountOf(mesh.subMeshes)};
    // These are index counts, three per triangle: a sub-mesh of 100 triangles gives 300. For a
    // mesh that passed Mesh::Validate the index stays below ADE_MaxSubMeshes.
    for (std::size_t index = 0; index < mesh.subMeshes.size(); ++index)
        info.triangleCount[index] = CountOf(mesh.subMeshes[index]);
    return info;
}

// Serves both the mesh and the mesh diff getter. The mesh getter sends the fields it does not know
// here, so this default is where an unsuitable field is refused for both.
uint32_t CopyChannel(const MeshChannels& channels, uint32_t field, void* buffer, uint32_t capacity) {
    switch (field) {
    case ADE_MeshField_Verts: return CopyOut(channels.vertices, buffer, capacity);
    case ADE_MeshField_Normals: return CopyOut(channels.normals, buffer, capacity);
    case ADE_MeshField_Tangents: return CopyOut(channels.tangents, buffer, capacity);
    case ADE_MeshField_Colors32: return CopyOut(channels.colors, buffer, capacity);
    default: throw std::invalid_argument("The mesh field is not an array.");
    }
}

// Returns a reference into the mesh, so it must be used before the mesh changes. Attributes are
// addressed by their position in key order: with a=1 and b=2, subIndex 1 yields the name b or the
// value 2. Adding a key that sorts earlier shifts the positions after it. The guid ignores
// subIndex.
const std::string& TextOf(const Mesh& mesh, uint32_t field, uint32_t subIndex) {
    if (field == ADE_MeshField_Guid)
        return mesh.guid;
    Require(field == ADE_MeshField_AttributeName || field == ADE_MeshField_AttributeValue,
            "The mesh field is not a text.");
    // Must come before std::next, since stepping a map iterator past the end is undefined.
    Require(InRange(subIndex, mesh.attributes.size()), "The mesh has no such attribute.");
    const auto attribute = std::next(mesh.attributes.begin(), subIndex);
    return field == ADE_MeshField_AttributeName ? attribute->first : attribute->second;
}

// Turns a null handle into an empty Ptr, for parts that may be left out. Any other handle has to
// pass Cast, and the result refers to the existing object, not to a copy.
template <class T>
Ptr<DataObject<T>> OptionalObject(TessilHandle handle) {
    return handle ? &Cast<DataObject<T>>(handle) : nullptr;
}

} // namespace

// Mesh

TessilHandle ADE_MeshDataEntity_New() {
    return NewDataObject<Mesh>();
}

TessilHandle ADE_MeshDataEntity_Clone(TessilHandle mesh) {
    // Mesh holds its data by value, with no Ptr members, so the clone shares nothing with the
    // source and either can be edited alone.
    return Guard([&] { return Share(New<DataObject<Mesh>>(ValueOf<Mesh>(mesh))); });
}

bool ADE_MeshDataEntity_Assign(TessilHandle mesh, const ADE_MeshContents* contents) {
    return AssignTo<Mesh>(mesh, [&] { return MeshFrom(Deref(contents)); });
}

void ADE_MeshDataEntity_GetSubtractInfo(TessilHandle mesh, ADE_MeshInfo* info) {
    Describe<Mesh>(mesh, info, [](const Mesh& value) { return InfoOf(value); });
}

uint32_t ADE_MeshDataEntity_GetArrayFieldData(TessilHandle mesh, uint32_t field, uint32_t subIndex, void* buffer,
                                              uint32_t capacity) {
    return Guard([&] {
        const Mesh& value = ValueOf<Mesh>(mesh);
        switch (field) {
        case ADE_MeshField_UV:
        case ADE_MeshField_UV2:
        case ADE_MeshField_UV3:
        // Relies on the four uv fields having consecutive values: ADE_MeshField_UV3 minus
        // ADE_MeshField_UV is 2, the third set. The subscript is unchecked, so renumbering the
        // fields would break it.
        case ADE_MeshField_UV4: return CopyOut(value.uvs[field - ADE_MeshField_UV], buffer, capacity);
        case ADE_MeshField_BindPose: return CopyOut(value.bindPoses, buffer, capacity);
        case ADE_MeshField_BoneWeights: return CopyOut(value.boneWeights, buffer, capacity);
        case ADE_MeshField_BoneNames: return CopyOut(value.boneNames, buffer, capacity);
        // at throws for a sub-mesh that does not exist. The other array fields ignore subIndex.
        case ADE_MeshField_Triangles: return CopyOut(value.subMeshes.at(subIndex), buffer, capacity);
        default: return CopyChannel(value.channels, field, buffer, capacity);
        }
    });
}

int32_t ADE_MeshDataEntity_GetStringFieldData(TessilHandle mesh, uint32_t field, uint32_t subIndex, uint16_t* buffer,
                                              uint32_t capacity) {
    return Guard([&] {
        // The text is converted before it is copied, so CopyOut works on UTF-16 units, not on
        // stored bytes; a character outside the Basic Multilingual Plane takes two of them.
        return static_cast<int32_t>(CopyOut(ToUtf16(TextOf(ValueOf<Mesh>(mesh), field, subIndex)), buffer, capacity));
    });
}

int32_t ADE_MeshDataEntity_GetIntegerFieldData(TessilHandle mesh, uint32_t field, uint32_t subIndex) {
    return Guard([&] {
        const Mesh& value = ValueOf<Mesh>(mesh);
        switch (field) {
        // The cast keeps the bits, so codes from 2147483648 up come out negative: 4294967295 is
        // returned as -1. Casting back to uint32_t restores the code.
        case ADE_MeshField_MeshCode: return static_cast<int32_t>(value.code);
        case ADE_MeshField_RootBoneName: return value.rootBoneName;
        // Counts indices despite the field's name: two triangles give 6, the same number that
        // ADE_MeshInfo reports.
        case ADE_MeshField_TrianglesCount: return CountOf(value.subMeshes.at(subIndex));
        default: throw std::invalid_argument("The mesh field is not an integer.");
        }
    });
}

// Mesh diff

TessilHandle ADE_MeshDiffDataEntity_New() {
    return NewDataObject<MeshDiff>();
}

bool ADE_MeshDiffDataEntity_Assign(TessilHandle diff, uint32_t baseMeshCode, const ADE_MeshChannels* channels) {
    return AssignTo<MeshDiff>(diff, [&] { return MeshDiff{baseMeshCode, ChannelsFrom(Deref(channels))}; });
}

void ADE_MeshDiffDataEntity_GetSubtractInfo(TessilHandle diff, ADE_MeshDiffInfo* info) {
    Describe<MeshDiff>(diff, info, [](const MeshDiff& value) { return InfoOf(value.channels); });
}

uint32_t ADE_MeshDiffDataEntity_GetArrayFieldData(TessilHandle diff, uint32_t field, uint32_t /*subIndex*/,
                                                  void* buffer, uint32_t capacity) {
    return Guard([&] { return CopyChannel(ValueOf<MeshDiff>(diff).channels, field, buffer, capacity); });
}

// The code is returned unsigned here, unlike in the mesh getter, so large values need no cast
// back.
uint32_t ADE_MeshDiffDataEntity_GetIntegerFieldData(TessilHandle diff, uint32_t field, uint32_t /*subIndex*/) {
    return Guard([&] {
        Require(field == ADE_MeshField_MeshCode, "The mesh diff field is not an integer.");
        return ValueOf<MeshDiff>(diff).baseMeshCode;
    });
}

bool ADE_MeshDiffDataEntity_CopyFrom(TessilHandle diff, TessilHandle otherDiff) {
    // The right side of an assignment is evaluated first, so a bad otherDiff throws before Edit
    // touches the target. The channels are copied, and the two diffs stay independent.
    return Attempt([&] { Edit<MeshDiff>(diff) = ValueOf<MeshDiff>(otherDiff); });
}

// Makes a diff that carries the mesh's own code and the channels whose flags are not zero. With
// flags 1, 0, 0, 1 and 100 vertices in all channels, it holds 100 positions and 100 colors, while
// normals and tangents stay empty and so count as absent.
bool ADE_MeshDiffDataEntity_CopyFromMeshData(TessilHandle diff, TessilHandle mesh, int32_t copyVerts,
                                             int32_t copyNormals, int32_t copyTangents, int32_t copyColors) {
    return AssignTo<MeshDiff>(diff, [&] {
        const Mesh& source = ValueOf<Mesh>(mesh);
        const auto chosen = []<class Channel>(int32_t copy, const Channel& channel) {
            return copy ? channel : Channel{};
        };
        return MeshDiff{source.code,
                        {.vertices = chosen(copyVerts, source.channels.vertices),
                         .normals = chosen(copyNormals, source.channels.normals),
                         .tangents = chosen(copyTangents, source.channels.tangents),
                         .colors = chosen(copyColors, source.channels.colors)}};
    });
}

int32_t ADE_MeshDiffDataEntity_BuildWithMatchMesh(TessilHandle diff, TessilHandle vertMatch, TessilHandle sourceDiff) {
    return Attempt([&] {
        // The target and the match are passed as whole data objects, the source diff just as its
        // value.
        RetargetInto(Cast<DataObject<MeshDiff>>(diff), ValueOf<MeshDiff>(sourceDiff),
                     Cast<DataObject<VertexMatch>>(vertMatch));
    });
}

// Vertex match

TessilHandle ADE_MeshVertMatchDataEntity_New() {
    return NewDataObject<VertexMatch>();
}

bool ADE_MeshVertMatchDataEntity_Assign(TessilHandle vertMatch, uint32_t meshCode, uint32_t matchMeshCode,
                                        uint32_t matchVertexCount, ADE_Array points, ADE_Array offsets) {
    return AssignTo<VertexMatch>(vertMatch, [&] {
        // The members are initialized by position, so the order must follow VertexMatch's
        // declaration. Swapping the two mesh codes would still compile.
        return VertexMatch{meshCode, matchMeshCode, matchVertexCount, CopyIn(points), CopyIn(offsets)};
    });
}

// Skeleton

TessilHandle ADE_SkeletonDataEntity_New() {
    return NewDataObject<Skeleton>();
}

uint32_t ADE_SkeletonDataEntity_GetBoneLength(TessilHandle skeleton) {
    return Guard([&] { return CountOf(ValueOf<Skeleton>(skeleton).bones); });
}

bool ADE_SkeletonDataEntity_GetBone(TessilHandle skeleton, uint32_t boneIndex, ADE_SkeletonBoneLayout* layout) {
    return Attempt([&] {
        ADE_SkeletonBoneLayout& out = Deref(layout);
        // nameCharCount goes in as the capacity of the name buffer and comes out as CopyOut's
        // result. It is zeroed before the steps that can throw: with a capacity of 64 and a bone
        // index out of range, the caller finds 0, not 64.
        const uint32_t capacity = std::exchange(out.nameCharCount, 0);
        const Bone& bone = ValueOf<Skeleton>(skeleton).bones.at(boneIndex);
        out.nameCharCount = CopyOut(ToUtf16(bone.name), out.name, capacity);
        out.boneNameHash = bone.nameHash;
        out.parentBoneNameHash = bone.parentNameHash;
        // The byte counts come from the layout's members, so those must match the size of the
        // bone's vectors. Components keep their order.
        std::memcpy(out.position, &bone.position, sizeof out.position);
        std::memcpy(out.rotation, &bone.rotation, sizeof out.rotation);
        std::memcpy(out.scale, &bone.scale, sizeof out.scale);
    });
}

bool ADE_SkeletonDataEntity_SetBoneLength(TessilHandle skeleton, uint32_t length) {
    // Has to run before ADE_SkeletonDataEntity_SetBoneFieldData, which does not add bones: a
    // length of 3 allows indices 0 to 2. Growing appends default bones and keeps the present ones;
    // shrinking drops bones from the end.
    return Attempt([&] { Edit<Skeleton>(skeleton).bones.resize(length); });
}

bool ADE_SkeletonDataEntity_SetBoneFieldData(TessilHandle skeleton, uint32_t boneIndex, const char* boneName,
                                             uint32_t boneNameHash, uint32_t parentBoneNameHash, const float* position,
                                             const float* rotation, const float* scale) {
    return Attempt([&] {
        // Replaces the whole bone, so nothing of its former state survives. The hashes are stored
        // as given and not compared with the name. The new value is complete before the bone is
        // looked up, so a failure while building it leaves the old bone in place.
        Edit<Skeleton>(skeleton).bones.at(boneIndex) = {.name = boneName ? boneName : "",
                                                        .nameHash = boneNameHash,
                                                        .parentNameHash = parentBoneNameHash,
                                                        .position = glm::make_vec3(&Deref(position)),
                                                        .rotation = glm::make_vec4(&Deref(rotation)),
                                                        .scale = glm::make_vec3(&Deref(scale))};
    });
}

// Mesh hair

TessilHandle ADE_MeshHairDataEntity_New() {
    return NewDataObject<MeshHair>();
}

bool ADE_MeshHairDataEntity_Assign(TessilHandle hair, TessilHandle mesh, TessilHandle skeleton,
                                   uint32_t headVertexCount, ADE_Array scalpBinding, ADE_Array hairlineWeights) {
    return AssignTo<MeshHair>(hair, [&] {
        // The hair keeps referring to the same mesh and skeleton objects as the handles, so later
        // edits to them show through it. Without a mesh, MeshHair::Validate expects both
        // per-vertex arrays to be empty.
        return MeshHair{.baseMesh = OptionalObject<Mesh>(mesh),
                        .skeleton = OptionalObject<Skeleton>(skeleton),
                        .scalpBinding = CopyIn(scalpBinding),
                        .headVertexCount = headVertexCount,
                        .hairlineWeights = CopyIn(hairlineWeights)};
    });
}

TessilHandle ADE_MeshHairDataEntity_GetBaseMeshData(TessilHandle hair) {
    // Gives out the object that the hair holds, not a copy, so an edit through this handle changes
    // the hair's mesh.
    return Guard([&] { return Share(ValueOf<MeshHair>(hair).baseMesh); });
}

TessilHandle ADE_MeshHairDataEntity_GetSkeletonData(TessilHandle hair) {
    return Guard([&] { return Share(ValueOf<MeshHair>(hair).skeleton); });
}
