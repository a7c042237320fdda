#include "hair/HairColorParamTable.h"

#include "content/assets/AssetManager.h"
#include "content/assets/BasicResourceBundle.h"
#include "core/AppConfig.h"
#include "engine/assets/AssetBundleWriter.h"
#include "tests/support/GraphicsTest.h"

namespace {

class HairColorParamTableTest : public test::GraphicsTest {
protected:
    HairColorParamTableTest() {
        engine::AssetBundleWriter writer;
        const BasicResourceBundle::ResourceItem items[] = {
            {.resName = "HairColorParamTable", .inBundleName = "HairColorParamTable"}};
        BasicResourceBundle::Write(writer, "App", items);
        HairColorParamTable::Write(writer, {"red", "red", "black"}, {"first", "second", "second"}, {"second"});
        for (const char* name : {"first", "second"})
            writer.AddMaterial(name, {.shader = "Util/SimpleScreenQuad"});
        const Bytes file = writer.ToBytes();
        package.Write("streaming/corvanta/kolmar/basic_resources.kolmar3d", std::string(file.begin(), file.end()));

        AssetManager::Initialize();
        AppConfig::setAppName("App");
    }

    static void LoadBundle() {
        BasicResourceBundle::SetAssetReference(AssetManager::AsyncLoadAssetBundle(
            BasicResourceBundle::NameInStreamingAssets, AssetResourceType::GeneralAsset, [](const auto&) {}));
    }
};

TEST_F(HairColorParamTableTest, FirstPresetOfAKeyIsFoundAlsoAfterAResume) {
    for (int run = 0; run < 2; ++run) {
        EXPECT_FALSE(HairColorParamTable::GetMatColorValue("red"));
        LoadBundle();
        EXPECT_EQ(HairColorParamTable::GetMatColorValue("red")->name(), "first");
        EXPECT_EQ(HairColorParamTable::GetMatTColorValue("red")->name(), "second");
        EXPECT_TRUE(HairColorParamTable::GetMatColorValue("black"));
        EXPECT_FALSE(HairColorParamTable::GetMatTColorValue("black"));
        EXPECT_FALSE(HairColorParamTable::GetMatColorValue("green"));
        BasicResourceBundle::Shutdown();
    }
}

} // namespace
