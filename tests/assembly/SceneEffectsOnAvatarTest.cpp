#include "avatar/AvatarEx.h"
#include "avatar/animation/VNAnimator.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/SkinnedMeshRenderer.h"
#include "render/HighLightFunction.h"
#include "render/MaterialDissolve.h"
#include "render/PlatformRenderDriver.h"
#include "tests/assembly/ShownAvatarTest.h"

namespace {

/// Avatar-1 held still, drawn with and without the effects that attach to an avatar.
class SceneEffectsOnAvatarTest : public ShownAvatarTest {
protected:
    void SetUp() override {
        ShownAvatarTest::SetUp();
        engine::Screen::Resize(270, 480);
        HoldStill();
    }

    void HoldStill() {
        avatar->holderTransform()->GetComponent<VNAnimator>()->setEnabled(false);
        HoldHairStill();
    }

    test::Picture Look(const std::string& name) {
        Frames(3);
        test::Picture picture = test::ReadScreen();
        picture.Save(name);
        return picture;
    }

    /// The pixels of `after` that are brighter, and those that are darker, than in `before` by more than two levels.
    static std::pair<int, int> Changes(const test::Picture& before, const test::Picture& after) {
        std::pair<int, int> counts;
        for (std::size_t i = 0; i < before.pixels.size(); ++i) {
            const Vec3 change = Vec3(after.pixels[i] - before.pixels[i]);
            counts.first += glm::any(glm::greaterThan(change, Vec3(2.5f / 255)));
            counts.second += glm::any(glm::lessThan(change, Vec3(-2.5f / 255)));
        }
        return counts;
    }
};

TEST_F(SceneEffectsOnAvatarTest, TheHighlightLightsUpTheSkinOverTheFrameAndSurvivesARebuild) {
    const test::Picture without = Look("highlight-without");
    const Handle<HighLightFunction> highlight = HighLightFunction::CreateFunction(avatar);
    const test::Picture with = Look("highlight-with");
    const auto [brighter, darker] = Changes(without, with);
    EXPECT_GT(brighter, 2000);
    EXPECT_EQ(darker, 0);
    // Only the head and the body skin: the garments keep their colours where they cover the skin.
    EXPECT_EQ(std::ssize(highlight->node()->GetComponentsInChildren<engine::SkinnedMeshRenderer>()), 2);

    highlight->Stop();
    EXPECT_EQ(Changes(without, Look("highlight-stopped")), std::pair(0, 0));
    highlight->Run();

    // The copies share bones and meshes that the rebuild replaces: they stop drawing rather than draw stale parts.
    ASSERT_TRUE(Rebuild());
    HoldStill();
    const test::Picture rebuilt = Look("highlight-after-rebuild");
    HighLightFunction::DestroyFunction(highlight);
    EXPECT_FALSE(highlight);
    EXPECT_EQ(Changes(Look("highlight-destroyed"), rebuilt), std::pair(0, 0));
}

TEST_F(SceneEffectsOnAvatarTest, WhatStandsInFrontOfTheSkinHidesItsHighlight) {
    // A cube between the camera and the face, which the frame's depth has.
    const Handle<engine::Camera> camera = PlatformRenderDriver::getInstance()->peekMainCamera();
    const Vec3 face = Piece("Head")->bounds().center;
    const Vec3 before = face + 0.3f * glm::normalize(camera->node()->position() - face);
    test::Show(test::MakeCube(), test::MakeMaterial("Corvanta/DefaultShader"), before, Vec3(0.06f));
    const test::Picture without = Look("covered-highlight-without");
    HighLightFunction::CreateFunction(avatar);
    const test::Picture with = Look("covered-highlight-with");
    EXPECT_GT(Changes(without, with).first, 2000);

    const Vec3 middle = camera->WorldToScreenPoint(before);
    test::Picture coveredWithout{9, 9, {}}, coveredWith{9, 9, {}};
    for (int y = -4; y <= 4; ++y) {
        for (int x = -4; x <= 4; ++x) {
            coveredWithout.pixels.push_back(without.at(int(middle.x) + x, int(middle.y) + y));
            coveredWith.pixels.push_back(with.at(int(middle.x) + x, int(middle.y) + y));
        }
    }
    EXPECT_EQ(Changes(coveredWithout, coveredWith), std::pair(0, 0));
}

TEST_F(SceneEffectsOnAvatarTest, TheWholeAvatarDissolvesAndComesBack) {
    const test::Picture without = Look("dissolve-without");
    const Handle<MaterialDissolve> dissolve = avatar->node()->AddComponent<MaterialDissolve>();
    dissolve->dissolveEnabled = true;
    dissolve->dissolveValue = 0.5f;
    const test::Picture with = Look("dissolve-with");
    ASSERT_TRUE(dissolve->_Materials);
    for (const Handle<engine::Material>& material : *dissolve->_Materials)
        if (material) {
            EXPECT_TRUE(material->IsKeywordEnabled("ENABLE_NOSIE_DISSOLVE")) << material->name();
        }
    const auto [brighter, darker] = Changes(without, with);
    EXPECT_GT(brighter + darker, 3000);

    dissolve->dissolveEnabled = false;
    EXPECT_EQ(Changes(without, Look("dissolve-off")), std::pair(0, 0));
}

} // namespace
