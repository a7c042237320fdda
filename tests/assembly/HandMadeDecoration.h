/*
 * Builds small decorations by hand, so that a test can dress an avatar without loading an asset.
 * Chain makes the skeleton, and MakeDecoration hangs a three-vertex mesh on it, adds a material
 * and optional clips, and wraps the entity as AvatarDecorationData. Building the runtime data is
 * left to the caller.
 */
#pragma once

#include "avatar/animation/VNAnimationClip.h"
#include "document/entities/AvatarAnimationSetDataEntity.h"
#include "document/entities/AvatarDecorationDataEntity.h"
#include "document/entities/MeshDataEntity.h"
#include "document/entities/SkeletonDataEntity.h"
#include "engine/base/NameHash.h"

namespace test {

/// Bones in a line, each the child of the one before.
inline Ref<ADE::SkeletonDataEntity> Chain(const std::vector<std::string>& names) {
    std::vector<ADE::SkeletonDataEntity::AvatarBone> bones;
    for (const std::string& name : names) {
        // The first bone has parent hash 0; with {"Neck1", "brim"}, brim gets the hash of Neck1.
        const std::int32_t parent = bones.empty() ? 0 : bones.back().boneNameHash;
        bones.push_back({name, engine::NameHash(name), parent, Vec3(0), engine::kNoRotation, Vec3(1)});
    }
    const auto skeleton = MakeRef<ADE::SkeletonDataEntity>();
    skeleton->setBones(bones);
    return skeleton;
}

/// Two sub-meshes on the last of `bones`, and one material.
inline Ref<AvatarDecorationData> MakeDecoration(const std::vector<std::string>& bones,
                                                const std::vector<std::string>& clips = {}) {
    // `bones` must hold at least one name, since back() is taken from it here and for the clips.
    ADE::MeshDataEntity::Contents contents;
    contents.channels.vertices = {{0, 0, 0}, {0, 0.1f, 0}, {0.1f, 0, 0}};
    contents.channels.normals.assign(3, {0, 0, 1});
    // The second triangle is the first with its winding reversed, so the two sub-meshes share the
    // same three vertices.
    contents.trianglesGroup = {{0, 1, 2}, {2, 1, 0}};
    contents.skin = {.boneWeights = {3, {.weight0 = 1}},
                     .boneNames = {engine::NameHash(bones.back())},
                     .bindPoses = {Mat4(1)},
                     .rootBoneName = engine::NameHash(bones.back())};

    const auto entity = MakeRef<ADE::AvatarDecorationDataEntity>();
    entity->setMeshData(MakeRef<ADE::MeshDataEntity>());
    entity->meshData()->Assign(contents);
    entity->setSkeletonData(Chain(bones));
    entity->setMaterialDatas(MakeRef<ADE::MaterialArrayDataEntity>());
    entity->materialDatas()->setItem(0, MakeRef<ADE::MaterialDataEntity>());
    entity->materialDatas()->Item(0)->shaderName = "Corvanta/DefaultShader";
    entity->setClipSet(MakeRef<ADE::AvatarAnimationSetDataEntity>());
    for (const std::string& name : clips) {
        const Ref<VNAnimationClip>& clip = entity->clipSet()->clips.emplace_back(MakeRef<VNAnimationClip>());
        clip->name = name;
        clip->length = 100;
        // A clip's initial pose has just the last bone, as a root with parent hash 0, not the
        // whole chain.
        clip->setInitPose(Chain({bones.back()}));
    }
    return MakeRef<AvatarDecorationData>(entity);
}

} // namespace test
