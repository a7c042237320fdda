/*
 * Checks how the hair object of a strand style comes into the scene, signs on with the shared
 * HairSimManager and leaves again. The fixture shows "avatar-4" and finds the hair by walking the
 * children of a head bone, so the tests can hold what stands in the scene against what the manager
 * lists. Handles taken before a rebuild or a destruction turn false once their object is gone, and
 * the tests read them for just that. Strands are off after start-up; the material test switches
 * them on itself.
 */
#include "app/AvatarScene.h"
#include "avatar/parts/AvatarHairPart.h"
#include "avatar/strand/HairSimData.h"
#include "avatar/strand/HairSimManager.h"
#include "avatar/strand/HairSimObject.h"
#include "avatar/strand/HairSimObjectPart.h"
#include "document/entities/AvatarStrandHairDataEntity.h"
#include "engine/graphics/Material.h"
#include "hair/HairSimPartAsset.h"
#include "tests/assembly/ShownAvatarTest.h"

namespace {

using HairSim::HairSimManager, HairSim::HairSimObject;

/// "avatar-4" wears the sample's strand style.
class StrandHairTest : public ShownAvatarTest {
protected:
    StrandHairTest() : ShownAvatarTest(false, "avatar-4") {}

    // Looks the nodes up anew at each call, so a result from before a rebuild can be compared with
    // one from after it. The component is pushed unchecked: the size counts nodes named "Hair".
    std::vector<Handle<HairSimObject>> HairObjects() const {
        std::vector<Handle<HairSimObject>> objects;
        for (const Handle<Node>& child : Bone("HeadLine")->children()) {
            if (child && child->name() == "Hair")
                objects.push_back(child->GetComponent<HairSimObject>());
        }
        return objects;
    }
};

TEST_F(StrandHairTest, TheStyleStandsUnderTheHeadLineRegisteredWithItsPartsAndStrandsOff) {
    const Handle<HairSimManager> manager = HairSimManager::existing();
    ASSERT_TRUE(manager);
    EXPECT_FALSE(manager->m_strand_opened) << "start-up switches strands off";
    const std::vector<Handle<HairSimObject>> objects = HairObjects();
    ASSERT_EQ(objects.size(), 1u);
    const HairSimObject& hair = *objects[0];
    EXPECT_THAT(manager->HairSimObjects(), testing::ElementsAre(objects[0]));
    EXPECT_FALSE(hair.m_do_render_effective_transmittance);
    const auto& assets = hair.data()->entity()->m_part_assets;
    EXPECT_EQ(hair.m_parts.size(), assets.size()) << "the style's five kinds each have a part object";
    for (const auto& asset : assets) {
        // Either material may be missing from a part; one that is there must have the first
        // keyword on and the second off.
        for (const Handle<engine::Material>& material :
             {asset->m_renderConfig.colorMaterial, asset->m_renderConfig.meshColorMaterial0}) {
            if (!material)
                continue;
            EXPECT_TRUE(material->IsKeywordEnabled("_KEYWORDVERTEXREPLACE_PNTT2DB")) << asset->m_name;
            EXPECT_FALSE(material->IsKeywordEnabled("_KEYWORDVERTEXREPLACE_PNT")) << asset->m_name;
        }
    }

    ASSERT_TRUE(Rebuild());
    Frame();
    const std::vector<Handle<HairSimObject>> again = HairObjects();
    ASSERT_EQ(again.size(), 1u) << "a rebuild replaces the hair";
    EXPECT_FALSE(objects[0]);
    EXPECT_THAT(manager->HairSimObjects(), testing::ElementsAre(again[0])) << "and the old one is unregistered";
}

TEST_F(StrandHairTest, AStyleWithoutPartsBuildsNoHairObject) {
    const std::vector<Handle<HairSimObject>> objects = HairObjects();
    ASSERT_EQ(objects.size(), 1u);
    // A reference into the entity's own list: the exchange empties what the next build reads, and
    // the last line of the test puts the parts back.
    auto& assets = objects[0]->data()->entity()->m_part_assets;
    const auto parts = std::exchange(assets, {});
    ASSERT_TRUE(Rebuild());
    EXPECT_TRUE(HairObjects().empty());
    EXPECT_TRUE(HairSimManager::existing()->HairSimObjects().empty());
    EXPECT_FALSE(avatar->GetAvatarPart<AvatarHairPart>(AvatarPartType::Hair)->hairData());
    assets = parts;
}

TEST_F(StrandHairTest, TheManagerAloneDestroysTheStrandMaterialsThatItDestroys) {
    AvatarScene::SwitchStrandsOn();
    const Handle<HairSimManager> manager = HairSimManager::existing();
    ASSERT_TRUE(manager->m_strand_opened);
    const std::vector<Handle<engine::Material>> destroyed{manager->_ShadowDepthMat, manager->_ScreenShadowMat,
                                                          manager->_EffectiveTransmittanceDepthMat,
                                                          manager->_EffectiveTransmittanceOpticalDepthMat};
    // Held apart from the other four because its life ends at another point: it goes with the
    // manager's sibling components, while the manager still lives.
    const Handle<engine::Material> resolve = manager->_ResolveColorMat;
    for (const Handle<engine::Material>& material : destroyed)
        ASSERT_TRUE(material);
    ASSERT_TRUE(resolve);
    AvatarScene::SwitchStrandsOn();
    EXPECT_EQ(manager->_ShadowDepthMat, destroyed[0]) << "switched on again, it keeps its materials";
    EXPECT_EQ(manager->_ResolveColorMat, resolve);

    // What keeps the resolve material beside the manager owns nothing else.
    for (const Handle<engine::Component>& component : std::vector(manager->node()->components()))
        if (component != manager)
            engine::DestroyImmediate(component);
    Frame();
    EXPECT_FALSE(resolve);
    for (const Handle<engine::Material>& material : destroyed)
        EXPECT_TRUE(material);
    // The four materials outlived the siblings and the frame after them, so their end here can be
    // put down to the manager alone.
    engine::DestroyImmediate(manager);
    for (const Handle<engine::Material>& material : destroyed)
        EXPECT_FALSE(material);
}

} // namespace
