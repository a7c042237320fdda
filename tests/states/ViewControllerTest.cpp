/*
 * Drives a view controller through frames and simulated touches and checks what it does to the
 * camera, the model, the hair, the garments and the body parts. Two tests need no scene and call
 * its static calculations directly. The others share a fixture with a camera three metres behind a
 * model, and the hair tests add renderers and materials to it. Most scene tests run a frame before
 * they act, so that the controller has taken up its starting state. Buttons are either pressed by
 * touch at their place on the panel or replaced by a call to the method.
 */
#include "states/ViewController.h"

#include "engine/graphics/Screen.h"
#include "engine/graphics/SkinnedMeshRenderer.h"
#include "engine/input/Input.h"
#include "engine/scene/Node.h"
#include "tests/support/GraphicsTest.h"

#include <cmath>
#include <numbers>

namespace test {
namespace {

using Direction = ViewController::EVCObserveMoveDirection;

TEST(ViewControllerMath, TheFrameRateIsSmoothedInIntegersAndSettlesBelowTheWholeRate) {
    // floor(1 / 0.033) is 30; (29 + 30) >> 1 is 29 again.
    int fps = 0;
    // The first steps are (0 + 30) >> 1 = 15, (15 + 30) >> 1 = 22 and (22 + 30) >> 1 = 26.
    std::vector<int> seen;
    for (int frame = 0; frame < 8; ++frame)
        seen.push_back(fps = ViewController::SmoothFrameRate(fps, 0.033f));
    EXPECT_EQ(seen, (std::vector<int>{15, 22, 26, 28, 29, 29, 29, 29}));
    // A frame of a millisecond would pull the average to about 520, yet the rate stays as it was.
    // A frame of no length, which has no rate, leaves it alone too.
    EXPECT_EQ(ViewController::SmoothFrameRate(40, 0.001f), 40);
    EXPECT_EQ(ViewController::SmoothFrameRate(40, 0), 40);
}

TEST(ViewControllerMath, TheDetailFieldReadsAHundredthInTwoDecimals) {
    // The slider runs in hundredths, and the text is rounded and not cut off: 66.6 gives 0.666 and
    // so 0.67.
    for (const auto& [slider, text] :
         std::vector<std::pair<float, std::string>>{{0, "0.00"}, {37, "0.37"}, {100, "1.00"}, {66.6f, "0.67"}})
        EXPECT_EQ(ViewController::DetailScaleText(slider), text) << slider;
}

class ViewControllerTest : public GraphicsTest {
protected:
    // The screen size comes first because the button positions below hold only for 720 x 1280.
    // Camera and model are assigned before a test runs its first frame, from which the controller
    // takes the camera's pose.
    ViewControllerTest() {
        engine::Screen::Resize(720, 1280);
        camera = Node::Create("Eye")->AddComponent<engine::Camera>();
        camera->node()->setPosition({0, 1, -3});
        model = Node::Create("Model");
        viewer = Node::Create("Viewer")->AddComponent<ViewController>();
        viewer->m_camera = camera;
        viewer->m_model = model;
        viewer->m_drag_model = model;
    }

    // In degrees from 0 up to 360, so a turn of -30 reads as 330.
    static float Yaw(const Handle<Node>& node) { return node->eulerAngles().y; }

    /// Holds a finger on a point of the panel, from its top left, for so many frames of motion: the pass of a frame
    /// presses, the frames after it move, and the one that lets go moves once more.
    void Hold(engine::Vec2 point, int frames, float step) {
        // Touches count y from the bottom of the screen and the panel from its top: 35 becomes
        // 1280 - 35 = 1245.
        const engine::Vec2 at(point.x, float(engine::Screen::height()) - point.y);
        engine::Input::PushTouch(0, engine::TouchPhase::Began, at);
        // The press gets a frame of no length, so that it adds no motion of its own.
        Frame(0);
        // The loop gives one step less than asked for, and the frame that lifts the finger gives
        // the last one. The motion therefore lasts exactly frames x step seconds.
        for (int frame = 1; frame < frames; ++frame) {
            engine::Input::PushTouch(0, engine::TouchPhase::Stationary, at);
            Frame(step);
        }
        engine::Input::PushTouch(0, engine::TouchPhase::Ended, at);
        Frame(step);
    }

    // On a screen of 720 x 1280, without the frame-rate row, the turning row spans 8 to 8 + 1280 / 24 from the top; its
    // first button is 1280 / 12 wide and the next ones square, 8 apart, with 20 and 8 more before the camera's.
    static constexpr engine::Vec2 kTurnLeft{149, 35}, kTurnRight{211, 35}, kNear{300, 35};

    Handle<engine::Camera> camera;
    Handle<Node> model;
    Handle<ViewController> viewer;
};

TEST_F(ViewControllerTest, TheModelTurnsAtSixtyDegreesASecondAndTheCameraGoesRoundWithIt) {
    // Thirty frames of a thirtieth make one second, which at 60 degrees a second is a turn of 60
    // degrees.
    Frames(30, 1.0f / 30);
    EXPECT_EQ(engine::Screen::targetFrameRate(), 30);
    EXPECT_NEAR(Yaw(model), 60, 1e-2f);
    // The camera at 3 m behind turned by 60 degrees about up: (-3 sin 60, 1, -3 cos 60), still facing the model.
    const float angle = 60 * std::numbers::pi_v<float> / 180;
    EXPECT_NEAR(camera->node()->position().x, -3 * std::sin(angle), 1e-3f);
    EXPECT_NEAR(camera->node()->position().y, 1, 1e-4f);
    EXPECT_NEAR(camera->node()->position().z, -3 * std::cos(angle), 1e-3f);
    EXPECT_NEAR(Yaw(camera->node()), 60, 1e-2f);
}

TEST_F(ViewControllerTest, HoldingATurnButtonTurnsTheModelAwayFromAStillCamera) {
    // The model turns by itself by default, which would add to the turn of the buttons.
    viewer->ToggleAutoRotate();
    Frame();
    // Half a second at 60 degrees a second. The first square button reaches from 8 + 106.7 + 8 =
    // 122.7 to 176, with its middle at 149.
    Hold(kTurnLeft, 30, 1.0f / 60);
    EXPECT_NEAR(Yaw(model), 30, 1e-2f);
    // A whole second the other way: 30 - 60 = -30, read as 330.
    Hold(kTurnRight, 60, 1.0f / 60);
    EXPECT_NEAR(Yaw(model), 330, 1e-2f);
    EXPECT_NEAR(camera->node()->position().z, -3, 1e-4f);
    EXPECT_NEAR(Yaw(camera->node()), 0, 1e-3f);
}

TEST_F(ViewControllerTest, WithoutTurningOrFollowingTheCameraMovesButNeverTurns) {
    viewer->m_auto_rotate = false;
    viewer->m_camera_follow_model = false;
    Frame();
    // The model must turn after the first frame, because the camera's pose relative to it is taken
    // there. Turned earlier, the quarter turn would be part of the starting pose and would not
    // carry the camera.
    model->setRotation(engine::Euler(0, 90, 0));
    Hold(kNear, 10, 0.1f);
    // One metre forward in the camera's frame as first taken, carried by the model's quarter turn.
    EXPECT_NEAR(camera->node()->position().x, -2, 1e-3f);
    // A second of approach shortens the offset from (0, 1, -3) to (0, 1, -2), and the quarter turn
    // takes that to (-2, 1, 0).
    EXPECT_NEAR(camera->node()->position().z, 0, 1e-3f);
    EXPECT_NEAR(Yaw(camera->node()), 0, 1e-3f);
}

TEST_F(ViewControllerTest, TheFrameRateButtonSwitchesBetweenThirtyAndAsFastAsTheHostLikes) {
    Frame();
    // The frame before this has set the target to 30, so the first switch leads to -1, the value
    // for no fixed target.
    ViewController::SwitchTargetFrameRate();
    EXPECT_EQ(engine::Screen::targetFrameRate(), -1);
    ViewController::SwitchTargetFrameRate();
    EXPECT_EQ(engine::Screen::targetFrameRate(), 30);
}

/// Two hair models whose renderers have three slots and one, and two material pairs.
class ViewerHairTest : public ViewControllerTest {
protected:
    // Materials 0 to 3 are the hairs' own, two each, and 4 to 7 form the two pairs to swap in.
    // Every slot starts with material 7, so that a slot that was not written can be told from one
    // that was.
    ViewerHairTest() {
        for (int i = 0; i < 8; ++i)
            materials.push_back(MakeMaterial("Corvanta/DefaultShader"));
        for (const int slots : {3, 1}) {
            const Handle<Node> node = Node::Create("Hair", model);
            const Handle<engine::SkinnedMeshRenderer> renderer = node->AddComponent<engine::SkinnedMeshRenderer>();
            renderer->setSharedMaterials(std::vector<Handle<engine::Material>>(slots, materials[7]));
            // The list's length before the insertion is the hair's index: hair 0 gets materials 0
            // and 1, hair 1 gets 2 and 3.
            const int first = 2 * int(viewer->m_hair_list.size());
            viewer->m_hair_list.push_back({node, renderer, materials[first], materials[first + 1]});
        }
        viewer->m_hair_list[1].m_gameobject->SetActive(false);
        viewer->m_hair_materials_list = {{materials[4], materials[5]}, {materials[6], materials[7]}};
    }
    std::vector<Handle<engine::Material>> Slots(int hair) const {
        return viewer->m_hair_list[hair].m_renderer->sharedMaterials();
    }
    std::vector<Handle<engine::Material>> materials;
};

TEST_F(ViewerHairTest, ASwappedHairShowsAloneWithItsOwnMaterialsAndMinusOneBringsThemBack) {
    viewer->SelectHairMaterials(0);
    // A pair fills the first two slots only; the third keeps what the renderer had.
    EXPECT_EQ(Slots(0), (std::vector{materials[4], materials[5], materials[7]}));
    viewer->SelectHairMaterials(-1);
    EXPECT_EQ(Slots(0), (std::vector{materials[0], materials[1], materials[7]}));

    viewer->SelectHairMaterials(1);
    viewer->SelectHair(1);
    EXPECT_FALSE(viewer->m_hair_list[0].m_gameobject->activeSelf());
    EXPECT_TRUE(viewer->m_hair_list[1].m_gameobject->activeSelf());
    // Changing the hair drops the chosen pair, so the new hair appears with its own materials.
    EXPECT_EQ(viewer->hairMaterialsSelectedIndex(), -1);
    // Only as many slots as the renderer has.
    EXPECT_EQ(Slots(1), (std::vector{materials[2]}));
    viewer->SelectHairMaterials(0);
    EXPECT_EQ(Slots(1), (std::vector{materials[4]}));
}

TEST_F(ViewerHairTest, ADestroyedHairModelIsSkipped) {
    // The list entry stays and only its node is gone, so the indices of the other hairs do not
    // shift.
    engine::DestroyImmediate(viewer->m_hair_list[1].m_gameobject);
    viewer->SelectHair(1);
    viewer->SelectHairMaterials(0);
    // Choosing the destroyed hair still hides the others, and the pair chosen for it must not land
    // on hair 0.
    EXPECT_FALSE(viewer->m_hair_list[0].m_gameobject->activeSelf());
    viewer->SelectHair(0);
    EXPECT_TRUE(viewer->m_hair_list[0].m_gameobject->activeSelf());
    EXPECT_EQ(Slots(0), (std::vector{materials[0], materials[1], materials[7]}));
}

TEST_F(ViewControllerTest, TheGarmentGridShowsOneGarmentAtATimeAndStartsWithTheFirst) {
    const Handle<Node> body = Node::Create("Body", model);
    std::vector<Handle<Node>> garments;
    for (const char* name : {"top", "jeans", "shoes"}) {
        garments.push_back(Node::Create(name, body));
        garments.back()->SetActive(false);
        viewer->m_colth_datas.push_back({name, garments.back()});
    }
    // Neither a garment without a name nor one without a parent is listed.
    viewer->m_colth_datas.push_back({"", Node::Create("nameless", body)});
    viewer->m_colth_datas.push_back({"loose", Node::Create("loose")});
    viewer->m_cloth_change_enabled = true;
    // All garments are inactive up to here; the first frame puts on the first one.
    Frame();
    EXPECT_EQ(viewer->ListedCloths().size(), 3u);
    EXPECT_TRUE(garments[0]->activeSelf());
    EXPECT_FALSE(garments[1]->activeSelf());

    // Switched on past the controller, so two garments are active at once. The selection is read
    // from the nodes and not remembered.
    garments[2]->SetActive(true);
    // The last active one is the choice.
    EXPECT_EQ(viewer->SelectedCloth(viewer->ListedCloths()), 2);
    viewer->SelectCloth(viewer->ListedCloths(), 1);
    EXPECT_EQ(std::vector<bool>({garments[0]->activeSelf(), garments[1]->activeSelf(), garments[2]->activeSelf()}),
              std::vector<bool>({false, true, false}));
    engine::DestroyImmediate(garments[1]);
    EXPECT_EQ(viewer->ListedCloths().size(), 2u);
    // The destroyed garment was the only active one. It leaves the list, and no other takes its
    // place.
    EXPECT_EQ(viewer->SelectedCloth(viewer->ListedCloths()), -1);
}

TEST_F(ViewControllerTest, APartTogglesAndADestroyedOneIsLeftAlone) {
    const Handle<Node> head = Node::Create("Head", model);
    viewer->m_part_head = head;
    ViewController::TogglePart(head);
    EXPECT_FALSE(head->activeSelf());
    ViewController::TogglePart(head);
    EXPECT_TRUE(head->activeSelf());
    engine::DestroyImmediate(head);
    // The controller also has to get through a frame while it holds the destroyed part.
    Frame();
    ViewController::TogglePart(viewer->m_part_head);
    EXPECT_FALSE(viewer->m_part_head);
}

} // namespace
} // namespace test
