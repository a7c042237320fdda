#include "core/AvatarScene.h"
#include "core/GameInit.h"
#include "tests/e2e/ModuleTest.h"
#include "tests/support/GraphicsTest.h"

using SceneTest = test::GraphicsTest;

TEST_F(SceneTest, WhatStandsAtTheOriginIsSeenLitAndShadowed) {
    test::WriteTinyPackage(package);
    AvatarScene::Assemble()->depressAvatarApp = true;
    const auto material = test::MakeMaterial("Corvanta/DefaultShader");
    test::Show(test::MakeCube(), material, {0, 0.88f, -0.05f}, {0.8f, 1.2f, 0.1f});
    Frames(2);
    const Color lit = test::ReadScreen().center();

    // Half a metre towards the key light, and out of the line of sight.
    test::Show(test::MakeSphere(), material, {0.25f, 1.205f, 0.425f}, Vec3(0.3f));
    Frames(2);
    EXPECT_GT(lit.r, 0.7f);
    EXPECT_LT(test::ReadScreen().center().r, lit.r - 0.15f);
}

TEST_F(SceneTest, ThePackagedEnvironmentIsPublishedWithItsFacesInOrder) {
    test::WriteTinyPackage(package);
    engine::Image faces{1, 6};
    for (const std::uint8_t red : {0, 51, 102, 153, 204, 255})
        faces.rgba.insert(faces.rgba.end(), {red, 0, 0, 255});
    const Bytes png = engine::EncodePng(faces);
    package.Write("resources/Environment/studio_0.png", std::string(png.begin(), png.end()));
    package.Write("resources/Environment/studio.config", R"({"AverageColor": "0.5,0,0"})");
    AvatarScene::Assemble()->depressAvatarApp = true;
    Frame();

    const engine::ShaderState& globals = engine::Shader::globals();
    EXPECT_EQ(globals.GetVector("_CustomGlobalEnvAverageColorRGB").r, 0.5f);
    EXPECT_TRUE(test::Near(test::ReadPixels(globals.GetTexture("_CustomCubeMap"), 2).center(), {0.4f, 0, 0, 1}));
}
