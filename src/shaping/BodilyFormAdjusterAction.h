#pragma once

#include "core/Types.h"
#include "shaping/BodyProportions.h"

#include <map>
#include <optional>
#include <string_view>

class AvatarRig;

/// Turns the measurements into bone overrides of one avatar. It only records them in the avatar's transform setter,
/// always starting from the base data of the last full run. A missing bone is logged; a missing measurement skips its
/// action.
class BodilyFormAdjusterAction {
public:
    /// What every action reads.
    struct Form {
        const AvatarBodilyFormParam& param;
        const BodilyFormLerpData& lerp_data;
        const BodilyFormConfig::BFCStandardData& standard_data;

        std::optional<int> value(EBodilyFormAdjustType t) const;
        std::optional<int> standard(EBodilyFormAdjustType t) const;
        /// The value over the standard value.
        std::optional<float> ratio(EBodilyFormAdjustType t) const;
    };

    explicit BodilyFormAdjusterAction(Handle<AvatarRig> main_avatar) : m_main_avatar(main_avatar) {}

    /// The height adjustment, then every measurement.
    void doActions(const Form& form);
    void doAction(EBodilyFormAdjustType t, const Form& form);

    /// The factor on the legs' length in the last solve.
    float legScale() const { return m_leg_scale; }

private:
    /// A bone's placement once the height is applied.
    struct BFAAHeightBoneData {
        Vec3 m_position;
        Vec3 m_scale;
    };

    /// A bone by its name, and by the word that the log uses for it.
    struct BoneId {
        std::string_view name;
        std::string_view label;
    };

    struct Bone {
        Handle<Node> node;
        std::string_view name;
    };
    using Bones = std::vector<Bone>;

    void adjustHeight(const Form& form);
    void makeHeightBoneDatasByCoes(const BodyProportions::Coefficients& coes);
    void adjustWholeBody(const Form& form);
    void adjustWholeBodyByCoes(const BodyProportions::Coefficients& coes);
    void adjustClothByCoes(const BodyProportions::Coefficients& coes);

    /// Scales the bones by `ratio` along the axes marked in `axes`.
    void scaleByRatio(std::optional<float> ratio, glm::bvec3 axes, std::string_view action,
                      std::initializer_list<BoneId> ids);
    void adjustSkullCircumference(const Form& form);
    void adjustShoulderWidth(const Form& form);
    void adjustBra(const Form& form);
    void adjustHipCircumference(const Form& form);
    void adjustArmLength(const Form& form);
    void adjustFoot(const Form& form);

    Bone findBone(std::string_view name) const;
    /// All of the bones, or none after logging the first that is missing.
    Bones findBones(std::string_view action, std::initializer_list<BoneId> ids) const;
    const BFAAHeightBoneData* peekBoneData(std::string_view bone_name) const;

    void translateAlongLocalDirectionByRatio(const Bone& bone, float r);
    void translateAlongLocalDirectionByDistance(const Bone& bone, float d);
    void translateAlongLocalXYZByDistanceXYZ(const Bone& bone, Vec3 d_xyz);
    void processScaleByLocalXYZ(const Bone& bone, Vec3 local_s);

    Handle<AvatarRig> m_main_avatar;
    std::map<std::string_view, BFAAHeightBoneData> m_height_bone_datas;
    float m_leg_scale = 1;
};
