/*
 * Builds a small bundle in memory, loads it back and checks lookup, unloading and the refusal of
 * bad input. The fixture's writer holds four objects, and Load() makes a new bundle from its bytes
 * at each call, so a test may add to the writer first and then load. The material refers to its
 * texture by name, so loading has to join the two.
 */
#include "engine/assets/AssetBundle.h"

#include "engine/assets/AssetBundleWriter.h"
#include "engine/assets/AssetKind.h"
#include "engine/assets/TextAsset.h"
#include "tests/support/GraphicsTest.h"

using namespace engine;

namespace {

class AssetBundleTest : public test::GraphicsTest {
protected:
    AssetBundleTest() {
        writer.AddText("Skin", "a text of the same name");
        writer.AddMaterial("Skin", {.shader = "Util/SimpleScreenQuad",
                                    .renderQueue = 2450,
                                    .floats = {{"_Gloss", 0.25f}},
                                    .vectors = {{"_Color", {1, 0.5f, 0, 1}}},
                                    .textures = {{"_MainTex", "Red"}},
                                    .keywords = {"WET"}});
        writer.AddTexture("Red", EncodePng({1, 1, {255, 0, 0, 255}}));
        writer.AddShader("Quad", "Util/SimpleScreenQuad");
    }

    Handle<AssetBundle> Load() const { return AssetBundle::LoadFromMemory(writer.ToBytes()); }

    AssetBundleWriter writer;
};

} // namespace

TEST_F(AssetBundleTest, ObjectsAreFoundByNameAndType) {
    const auto bundle = Load();
    EXPECT_EQ(bundle->LoadAsset("Skin").As<TextAsset>()->text(), "a text of the same name");
    // Red exists, but as a texture, so asking for a material of that name gives nothing.
    EXPECT_FALSE(bundle->LoadAsset<Material>("Red"));

    const auto material = bundle->LoadAsset<Material>("Skin");
    EXPECT_EQ(material->renderQueue(), 2450);
    EXPECT_EQ(material->GetFloat("_Gloss"), 0.25f);
    EXPECT_EQ(material->GetVector("_Color"), Vec4(1, 0.5f, 0, 1));
    EXPECT_TRUE(material->IsKeywordEnabled("WET"));
    EXPECT_EQ(material->GetTexture("_MainTex"), bundle->LoadAsset("Red"));
    EXPECT_TRUE(test::Near(test::ReadPixels(material->GetTexture("_MainTex")).center(), {1, 0, 0, 1}));
}

TEST_F(AssetBundleTest, UnloadingTakesItsOwnObjectsOnlyWhenAsked) {
    const auto first = Load();
    const auto kept = first->LoadAsset("Red");
    first->Unload(false);

    const auto second = Load();
    const auto dropped = second->LoadAsset("Red");
    const auto shader = second->LoadAsset("Quad");
    // The first bundle has let go of its texture by now, so kept survives; the shader stays too,
    // although it was loaded from the second bundle.
    AssetBundle::UnloadAll(true);

    EXPECT_FALSE(first || second || dropped);
    EXPECT_TRUE(kept && shader);
}

TEST_F(AssetBundleTest, AnObjectThatCannotBeMadeIsLeftOut) {
    writer.Add("Alien", "Unheard", {});
    writer.AddTexture("Torn", {1, 2, 3});
    writer.AddMaterial("Loop", {.shader = "Util/SimpleScreenQuad", .textures = {{"_MainTex", "Loop"}}});
    // The four are the fixture's own objects; each of the three added here is dropped with a log
    // entry, Loop because it names itself as its texture.
    EXPECT_EQ(Load()->LoadAllAssets().size(), 4u);
    EXPECT_TRUE(Logged("Alien") && Logged("Torn") && Logged("Loop"));
}

TEST_F(AssetBundleTest, ACutOrChangedFileIsRefused) {
    const std::vector<std::uint8_t> file = writer.ToBytes();
    for (std::size_t i = 0; i < file.size(); ++i) {
        std::vector<std::uint8_t> changed = file;
        // Flipping one bit of any byte must be noticed, and so must every shorter length, from the
        // empty file at i = 0 up.
        changed[i] ^= 0x40;
        EXPECT_FALSE(AssetBundle::LoadFromMemory(changed)) << i;
        EXPECT_FALSE(AssetBundle::LoadFromMemory({file.data(), file.data() + i})) << i;
    }
}
