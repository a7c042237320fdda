#pragma once

#include "core/Types.h"
#include "engine/graphics/PropertyBlock.h"
#include "engine/scene/Component.h"

#include <random>

namespace engine {
class Camera;
class Material;
class Mesh;
class Texture;
} // namespace engine

/// Scene dressing: a half-circle of audience figures round the origin, one instanced draw per group, each group with
/// its own texture. Every figure faces the main scene camera and swings slowly from side to side. The figure card shows
/// its face towards -z, so that it faces a camera whose forward it takes.
class SceneAudiencesDrawer : public engine::Component {
public:
    struct SADAudienceGroupConfig {
        int m_audience_count = 0;
        Handle<engine::Texture> m_texture;
        /// Degrees.
        float m_min_swing_amplitude = 0;
        float m_max_swing_amplitude = 0;
        /// Seconds.
        float m_min_swing_period = 1;
        float m_max_swing_period = 1;
    };

    struct SADSitePose {
        Vec3 m_position{0};
        Quat m_quaternion = engine::kNoRotation;
        Vec3 m_scale{1};
    };

    struct ASDAudienceSwingData {
        Quat m_swing_start_q = engine::kNoRotation;
        Quat m_swing_end_q = engine::kNoRotation;
        float m_swing_period = 1;
        float m_swing_acc_time = 0;

        void AccSwingTime(float dt) { m_swing_acc_time += dt; }
        /// From the start to the end and back, once a period there and back.
        Quat lerpSwingQ() const;
    };

    struct SADAudienceDescription {
        int m_site_pose_index = -1;
        ASDAudienceSwingData m_swing_data;
    };

    struct SADAudienceGroup {
        int m_audience_count = 0;
        engine::PropertyBlock m_material_property_block;
        std::vector<Mat4> m_matrixs;
        std::vector<SADAudienceDescription> m_descriptions;
    };

    /// A card one unit wide and high that stands on its bottom edge and shows its face towards -z, for `m_mesh`.
    static Handle<engine::Mesh> MakeFigureCard();

    /// Seats and groups anew, with new random choices.
    void initAudiences();
    void uninitAudiences();

    /// Every seat, and the list of their indices, all free.
    std::vector<int> makeSitePoses();
    SADSitePose makeSitePose(int group_index, int group_count, int group_audience_index,
                             int group_audience_count) const;
    void makeAudienceGroups(std::vector<int> free_seats);

    void updateAudiences(float dt, const engine::Camera& camera);
    void updateAudienceDescriptions(float dt);
    void updateAudienceMatrixs(float dt, const engine::Camera& camera);
    void drawingAudiences(const Handle<engine::Camera>& camera) const;

    Handle<engine::Mesh> m_mesh;
    Handle<engine::Material> m_material;
    std::vector<SADAudienceGroupConfig> m_audience_group_configs;
    std::vector<SADAudienceGroup> m_audience_groups;
    std::vector<SADSitePose> m_site_poses;

private:
    void Start() override;
    void LateUpdate() override;
    void OnDestroy() override;

    void makeAudienceGroup(unsigned random_seed, const SADAudienceGroupConfig& group_config,
                           std::vector<int>& free_seats);
    SADAudienceDescription makeAudienceDescription(std::mt19937& random, const SADAudienceGroupConfig& group_config,
                                                   std::vector<int>& free_seats) const;
    Mat4 Placement(const SADAudienceDescription& description, const Quat& rotation) const;
};
