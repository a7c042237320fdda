/*
 * Drives the assembled avatar scene from a small package written to a temporary folder and judges
 * it by what comes out: screen pixels, global shader values and keywords, counters of graphics
 * work and logged errors. A test first writes the package, with its own `effects` when it needs
 * them, then assembles the scene, adds its objects and draws frames, and only then reads results.
 * The later tests share one fixture that puts the full set of effects in place and compares the
 * keywords that are on with a table of what each piece publishes. Shader globals outlive a single
 * scene, so tests that build several scenes call `Restart()` between them.
 */
#include "app/AvatarScene.h"
#include "app/GameInit.h"
#include "app/SceneEffects.h"
#include "content/assets/AssetManager.h"
#include "content/assets/BasicResourceBundle.h"
#include "render/AvatarAOMaker.h"
#include "render/CustomLightGPassGenerator.h"
#include "render/MainSceneRTCamera.h"
#include "render/OITManager.h"
#include "render/OutlineManager.h"
#include "render/RenderLayers.h"
#include "render/VolumeTransparency.h"
#include "tests/e2e/ModuleTest.h"
#include "tests/support/GraphicsTest.h"

#include <map>
#include <set>

using SceneTest = test::GraphicsTest;

// Measures the same centre pixel twice, first with the cube alone and then with a sphere between
// it and the light. Because the sphere stays out of the line of sight, a darker pixel can only
// mean a shadow.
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
    // The first check keeps the second meaningful: a cube that is hardly lit could not lose 0.15
    // of red. With 0.8 lit, for instance, the shadowed value has to be below 0.65.
    EXPECT_GT(lit.r, 0.7f);
    EXPECT_LT(test::ReadScreen().center().r, lit.r - 0.15f);
}

TEST_F(SceneTest, ThePackagedEnvironmentIsPublishedWithItsFacesInOrder) {
    test::WriteTinyPackage(package);
    // One pixel wide and six high, so each face of the cube map is a single pixel of the column.
    engine::Image faces{1, 6};
    // Face n gets a red of n * 51, which reads back as n / 5. Face 2 therefore holds 102 / 255 =
    // 0.4, and a face that was swapped into its place would differ by at least 0.2.
    for (const std::uint8_t red : {0, 51, 102, 153, 204, 255})
        faces.rgba.insert(faces.rgba.end(), {red, 0, 0, 255});
    const Bytes png = engine::EncodePng(faces);
    package.Write("resources/Environment/studio_0.png", std::string(png.begin(), png.end()));
    package.Write("resources/Environment/studio.config", R"({"AverageColor": "0.5,0,0"})");
    AvatarScene::Assemble()->depressAvatarApp = true;
    Frame();

    const engine::ShaderState& globals = engine::Shader::globals();
    // An exact comparison works here because 0.5 has an exact binary form.
    EXPECT_EQ(globals.GetVector("_CustomGlobalEnvAverageColorRGB").r, 0.5f);
    EXPECT_TRUE(test::Near(test::ReadPixels(globals.GetTexture("_CustomCubeMap"), 2).center(), {0.4f, 0, 0, 1}));
}

// Runs the whole cycle of loading, drawing, shutting down and resuming twice on one `GameInit`.
// The second round is the real check, since it can only draw if the programs are fetched again
// after the first round's shutdown.
TEST_F(SceneTest, TheRendererTakesItsProgramsFromTheBundleAgainAfterAResume) {
    test::WriteTinyPackage(package);
    const Handle<GameInit> gameInit = AvatarScene::Assemble();
    gameInit->depressAvatarApp = true;
    Frame();

    for (int round = 0; round < 2; ++round) {
        AssetManager::AsyncLoadAssetBundle("basic_resources", AssetResourceType::GeneralAsset,
                                           BasicResourceBundle::SetAssetReference);
        // Two panes that cross: no order of drawing gets both sides right.
        std::vector<Owned<Node>> panes;
        // The yaws are 40 degrees to either side of 180, so the panes share a centre and cross in
        // a vertical line. Each is in front of the other on one half of the picture.
        for (const auto& [color, yaw] :
             {std::pair(Color(0.8f, 0, 0, 1), 140.0f), std::pair(Color(0, 0.8f, 0, 1), 220.0f)}) {
            const auto material = test::MakeMaterial("Corvanta/DefaultTransparent");
            // The base colour is black at half opacity, so the red or green that is seen comes
            // from the emission alone.
            material->SetColor("_Color", {0, 0, 0, 0.5f});
            material->SetColor("_EmissionColor", color);
            const Handle<Node> pane = test::Show(test::MakeQuad(), material, {0, 0.9f, 0}, Vec3(2))->node();
            pane->setLocalEulerAngles({0, yaw, 0});
            pane->AddComponent<OITProxy>();
            panes.emplace_back(pane);
        }
        Frame();
        const test::Picture picture = test::ReadScreen();
        // The two samples are 8 pixels to either side of the column where the panes cross, on a
        // screen 64 wide.
        const Color left = picture.at(24, 32);
        const Color right = picture.at(40, 32);
        // Red minus green is positive where the red pane dominates and negative where the green
        // one does, so the product is negative only if the sides disagree. Differences of 0.2 and
        // -0.2 give -0.04 and pass; 0.2 and 0.2 give 0.04 and fail, as plain back-to-front drawing
        // of whole panes would.
        EXPECT_LT((left.r - left.g) * (right.r - right.g), -0.01f) << round;

        AvatarAOMaker maker;
        maker.initMaker({});
        EXPECT_TRUE(maker.makingMaterial());

        // The bundle's references and the asset manager go down before the scene does, and lifting
        // the pause then stands for the resume. The next round loads the bundle anew.
        BasicResourceBundle::Shutdown();
        AssetManager::Shutdown();
        gameInit->Shutdown(true, true);
        runningEngine->SetPaused(false);
    }
}

namespace {

/// The tiny package's scene with `effects` in place of the sample's.
void WriteSceneWithEffects(const test::TempFolder& package, const nlohmann::ordered_json& effects) {
    test::WriteTinyPackage(package);
    // The scene is read back after the tiny package is written, so everything but `effects` keeps
    // the package's values. An ordered JSON type is used throughout so that the effects stay in
    // the order in which they are listed.
    auto scene = nlohmann::ordered_json::parse(test::ReadFile(package.path() / "resources/Config/scene.json"));
    scene["effects"] = effects;
    package.Write("resources/Config/scene.json", scene.dump());
}

} // namespace

// Follows one setting from the JSON to the component's field, and then to its result: the position
// texture exists globally, at the screen's width of 64.
TEST_F(SceneTest, TheEffectsNamedInTheSettingsAreAddedWithTheirFields) {
    WriteSceneWithEffects(package, {{"CustomLightGPassGenerator", {{"m_make_position", true}}}});
    AvatarScene::Assemble()->depressAvatarApp = true;
    Frame();
    const auto pass = CustomLightManager::takeGenerator(GeneratorKind::GPass).As<CustomLightGPassGenerator>();
    ASSERT_TRUE(pass);
    EXPECT_TRUE(pass->m_make_position);
    EXPECT_TRUE(pass->peekCamera());
    EXPECT_EQ(engine::Shader::globals().GetTexture("_CustomGPassScreenPosition")->width(), 64);
}

TEST_F(SceneTest, TheMainScenesControllerSitsOnItsNodeAndTheOutlineStepRegisters) {
    WriteSceneWithEffects(package, {{"VolumeTransparentController", {{"m_do", false}}},
                                    {"OutlineManager", nlohmann::ordered_json::object()}});
    AvatarScene::Assemble()->depressAvatarApp = true;
    Frame();
    const Handle<MainSceneRTCamera> main = MainSceneRTCamera::instance();
    ASSERT_TRUE(main);
    // This controller is looked up on the main camera's own node, unlike the pieces that have a
    // node under `CustomLightRoot`.
    const Handle<VolumeTransparentController> volumes = main->node()->GetComponent<VolumeTransparentController>();
    ASSERT_TRUE(volumes);
    EXPECT_FALSE(volumes->m_do);
    const Handle<OutlineManager> outline = Node::FindComponentInScene<OutlineManager>();
    ASSERT_TRUE(outline);
    EXPECT_TRUE(outline->_Initialized);
}

// Looks both in the manager's register and in the scene itself, as a piece could be missing from
// one and still be present in the other.
TEST_F(SceneTest, AnEffectLeftOutIsNotInTheScene) {
    WriteSceneWithEffects(package, nlohmann::ordered_json::object());
    AvatarScene::Assemble()->depressAvatarApp = true;
    Frame();
    EXPECT_FALSE(CustomLightManager::takeGenerator(GeneratorKind::GPass));
    EXPECT_FALSE(Node::FindComponentInScene<CustomLightGPassGenerator>());
}

TEST_F(SceneTest, EffectsThatAreNoPieceOrHaveNoSuchFieldAreRefused) {
    // The cases are a name that lacks its ending, a field with a letter too many, and a number
    // where a boolean belongs. The expected names include their quotes, so a message that merely
    // mentions `CustomLightGPassGenerator` does not satisfy the first case.
    const std::pair<nlohmann::ordered_json, const char*> cases[] = {
        {{{"CustomLightGPass", nlohmann::ordered_json::object()}}, "\"CustomLightGPass\""},
        {{{"CustomLightGPassGenerator", {{"m_make_positions", true}}}}, "\"m_make_positions\""},
        {{{"CustomLightGPassGenerator", {{"m_make_position", 1}}}}, "true or false"},
    };
    for (const auto& [effects, reason] : cases) {
        WriteSceneWithEffects(package, effects);
        try {
            AvatarScene::Assemble();
            // Reached only if nothing was thrown; it prints the effects that were wrongly
            // accepted.
            ADD_FAILURE() << effects;
        } catch (const engine::FormatError& error) {
            EXPECT_THAT(error.what(), testing::HasSubstr(reason));
        }
    }
}

TEST_F(SceneTest, EachLightingEffectOfTheRealSceneChangesThePicture) {
    // Builds a complete scene for the given effects and returns its picture. The pixels are read
    // before `Restart()`, which ends that scene, so the calls don't influence each other.
    const auto picture = [&](const nlohmann::ordered_json& effects) {
        WriteSceneWithEffects(package, effects);
        AvatarScene::Assemble()->depressAvatarApp = true;
        const auto material = test::MakeMaterial("Corvanta/DefaultShader");
        material->SetColor("_Color", {0.8f, 0.2f, 0.1f, 1});
        test::Show(test::MakeCube(), material, {0, 0.5f, 0}, {0.5f, 1, 0.3f});
        Frames(3);
        const test::Picture shown = test::ReadScreen();
        Restart();
        return shown;
    };
    const auto all = nlohmann::ordered_json::parse(test::ReadFile(test::BuildFolder() / "e2e/scene.json"))["effects"];
    const test::Picture full = picture(all);
    for (const char* piece :
         {"CustomLightScreenFakeReflectionGenerator", "CustomLightScreenVolumeLightGenerator", "LightBeam"}) {
        // Erasing a key that isn't there does nothing, so without this check a renamed piece would
        // look like an effect that changes no pixel.
        ASSERT_TRUE(all.contains(piece)) << piece;
        auto without = all;
        without.erase(piece);
        EXPECT_NE(picture(without).pixels, full.pixels) << piece;
    }
}

namespace {

// The tests below rely on the result holding each piece in `SceneEffects::Names()` and each piece
// in `kPublished`.
nlohmann::ordered_json EveryEffect() {
    return test::WithEveryEffect(
        nlohmann::ordered_json::parse(test::ReadFile(test::BuildFolder() / "e2e/scene.json"))["effects"]);
}

/// The keywords by which pieces tell the lighting include that their textures are valid, by the piece without which
/// they go off. Either occlusion generator makes the occlusion; it and the skin's blur need the G pass's depth.
const std::map<std::string_view, std::vector<std::string>> kPublished = {
    {"CustomLightGPassGenerator", {"_KEYWORD_CUSTOM_SCREEN_AO", "_KEYWORD_CUSTOM_SSS_RUNTIME_FETCH_RENDERING"}},
    {"CustomLightSSSRuntimeGenerator", {"_KEYWORD_CUSTOM_SSS_RUNTIME_FETCH_RENDERING"}},
    {"CustomLightScreenFakeReflectionGenerator", {"_KEYWORD_CUSTOM_MIRROR_REFLECTION"}},
    {"CustomLightScreenVolumeLightGenerator", {"_KEYWORD_CUSTOM_SCREEN_VOLUME_LIGHT"}},
    {"CustomLightGIRuntimeLPVGenerator", {"_KEYWORD_CUSTOM_GI_LPV"}},
    {"CustomLightGIRuntimeOptimizationalProcessor", {"_KEYWORD_CUSTOM_GI_RUNTIME_OPTIMIZATIONAL_FETCH_RENDERING"}},
};
/// Those that are on only around a piece's own render.
constexpr const char* kGenerating[] = {"_KEYWORD_CUSTOM_SSS_RUNTIME_GENERATING_RENDERING",
                                       "_KEYWORD_CUSTOM_GI_RUNTIME_OPTIMIZATIONAL_GENERATING_RENDERING"};

// Adds to the scene tests a lit cube under the full set of effects, and two keyword sets to
// compare: those that are on now and those that should be.
class EveryEffectTest : public SceneTest {
protected:
    void Assemble(const nlohmann::ordered_json& effects = EveryEffect()) {
        WriteSceneWithEffects(package, effects);
        AvatarScene::Assemble()->depressAvatarApp = true;
        const auto material = test::MakeMaterial("Corvanta/DefaultShader");
        material->SetColor("_Color", {0.8f, 0.2f, 0.1f, 1});
        test::Show(test::MakeCube(), material, {0, 0.5f, 0}, {0.5f, 1, 0.3f});
        // The frames warm the scene up: tests take their counts, keywords and pictures right after
        // this and expect a settled state.
        Frames(3);
    }
    /// The effects' keywords that are on, the generating ones included.
    static std::set<std::string> KeywordsOn() {
        std::set<std::string> on;
        const auto note = [&on](const std::string& keyword) {
            if (engine::Shader::globals().IsKeywordEnabled(keyword))
                on.insert(keyword);
        };
        for (const auto& [piece, keywords] : kPublished)
            std::ranges::for_each(keywords, note);
        // `AllPublished()` has none of these, so comparing the two sets also fails when a
        // generating keyword was left on.
        std::ranges::for_each(kGenerating, note);
        return on;
    }
    // A set is needed because pieces share keywords: the table lists seven, but the skin's fetch
    // keyword stands under two pieces, which leaves six.
    static std::set<std::string> AllPublished() {
        std::set<std::string> all;
        for (const auto& [piece, keywords] : kPublished)
            all.insert(keywords.begin(), keywords.end());
        return all;
    }
};

TEST_F(EveryEffectTest, AWarmFrameCompilesAndCreatesNothingAndAResizeRemakesTheTargetsOnce) {
    Assemble();
    const engine::GraphicsCounters warm = Count([this] { Frame(); });
    EXPECT_EQ(warm.programsCompiled, 0U);
    EXPECT_EQ(warm.objectsCreated, 0U);
    // Every texture that a piece publishes is valid, and no generating keyword stays on.
    EXPECT_EQ(KeywordsOn(), AllPublished());

    // The first frame at the new size may create objects but not compile programs. The two frames
    // after it must create nothing, which shows that the targets are kept and not remade each
    // frame.
    engine::Screen::Resize(50, 40);
    const engine::GraphicsCounters resized = Count([this] { Frame(); });
    EXPECT_EQ(resized.programsCompiled, 0U);
    EXPECT_GT(resized.objectsCreated, 0U);
    const engine::GraphicsCounters after = Count([this] { Frames(2); });
    EXPECT_EQ(after.objectsCreated, 0U);
    const engine::ShaderState& globals = engine::Shader::globals();
    EXPECT_EQ(globals.GetTexture("_CustomGPassScreenDepth")->width(), 50);
    EXPECT_EQ(globals.GetTexture("_CustomScreenAO")->width(), 50);
    // The sample's mirror is at a quarter of the size.
    EXPECT_EQ(globals.GetTexture("_CustomScreenMirrorReflection")->width(), 50 / 4);
}

// Takes each piece in turn out of a fresh, complete scene. The remaining pieces must keep their
// keywords, and only those listed for the destroyed one may go off. Destroying
// `CustomLightGPassGenerator`, for example, takes two of the six with it.
TEST_F(EveryEffectTest, DestroyingAnyPieceMidRunIsCleanAndLeavesNoneOfItsKeywordsOn) {
    const auto pieceOf = [](std::string_view name) -> engine::AnyHandle {
        // Here the handle is to the component alone, so destroying it leaves the main camera's
        // node in place. For the others it is to the piece's whole node.
        if (name == "VolumeTransparentController")
            return MainSceneRTCamera::instance()->node()->GetComponent<VolumeTransparentController>();
        return Node::FindInScene(fmt::format("CustomLightRoot/{}", name));
    };
    for (const std::string_view name : SceneEffects::Names()) {
        SCOPED_TRACE(name);
        Assemble();
        ASSERT_EQ(KeywordsOn(), AllPublished());
        const engine::AnyHandle piece = pieceOf(name);
        ASSERT_TRUE(piece);
        engine::Destroy(piece);
        Frames(3);
        std::set<std::string> expected = AllPublished();
        // A piece without an entry in the table publishes no keyword, so the full set is expected
        // to survive it.
        if (const auto own = kPublished.find(name); own != kPublished.end()) {
            for (const std::string& keyword : own->second)
                expected.erase(keyword);
        }
        EXPECT_EQ(KeywordsOn(), expected);
        Restart();
    }
}

/// Throws from one render of one camera, once it is armed.
class FailingRender : public engine::Component, public engine::CameraObserver {
public:
    Handle<engine::Camera> camera;
    /// The camera's renders in the frame that go well before the one that throws.
    int skip = 0;
    bool armed = false;
    // The camera's culling mask at the moment of the throw, kept so that a test can tell that the
    // piece had changed it by then.
    int maskWhenThrown = 0;

    void OnCameraPostRender(Handle<engine::Camera> rendered) override {
        // The order of the conditions matters: `skip` only counts down for the chosen camera while
        // armed. With a skip of 1, the first render finds 1 > 0 and returns, and the second finds
        // 0 and throws.
        if (!armed || rendered != camera || skip-- > 0)
            return;
        // Disarmed before the throw, so it happens once and later frames run normally. The test
        // also reads the flag to learn that the render was reached.
        armed = false;
        maskWhenThrown = camera->cullingMask();
        throw std::runtime_error("a render that fails");
    }
};

// Checks each piece at three moments: a picture before the failure, the keywords and camera state
// right after the failing frame, and the picture again two frames later. The exception has to end
// up in the log and not in the test.
TEST_F(EveryEffectTest, ARenderThatThrowsLeavesNoStateOfItsPieceBehind) {
    struct Case {
        const char* piece;
        int skip;
    };
    // The volume light throws from the render that has its clearing list attached; the volume shapes from the scene
    // camera's render of the shapes alone.
    for (const Case test :
         {Case{"CustomLightSSSRuntimeGenerator", 0}, Case{"CustomLightScreenFakeReflectionGenerator", 0},
          Case{"CustomLightScreenVolumeLightGenerator", 1}, Case{"CustomLightGIRuntimeOptimizationalProcessor", 0},
          Case{"VolumeTransparentController", 0}}) {
        SCOPED_TRACE(test.piece);
        Assemble();
        // `test::` still means the namespace although the loop variable has the same name, because
        // a lookup before `::` ignores variables.
        const test::Picture before = test::ReadScreen();
        const bool onScene = std::string_view(test.piece) == "VolumeTransparentController";
        const Handle<engine::Camera> camera =
            onScene ? MainSceneRTCamera::instance()->sceneCamera()
                    : Node::FindInScene(fmt::format("CustomLightRoot/{}", test.piece))->GetComponent<engine::Camera>();
        ASSERT_TRUE(camera);
        const int mask = camera->cullingMask();
        const engine::CameraClearFlags clear = camera->clearFlags();
        const Handle<FailingRender> failing = Node::Create("Failing")->AddComponent<FailingRender>();
        engine::Camera::AddObserver(failing);
        failing->camera = camera;
        failing->skip = test.skip;
        // Armed last, after the warm-up frames and once the camera and skip are set, so that the
        // next frame is the one that fails.
        failing->armed = true;
        Frame();
        // If the camera never rendered, or rendered too few times for the skip, nothing was thrown
        // and the checks below would prove nothing.
        ASSERT_FALSE(failing->armed);
        EXPECT_TRUE(Logged("a render that fails"));
        // The piece's own image is not valid; every other keyword is as that piece found it.
        std::set<std::string> expected = AllPublished();
        if (const auto own = kPublished.find(test.piece); own != kPublished.end()) {
            for (const std::string& keyword : own->second)
                expected.erase(keyword);
        }
        EXPECT_EQ(KeywordsOn(), expected);
        if (onScene) {
            // Shows that the throw came while the camera was limited to the volume layer, so the
            // next two checks test a real restoration and not values that were never touched.
            EXPECT_EQ(failing->maskWhenThrown, RenderLayers::Mask(VolumeTransparentController::kVolumeLayer));
            EXPECT_EQ(camera->cullingMask(), mask);
            EXPECT_EQ(camera->clearFlags(), clear);
        }
        // Nothing stays attached or replaced: the frames after it are the frames before.
        Frames(2);
        EXPECT_EQ(KeywordsOn(), AllPublished());
        // The match is exact, pixel for pixel, so the test scene must not contain anything that
        // changes from frame to frame.
        EXPECT_TRUE(test::ReadScreen().pixels == before.pixels);
        Restart();
    }
}

// Draws the mirror's image with and without the pre-pass and expects identical pixels. The bounced
// light itself is added to both scenes, so the pre-pass is their only difference.
TEST_F(EveryEffectTest, TheMirrorsImageDoesNotReadTheViewsBouncedLight) {
    const auto mirrored = [this](bool prePass) {
        auto effects = nlohmann::ordered_json::parse(test::ReadFile(test::BuildFolder() / "e2e/scene.json"))["effects"];
        effects["CustomLightGIRuntimeLPVGenerator"] = nlohmann::ordered_json::object();
        if (prePass)
            effects["CustomLightGIRuntimeOptimizationalProcessor"] = nlohmann::ordered_json::object();
        Assemble(effects);
        const test::Picture image =
            test::ReadPixels(engine::Shader::globals().GetTexture("_CustomScreenMirrorReflection"));
        Restart();
        return image;
    };
    // The pre-pass's images hold the bounced light at the view's pixels, not at the mirrored ones.
    const test::Picture without = mirrored(false);
    EXPECT_TRUE(mirrored(true).pixels == without.pixels);
}

} // namespace
