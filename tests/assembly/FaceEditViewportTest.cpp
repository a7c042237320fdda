#include "engine/base/Time.h"
#include "engine/graphics/RenderTexture.h"
#include "engine/graphics/Screen.h"
#include "hair/SpringBone.h"
#include "host/SdkClient.h"
#include "states/AvatarViewport.h"
#include "tests/assembly/ShownAvatarTest.h"

namespace {

using SdkApp::AvatarViewport;

class FaceEditViewport : public ShownAvatarTest {
protected:
    /// No command sets the permission: only the host's capabilities do.
    struct Allowed {
        Allowed() { SdkApp::SdkClient::caps().isShowAvatarViewport = true; }
        Allowed(const Allowed&) = delete;
        Allowed& operator=(const Allowed&) = delete;
        ~Allowed() { SdkApp::SdkClient::caps().isShowAvatarViewport = false; }
    };
    /// Stops the clock, and with it the avatar's breathing, so that two pictures differ only by what the test changes.
    struct StillTime {
        StillTime() { engine::Time::setTimeScale(0); }
        StillTime(const StillTime&) = delete;
        StillTime& operator=(const StillTime&) = delete;
        ~StillTime() { engine::Time::setTimeScale(1); }
    };

    Json EditMode(int kind) { return Ask("MedicalBeautyState", "EnterParamEditMode", {{"paramKind", kind}}); }

    test::Picture Look(const std::string& name) {
        Frames(2);
        test::Picture picture = test::ReadScreen();
        picture.Save(name);
        return picture;
    }

    /// A pixel counted from the top left.
    static engine::Color FromTop(const test::Picture& picture, int x, int y) {
        return picture.at(x, picture.height - 1 - y);
    }
    static bool Same(const engine::Color& one, const engine::Color& other) {
        return !glm::any(glm::greaterThan(glm::abs(one - other), engine::Color(2.5f / 255)));
    }
    /// Skin and lips, against the bluish backdrop and the dark brown hair.
    static bool IsFlesh(const engine::Color& pixel) { return pixel.r > 0.55f && pixel.r > pixel.b + 0.15f; }
};

TEST_F(FaceEditViewport, TheJawLineShowsTheViewportInTheTopLeftCornerOnlyWhenTheHostAllowsIt) {
    engine::Screen::Resize(200, 400);
    // Half the screen's width, square, 2 % of its height below the top.
    constexpr int kSide = 100;
    constexpr int kTop = 8;
    ASSERT_EQ(Ask("MedicalBeautyState", "Enter"), Json::object());
    test::Picture with;
    test::Picture under;
    test::Picture texture;
    Vec3 jaw{0};
    Vec3 nose{0};
    {
        const Allowed allowed;
        ASSERT_TRUE(EditMode(7).contains("cvDistances"));
        const Handle<AvatarViewport> viewport = AvatarViewport::shared();
        ASSERT_TRUE(viewport);
        const StillTime still;
        // Springs step by frames, not by time.
        avatar->holderTransform()->GetComponent<SpringDynamics::SpringManager>()->setEnabled(false);
        with = Look("face-edit-viewport");
        texture = test::ReadPixels(viewport->texture());
        // The bone of the lower teeth, which the jaw carries, and one of the nose's.
        jaw = viewport->viewportCamera()->WorldToScreenPoint(Bone("Toothdown")->position());
        nose = viewport->viewportCamera()->WorldToScreenPoint(Bone("N40")->position());
        viewport->node()->SetActive(false);
        under = Look("face-edit-under-viewport");
        viewport->node()->SetActive(true);
    }
    ASSERT_EQ(texture.width, kSide);
    ASSERT_EQ(texture.height, kSide);

    // The square is the viewport's picture, pixel for pixel, and nothing else on the screen changes.
    int wrongInside = 0;
    int wrongOutside = 0;
    for (int y = 0; y < with.height; ++y) {
        for (int x = 0; x < with.width; ++x) {
            if (x < kSide && y >= kTop && y < kTop + kSide)
                wrongInside += !Same(FromTop(with, x, y), FromTop(texture, x, y - kTop));
            else
                wrongOutside += !Same(FromTop(with, x, y), FromTop(under, x, y));
        }
    }
    EXPECT_EQ(wrongInside, 0);
    EXPECT_EQ(wrongOutside, 0);

    // The viewport's camera sees the face where the jaw and the nose project, in front of it.
    for (const Vec3 feature : {jaw, nose}) {
        ASSERT_THAT(feature.x, testing::AllOf(testing::Ge(0), testing::Lt(kSide)));
        ASSERT_THAT(feature.y, testing::AllOf(testing::Ge(0), testing::Lt(kSide)));
        EXPECT_GT(feature.z, 0);
        // Around the point rather than on it: as the idle sways, it may fall on the shadowed line between the lips.
        int flesh = 0;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                flesh += IsFlesh(texture.at(static_cast<int>(feature.x) + dx, static_cast<int>(feature.y) + dy));
        EXPECT_GT(flesh, 12) << feature.x << ", " << feature.y;
    }
    EXPECT_FALSE(IsFlesh(FromTop(texture, 0, 0))) << "the backdrop, in the corner";

    // Leaving kind 7 takes the viewport away; without the permission it does not come back.
    EditMode(0);
    Frames(1);
    EXPECT_FALSE(AvatarViewport::shared());
    EditMode(7);
    Frames(1);
    EXPECT_FALSE(AvatarViewport::shared());
    const test::Picture without = Look("face-edit-without-viewport");
    int changed = 0;
    for (int y = kTop; y < kTop + kSide; ++y) {
        for (int x = 0; x < kSide; ++x)
            changed += !Same(FromTop(without, x, y), FromTop(texture, x, y - kTop));
    }
    EXPECT_GT(changed, kSide * kSide / 2) << "the main view shows in the corner again";
}

} // namespace
