/*
 * Converts the builder's models, rigs and pictures to entities, and entities to bytes. Bones and
 * meshes are referred to by hashes of their names, so a name has to be spelled alike wherever it
 * is used. BindSkin supplies the skin of each mesh, ToPng the contents of each texture, and FileOf
 * is the last step for an object that is to be stored.
 */
#include "tools/content/Entities.h"

#include "engine/base/NameHash.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/TextureFormat.h"
#include "io/ASerialization.h"
#include "io/DataChunk.h"
#include "io/Utility.h"

namespace Sample {
namespace {

// Gives a bone a slot when a vertex first uses it, so the skin lists just the bones that vertices
// name. If the first vertex names bones 7 and 3 in that order, they become slots 0 and 1.
// boneNames and bindPoses grow together, since a slot indexes both.
ADE::MeshBoneData BindSkin(const Model& model, const Rig& rig) {
    ADE::MeshBoneData skin;
    skin.rootBoneName = engine::NameHash("Hips");
    std::map<int, std::int32_t> slots;
    for (const Vertex& vertex : model.vertices) {
        std::vector<std::pair<std::int32_t, float>> ranked;
        for (const auto& [bone, share] : vertex.weights) {
            const auto [slot, isNew] = slots.try_emplace(bone, static_cast<std::int32_t>(slots.size()));
            if (isNew) {
                skin.boneNames.push_back(engine::NameHash(rig.bones[bone].name));
                skin.bindPoses.push_back(glm::inverse(rig.World(bone)));
            }
            ranked.emplace_back(slot->second, share);
        }
        // Skinning on the processor stops at the first empty weight.
        std::ranges::stable_sort(ranked, std::greater(), &std::pair<std::int32_t, float>::second);
        // Pads with slot 0 at weight 0 when a vertex has fewer than four bones, and drops the
        // weakest beyond four. Shares 0.1, 0.6 and 0.3 are stored as 0.6, 0.3, 0.1 and 0, without
        // rescaling.
        ranked.resize(4);
        skin.boneWeights.push_back({ranked[0].first, ranked[1].first, ranked[2].first, ranked[3].first,
                                    ranked[0].second, ranked[1].second, ranked[2].second, ranked[3].second});
    }
    return skin;
}

} // namespace

std::uint32_t MeshCode(const std::string& name) {
    return static_cast<std::uint32_t>(engine::NameHash(name));
}

std::string ShaderName(const std::string& shortName) {
    return "Corvanta/Avatar/" + shortName;
}

// Origin in x and y, size in z and w.
Vec4 ToVec4(const UvRect& rect) {
    return {rect.origin, rect.size};
}

// Triangles (0, 1, 2) and (2, 1, 3) become 0, 1, 2, 2, 1, 3; the order of the corners, and so the
// winding, is kept.
std::vector<std::int32_t> ToIndices(const std::vector<glm::ivec3>& triangles) {
    std::vector<std::int32_t> indices;
    for (const glm::ivec3 triangle : triangles)
        indices.insert(indices.end(), {triangle.x, triangle.y, triangle.z});
    return indices;
}

Bytes ToPng(const Picture& picture) {
    return engine::EncodePng({picture.size().x, picture.size().y, picture.ToRgba8()});
}

Ref<ADE::MeshDataEntity> ToMesh(const std::string& name, const Model& model, const Rig& rig) {
    // A model without triangles gets no sub-mesh at all, rather than one that is empty.
    if (model.triangles.empty())
        return ToMesh(name, model, rig, {});
    return ToMesh(name, model, rig, {model.triangles});
}

// The faces come from `subMeshes` alone, and model.triangles isn't read here. All sub-meshes index
// the model's one list of vertices.
Ref<ADE::MeshDataEntity> ToMesh(const std::string& name, const Model& model, const Rig& rig,
                                const std::vector<std::vector<glm::ivec3>>& subMeshes) {
    ADE::MeshDataEntity::Contents contents;
    contents.meshCode = MeshCode(name);
    contents.guid = name;
    for (const Vertex& vertex : model.vertices) {
        contents.channels.vertices.push_back(vertex.position);
        contents.channels.normals.push_back(vertex.normal);
        contents.channels.tangents.push_back(vertex.tangent);
        contents.uvs[0].push_back(vertex.uv);
    }
    for (const std::vector<glm::ivec3>& triangles : subMeshes)
        contents.trianglesGroup.push_back(ToIndices(triangles));
    contents.skin = BindSkin(model, rig);
    auto mesh = MakeRef<ADE::MeshDataEntity>();
    mesh->Assign(contents);
    return mesh;
}

Ref<ADE::SkeletonDataEntity> ToSkeleton(const Rig& rig, const std::vector<int>& only) {
    std::vector<ADE::SkeletonDataEntity::AvatarBone> bones;
    for (int index = 0; index < static_cast<int>(rig.bones.size()); ++index) {
        const Bone& bone = rig.bones[index];
        // The parent is looked up in the whole rig, so a bone picked by `only` keeps its parent's
        // hash even if the parent is left out. A root gets 0. The bones come out in the rig's
        // order, whatever the order of `only`.
        const std::int32_t parent = bone.parent < 0 ? 0 : engine::NameHash(rig.bones[bone.parent].name);
        if (only.empty() || std::ranges::count(only, index) > 0)
            bones.push_back({bone.name, engine::NameHash(bone.name), parent, bone.position, bone.rotation, Vec3(1)});
    }
    auto skeleton = MakeRef<ADE::SkeletonDataEntity>();
    skeleton->setBones(std::move(bones));
    return skeleton;
}

Ref<ADE::TextureDataEntity> ToTexture(const std::string& name, const Picture& picture) {
    auto texture = ADE::TextureDataEntity::FromImageFile(MakeRef<AIO::DataChunk>(ToPng(picture)));
    texture->setName(name);
    texture->setWidth(picture.size().x);
    texture->setHeight(picture.size().y);
    texture->setMipCount(engine::FullMipCount(picture.size().x, picture.size().y));
    return texture;
}

Ref<ADE::MaterialDataEntity> NewMaterial(const std::string& name, const std::string& shortShaderName) {
    auto material = MakeRef<ADE::MaterialDataEntity>();
    material->guid = material->materialName = name;
    material->shaderName = ShaderName(shortShaderName);
    return material;
}

Bytes FileOf(const AIO::IVNSerialization& object, Compression compression) {
    constexpr auto kPlatform = AIO::ResourcePlatform::Any;
    // The cast yields null for an object that isn't a native entity, which then goes to the other
    // writer below.
    if (const auto* native = dynamic_cast<const ADE::NativeDataEntity*>(&object))
        return AIO::ASerialization::SaveToDataChunk(native, kPlatform, compression)->ToBytes();
    return ABase::Utility::WriteToDataChunk(object, kPlatform, compression)->ToBytes();
}

} // namespace Sample
