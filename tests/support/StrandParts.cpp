/*
 * Makes the inputs of the strand simulation by hand: a part of straight hanging strands, the
 * buffers filled from it, and a cube to collide with. The arrays of a part are laid out strand by
 * strand, all guides first, and their lengths must agree with the counts set at the start of
 * MakeStrandPart().
 */
#include "tests/support/StrandParts.h"

#include "avatar/strand/HairSimHelper.h"

namespace test {

using engine::Mat4;
using engine::Vec3;
using engine::Vec4;
using HairSim::HairSimHelper::InitializeBufferWithData;

std::shared_ptr<HairSim::HairSimPartAsset> MakeStrandPart(int guides, int vertices, int followers, float segment,
                                                          const std::function<Vec3(int guide)>& root,
                                                          const std::function<Vec3(int follower)>& followerOffset) {
    auto asset = std::make_shared<HairSim::HairSimPartAsset>();
    const int strands = guides * (followers + 1);
    asset->m_numGuideStrands = guides;
    asset->m_numVerticesPerStrand = vertices;
    asset->m_numFollowStrandsPerGuide = followers;
    asset->m_numGuideVertices = guides * vertices;
    asset->m_numTotalStrands = strands;
    asset->m_numTotalVertices = strands * vertices;
    asset->m_followRootOffsets.assign(strands, Vec4(0));
    asset->m_boneSkinningData.assign(strands, {.weight0 = 1});
    for (int s = 0; s < strands; ++s) {
        // Followers come after all guides, grouped by guide. With 2 guides and 3 followers each,
        // strands 2 to 4 belong to guide 0 and 5 to 7 to guide 1; strand 6 is follower 1 of guide
        // 1. Without followers, the division is never reached.
        const int guide = s < guides ? s : (s - guides) / followers;
        const Vec3 offset = s < guides ? Vec3(0) : followerOffset((s - guides) % followers);
        asset->m_followRootOffsets[s] = Vec4(offset, 0);
        for (int i = 0; i < vertices; ++i) {
            // `root` is called again for every vertex, so it must give the same place each time.
            // The root vertex has a w of 0, the others 1.
            asset->m_positions.emplace_back(root(guide) + offset + Vec3(0, -segment * i, 0), i == 0 ? 0 : 1);
            // The step from the previous vertex of the strand, zero at the root.
            asset->m_refVectors.emplace_back(0, i == 0 ? 0 : -segment, 0, 0);
            asset->m_globalRotations.emplace_back(0, 0, 0, 1);
            asset->m_restLengths.push_back(segment);
        }
    }
    return asset;
}

std::shared_ptr<HairSim::HairSimRuntimeDataStrand> MakeStrandBuffers(const HairSim::HairSimPartAsset& a) {
    auto d = std::make_shared<HairSim::HairSimRuntimeDataStrand>();
    if (a.m_positions.empty())
        return d;
    HairSim::HairSimHelper::InitializeSimulatedStrandBuffers(*d, a, a.m_boneSkinningData,
                                                             std::vector<engine::Mat4>{engine::Mat4(1)});
    d->g_StrandFollowRootOffset = InitializeBufferWithData(a.m_followRootOffsets);
    // The curves have one entry for each vertex along a strand, shared by all strands.
    d->g_GravityCurve = InitializeBufferWithData(std::vector<float>(a.m_numVerticesPerStrand, 1));
    d->g_StiffnessForLocalShapeCurve = InitializeBufferWithData(std::vector<float>(a.m_numVerticesPerStrand, 1));
    return d;
}

HairSim::HairSimPartCollisionAsset CubeCollision(float margin) {
    HairSim::HairSimPartCollisionAsset cube;
    cube.m_num_cells_in_x_axis = 10;
    cube.m_sdf_coll_margin = margin;
    cube.m_bounds_min = Vec3(-0.5f);
    cube.m_bounds_max = Vec3(0.5f);
    // The bits of i choose the sides in x, y and z: corner 5 is (0.5, -0.5, 0.5).
    for (int i = 0; i < 8; ++i)
        cube.m_vertices.emplace_back(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f);
    const int faces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
    for (const auto& f : faces)
        for (const auto& t : {std::array{f[0], f[1], f[2]}, std::array{f[0], f[2], f[3]}}) {
            const Vec3 a = cube.m_vertices[t[0]], b = cube.m_vertices[t[1]], c = cube.m_vertices[t[2]];
            // Around the origin, the sum of the corners points out of the cube, so the sign tells
            // which way the triangle winds. For 0, 2, 6 the product is negative, and it is stored
            // as 0, 6, 2.
            const bool outwards = glm::dot(glm::cross(b - a, c - a), a + b + c) > 0;
            cube.m_triangles_indices.insert(cube.m_triangles_indices.end(),
                                            {t[0], outwards ? t[1] : t[2], outwards ? t[2] : t[1]});
        }
    cube.m_bone_skinning_datas.assign(8, {.weight0 = 1});
    // Index 0 stands for the bone of hash 7, and the bind matrix below belongs to the same index.
    cube.m_useful_bone_index_to_name_hash_mapping = {7};
    cube.m_useful_bone_bind_matrix_inverses = {Mat4(1)};
    cube.m_root_bone_name_hash = 7;
    return cube;
}

} // namespace test
