/*
 * Seats a crowd of flat figures in rising half circles and draws them for the main scene camera.
 * Start first builds the seats in m_site_poses and then the groups, whose descriptions hold
 * indices into that list, so the seats must exist before the groups and must not be reordered
 * afterwards. Each late update advances the swing times, rebuilds the matrices from seat, camera
 * direction and swing, and then draws from those matrices.
 */
#include "render/SceneAudiencesDrawer.h"

#include "engine/base/Time.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "engine/scene/Node.h"
#include "render/MainSceneRTCamera.h"

#include <chrono>

namespace {

// Radius of the row of group 0. makeSitePose adds the group index to it, so group 3 sits at radius
// 23.
constexpr float kFirstRadius = 20;
constexpr Vec3 kFigureScale{1, 2, 1};

float Uniform(std::mt19937& random) {
    return std::uniform_real_distribution<float>(0, 1)(random);
}

/// Up from 0 to `period` and down again as `time` grows by twice the period.
float PingPong(float time, float period) {
    // `period` must be above 0, which lerpSwingQ checks before it calls. With a period of 2, time
    // 5 gives phase 1 and returns 1, and time 3 gives phase 3 and returns 4 - 3 = 1.
    const float phase = std::fmod(std::abs(time), 2 * period);
    return phase <= period ? phase : 2 * period - phase;
}

} // namespace

Quat SceneAudiencesDrawer::ASDAudienceSwingData::lerpSwingQ() const {
    // The way there takes one period and the way back another: with a period of 2, t is 0.5 at
    // time 1, 1 at time 2 and 0.5 again at time 3. A period of 0 or less would divide by zero, so
    // the figure then rests at its start rotation.
    const float t = m_swing_period > 0 ? PingPong(m_swing_acc_time, m_swing_period) / m_swing_period : 0;
    Quat end = m_swing_end_q;
    // The shorter way round, as a blend of rotations takes it.
    if (glm::dot(m_swing_start_q, end) < 0)
        end = -end;
    // A weighted sum of two unit quaternions is shorter than one, and without normalizing it the
    // matrix built from it would distort the figure.
    return glm::normalize(m_swing_start_q * (1 - t) + end * t);
}

Handle<engine::Mesh> SceneAudiencesDrawer::MakeFigureCard() {
    const auto mesh = engine::Create<engine::Mesh>();
    // The origin lies in the middle of the bottom edge, so scaling and swinging leave the figure's
    // foot on its seat.
    mesh->setVertices({{-0.5f, 0, 0}, {0.5f, 0, 0}, {-0.5f, 1, 0}, {0.5f, 1, 0}});
    mesh->setNormals(std::vector(4, -engine::kForward));
    mesh->setUv(0, {{0, 0}, {1, 0}, {0, 1}, {1, 1}});
    mesh->SetTriangles({0, 2, 3, 0, 3, 1});
    return mesh;
}

void SceneAudiencesDrawer::Start() {
    initAudiences();
}

void SceneAudiencesDrawer::OnDestroy() {
    uninitAudiences();
}

void SceneAudiencesDrawer::initAudiences() {
    // The argument fills m_site_poses before the groups are made, and makeAudienceGroup already
    // reads the seats for its first matrices.
    makeAudienceGroups(makeSitePoses());
}

void SceneAudiencesDrawer::uninitAudiences() {
    m_audience_groups.clear();
}

std::vector<int> SceneAudiencesDrawer::makeSitePoses() {
    m_site_poses.clear();
    std::vector<int> free;
    const int groups = int(m_audience_group_configs.size());
    for (int group = 0; group < groups; ++group) {
        const int count = m_audience_group_configs[group].m_audience_count;
        for (int figure = 0; figure < count; ++figure) {
            // Seats are numbered on through all groups: counts of 3 and 2 give seats 0 to 2 and 3
            // to 4. There are as many seats as figures, but a figure may draw a seat from another
            // group's row.
            free.push_back(int(m_site_poses.size()));
            m_site_poses.push_back(makeSitePose(group, groups, figure, count));
        }
    }
    return free;
}

SceneAudiencesDrawer::SADSitePose SceneAudiencesDrawer::makeSitePose(int group_index, int /*group_count*/,
                                                                     int group_audience_index,
                                                                     int group_audience_count) const {
    // Degrees, spread over a half circle whose far end stays open: four figures stand at 0, -45,
    // -90 and -135. The count must be above 0, which holds inside the loop of makeSitePoses.
    const float turn = -(float(group_audience_index) * 180 / float(group_audience_count));
    const Vec3 d = engine::AngleAxis(turn, engine::kUp) * -node()->right();
    // Each further group sits one unit further out and one higher: with a level direction, group 2
    // has radius 22 and height 1.5.
    const float t = float(group_index) + kFirstRadius;
    return {.m_position = {t * d.x, float(group_index) - 0.5f + t * d.y, t * d.z},
            .m_quaternion = engine::AngleAxis(180, engine::kUp),
            .m_scale = kFigureScale};
}

void SceneAudiencesDrawer::makeAudienceGroups(std::vector<int> free_seats) {
    // Each run differs.
    const auto now =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
    std::mt19937 random(static_cast<unsigned>(now.count()));
    m_audience_groups.clear();
    for (const SADAudienceGroupConfig& config : m_audience_group_configs) {
        // A generator of its own for each group keeps the number of draws in one group from
        // changing the seed of the next. The list of free seats is shared, so no seat is given out
        // twice.
        const unsigned seed = std::uniform_int_distribution<unsigned>(1000000, 9999999)(random);
        makeAudienceGroup(seed, config, free_seats);
    }
}

void SceneAudiencesDrawer::makeAudienceGroup(unsigned random_seed, const SADAudienceGroupConfig& group_config,
                                             std::vector<int>& free_seats) {
    SADAudienceGroup group;
    // A negative count would turn into a huge size in the resize below.
    group.m_audience_count = std::max(group_config.m_audience_count, 0);
    group.m_material_property_block.SetTexture("_MainTex", group_config.m_texture);
    group.m_matrixs.resize(group.m_audience_count);
    std::mt19937 random(random_seed);
    for (int i = 0; i < group.m_audience_count; ++i) {
        const SADAudienceDescription description = makeAudienceDescription(random, group_config, free_seats);
        // The index stays -1 when the free seats have run out. Such a figure gets the identity
        // matrix, which keeps matrices and descriptions in step by index.
        const bool seated =
            description.m_site_pose_index >= 0 && description.m_site_pose_index < std::ssize(m_site_poses);
        group.m_matrixs[i] =
            seated ? Placement(description, m_site_poses[description.m_site_pose_index].m_quaternion) : Mat4(1);
        group.m_descriptions.push_back(description);
    }
    m_audience_groups.push_back(std::move(group));
}

SceneAudiencesDrawer::SADAudienceDescription
SceneAudiencesDrawer::makeAudienceDescription(std::mt19937& random, const SADAudienceGroupConfig& group_config,
                                              std::vector<int>& free_seats) const {
    SADAudienceDescription description;
    if (!free_seats.empty()) {
        // The upper bound is inclusive, and for an empty list size() - 1 would wrap round, hence
        // the test before it.
        const auto pick = std::uniform_int_distribution<std::size_t>(0, free_seats.size() - 1)(random);
        description.m_site_pose_index = free_seats[pick];
        free_seats.erase(free_seats.begin() + std::ptrdiff_t(pick));
    }
    ASDAudienceSwingData& swing = description.m_swing_data;
    const float amplitude =
        glm::mix(group_config.m_min_swing_amplitude, group_config.m_max_swing_amplitude, Uniform(random));
    // The swing is a roll about the forward axis, from one side to the other: an amplitude of 10
    // leans the figure from 10 to -10 degrees.
    swing.m_swing_start_q = engine::AngleAxis(amplitude, engine::kForward);
    swing.m_swing_end_q = engine::AngleAxis(-amplitude, engine::kForward);
    swing.m_swing_period = glm::mix(group_config.m_min_swing_period, group_config.m_max_swing_period, Uniform(random));
    // A random starting point within the first way over keeps the figures from swinging in step.
    swing.m_swing_acc_time = swing.m_swing_period * Uniform(random);
    return description;
}

Mat4 SceneAudiencesDrawer::Placement(const SADAudienceDescription& description, const Quat& rotation) const {
    // The caller must have checked the index; both callers do so with `seated`.
    const SADSitePose& seat = m_site_poses[description.m_site_pose_index];
    return engine::TRS(seat.m_position, rotation, seat.m_scale);
}

void SceneAudiencesDrawer::LateUpdate() {
    const Handle<MainSceneRTCamera> main = MainSceneRTCamera::instance();
    // Without a scene camera nothing is drawn and the swing times stand still too.
    if (!main || !main->sceneCamera())
        return;
    updateAudiences(engine::Time::deltaTime(), *main->sceneCamera());
    drawingAudiences(main->sceneCamera());
}

void SceneAudiencesDrawer::updateAudiences(float dt, const engine::Camera& camera) {
    // The times come first, or the matrices would show the swing of the frame before.
    updateAudienceDescriptions(dt);
    updateAudienceMatrixs(dt, camera);
}

void SceneAudiencesDrawer::updateAudienceDescriptions(float dt) {
    for (SADAudienceGroup& group : m_audience_groups)
        for (SADAudienceDescription& description : group.m_descriptions)
            description.m_swing_data.AccSwingTime(dt);
}

void SceneAudiencesDrawer::updateAudienceMatrixs(float /*dt*/, const engine::Camera& camera) {
    // One rotation serves all figures: the cards lie parallel to the view plane instead of each
    // turning towards the camera's position.
    const Quat facing = engine::LookRotation(camera.node()->forward(), engine::kUp);
    for (SADAudienceGroup& group : m_audience_groups) {
        const std::size_t count = std::min(group.m_matrixs.size(), group.m_descriptions.size());
        for (std::size_t j = 0; j < count; ++j) {
            const SADAudienceDescription& description = group.m_descriptions[j];
            const bool seated =
                description.m_site_pose_index >= 0 && description.m_site_pose_index < std::ssize(m_site_poses);
            // The swing is applied first, in the card's own space, and the facing after it, so the
            // figure leans sideways as the camera sees it. The seat's own rotation only serves
            // until this first runs.
            group.m_matrixs[j] =
                seated ? Placement(description, facing * description.m_swing_data.lerpSwingQ()) : Mat4(1);
        }
    }
}

void SceneAudiencesDrawer::drawingAudiences(const Handle<engine::Camera>& camera) const {
    if (!m_mesh || !m_material || !camera)
        return;
    for (const SADAudienceGroup& group : m_audience_groups) {
        if (group.m_audience_count <= 0)
            continue;
        // The count must not exceed the number of matrices, or first() would reach past their end;
        // makeAudienceGroup sizes them alike.
        engine::Graphics::DrawMeshInstanced({.mesh = m_mesh,
                                             .material = m_material,
                                             .subMesh = 0,
                                             .layer = node()->layer(),
                                             .camera = camera,
                                             .properties = group.m_material_property_block},
                                            std::span(group.m_matrixs).first(std::size_t(group.m_audience_count)));
    }
}
