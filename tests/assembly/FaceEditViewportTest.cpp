#include "engine/graphics/Screen.h"
#include "host/SdkClient.h"
#include "tests/assembly/ShownAvatarTest.h"

namespace {

class FaceEditViewport : public ShownAvatarTest {
protected:
    /// No command sets the permission: only the host's capabilities do.
    struct Allowed {
        Allowed() { SdkApp::SdkClient::caps().isShowAvatarViewport = true; }
        Allowed(const Allowed&) = delete;
        Allowed& operator=(const Allowed&) = delete;
        ~Allowed() { SdkApp::SdkClient::caps().isShowAvatarViewport = false; }
    };

    Json EditMode(int kind) { return Ask("MedicalBeautyState", "EnterParamEditMode", {{"paramKind", kind}}); }

    test::Picture Look(const std::string& name) {
        Frames(2);
        test::Picture picture = test::ReadScreen();
        picture.Save(name);
        return picture;
    }

    /// The share of the pixels of a square, counted from the top left, that differ visibly between the pictures.
    static double Difference(const test::Picture& a, const test::Picture& b, int left, int top, int size) {
        int count = 0;
        for (int y = top; y < top + size; ++y) {
            for (int x = left; x < left + size; ++x) {
                const engine::Color one = a.at(x, a.height - 1 - y);
                const engine::Color other = b.at(x, b.height - 1 - y);
                count += glm::any(glm::greaterThan(glm::abs(one - other), engine::Color(16.0f / 255)));
            }
        }
        return static_cast<double>(count) / (size * size);
    }
};

TEST_F(FaceEditViewport, TheJawLineShowsTheViewportInTheTopLeftCornerOnlyWhenTheHostAllowsIt) {
    engine::Screen::Resize(200, 400);
    ASSERT_EQ(Ask("MedicalBeautyState", "Enter"), Json::object());
    test::Picture with;
    {
        const Allowed allowed;
        ASSERT_TRUE(EditMode(7).contains("cvDistances"));
        with = Look("face-edit-viewport");
    }
    // Leaving kind 7 takes the viewport away; without the permission it does not come back.
    EditMode(0);
    EditMode(7);
    const test::Picture without = Look("face-edit-without-viewport");
    EXPECT_GT(Difference(with, without, 0, 8, 100), 0.2);
}

} // namespace
