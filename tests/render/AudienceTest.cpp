/*
 * Builds a small crowd, runs frames and reads the drawer's own fields to check where figures sit,
 * how they turn to the camera and how they swing. The seats of both groups lie in one list, and
 * each figure holds an index into it, from which the drawer makes the figure's matrix. The last
 * test looks at the rendered picture instead.
 */
#include "engine/math/Math.h"
#include "render/SceneAudiencesDrawer.h"
#include "tests/render/RenderTest.h"
#include "tests/support/Near.h"

namespace {

using namespace test;
using Drawer = SceneAudiencesDrawer;

// Compares element by element and names the first column that differs. It hides test::Near in this
// namespace, which is why the vector and colour checks call that one by its full name.
testing::AssertionResult Near(const Mat4& actual, const Mat4& expected, float tolerance) {
    for (int column = 0; column < 4; ++column)
        if (glm::any(glm::greaterThan(glm::abs(actual[column] - expected[column]), Vec4(tolerance))))
            return testing::AssertionFailure() << "column " << column << " differs";
    return testing::AssertionSuccess();
}

/// A drawer of two groups, of 3 and 2 figures, whose own right is the world's.
class AudienceTest : public RenderTest {
protected:
    Handle<Drawer> MakeCrowd(float amplitude = 0, const Handle<engine::Material>& material = {}) {
        const Handle<Node> node = Node::Create("Audience");
        // The node stays inactive until mesh, material and groups are set, so the drawer becomes
        // active with its whole configuration. Equal bounds leave the amplitude no room to vary,
        // and 0 gives figures that stand still.
        node->SetActive(false);
        const Handle<Drawer> drawer = node->AddComponent<Drawer>();
        drawer->m_mesh = MakeQuad();
        drawer->m_material = material ? material : Glowing({0.6f, 0.3f, 0, 1});
        for (const int count : {3, 2})
            drawer->m_audience_group_configs.push_back(
                {.m_audience_count = count, .m_min_swing_amplitude = amplitude, .m_max_swing_amplitude = amplitude});
        node->SetActive(true);
        return drawer;
    }
};

TEST_F(AudienceTest, GroupsSitOnHalfCirclesOneFurtherAndHigherAndTakeDistinctSeats) {
    const Handle<Drawer> crowd = MakeCrowd();
    Frame();
    const Vec3 left = -engine::kRight;
    // Each half circle starts on the left and is divided by the number of figures: 180 / 3 gives
    // steps of 60 degrees, and 180 / 2 gives steps of 90.
    const std::vector<Vec3> expected{
        engine::AngleAxis(0, engine::kUp) * left * 20.0f + Vec3(0, -0.5f, 0),
        engine::AngleAxis(-60, engine::kUp) * left * 20.0f + Vec3(0, -0.5f, 0),
        engine::AngleAxis(-120, engine::kUp) * left * 20.0f + Vec3(0, -0.5f, 0),
        engine::AngleAxis(0, engine::kUp) * left * 21.0f + Vec3(0, 0.5f, 0),
        engine::AngleAxis(-90, engine::kUp) * left * 21.0f + Vec3(0, 0.5f, 0),
    };
    ASSERT_EQ(crowd->m_site_poses.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_TRUE(test::Near(crowd->m_site_poses[i].m_position, expected[i], 1e-4f)) << i;
        EXPECT_EQ(crowd->m_site_poses[i].m_scale, Vec3(1, 2, 1));
    }
    // Behind the origin as the drawer looks: the second seat of the first group lies towards -z.
    EXPECT_LT(crowd->m_site_poses[1].m_position.z, -17);

    std::vector<int> seats;
    for (const Drawer::SADAudienceGroup& group : crowd->m_audience_groups)
        for (const Drawer::SADAudienceDescription& description : group.m_descriptions)
            seats.push_back(description.m_site_pose_index);
    // Which figure takes which seat is left open, so the indices are sorted before the check that
    // none is taken twice.
    std::ranges::sort(seats);
    EXPECT_EQ(seats, (std::vector{0, 1, 2, 3, 4}));
}

TEST_F(AudienceTest, StillFiguresFaceTheCameraAndAFigureWithoutASeatStandsAtTheOrigin) {
    LookFrom({0, 1, 5}, {3, 0, -10});
    const Handle<Drawer> crowd = MakeCrowd();
    // The scene camera takes the view in the render, after the figures have turned to the one it had.
    Frames(2);
    // Figures take the camera's direction of view and do not aim at its position, so one rotation
    // serves all seats.
    const Quat facing = engine::LookRotation(MainSceneRTCamera::instance()->sceneCamera()->node()->forward());
    for (const Drawer::SADAudienceGroup& group : crowd->m_audience_groups) {
        ASSERT_EQ(group.m_matrixs.size(), std::size_t(group.m_audience_count));
        for (std::size_t j = 0; j < group.m_matrixs.size(); ++j) {
            const Drawer::SADSitePose& seat = crowd->m_site_poses[group.m_descriptions[j].m_site_pose_index];
            EXPECT_TRUE(Near(group.m_matrixs[j], engine::TRS(seat.m_position, facing, seat.m_scale), 1e-4f));
        }
    }
    // The five seats have the indices 0 to 4, so 5 is the first that names none.
    crowd->m_audience_groups[1].m_descriptions[0].m_site_pose_index = 5;
    Frame();
    EXPECT_EQ(crowd->m_audience_groups[1].m_matrixs[0], Mat4(1));
}

TEST(AudienceSwing, ASwingGoesToItsEndInOnePeriodAndBackInTheNext) {
    Drawer::ASDAudienceSwingData swing{.m_swing_start_q = engine::AngleAxis(10, engine::kForward),
                                       .m_swing_end_q = engine::AngleAxis(-10, engine::kForward),
                                       .m_swing_period = 2};
    // At 5.5 the third pass has run 1.5 of its 2, so the angle is 10 - 0.75 * 20 = -5.
    for (const auto& [time, degrees] :
         {std::pair{0.0f, 10.0f}, {1.0f, 0.0f}, {2.0f, -10.0f}, {3.0f, 0.0f}, {4.0f, 10.0f}, {5.5f, -5.0f}}) {
        swing.m_swing_acc_time = time;
        EXPECT_NEAR(glm::degrees(glm::roll(swing.lerpSwingQ())), degrees, 0.3f) << time;
    }
}

TEST_F(AudienceTest, FiguresShowTheirFaceToTheSceneCamera) {
    // Looking at the first seat, straight to the left, where the card shows its face.
    LookFrom({-12, 0, 0}, {-20, -0.5f, 0});
    MakeCrowd();
    Frame();
    EXPECT_TRUE(test::Near(Seen(Draw(), {-20, -0.5f, 0}), {0.6f, 0.3f, 0, 1}, 0.03f));
}

} // namespace
