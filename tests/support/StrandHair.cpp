/*
 * Builds a hair entity in memory: first the bones of the strands, then a small skinned mesh around
 * them, then the spring and wind settings. Bones and their mesh-space positions are kept in two
 * parallel lists, and the same index serves as the bone index in the skin.
 */
#include "tests/support/StrandHair.h"

#include "document/entities/AvatarHairDataEntity.h"
#include "document/entities/MeshDataEntity.h"
#include "document/entities/MeshHairDataEntity.h"
#include "document/entities/SkeletonDataEntity.h"
#include "engine/base/NameHash.h"
#include "hair/RandomWindBase.h"
#include "hair/SpringManagerData.h"

#include <string>

namespace test {

Ref<ADE::AvatarHairDataEntity> MakeStrandHair(const StrandHair& make, bool withWind, float windForce) {
    using Bone = ADE::SkeletonDataEntity::AvatarBone;
    std::vector<Bone> bones{
        {"Hair", engine::NameHash("Hair"), engine::NameHash("HeadLine"), Vec3(0), engine::kNoRotation, Vec3(1)}};
    std::vector<Vec3> bonePositions{make.headLine};
    for (std::size_t s = 0; s < make.strandBones.size(); ++s)
        for (int k = 0; k < make.strandBones[s]; ++k) {
            const std::string name = "S" + std::to_string(s) + "_" + std::to_string(k);
            const std::string parent = k == 0 ? "Hair" : "S" + std::to_string(s) + "_" + std::to_string(k - 1);
            // With the default spacing, strand 2 starts at (0, 0, 0.1) from the root; its later
            // bones each lie one segment along -x from their parent.
            const Vec3 local = k == 0 ? make.firstOffset + make.strandSpacing * float(s) : Vec3(-make.segment, 0, 0);
            bones.push_back(
                {name, engine::NameHash(name), engine::NameHash(parent), local, engine::kNoRotation, Vec3(1)});
            // Plain sums suffice because no bone is rotated. A strand's first bone counts from the
            // head line, where the root sits, and the others from the bone added just before. By
            // default S1_1 lies at (-0.1, 1.5, 0.05).
            bonePositions.push_back((k == 0 ? make.headLine : bonePositions.back()) + local);
        }
    auto skeleton = MakeRef<ADE::SkeletonDataEntity>();
    skeleton->setBones(bones);

    ADE::MeshDataEntity::Contents contents{.guid = "strands", .trianglesGroup = {{}}};
    for (std::size_t b = 0; b < bones.size(); ++b) {
        contents.skin.boneNames.push_back(bones[b].boneNameHash);
        contents.skin.bindPoses.push_back(glm::inverse(engine::TRS(bonePositions[b], engine::kNoRotation, Vec3(1))));
        for (int around = 0; around < make.ring; ++around) {
            const float angle = glm::two_pi<float>() * float(around) / float(make.ring);
            // A single vertex sits on the bone with a normal along z. More form a circle across
            // the strand, which runs along x.
            const Vec3 out = make.ring == 1 ? Vec3(0, 0, 1) : Vec3(0, std::cos(angle), std::sin(angle));
            contents.channels.vertices.push_back(bonePositions[b] + (make.ring == 1 ? Vec3(0) : out * make.ringRadius));
            contents.channels.normals.push_back(out);
            contents.channels.tangents.emplace_back(1, 0, 0, 1);
            contents.skin.boneWeights.push_back({.boneIndex0 = int(b), .weight0 = 1});
        }
    }
    // Joins each run of three neighbouring vertices, across bones and strands alike: five vertices
    // give 0, 1, 2, then 1, 2, 3, then 2, 3, 4. Fewer than three give no triangle.
    for (int i = 0; i + 2 < int(contents.channels.vertices.size()); ++i)
        contents.trianglesGroup[0].insert(contents.trianglesGroup[0].end(), {i, i + 1, i + 2});
    auto mesh = MakeRef<ADE::MeshDataEntity>();
    mesh->Assign(contents);
    auto meshHair = MakeRef<ADE::MeshHairDataEntity>();
    meshHair->Assign(mesh, skeleton, {});

    auto entity = MakeRef<ADE::AvatarHairDataEntity>();
    entity->setMeshHairData(meshHair);
    entity->springManagerData = std::make_shared<SpringDynamics::SpringManagerData>();
    entity->springManagerData->gravityForce = 0.1f;
    // Without wind the entity is given no wind record at all, which is a different case from a
    // record whose force is 0.
    if (withWind) {
        entity->randomWindData = std::make_shared<SpringDynamics::RandomWindBase>();
        entity->randomWindData->windForce = windForce;
    }
    return entity;
}

} // namespace test
