/*
 * Checks that a ComponentCollector keeps its lists until a reset, that it sees components on nodes
 * below its own, and that destroying it takes along the materials handed to it.
 */
#include "content/ComponentCollector.h"

#include "avatar/animation/VNAnimator.h"
#include "tests/support/GraphicsTest.h"

namespace test {
namespace {

using ComponentCollectorTest = GraphicsTest;

TEST_F(ComponentCollectorTest, CollectorCachesUntilResetAndTakesItsMaterialsAlong) {
    const auto collector = Node::Create()->AddComponent<ComponentCollector>();
    EXPECT_TRUE(collector->audioSources().empty());
    Node::Create("Sound", collector->node())->AddComponent<engine::AudioSource>();
    // The first call cached the empty list, so the new source stays unseen until Reset().
    EXPECT_TRUE(collector->audioSources().empty());
    collector->Reset();
    EXPECT_EQ(collector->audioSources().size(), 1);

    struct Sprite : engine::SpriteRenderer {};
    const Handle<Node> child = Node::Create("Effect", collector->node());
    child->AddComponent<Sprite>();
    child->AddComponent<VNAnimator>();
    // No second reset is needed, because this list had not been read before the child was filled.
    EXPECT_EQ(collector->animators().size(), 1);
    EXPECT_TRUE(collector->particleSystems().empty() && collector->trailRenders().empty());
    EXPECT_EQ(collector->spriteRenderers().size(), 1);
    EXPECT_EQ(child->AddComponent<SpriteRendererCollector>()->spriteRenderers(), collector->spriteRenderers());

    const auto material = MakeMaterial("Util/ClearWithColor");
    collector->AddMaterialToDestroy(material);
    // Handing the same material over twice must not upset the destruction.
    collector->AddMaterialToDestroy(material);
    EXPECT_TRUE(material);
    engine::DestroyImmediate(collector);
    EXPECT_FALSE(material);
}

} // namespace
} // namespace test
