#include "tests/e2e/SampleTest.h"

#include <list>

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

/// Shares of the pixels: an avatar covers more than the first; two pictures of one that differ only by its pose differ
/// by less than the second.
constexpr double kVisible = 0.04;
constexpr double kSame = 0.01;

/// The sample package with other "effects" in its scene: a folder of links to the sample's files but the scene's.
class Effects : public test::SampleTest {
protected:
    void SetUp() override {
        SampleTest::SetUp();
        sampleScene = Json::parse(test::ReadFile(sample / "package/resources/Config/scene.json"));
    }

    /// Starts the module anew with `effects` in the scene, and shows avatar-1.
    corvanta::Picture AvatarWith(const Json& effects) {
        module.reset();
        copies.emplace_back();
        const fs::path copy = copies.back().path();
        LinkAllBut(sample / "package", copy, "resources");
        LinkAllBut(sample / "package/resources", copy / "resources", "Config");
        LinkAllBut(sample / "package/resources/Config", copy / "resources/Config", "scene.json");
        Json scene = sampleScene;
        scene["effects"] = effects;
        copies.back().Write("resources/Config/scene.json", scene.dump());
        options.packageFolder = copy;
        StartAndLogIn();
        EXPECT_TRUE(Loads());
        return Look();
    }

    Json sampleScene;
    std::list<test::TempFolder> copies;

private:
    static void LinkAllBut(const fs::path& from, const fs::path& to, const fs::path& kept) {
        fs::create_directories(to);
        for (const fs::directory_entry& entry : fs::directory_iterator(from)) {
            if (entry.path().filename() != kept)
                fs::create_symlink(entry.path(), to / entry.path().filename());
        }
    }
};

TEST_F(Effects, WithEveryEffectOnRebuildsUnloadsAShutdownAndAResizeAreCleanAndTheEffectsShowAgain) {
    const corvanta::Picture first = AvatarWith(test::WithEveryEffect(sampleScene["effects"]));
    ASSERT_TRUE(Loads());
    // The pose goes on from each reply, whose frame the load's time decides.
    EXPECT_LT(Difference(Look(), first), kSame) << "rebuilt";

    ASSERT_EQ(Call(kUnload, {{"avatarId", "avatar-1"}}), "{}");
    const corvanta::Picture empty = Look();
    EXPECT_GT(Difference(empty, first), kVisible);

    ShutDownAndResume();
    Send("System+DepressRender", 0, {{"renderType", 1}});
    ASSERT_TRUE(Loads());
    EXPECT_LT(Difference(Look(), first), kSame) << "after a shutdown and a resume";

    module->Resize(48, 80);
    const corvanta::Picture resized = Look();
    EXPECT_EQ(resized.width, 48);
    module->Resize(first.width, first.height);
    EXPECT_GT(Difference(Look(), empty), kVisible) << "resized back";
}

TEST_F(Effects, EachOfTheSamplesEffectsChangesThePicture) {
    // Large enough that the quarter-size mirror still holds the shoes.
    options.width = 90;
    options.height = 160;
    const Json effects = sampleScene["effects"];
    const corvanta::Picture full = AvatarWith(effects);
    for (const auto& [name, fields] : effects.items()) {
        Json without = effects;
        without.erase(name);
        EXPECT_FALSE(AvatarWith(without).pixels == full.pixels) << name;
    }
}

TEST_F(Effects, ThePrePassOnlyMovesWhereTheBouncedLightIsComputed) {
    // Large enough that the garments and the floor around the shoes cover many pixels.
    options.width = 90;
    options.height = 160;
    Json effects = sampleScene["effects"];
    if (!effects.contains("CustomLightGIRuntimeLPVGenerator"))
        effects["CustomLightGIRuntimeLPVGenerator"] = Json::object();
    effects.erase("CustomLightGIRuntimeOptimizationalProcessor");
    const corvanta::Picture computed = AvatarWith(effects);
    effects["CustomLightGIRuntimeOptimizationalProcessor"] = Json::object();
    const corvanta::Picture fetched = AvatarWith(effects);
    ASSERT_EQ(fetched.pixels.size(), computed.pixels.size());
    // The main scene reads back the light that it would have worked out itself; a level of rounding in between would
    // turn the edge smoothing's choices at single pixels of the outlines and the shirt's stripes, which change by more.
    EXPECT_LE(LargestDifference(fetched, computed), 2);
}

} // namespace
