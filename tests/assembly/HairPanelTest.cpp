/*
 * Puts hair on the sample avatar, colours it and sets its brightness, mostly through the hair
 * panel, and compares the replies with the stored suit and the shown material. On an entered panel
 * a take-on is asynchronous: the call returns, the product loads while frames run, and the reply
 * brings 0 for success or -1 for failure. Tests therefore run frames until the expected number of
 * replies is in and only then read the worn hair. Colour and brightness act at once and need no
 * waiting. One test works below the panel, on the edit object with its result boxes, to control
 * two overlapping take-ons directly.
 */
#include "avatar/animation/VNAnimator.h"
#include "avatar/parts/AvatarHairPart.h"
#include "content/AvatarContent.h"
#include "core/AsyncResultBox.h"
#include "document/AvatarData.h"
#include "document/entities/AvatarClothesSuitInstanceDataEntity.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/SkinnedMeshRenderer.h"
#include "hair/HairColorParamTable.h"
#include "hair/HairColoring.h"
#include "hair/HairParam.h"
#include "render/PlatformRenderDriver.h"
#include "states/HairState.h"
#include "tessil/api/wardrobe.h"
#include "tests/assembly/ShownAvatarTest.h"
#include "tests/support/Near.h"
#include "wardrobe/AvatarClothesSuitInstance.h"
#include "wardrobe/ECAvatarManager.h"
#include "wardrobe/ECUser.h"
#include "wardrobe/ECWearableEdit.h"
#include "wardrobe/SpuManager.h"

namespace {

using AAsyncRequest::AsyncResultBox;
using Ornament = ClothesSuitOrnamentIndex;
using testing::ElementsAre;
using testing::UnorderedElementsAre;

// The helpers read the worn hair from the document and not from the panel, so a take-on counts
// only once it has reached the stored suit.
class HairPanelTest : public ShownAvatarTest {
protected:
    // Hands out the live entity, not a copy: tests also write through it to prepare a hair
    // parameter or clear a dirty flag.
    ADE::AvatarClothesSuitInstanceDataEntity& storedSuit() const {
        return *document().clothesSuitInstance()->dataEntity();
    }
    std::string WornHair() const {
        const auto& hair = storedSuit().ornamentItems[Ornament::Hair];
        // The hair entry can be null, so it is checked before its id is read.
        return hair ? hair->id : "";
    }

    // Enter() has to reply within the call, exactly once and with 0. The list it writes to is a
    // local that ends with this method.
    std::shared_ptr<SdkApp::HairState> EnteredPanel() {
        auto panel = std::make_shared<SdkApp::HairState>();
        std::vector<int> shown;
        panel->Enter([&shown](int result) { shown.push_back(result); });
        EXPECT_THAT(shown, ElementsAre(0));
        return panel;
    }

    /// The panel's replies, in the order they came.
    struct Replies {
        SdkApp::CosmetSubState::ResultCallback Next() {
            // The callback holds its own share of the list, so a late reply can still be stored
            // after the Replies object has gone.
            return [results = results](int result) { results->push_back(result); };
        }
        // All callbacks of one object write here, so the order is that of arrival and not of the
        // requests.
        std::shared_ptr<std::vector<int>> results = std::make_shared<std::vector<int>>();
    };

    // Turns the asynchronous load into a blocking one by running frames. A separate flag marks the
    // answer, because the product itself may come back null, and callers check it where it
    // matters.
    AShop::SpuInfo::SkuPtr LoadedSku(const std::string& skuId) {
        AShop::SpuInfo::SkuPtr loaded;
        bool answered = false;
        AShop::SpuInfo::AsyncLoadSKU("hair", skuId, CommodityCategory::Clothes_Hair,
                                     [&](const AShop::SpuInfo::SkuPtr& sku) {
                                         loaded = sku;
                                         answered = true;
                                     });
        EXPECT_TRUE(FramesUntil([&] { return answered; }));
        return loaded;
    }

    // Each take-on gets a box of its own, so an error can be traced to the one that caused it.
    static ResultBoxPtr NewBox() {
        return std::make_shared<AsyncResultBox>(AsyncResultBox::ErrorActionType::CustomCallback);
    }

    Handle<engine::Material> HairMaterial() const {
        const Handle<engine::SkinnedMeshRenderer> hair = avatar->GetAvatarPartMeshRenderer(AvatarPartType::Hair);
        // Null when no hair renderer is there, so callers check the result before reading colours
        // from it.
        return hair ? hair->sharedMaterials().at(0) : nullptr;
    }
};

TEST_F(HairPanelTest, OfTwoTakeOnsOnlyTheLatestIsWornWhereTheAvatarStands) {
    const Handle<Node> node = avatar->node();
    node->setLocalPosition({0.4f, 0, -0.2f});
    node->setLocalEulerAngles({0, 35, 0});
    // The pose is read back from the node instead of repeating the literals, because the angles
    // become a quaternion and the later comparison is exact.
    const Vec3 position = node->localPosition();
    const Quat rotation = node->localRotation();
    // If the avatar already wore this hair, the final check would prove nothing.
    ASSERT_NE(WornHair(), "hair-bob");

    const auto panel = EnteredPanel();
    Replies replies;
    std::vector<bool> placedAtReply;
    panel->TakeOn("hair", "hair-long", replies.Next());
    // The pose is sampled inside the reply, so a caller that looks at the avatar in its callback
    // already finds it in place.
    panel->TakeOn("hair", "hair-bob", [&, next = replies.Next()](int result) {
        placedAtReply.push_back(node->localPosition() == position && node->localRotation() == rotation);
        next(result);
    });
    ASSERT_TRUE(FramesUntil([&] { return replies.results->size() == 2; }));

    // The cancelled take-on answers when its content arrives, which may be after the other has been worn.
    EXPECT_THAT(*replies.results, UnorderedElementsAre(-1, 0));
    // A single entry also shows that the second take-on replied only once.
    EXPECT_THAT(placedAtReply, ElementsAre(true));
    EXPECT_EQ(WornHair(), "hair-bob");
    // The node is asked from the avatar again, so the check covers the one it has after the
    // rebuild.
    EXPECT_EQ(avatar->node()->localPosition(), position);
    EXPECT_EQ(avatar->node()->localRotation(), rotation);
}

TEST_F(HairPanelTest, APendingTakeOnOutlivesItsPanelAndRepliesOnce) {
    auto panel = EnteredPanel();
    Replies replies;
    panel->TakeOn("hair", "hair-bob", replies.Next());
    // As closing the cosmetics state, or entering the panel anew, leaves it.
    panel->Exit();
    // Gives up the test's own reference while the take-on is still loading. The reply must not
    // depend on the panel being held from outside.
    panel.reset();
    ASSERT_TRUE(FramesUntil([&] { return !replies.results->empty(); }));
    // A few more frames, in case a second reply were to follow the first.
    Frames(5);
    EXPECT_THAT(*replies.results, ElementsAre(0));
    EXPECT_EQ(WornHair(), "hair-bob");
}

TEST_F(HairPanelTest, APanelThatWasNeverEnteredTakesNothingOn) {
    SdkApp::HairState panel;
    Replies replies;
    panel.TakeOn("hair", "hair-bob", replies.Next());
    // No frame has run, so the refusal comes within the call.
    EXPECT_THAT(*replies.results, ElementsAre(-1));
}

// The second take-on cancels the first, whose content may be the very one that the second asks for.
TEST_F(HairPanelTest, AQuickerTakeOnCancelsThePendingOneAlsoOfTheSameProduct) {
    // The first round cancels a different product, the second one the same product that the new
    // take-on asks for.
    for (const char* first : {"hair-long", "hair-bob"}) {
        SCOPED_TRACE(first);
        const auto firstSku = LoadedSku(first);
        // Both products are loaded beforehand, so the two take-ons below start back to back with
        // no frame between them.
        const auto secondSku = LoadedSku("hair-bob");
        ASSERT_TRUE(firstSku && secondSku);
        ECHairEdit edit(SdkApp::HairState::kProductTagsHash);
        std::vector<std::string> results;
        const auto record = [&results](std::string name) {
            // The name is copied because this callback runs after record() has returned. The
            // results are taken by reference, which holds since the round waits for both answers.
            return [&results, name](bool success, const std::shared_ptr<SkuAdapterContent>&) {
                results.push_back(name + (success ? " worn" : " failed"));
            };
        };
        const auto firstBox = NewBox(), secondBox = NewBox();
        edit.AsyncTakeOnClosetItem(firstSku, firstBox, record("first"));
        edit.AsyncTakeOnClosetItem(secondSku, secondBox, record("second"));
        ASSERT_TRUE(FramesUntil([&] { return results.size() == 2; }));

        // Either may answer first. In the second round the shared product must not make the second
        // take-on fail along with the cancelled first.
        EXPECT_THAT(results, UnorderedElementsAre("first failed", "second worn"));
        // The cancellation must not leak into the box of the take-on that replaced it.
        EXPECT_FALSE(secondBox->hasError());
        EXPECT_EQ(WornHair(), "hair-bob");
        // The suit left by the cancelled and the finished take-on must also build afresh.
        ASSERT_TRUE(Rebuild());
        // Back to another hair, so that the next round's take-on changes something.
        const auto other = LoadedSku("hair-ponytail");
        bool done = false;
        edit.AsyncTakeOnClosetItem(other, NewBox(), [&done](bool, const auto&) { done = true; });
        ASSERT_TRUE(FramesUntil([&] { return done; }));
    }
}

TEST_F(HairPanelTest, WithoutAMainAvatarATakeOnFailsAndNothingElseHappens) {
    const auto panel = EnteredPanel();
    Replies replies;
    // The avatar goes while the product is fetched, and then before any take-on.
    panel->TakeOn("hair", "hair-bob", replies.Next());
    // No frame has run since the take-on began, so the avatar disappears while the request is
    // pending.
    ECAvatarManager::RemoveAvatar("");
    ASSERT_TRUE(FramesUntil([&] { return replies.results->size() == 1; }));
    // In the second case the avatar is already missing when the take-on is asked for.
    panel->TakeOn("hair", "hair-long", replies.Next());
    ASSERT_TRUE(FramesUntil([&] { return replies.results->size() == 2; }));
    EXPECT_THAT(*replies.results, ElementsAre(-1, -1));

    // Nor do colour and brightness reach a document that is not there.
    panel->SetHairColorByMat("auburn");
    panel->SetHairBrightness(0.3f);
    // Runs any work the two calls might have put off, so that a late access to the missing
    // document would show here.
    Frames(2);
}

TEST_F(HairPanelTest, ATakeOnWhoseRebuildFailsReportsFailure) {
    // A hair colour carries over to the next hair, and this one cannot be put on a material.
    storedSuit().EditHairParam()->extraParams = {{"_SSSColor1", "red"}};
    const auto panel = EnteredPanel();
    Replies replies;
    panel->TakeOn("hair", "hair-bob", replies.Next());
    ASSERT_TRUE(FramesUntil([&] { return !replies.results->empty(); }));
    Frames(2);
    EXPECT_THAT(*replies.results, ElementsAre(-1));
    // The new hair is stored even though the reply is a failure: the document changes before the
    // rebuild and is not rolled back.
    EXPECT_EQ(WornHair(), "hair-bob");
    // The user is told once, with a single error box.
    EXPECT_THAT(host.BoxContents(), ElementsAre("GeneralError"));
    // The error box was expected, so the recorded messages are emptied once it has been checked.
    host.sent.clear();
}

TEST_F(HairPanelTest, ATakeOnAfterAnotherAvatarLoadedReloadsTheMainAvatar) {
    // The count runs on for the whole process, so the test compares it with this start value,
    // taken before either avatar build.
    const std::uint64_t bakedBefore = AModules_SkinMaskTexGenerator_GetMapsBakedInPlace();
    ASSERT_EQ(Ask("AvatarManager", "LoadOtherAvatar", {{"roleId", "demo"}, {"avatarId", "avatar-2"}})["resultCode"], 0);
    const Handle<AvatarEx> other = ECAvatarManager::GetAvatar("avatar-2");
    ASSERT_TRUE(other);
    const auto& otherHair = other->avatarData()->clothesSuitInstance()->dataEntity()->ornamentItems[Ornament::Hair];
    // Kept as a copy, so a later change to the other avatar's suit can be noticed.
    const std::string otherWorn = otherHair ? otherHair->id : "";

    // The first build in the process of an avatar that wears the package's own lashes makes them from the package,
    // which decodes their picture where the build runs; the take-on decodes nothing there.
    const std::uint64_t decodedBefore = engine::PngsDecodedOnMainThread();
    const auto panel = EnteredPanel();
    Replies replies;
    panel->TakeOn("hair", "hair-bob", replies.Next());
    ASSERT_TRUE(FramesUntil([&] { return !replies.results->empty(); }));
    EXPECT_THAT(*replies.results, ElementsAre(0));
    EXPECT_EQ(engine::PngsDecodedOnMainThread(), decodedBefore);

    // The role's current avatar must still be the main one and share its document with the shown
    // avatar, although another was loaded last.
    const auto& roleAvatar = ECUser::instance().curRole().curAvatar();
    ASSERT_TRUE(roleAvatar && roleAvatar->avatarContent());
    EXPECT_EQ(roleAvatar->avatarContent()->avatarData(), avatar->avatarData());
    EXPECT_EQ(roleAvatar->id(), "avatar-1");
    EXPECT_EQ(WornHair(), "hair-bob");
    // Looked up again, because the take-on could have replaced the entry. The other avatar must
    // keep the hair it had.
    const auto& otherHairNow = other->avatarData()->clothesSuitInstance()->dataEntity()->ornamentItems[Ornament::Hair];
    EXPECT_EQ(otherHairNow ? otherHairNow->id : "", otherWorn);
    // Every visibility map of both builds came from the workers: none was baked on the main thread.
    EXPECT_EQ(AModules_SkinMaskTexGenerator_GetMapsBakedInPlace(), bakedBefore);
}

TEST_F(HairPanelTest, AfterATakeOnTheAvatarIdlesAndTheNeckGoalStillTurnsTheHead) {
    // Set before the take-on, so the goal has to survive the rebuild of the avatar.
    avatar->animator()->SetIKRotation(VNAnimator::IKGoal::Neck, engine::Euler(0, 0, 90));
    const auto panel = EnteredPanel();
    Replies replies;
    panel->TakeOn("hair", "hair-bob", replies.Next());
    ASSERT_TRUE(FramesUntil([&] { return !replies.results->empty(); }));
    ASSERT_THAT(*replies.results, ElementsAre(0));

    Frames(2);
    // The goal turns the neck as the idle holds it, and the idle never holds the body quite upright.
    EXPECT_TRUE(test::Near(Bone("Neck1")->forward(), engine::kUp, 5e-3f));
    const Vec3 hips = Bone("Hips")->position();
    Frames(20);
    // Movement of the hips over 20 frames shows that the idle is playing and not frozen on one
    // pose.
    EXPECT_GT(glm::distance(Bone("Hips")->position(), hips), 1e-4f);
    avatar->animator()->RemoveIKRotation(VNAnimator::IKGoal::Neck);
    Frames(2);
    // With the goal removed the neck must leave the upright direction by more than twice the
    // tolerance used above, so the two checks cannot both pass on a borderline pose.
    EXPECT_FALSE(test::Near(Bone("Neck1")->forward(), engine::kUp, 1e-2f));
}

TEST_F(HairPanelTest, AColourKeyGivesTheDocumentAndTheShownHairBothPresetsAtOnce) {
    const auto panel = EnteredPanel();
    // Cleared first, so that a set flag can only come from the calls that follow.
    storedSuit().ornamentHelperData[Ornament::Hair].dirty = false;
    panel->SetHairColorByMat("no-such-colour");
    // An unknown key changes nothing and leaves the hair unmarked.
    EXPECT_FALSE(storedSuit().ornamentHelperData[Ornament::Hair].dirty);

    // Every preset of the sample sets each parameter itself.
    for (const char* key : {"black", "darkBrown", "chestnut", "auburn", "blonde", "ash"}) {
        for (const auto& preset :
             {HairColorParamTable::GetMatColorValue(key), HairColorParamTable::GetMatTColorValue(key)}) {
            ASSERT_TRUE(preset) << key;
            const Json params = HairColoring::PresetParams(*preset);
            // A parameter the preset lacks would be copied with a value that the preset never set,
            // so every name is looked up.
            for (const auto& [name, value] : params.items())
                EXPECT_TRUE(preset->HasProperty(name)) << key << " " << name;
        }
    }

    panel->SetHairColorByMat("auburn");
    const Handle<engine::Material> preset = HairColorParamTable::GetMatColorValue("auburn");
    const Handle<engine::Material> tPreset = HairColorParamTable::GetMatTColorValue("auburn");
    ASSERT_TRUE(preset && tPreset);
    // The same object is read again after the brightness call, which therefore has to edit it in
    // place.
    const Ref<HairParam> param = storedSuit().ornamentItems[Ornament::Hair]->hairParam();
    ASSERT_TRUE(param);
    EXPECT_TRUE(storedSuit().ornamentHelperData[Ornament::Hair].dirty);
    EXPECT_EQ(param->colorSapce, HairParam::ColorSpace::RGBA);
    EXPECT_EQ(param->extraParams.size(), 20);
    EXPECT_EQ(param->extraParams, HairColoring::PresetParams(*preset));
    EXPECT_EQ(param->matTExtraParams, HairColoring::PresetParams(*tPreset));
    // Colours are stored as text and plain values as numbers, so both kinds are checked.
    EXPECT_TRUE(param->extraParams["_ShadowColor"].is_string());
    EXPECT_TRUE(param->extraParams["_SpecularIntensityMultiple"].is_number());
    ASSERT_TRUE(HairMaterial());
    // Only red, green and blue are compared for the main colour, while the shadow colour below
    // must match in alpha too.
    EXPECT_EQ(Vec3(HairMaterial()->GetColor("_MainColor")), Vec3(preset->GetColor("_MainColor")));
    EXPECT_EQ(HairMaterial()->GetColor("_ShadowColor"), preset->GetColor("_ShadowColor"));

    panel->SetHairBrightness(0.3f);
    EXPECT_EQ(param->brightness, 0.3f);
    // 0.3 lies 0.4 of the way from the middle to the dark end.
    const float darkest = preset->GetFloat("_FinishCorrectHSBLuminanceMax");
    // The middle is 0.5, so 0.3 gives (0.5 - 0.3) / 0.5 = 0.4. With a dark end of -0.5, for
    // example, the material would hold -0.2.
    EXPECT_NEAR(HairMaterial()->GetFloat("_FinishCorrectHSBLuminance"), 0.4f * darkest, 1e-6f);
}

TEST_F(HairPanelTest, AHigherBrightnessShowsLighterHair) {
    const auto panel = EnteredPanel();
    panel->SetHairColorByMat("auburn");
    const Handle<engine::SkinnedMeshRenderer> hair = avatar->GetAvatarPartMeshRenderer(AvatarPartType::Hair);
    ASSERT_TRUE(hair);
    const auto camera = PlatformRenderDriver::getInstance()->peekMainCamera();
    // The whole head from the front.
    const Vec3 head = Bone("Head")->position() + Vec3(0, 0.1f, 0);
    // From 1.2 away, a view angle of 18 degrees spans about 2 * 1.2 * tan(9°) = 0.38 units at the
    // head, so the hair fills much of the picture.
    camera->node()->setPosition(head + Vec3(0, 0, 1.2f));
    camera->node()->LookAt(head);
    camera->setFieldOfView(18);
    Frames(2);
    // With time standing still only the hair changes from one picture to the next.
    const auto still = [&] {
        Frames(1, 0);
        return test::ReadScreen();
    };
    // The picture without hair is the reference that tells hair pixels from the rest.
    hair->setEnabled(false);
    const test::Picture bald = still();
    hair->setEnabled(true);
    panel->SetHairBrightness(0);
    const test::Picture dark = still();
    panel->SetHairBrightness(1);
    const test::Picture light = still();
    dark.Save("hair-brightness-0");
    light.Save("hair-brightness-1");

    const auto level = [](const Color& color) { return (color.r + color.g + color.b) / 3; };
    float darkSum = 0, lightSum = 0;
    int hairPixels = 0;
    for (std::size_t i = 0; i < bald.pixels.size(); ++i) {
        // Differing in one of the two pictures is enough. Dark hair at 0.10 over a background of
        // 0.11 is within the tolerance, yet the light picture still marks the pixel. Both sums
        // then cover the same pixels.
        if (!test::Near(dark.pixels[i], bald.pixels[i], 0.02f) || !test::Near(light.pixels[i], bald.pixels[i], 0.02f)) {
            darkSum += level(dark.pixels[i]);
            lightSum += level(light.pixels[i]);
            ++hairPixels;
        }
    }
    // Guards the divisions below against zero and makes sure that enough hair is in view for the
    // averages to mean something.
    ASSERT_GT(hairPixels, 100);
    // The margin asks for a visible difference: a dark average of 0.20 needs a light one above
    // 0.25.
    EXPECT_GT(lightSum / hairPixels, darkSum / hairPixels + 0.05f);
}

} // namespace
