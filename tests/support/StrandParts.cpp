#include "tests/support/StrandParts.h"

#include "avatar/strand/HairSimHelper.h"

namespace test {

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
        const int guide = s < guides ? s : (s - guides) / followers;
        const Vec3 offset = s < guides ? Vec3(0) : followerOffset((s - guides) % followers);
        asset->m_followRootOffsets[s] = Vec4(offset, 0);
        for (int i = 0; i < vertices; ++i) {
            asset->m_positions.emplace_back(root(guide) + offset + Vec3(0, -segment * i, 0), i == 0 ? 0 : 1);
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
    d->g_GravityCurve = InitializeBufferWithData(std::vector<float>(a.m_numVerticesPerStrand, 1));
    d->g_StiffnessForLocalShapeCurve = InitializeBufferWithData(std::vector<float>(a.m_numVerticesPerStrand, 1));
    return d;
}

} // namespace test
