/*
 * Runs the blend shape controller on a small package of JSON and PNG files and checks how it reads
 * them, composites textures and drives the animation. `initialize` reads the configuration and
 * makes a part for a description whose name matches a renderer in the scene. From then on each
 * frame turns the renderer's shape weights into whole percentages and redraws the part's texture
 * when these change. The material shows that composite until `uninitialize`, or the controller's
 * destruction, puts its own texture back.
 */
#include "avatar/blendshape/BlendShapeController.h"

#include "engine/animation/ShapeAnimationController.h"
#include "engine/assets/TextAsset.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/RenderTexture.h"
#include "engine/graphics/SkinnedMeshRenderer.h"
#include "engine/graphics/Texture.h"
#include "tests/support/GraphicsTest.h"

#include <gtest/gtest.h>

namespace {

using engine::Handle;
using engine::Node;
using engine::Owned;
using engine::Vec3;

// Encodes a 4 by 4 opaque image of one colour. The bytes are returned as a string because the
// package is written from text and images alike.
std::string Png(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    engine::Image image{4, 4, {}};
    for (int i = 0; i < 16; ++i)
        image.rgba.insert(image.rgba.end(), {r, g, b, 255});
    const std::vector<std::uint8_t> bytes = engine::EncodePng(image);
    return {bytes.begin(), bytes.end()};
}

/// A face with the shapes "blink" and "smile" and a blue colour texture; its part has a red crease on the left half
/// for "smile", listed twice, and a green flush on the right half for "blink".
class BlendShapeControllerTest : public test::GraphicsTest {
protected:
    // The description mixes usable entries with broken ones, so a single load shows that a bad
    // entry is dropped without taking its neighbours along. The files are written before any test
    // calls `initialize`, which reads them.
    BlendShapeControllerTest() {
        package.Write("resources/Faces/crease.png", Png(255, 0, 0));
        package.Write("resources/Faces/flush.png", Png(0, 255, 0));
        package.Write("resources/Faces/face.json", R"({"Name": "Face", "MaterialIndex": 7,
          "TextureDatas": {"crease": {"Texture": "Faces/crease.png", "Width": 0.5},
                           "flush": {"Texture": "Faces/flush.png", "OriginX": 0.5, "Width": 0.5},
                           "nothing": {"Texture": ""}, "bad": 3},
          "FrameDatas": {"smile": {"Texture": ["crease", "crease", "unknown"]}, "blink": {"Texture": ["flush"]},
                         "frown": {"Textures": ["crease"]}, "wink": "flush"}})");
        package.Write("resources/Faces/noframes.json", R"({"Name": "Hat", "TextureDatas": {}})");
        package.Write("resources/Faces/ghost.json", R"({"Name": "Nobody", "TextureDatas": {}, "FrameDatas": {}})");

        const Handle<Node> model = Node::Create("Model");
        // The node's name has to equal the "Name" in the description, as that is how a part finds
        // its renderer.
        face = Node::Create("Face", model)->AddComponent<engine::SkinnedMeshRenderer>();
        mesh = engine::Create<engine::Mesh>();
        mesh->setVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
        mesh->SetTriangles({0, 1, 2});
        // The order fixes the indices that the tests use: "blink" is 0 and "smile" is 1. The
        // shapes move nothing, since only their weights matter here.
        for (const char* name : {"blink", "smile", "frown", "wink"})
            mesh->AddBlendShape({name, std::vector<Vec3>(3, Vec3(0)), {}, {}});
        face->setSharedMesh(mesh);
        base = engine::Create<engine::Texture2D>(4, 4);
        base->SetPixels(std::vector<engine::Color>(16, {0, 0, 1, 1}));
        material = test::MakeMaterial("Corvanta/DefaultShader");
        material->SetTexture("_MainTex", base);
        face->setSharedMaterials({material});

        animation = model->AddComponent<engine::ShapeAnimationController>();
        controller = model->AddComponent<BlendShapeController>();
        controller->m_animator = animation;
        config = engine::Create<engine::TextAsset>(
            std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(kConfig.data()), kConfig.size()));
        config->setName("Faces/config");
        controller->m_config_content = config;
    }

    // Reads the first part's texture back from the GPU. It needs a successful `initialize`,
    // because `at` throws when there are no parts.
    test::Picture Composite() const { return test::ReadPixels(controller->parts().at(0)->presentTexture()); }

    // One good description, one without "FrameDatas", one that doesn't exist, and one that names a
    // node absent from the scene.
    static constexpr std::string_view kConfig =
        R"({"PartFiles": ["Faces/face.json", "Faces/noframes.json", "Faces/missing.json", "Faces/ghost.json"]})";
    Handle<engine::SkinnedMeshRenderer> face;
    Owned<engine::Mesh> mesh;
    Owned<engine::Texture2D> base;
    Handle<engine::Material> material;
    Handle<engine::ShapeAnimationController> animation;
    Handle<BlendShapeController> controller;
    Owned<engine::TextAsset> config;
};

TEST_F(BlendShapeControllerTest, TheConfigurationKeepsTheGoodPartsAndEntries) {
    controller->initialize();
    ASSERT_TRUE(controller->ready());
    EXPECT_TRUE(Logged("BlendShapeConfig part data(FrameDatas) parse error"));
    EXPECT_TRUE(Logged("BlendShapeConfig part file load faild"));
    EXPECT_TRUE(Logged("BlendShapeConfig texture content was bad"));
    EXPECT_TRUE(Logged("BlendShapeConfig texture data(Texture) parse error"));
    EXPECT_TRUE(Logged("BlendShapeConfig frame content was bad"));
    EXPECT_TRUE(Logged("BlendShapeConfig config file(Faces/config) load end"));

    const BlendShapePartData* part = controller->config()->peekPartData("Face");
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(controller->config()->peekPartData("Hat"), nullptr);
    // A description without a matching node stays in the configuration; it just yields no part.
    EXPECT_NE(controller->config()->peekPartData("Nobody"), nullptr);
    EXPECT_EQ(part->m_material_index, 7);
    // "crease" and "flush" remain. "nothing" has an empty path and "bad" is a number, so both are
    // left out.
    EXPECT_EQ(part->m_texture_datas.size(), 2u);
    // Entries without a list of texture keys are left out.
    EXPECT_EQ(part->m_frame_datas.size(), 2u);
    EXPECT_FLOAT_EQ(part->m_texture_datas.at("flush").m_originX, 0.5f);
    // The entry gives no height, which then defaults to the full 1.
    EXPECT_FLOAT_EQ(part->m_texture_datas.at("flush").m_height, 1);
    // Only the face is in the scene.
    ASSERT_EQ(controller->parts().size(), 1u);
    // Index 7 lies beyond the renderer's single material, and the part uses that one instead.
    EXPECT_EQ(controller->parts()[0]->targetMaterial(), material);
}

TEST_F(BlendShapeControllerTest, AConfigurationThatCannotBeReadLeavesTheControllerNotReady) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"[1]", "BlendShapeConfig config content was bad"},
        {R"({"Parts": []})", "BlendShapeConfig config data(PartFiles) parse error"}};
    for (const auto& [text, message] : cases) {
        config.Reset(engine::Create<engine::TextAsset>(
            std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())));
        // `Reset` has replaced the asset that the controller pointed at, so the new one must be
        // assigned before loading again.
        controller->m_config_content = config;
        controller->initialize();
        EXPECT_FALSE(controller->ready());
        EXPECT_TRUE(Logged(message)) << message;
    }
    // An unset asset is reported and leaves the controller not ready, just as unreadable text
    // does.
    controller->m_config_content = {};
    controller->initialize();
    EXPECT_TRUE(Logged("BlendShapeConfig config file load faild"));
    EXPECT_FALSE(controller->ready());
}

TEST_F(BlendShapeControllerTest, FramesAreCompositedByRoundedWeightOnlyWhenTheyChange) {
    controller->initialize();
    const BlendShapePart& part = *controller->parts().at(0);
    EXPECT_EQ(material->GetTexture("_MainTex"), Handle<engine::Texture>(part.presentTexture()));
    Frame();
    // The first frame composites even though no shape is weighted, so that the material shows the
    // base texture at once.
    EXPECT_EQ(part.compositeCount(), 1);
    EXPECT_TRUE(test::Near(Composite().at(0, 0), {0, 0, 1, 1}));

    struct Case {
        float weight;
        int percent; // 0: no pair
    };
    // Weights are rounded before they are tested: 5.4 becomes 5, which is too small to give a
    // pair, while 5.5 becomes 6 and counts. The case of 50 comes last because the picture below is
    // read at that weight.
    for (const Case& c : {Case{5.4f, 0}, Case{5.5f, 6}, Case{100.4f, 100}, Case{50, 50}}) {
        face->SetBlendShapeWeight(1, c.weight);
        Frame();
        const auto& pairs = part.lastFrameTextures();
        if (c.percent == 0) {
            EXPECT_TRUE(pairs.empty()) << c.weight;
            continue;
        }
        // The key listed twice is composited once.
        ASSERT_EQ(pairs.size(), 1u) << c.weight;
        EXPECT_EQ(pairs[0].m_weight, c.percent);
        EXPECT_EQ(pairs[0].m_texture_data.m_name, "crease");
    }
    const test::Picture half = Composite();
    // Red at 50 percent over blue gives half of each. Column 3 lies outside the crease's left half
    // and stays blue.
    EXPECT_TRUE(test::Near(half.at(0, 0), {0.5f, 0, 0.5f, 1}, 0.02f));
    EXPECT_TRUE(test::Near(half.at(3, 0), {0, 0, 1, 1}));

    const int composites = part.compositeCount();
    Frames(3);
    // Three frames with unchanged weights add no composite, so a still face costs no redraw.
    EXPECT_EQ(part.compositeCount(), composites);
    face->SetBlendShapeWeight(0, 100);
    Frame();
    EXPECT_EQ(part.compositeCount(), composites + 1);
    // "blink" now covers the right half with green at full weight, so nothing of the base is left
    // there.
    EXPECT_TRUE(test::Near(Composite().at(3, 0), {0, 1, 0, 1}));
}

TEST_F(BlendShapeControllerTest, APartThatGoesPutsTheMaterialsOwnTextureBack) {
    controller->initialize();
    Frame();
    ASSERT_NE(material->GetTexture("_MainTex"), Handle<engine::Texture>(base));
    controller->uninitialize();
    EXPECT_EQ(material->GetTexture("_MainTex"), Handle<engine::Texture>(base));
    EXPECT_TRUE(controller->parts().empty());

    controller->initialize();
    // Destroying the controller without calling `uninitialize` must restore the texture as well,
    // or the material would keep pointing at the part's composite.
    engine::DestroyImmediate(controller);
    EXPECT_EQ(material->GetTexture("_MainTex"), Handle<engine::Texture>(base));
}

TEST_F(BlendShapeControllerTest, ActionsSetTheAnimationParameterAndPausingItsSpeed) {
    // The state is tied to "toAction" being 1, and its clip raises "blink" from 0 to 100 over one
    // second.
    animation->states.push_back(
        {.name = "act",
         .parameter = "toAction",
         .value = 1,
         .clip = {
             .name = "act", .length = 1, .curves = {{"Face", "blink", engine::AnimationCurve::Linear(0, 0, 1, 100)}}}});
    controller->initialize();
    EXPECT_EQ(animation->GetInteger("toAction"), 0);
    controller->switchAction(EBSCActionType::EBSCAT_Action);
    EXPECT_EQ(animation->GetInteger("toAction"), 1);
    // Sixteen steps of 1/32 second make half a second, which puts the curve near 50. The tolerance
    // of 5 allows for a frame or so of delay in entering the state.
    Frames(16, 1.0f / 32);
    const float playing = face->GetBlendShapeWeight(0);
    EXPECT_NEAR(playing, 50, 5);
    controller->switchPauseState(true);
    EXPECT_EQ(animation->speed, 0);
    Frames(4);
    EXPECT_EQ(face->GetBlendShapeWeight(0), playing);
    // Choosing an action also ends the pause and sets the speed back to 1.
    controller->switchAction(EBSCActionType::EBSCAT_Idle);
    EXPECT_FALSE(controller->paused());
    EXPECT_EQ(animation->speed, 1);
}

} // namespace
