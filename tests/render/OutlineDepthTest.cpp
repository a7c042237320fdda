/*
 * Checks the pass that writes the distance of layer zero into a texture for views that draw into a
 * render texture. The fixture places one quad at a known distance, and a test gives the camera a
 * target, runs frames and reads the pass's shared depth texture. That texture follows the size of
 * the target, and the pass holds a place in the driver under a fixed priority, which it gives up
 * while disabled.
 */
#include "render/OutlineManager.h"
#include "tests/render/RenderTest.h"

namespace {

using namespace test;

/// A quad 2 m in front of the driver camera, which draws into a texture of the screen's size when the test gives it
/// one.
class OutlineDepthTest : public RenderTest {
protected:
    OutlineDepthTest() {
        LookFrom({0, 0, -3});
        camera->setBackgroundColor({0.3f, 0.3f, 0.3f, 1});
        Show(MakeQuad(), Lit(), {0, 0, -1}, Vec3(0.5f));
    }

    // The fixture owns the target and the camera is only pointed at it; a second call replaces the
    // first target with one of the new size.
    void TargetTexture(int width, int height) {
        target = engine::Create<engine::RenderTexture>(
            engine::RenderTextureDesc{.width = width, .height = height, .depthBits = 24});
        camera->setTargetTexture(target);
    }

    Owned<engine::RenderTexture> target;
};

TEST_F(OutlineDepthTest, LayerZeroIsWrittenAsDistanceForAViewThatDrawsIntoATexture) {
    const Handle<OutlineManager> outline = Add<OutlineManager>();
    Frame();
    EXPECT_FALSE(OutlineManager::depthTexture()) << "A view that draws to the screen has no outline pass.";

    TargetTexture(64, 64);
    Frame();
    const Picture depth = ReadPixels(OutlineManager::depthTexture());
    EXPECT_EQ(depth.width, 64);
    // The camera is at z = -3 and the quad at z = -1, so the stored value is the plain distance 2.
    // Where nothing was drawn it is 0, not a far value.
    EXPECT_NEAR(depth.center().r, 2, 0.01f);
    EXPECT_EQ(depth.at(1, 1).r, 0);
    EXPECT_FALSE(OutlineManager::instance());

    const Handle<engine::RenderTexture> first = OutlineManager::depthTexture();
    Frame();
    EXPECT_EQ(OutlineManager::depthTexture(), first);
    TargetTexture(40, 30);
    Frame();
    // The handle does not keep the texture alive: it is reused while the size stays the same and
    // is destroyed when the size changes.
    EXPECT_FALSE(first);
    EXPECT_EQ(OutlineManager::depthTexture()->width(), 40);
    EXPECT_EQ(OutlineManager::depthTexture()->height(), 30);

    // Disabled, it leaves the driver; a second step at the same priority is refused.
    outline->setEnabled(false);
    const Handle<OutlineManager> second = Add<OutlineManager>();
    EXPECT_TRUE(second->_Initialized);
    EXPECT_FALSE(Logged("priority(-7100) was existed"));
    outline->setEnabled(true);
    EXPECT_TRUE(Logged("priority(-7100) was existed"));
}

TEST_F(OutlineDepthTest, AStepThatStartsBeforeTheDriverWaitsToBeEnabledAgain) {
    // The driver has to be gone before the step is created, since the step tries to join it when
    // it starts. Running a frame must not initialise it later.
    engine::DestroyImmediate(driver->node());
    const Handle<OutlineManager> outline = Node::Create("Outline")->AddComponent<OutlineManager>();
    Frame();
    EXPECT_FALSE(outline->_Initialized);
}

} // namespace
