/*
 * Opens the cosmetics state in front of a built avatar and checks how its panels come and go and
 * what the skin panel draws. Entering a panel puts a new sub-state in its slot and reports a
 * result; for skin, the sub-state holds a live editor that draws into the face and body textures
 * when its two values move far enough. The tests therefore enter first, fetch the sub-state from
 * the slot afterwards, set values and read the textures back. The last test compares whole
 * pictures of the avatar before and after.
 */
#include "document/AvatarData.h"
#include "document/TextureFamily.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/RenderTexture.h"
#include "engine/graphics/Screen.h"
#include "render/PlatformRenderDriver.h"
#include "states/CosmetState.h"
#include "states/SimpleStates.h"
#include "states/SkinState.h"
#include "tests/assembly/ShownAvatarTest.h"
#include "tests/document/DocumentTest.h"
#include "ui/WindowManager.h"
#include "wardrobe/ECAvatarManager.h"

namespace {

using SdkApp::CosmetState, SdkApp::SkinState;
using Panel = CosmetState::SubPanelType;
using Index = AvatarData::TextureIndex;

/// The cosmetics state in front of the sample's "avatar-1".
class CosmeticsTest : public ShownAvatarTest {
protected:
    std::shared_ptr<CosmetState> Open() { return OpenInFront<CosmetState>(); }

    /// The results that `panel` reported on entry.
    std::vector<int> Enter(CosmetState& state, Panel panel) {
        // The list is local, so it holds just what is reported while EnterSubState() runs. An
        // empty list means that the entry reported nothing.
        std::vector<int> results;
        state.EnterSubState(panel, [&results](int result) { results.push_back(result); });
        return results;
    }
    // The sub-state is fetched after the entry, because the entry replaces the one that was in the
    // slot.
    std::shared_ptr<SkinState> EnteredSkin(CosmetState& state) {
        EXPECT_THAT(Enter(state, Panel::SkinPanel), testing::ElementsAre(0));
        return std::dynamic_pointer_cast<SkinState>(state.GetState(Panel::SkinPanel));
    }

    Handle<engine::Texture> Face() const { return avatar->GetMaterialFaceTexture(); }
    Handle<engine::Texture> Body() const { return avatar->GetMaterialBodyTexture(); }

    /// The upper body, still, from `direction` (+z is the front), and where each of `points` lies in the picture.
    test::Picture Photo(const std::string& name, Vec3 direction, std::vector<Vec3>& points) {
        constexpr float kDistance = 1.6f, kMetres = 0.75f;
        const Vec3 centre = (Bone("Head")->position() + Bone("Chest")->position()) / 2.0f;
        const auto camera = PlatformRenderDriver::getInstance()->peekMainCamera();
        camera->node()->setPosition(centre + direction * kDistance);
        camera->node()->LookAt(centre);
        // The angle makes 0.75 m fill the view at a distance of 1.6 m: 2 * atan(0.375 / 1.6) is
        // about 26.4 degrees.
        camera->setFieldOfView(glm::degrees(2 * std::atan(kMetres / 2 / kDistance)));
        // Frames run before the points are projected and the screen is read, so that both belong
        // to the camera's new place.
        Frames(2);
        for (Vec3& point : points)
            point = camera->WorldToScreenPoint(point);
        const test::Picture picture = test::ReadScreen();
        picture.Save(name);
        return picture;
    }
};

// The weights add up to 1, so a grey keeps its own value.
float Luma(Color colour) {
    return 0.299f * colour.r + 0.587f * colour.g + 0.114f * colour.b;
}

} // namespace

TEST_F(CosmeticsTest, OnePanelIsEnteredAtATimeAndOtherNumbersFindNone) {
    const auto state = Open();
    ASSERT_TRUE(state);
    // Num stands for no active panel.
    EXPECT_EQ(state->activePanel(), Panel::Num);
    const auto firstSkin = state->GetState(Panel::SkinPanel);
    EXPECT_TRUE(std::dynamic_pointer_cast<SkinState>(firstSkin)) << "The slots are filled from the start.";
    EXPECT_TRUE(state->GetState(Panel::HairPanel));
    for (const int number : {-1, 2, 7})
        EXPECT_FALSE(state->GetState(static_cast<Panel>(number))) << number;

    const auto skin = EnteredSkin(*state);
    EXPECT_NE(skin, firstSkin) << "Each entry starts from a new sub-state.";
    EXPECT_TRUE(skin->hasLiveEditor());
    // Entering the panel that is already active reports nothing and keeps its sub-state and
    // editor.
    EXPECT_THAT(Enter(*state, Panel::SkinPanel), testing::IsEmpty());
    EXPECT_EQ(state->GetState(Panel::SkinPanel), skin);

    // GetState() answers an unknown number with nothing, whereas entering one throws. In both
    // cases, as with leaving an unknown panel, the active panel stays as it was.
    EXPECT_THROW(Enter(*state, static_cast<Panel>(5)), engine::ArgumentError);
    state->ExitSubState(static_cast<Panel>(-1));
    state->ExitSubState(Panel::Num);
    EXPECT_EQ(state->activePanel(), Panel::SkinPanel);
    EXPECT_TRUE(skin->hasLiveEditor());

    // Entering another panel leaves the active one first, which ends its editor.
    Enter(*state, Panel::HairPanel);
    EXPECT_EQ(state->activePanel(), Panel::HairPanel);
    EXPECT_FALSE(skin->hasLiveEditor());
    EXPECT_EQ(state->GetState(Panel::SkinPanel), skin) << "A left sub-state stays in its slot.";

    const auto again = EnteredSkin(*state);
    LeaveForHome();
    EXPECT_FALSE(again->hasLiveEditor()) << "Closing the state leaves its active panel.";
}

TEST_F(CosmeticsTest, TheSkinIsRedrawnOnlyWhileThePanelIsEnteredAndTheValuesMove) {
    const auto state = Open();
    // The editor may draw into the very textures that the avatar shows, so they are blanked: a draw fills them.
    const auto blank = [this] {
        for (const Handle<engine::Texture>& shown : {Face(), Body()}) {
            ASSERT_TRUE(shown.As<engine::RenderTexture>());
            engine::Graphics::Blit(Handle<engine::Texture>(), shown.As<engine::RenderTexture>());
        }
    };
    // Tells for face and body, in that order, whether any pixel differs from the transparent black
    // that blank() leaves.
    const auto drawn = [this] {
        const test::Picture face = test::ReadPixels(Face()), body = test::ReadPixels(Body());
        const auto any = [](const test::Picture& picture) {
            return std::ranges::any_of(picture.pixels, [](const Color& pixel) { return pixel != Color(0, 0, 0, 0); });
        };
        return std::pair(any(face), any(body));
    };
    blank();
    // This is the sub-state that fills the slot before any entry. It has no editor, so setting
    // values on it draws nothing.
    const auto waiting = std::dynamic_pointer_cast<SkinState>(state->GetState(Panel::SkinPanel));
    waiting->SetSkinParam(0.8f, 0.3f);
    EXPECT_EQ(drawn(), std::pair(false, false)) << "Before the panel is entered.";

    const auto skin = EnteredSkin(*state);
    // Blanked again after the entry, so that only what SetSkinParam() draws is counted.
    blank();
    // The limit holds for each value by itself: as a length, (0.002, 0.001) would be about 0.0022
    // and already past it.
    skin->SetSkinParam(0.002f, 0.001f);
    EXPECT_EQ(drawn(), std::pair(false, false)) << "Within 0.002 of (0, 0).";
    skin->SetSkinParam(0.0021f, 0);
    EXPECT_EQ(drawn(), std::pair(true, true)) << "Past 0.002.";

    skin->SetSkinParam(0.8f, 0.3f);
    ASSERT_TRUE(Face() && Body());
    blank();
    // Both values move by 0.0015 from those last drawn, not from (0, 0).
    skin->SetSkinParam(0.8015f, 0.2985f);
    EXPECT_EQ(drawn(), std::pair(false, false)) << "Within 0.002 of (0.8, 0.3).";
    state->ExitSubState(Panel::SkinPanel);
    EXPECT_EQ(state->activePanel(), Panel::Num);
    // The test still holds the sub-state that was left. Its values move far past the limit here,
    // so only the missing editor can keep it from drawing.
    skin->SetSkinParam(0, 1);
    EXPECT_EQ(drawn(), std::pair(false, false)) << "After the panel is left.";
}

TEST_F(CosmeticsTest, WithOneStoredTextureTheEditorDrawsIntoItsOwnTargetsWhichLastAsLongAsTheAvatarShowsThem) {
    // The head's current texture is now a plain one that cannot be drawn into, while the body's is
    // still a render target. One of the two is not enough for the editor to use the stored pair.
    document().LoadNativeTexture(Index::HeadCurrentTex, test::Plain({0.5f, 0.4f, 0.3f, 1}));
    ASSERT_FALSE(document().GetTexture(Index::HeadCurrentTex).As<engine::RenderTexture>());
    ASSERT_TRUE(document().GetTexture(Index::BodyCurrentTex).As<engine::RenderTexture>());

    const auto state = Open();
    const auto skin = EnteredSkin(*state);
    skin->SetSkinParam(0.8f, 0.3f);
    // These handles do not keep the textures alive. They turn empty once the textures are
    // destroyed, which the end of the test relies on.
    const Handle<engine::RenderTexture> face = Face().As<engine::RenderTexture>();
    const Handle<engine::RenderTexture> body = Body().As<engine::RenderTexture>();
    ASSERT_TRUE(face && body);
    // The body is drawn into a target of the editor's own as well, although its stored texture
    // could have been used.
    EXPECT_NE(Handle<engine::Texture>(body), document().GetTexture(Index::BodyCurrentTex));
    EXPECT_EQ(face->width(), 1024);

    LeaveForHome();
    Frames(2);
    EXPECT_TRUE(face && body) << "The materials still show them.";
    EXPECT_EQ(Face(), Handle<engine::Texture>(face));
    // The rebuild replaces what the materials show, and with that the last use of the editor's
    // targets ends.
    ASSERT_TRUE(Rebuild());
    Frames(2);
    EXPECT_FALSE(face || body);
}

TEST_F(CosmeticsTest, WithoutTheMainAvatarsDocumentTheSkinPanelReportsFailureAndDrawsNothing) {
    const auto state = Open();
    const auto skin = EnteredSkin(*state);
    skin->SetSkinParam(0.5f, 0.5f);
    ECAvatarManager::RemoveAvatar("");
    Frames(2);
    // The avatar has gone while the panel is still entered. Setting values and leaving must both
    // get by without it.
    skin->SetSkinParam(0.8f, 0.3f);
    state->ExitSubState(Panel::SkinPanel);

    EXPECT_THAT(Enter(*state, Panel::SkinPanel), testing::ElementsAre(-1));
    // The failed entry still leaves a sub-state in the slot, without an editor, and it has to
    // accept values without effect.
    const auto empty = std::dynamic_pointer_cast<SkinState>(state->GetState(Panel::SkinPanel));
    EXPECT_FALSE(empty->hasLiveEditor());
    empty->SetSkinParam(0.8f, 0.3f);
}

// Each entry makes a new editor, which starts from what the last one kept of the face, unless the face has changed.
TEST_F(CosmeticsTest, AFaceLoadedAnewIsWhatTheNextEditorDraws) {
    const auto state = Open();
    // Loads a face of one colour, enters the panel, draws and leaves again. Leaving is needed: a
    // second entry into an active panel would make no new editor.
    const auto drawnFace = [&](Color colour) {
        document().LoadNativeTexture(Index::HeadOriginalTex, test::Plain(colour));
        const auto skin = EnteredSkin(*state);
        skin->SetSkinParam(0.8f, 0.3f);
        const Color centre = test::ReadPixels(Face()).center();
        state->ExitSubState(Panel::SkinPanel);
        return centre;
    };
    const Color red = drawnFace({0.8f, 0.2f, 0.2f, 1});
    const Color blue = drawnFace({0.2f, 0.2f, 0.8f, 1});
    // The loaded colours differ by 0.6 between red and blue, so 0.3 leaves room for what the skin
    // values change.
    EXPECT_GT(red.r, red.b + 0.3f);
    EXPECT_GT(blue.b, blue.r + 0.3f);
}

TEST_F(CosmeticsTest, AnEditorThatCannotStartIsDroppedAndTheSkinPanelReportsFailure) {
    // Both current textures are render targets, which the device could not make.
    for (const Index index : {Index::HeadCurrentTex, Index::BodyCurrentTex}) {
        // A width of 1 << 20, or 1048576, is more than the device can make, so the object exists
        // without a texture behind it.
        const auto target =
            engine::Create<engine::RenderTexture>(engine::RenderTextureDesc{.width = 1 << 20, .height = 1});
        ASSERT_FALSE(target->IsCreated());
        document().nativeTextureFamily()->SetTexture(static_cast<std::uint32_t>(index), target, true);
    }
    // By type the textures still pass for render targets, so the editor has to find out from its
    // own start that they are unusable.
    ASSERT_TRUE(document().GetTexture(Index::HeadCurrentTex).As<engine::RenderTexture>());

    const auto state = Open();
    EXPECT_THAT(Enter(*state, Panel::SkinPanel), testing::ElementsAre(-1));
    const auto skin = std::dynamic_pointer_cast<SkinState>(state->GetState(Panel::SkinPanel));
    EXPECT_FALSE(skin->hasLiveEditor());
    const Handle<engine::Texture> face = Face();
    skin->SetSkinParam(0.8f, 0.3f);
    EXPECT_EQ(Face(), face) << "Nothing is drawn or shown.";
}

TEST_F(CosmeticsTest, LighterSkinShowsOnFaceAndNeckAlikeAndNowhereUnderTheClothes) {
    // The pose has to be the same in each picture, or the exact comparison of the chest below
    // would fail.
    avatar->setAnimationPaused(true);
    engine::Screen::Resize(360, 640);
    Frame();
    const Vec3 neck = Bone("Neck")->position(), chest = Bone("Chest")->position();
    const Vec3 chin = glm::mix(neck, Bone("Head")->position(), 0.6f);
    // Returns the picture with the colours at chin, neck and chest, in that order. The points are
    // listed anew for each picture because Photo() turns them into screen positions.
    const auto shoot = [&](const std::string& name, Vec3 direction) {
        std::vector<Vec3> points{chin, neck, chest};
        const test::Picture picture = Photo(name, direction, points);
        std::vector<Color> colours;
        for (const Vec3& point : points)
            colours.push_back(picture.at(static_cast<int>(point.x), static_cast<int>(point.y)));
        return std::pair(picture, colours);
    };
    const auto front = shoot("skin-front-before", {0, 0, 1});
    const auto side = shoot("skin-side-before", {1, 0, 0});

    // Used without the cosmetics state around it, so the test itself calls Enter() and Exit(). The
    // exit waits until the pictures are taken.
    const auto skin = std::make_shared<SkinState>();
    skin->Enter({});
    skin->SetSkinParam(0.8f, 0.3f);
    const auto frontAfter = shoot("skin-front-after", {0, 0, 1});
    shoot("skin-side-after", {1, 0, 0});
    // The whole head at its own resolution, where a change of the smoothing shows best.
    test::ReadPixels(Face()).Save("skin-head-after");
    skin->Exit();

    // Gains are ratios of brightness: from 0.50 to 0.55 is 1.1, and the neck would then have to
    // lie between 1.05 and 1.15. A larger gap would show as a seam between face and neck.
    const float chinGain = Luma(frontAfter.second[0]) / Luma(front.second[0]);
    const float neckGain = Luma(frontAfter.second[1]) / Luma(front.second[1]);
    EXPECT_GT(chinGain, 1.03f);
    EXPECT_NEAR(neckGain, chinGain, 0.05f);
    EXPECT_EQ(frontAfter.second[2], front.second[2]) << "The chest is clothed.";
    // The side views are saved for looking at; no check reads them.
    static_cast<void>(side);
}
