/*
 * Turns measurements into local positions and scales of bones, which it records with the avatar's
 * transform setter. A full run first solves the height and fills m_height_bone_datas with a base
 * position and scale for each bone. Each action then looks up its bones and records a result
 * computed from that base, not from the bone's present transform, so repeating an action does not
 * add up. A single action therefore relies on the table left by the last full run. Values reach
 * the actions through Form, whose ratio compares the record with the standard and is empty when
 * either is absent.
 */
#include "shaping/BodilyFormAdjusterAction.h"

#include "avatar/AvatarRig.h"
#include "avatar/AvatarTransformSetter.h"
#include "engine/scene/Node.h"
#include "shaping/BodyFormBones.h"

using enum EBodilyFormAdjustType;
using BodyProportions::Coefficients;

namespace {

// Most bones lie along their x axis; the waist's measuring bone is upright.
constexpr glm::bvec3 kLength(true, false, false);
// Picks the axes that take the ratio; the others keep a factor of 1.
constexpr glm::bvec3 kGirth(false, true, true);
constexpr glm::bvec3 kUprightGirth(true, false, true);

/// One step of the whole-body solve.
struct ChainStep {
    // Must also be a key of the base table, or the step logs an error and records nothing.
    std::string_view bone;
    /// The factor on its position; none for the step that scales the neck with the head.
    float Coefficients::*stretch;
    // Topic and label appear just in the error message for a missing bone.
    std::string_view topic;
    std::string_view label;
};

// Order matters when a bone is missing: the solve stops there, and the steps below it are not
// recorded.
constexpr ChainStep kWholeBodyChain[] = {
    {"HeadLine", &Coefficients::Rneu, "HeadLength", "bone"},
    {"Neck1", &Coefficients::Rne, "NeckLength", "bone"},
    {"Neck", nullptr, "NeckScale", "bone"},
    {"Pelvis_low", &Coefficients::Rb, "BodyLength0", "bone0"},
    {"Spine", &Coefficients::Rb, "BodyLength1", "bone1"},
    {"Spine1", &Coefficients::Rb, "BodyLength2", "bone2"},
    {"Spine2", &Coefficients::Rb, "BodyLength3", "bone3"},
    {"Spine3", &Coefficients::Rb, "BodyLength4", "bone4"},
    {"Chest", &Coefficients::Rb, "BodyLength5", "bone5"},
    {"WaistLine", &Coefficients::Rb, "BodyLength6", "bone6"},
    {"LeftLeg_up", &Coefficients::Rl, "LegLength", "bonelu"},
    {"LeftLeg", &Coefficients::Rl, "LegLength", "bonelk"},
    {"LeftLeg_down", &Coefficients::Rl, "LegLength", "boneld"},
    {"LeftFoot_rotate", &Coefficients::Rl, "LegLength", "bonelfr"},
    {"RightLeg_up", &Coefficients::Rl, "LegLength", "boneru"},
    {"RightLeg", &Coefficients::Rl, "LegLength", "bonerk"},
    {"RightLeg_down", &Coefficients::Rl, "LegLength", "bonerd"},
    {"RightFoot_rotate", &Coefficients::Rl, "LegLength", "bonerfr"},
    {"globalscale", &Coefficients::Rhi, "HipHeight", "bone"},
};

// The values come from a server, so their differences are taken in 64 bits.
float Difference(int a, int b) {
    return static_cast<float>(std::int64_t{a} - b);
}

/// Below the standard the hips shrink with the measurement; above it they reach 1.2 at the end of the range.
float HipFactor(int value, int standard, int rangeMax) {
    constexpr float kWidest = 1.2f;
    // Tested first, so the division below is reached only with standard <= value < rangeMax and
    // its divisor is above zero. For a standard of 900 and a range end of 1100, 810 gives 0.9,
    // 1000 gives 1.1, and 1100 or more gives 1.2.
    if (value >= rangeMax)
        return kWidest;
    if (value < standard)
        return static_cast<float>(value) / static_cast<float>(standard);
    return engine::Lerp(1.0f, kWidest, Difference(value, standard) / Difference(rangeMax, standard));
}

float BreastFactor(int chest, int bra, int standardBra) {
    // Both steps drop the fraction: a chest of 860 gives 716, then 119. The rib cage stands above
    // and below the line of the quotient, so a cup step counts for less on a larger chest. With an
    // adjusted bra of 13 and a standard of 10, the factor is 132 / 129, about 1.023.
    const int ribCage = static_cast<int>(std::trunc(static_cast<float>(chest) / 1.2f) * 0.16666667f);
    return static_cast<float>(ribCage + BodilyFormConfig::braValueAdjust(bra)) /
           static_cast<float>(ribCage + standardBra);
}

} // namespace

std::optional<int> BodilyFormAdjusterAction::Form::value(EBodilyFormAdjustType t) const {
    const int* stored = param.find(t);
    return stored ? std::optional(*stored) : std::nullopt;
}

// A standard of zero counts as absent, which keeps it from ever being a divisor.
std::optional<int> BodilyFormAdjusterAction::Form::standard(EBodilyFormAdjustType t) const {
    const auto entry = lerp_data.m_standard_datas.find(t);
    return entry != lerp_data.m_standard_datas.end() && entry->second != 0 ? std::optional(entry->second)
                                                                           : std::nullopt;
}

// A ratio that is present proves that the value and the standard are too. Several actions test it
// and then dereference both without another check.
std::optional<float> BodilyFormAdjusterAction::Form::ratio(EBodilyFormAdjustType t) const {
    if (!value(t) || !standard(t))
        return std::nullopt;
    return static_cast<float>(*value(t)) / static_cast<float>(*standard(t));
}

void BodilyFormAdjusterAction::doActions(const Form& form) {
    // Must come first: every action below reads the base table that this call rebuilds.
    adjustHeight(form);
    for (const BodilyFormConfig::Parameter& parameter : BodilyFormConfig::kParameters)
        doAction(parameter.type, form);
}

void BodilyFormAdjusterAction::doAction(EBodilyFormAdjustType t, const Form& form) {
    const std::optional<float> s = form.ratio(t);
    switch (t) {
    // Head and leg length enter one solve for the whole body, so a change of either redoes all of
    // it.
    case EBFAT_HeadLength:
    case EBFAT_LegLength: return adjustWholeBody(form);
    case EBFAT_SkullCircumference: return adjustSkullCircumference(form);
    case EBFAT_ShoulderWidth: return adjustShoulderWidth(form);
    case EBFAT_Bra: return adjustBra(form);
    case EBFAT_HipCircumference: return adjustHipCircumference(form);
    case EBFAT_ArmLength: return adjustArmLength(form);
    // Both measurements shape the same bones, so either one redoes the whole foot.
    case EBFAT_Shoe:
    case EBFAT_FootHeight: return adjustFoot(form);
    case EBFAT_NeckCircumference: return scaleByRatio(s, kGirth, "adjustNeckCircumference", {{"NeckLine", "bone"}});
    case EBFAT_ChestCircumference: return scaleByRatio(s, kGirth, "adjustChestCircumference", {{"Chest", "bone"}});
    case EBFAT_WaistCircumference:
        return scaleByRatio(s, kUprightGirth, "adjustWaistCircumference", {{"WaistLine", "bone"}});
    case EBFAT_ArmCircumference:
        return scaleByRatio(s, kGirth, "adjustArmCircumference",
                            {{"LeftArm_up", "bonelu"},
                             {"LeftArm_up1", "bonelu1"},
                             {"LeftArm_low", "boneld"},
                             {"RightArm_up", "boneru"},
                             {"RightArm_up1", "boneru1"},
                             {"RightArm_low", "bonerd"}});
    case EBFAT_ThighCircumference:
        return scaleByRatio(s, kGirth, "adjustThighCircumference", {{"LeftLeg_up", "bonel"}, {"RightLeg_up", "boner"}});
    case EBFAT_ShankCircumference:
        return scaleByRatio(s, kGirth, "adjustShankCircumference",
                            {{"LeftLeg_down", "bonel"}, {"RightLeg_down", "boner"}});
    case EBFAT_HandLength:
        return scaleByRatio(s, kLength, "adjustHandLength", {{"LeftHand", "bonel"}, {"RightHand", "boner"}});
    // Types without bones of their own are ignored, which lets doActions pass in the full
    // parameter list.
    default: return;
    }
}

void BodilyFormAdjusterAction::adjustHeight(const Form& form) {
    using namespace BodyProportions;
    // Only rebuilds the base table. The new positions reach the bones when the actions record
    // them; the root's scale is recorded here.
    makeHeightBoneDatasByCoes(
        calculateHeightCoes(makeCalculateCoesInputs(m_main_avatar->bodyTraits(), form.lerp_data, form.standard_data)));
    processScaleByLocalXYZ({m_main_avatar->rootBone(), "Root"}, Vec3(rootScale(form.lerp_data, form.standard_data)));
}

void BodilyFormAdjusterAction::makeHeightBoneDatasByCoes(const Coefficients& coes) {
    // Each entry is overwritten with a scale of 1, so nothing from an earlier height remains. A
    // bone without a stretch factor keeps its listed position.
    for (const BodyFormBones::BaseBone& bone : BodyFormBones::baseBones())
        m_height_bone_datas[bone.name] = {bone.position * (bone.stretch ? coes.*bone.stretch : 1), Vec3(1)};
    // These three names must be in the list of base bones, since at() throws std::out_of_range for
    // an absent key.
    m_height_bone_datas.at("HeadLine").m_scale = Vec3(coes.Rh);
    m_height_bone_datas.at("cloth_up").m_scale.y = coes.Rb;
    m_height_bone_datas.at("cloth_down").m_scale.x = coes.Rl;
}

void BodilyFormAdjusterAction::adjustWholeBody(const Form& form) {
    using namespace BodyProportions;
    const std::optional<float> Ah = form.ratio(EBFAT_HeadLength);
    const std::optional<float> Al = form.ratio(EBFAT_LegLength);
    // The solve needs both ratios; with one absent, the body and m_leg_scale stay as they were.
    if (!Ah || !Al)
        return;
    const Coefficients coes = calculateWholeBodyCoes(
        makeCalculateCoesInputs(m_main_avatar->bodyTraits(), form.lerp_data, form.standard_data), *Ah, *Al);
    adjustWholeBodyByCoes(coes);
    adjustClothByCoes(coes);
    m_leg_scale = coes.Rl;
}

void BodilyFormAdjusterAction::adjustWholeBodyByCoes(const Coefficients& coes) {
    for (const ChainStep& step : kWholeBodyChain) {
        // The list has one name, so an empty result means that this bone is missing. Steps already
        // recorded stay recorded.
        const Bones bones = findBones(fmt::format("adjustWholeBodyByCoes {}", step.topic), {{step.bone, step.label}});
        if (bones.empty())
            return;
        // A null member pointer must not be applied to coes, so the neck step takes its factor
        // from the avatar's traits instead.
        if (step.stretch)
            translateAlongLocalDirectionByRatio(bones.front(), coes.*step.stretch);
        else
            processScaleByLocalXYZ(bones.front(), Vec3(m_main_avatar->bodyTraits().headScale));
    }
}

// Uses findBone, not findBones, so an avatar without one of these bones is passed over without an
// error, and the other is still scaled. The axes match those set in makeHeightBoneDatasByCoes: the
// two factors multiply, so 1.05 from the height and 1.02 from here give 1.071.
void BodilyFormAdjusterAction::adjustClothByCoes(const Coefficients& coes) {
    if (const Bone lower = findBone("cloth_down"); lower.node)
        processScaleByLocalXYZ(lower, {coes.Rl, 1, 1});
    if (const Bone upper = findBone("cloth_up"); upper.node)
        processScaleByLocalXYZ(upper, {1, coes.Rb, 1});
}

void BodilyFormAdjusterAction::scaleByRatio(std::optional<float> ratio, glm::bvec3 axes, std::string_view action,
                                            std::initializer_list<BoneId> ids) {
    // Looked up before the ratio is tested, so a missing bone is logged even when there is nothing
    // to scale. If one bone is missing the list is empty and none is scaled, which keeps left and
    // right alike.
    const Bones bones = findBones(action, ids);
    if (!ratio)
        return;
    // The mix selects by axis: a ratio of 1.1 with kGirth gives (1, 1.1, 1.1).
    for (const Bone& bone : bones)
        processScaleByLocalXYZ(bone, glm::mix(Vec3(1), Vec3(*ratio), axes));
}

void BodilyFormAdjusterAction::adjustSkullCircumference(const Form& form) {
    const Bones bones = findBones("adjustSkullCircumference", {{"Head_crash1", "bone"}});
    const std::optional<float> s = form.ratio(EBFAT_SkullCircumference);
    if (bones.empty() || !s)
        return;
    // A small skull is also a little flatter.
    const float flattening = engine::Lerp(0.97f, 1.0f, engine::InverseLerp(0.85f, 0.95f, *s));
    // At a ratio of 0.9 the flattening is halfway, 0.985, so y is scaled by 0.8865 and x and z by
    // 0.9.
    processScaleByLocalXYZ(bones.front(), {*s, *s * flattening, *s});
}

void BodilyFormAdjusterAction::adjustShoulderWidth(const Form& form) {
    const Bones bones = findBones("adjustShoulderWidth", {{"LeftShoulder", "bonel"}, {"RightShoulder", "boner"}});
    if (!form.ratio(EBFAT_ShoulderWidth))
        return;
    // Half of the extra millimetres to each side, in the units of the scaled skeleton.
    const float extra = Difference(*form.value(EBFAT_ShoulderWidth), *form.standard(EBFAT_ShoulderWidth));
    // An extra 40 gives 0.02 before the division; if the two root ratios multiply to 1.25, the
    // result is 0.016. A width below the standard gives a negative distance and draws the
    // shoulders in.
    const float distance = extra * 0.0005f / (form.lerp_data.m_root_ratio * form.standard_data.m_root_ratio);
    for (const Bone& bone : bones)
        translateAlongLocalDirectionByDistance(bone, distance);
}

void BodilyFormAdjusterAction::adjustBra(const Form& form) {
    std::optional<float> factor;
    // The chest is needed as well as the bra, because the factor is relative to the rib cage.
    // Without it the factor stays empty and nothing is scaled.
    if (form.ratio(EBFAT_Bra) && form.value(EBFAT_ChestCircumference))
        factor = BreastFactor(*form.value(EBFAT_ChestCircumference), *form.value(EBFAT_Bra), *form.standard(EBFAT_Bra));
    scaleByRatio(factor, glm::bvec3(true), "adjustBra", {{"LeftBreast", "bonel"}, {"RightBreast", "boner"}});
}

void BodilyFormAdjusterAction::adjustHipCircumference(const Form& form) {
    constexpr EBodilyFormAdjustType kHip = EBFAT_HipCircumference;
    std::optional<float> factor;
    // The end of the range comes from the interpolated weight data, so the same hip value can give
    // another factor at another weight.
    if (form.ratio(kHip) && form.lerp_data.m_range_values.contains(kHip))
        factor = HipFactor(*form.value(kHip), *form.standard(kHip), form.lerp_data.m_range_values.at(kHip).m_range_max);
    scaleByRatio(factor, kGirth, "adjustHipCircumference", {{"HipsLine", "bone"}});
}

void BodilyFormAdjusterAction::adjustArmLength(const Form& form) {
    // clang-format off
    const Bones bones = findBones("adjustArmLength", {
        {"LeftArm_up", "bonelu"},  {"LeftArm_up1", "bonelu1"},   {"LeftForeArm", "bonelf"},
        {"LeftArm_low", "boneld"}, {"LeftArm_low1", "boneld1"},  {"LeftHand", "bonelh"},
        {"RightArm_up", "boneru"}, {"RightArm_up1", "boneru1"},  {"RightForeArm", "bonerf"},
        {"RightArm_low", "bonerd"}, {"RightArm_low1", "bonerd1"}, {"RightHand", "bonerh"}});
    // clang-format on
    if (const std::optional<float> s = form.ratio(EBFAT_ArmLength)) {
        // Moves each bone in proportion to its base offset and leaves its scale alone, so the arm
        // gets longer but no thicker, and the hand moves without growing.
        for (const Bone& bone : bones)
            translateAlongLocalDirectionByRatio(bone, *s);
    }
}

void BodilyFormAdjusterAction::adjustFoot(const Form& form) {
    // The order is fixed: foot line, foot and arch for one side, then the same for the other. The
    // loop below steps by three and relies on it.
    const Bones bones = findBones("adjustShoe", {{"LeftFootLine", "bonel"},
                                                 {"LeftFoot", "bonel"},
                                                 {"LeftFoot_arch", "bonel"},
                                                 {"RightFootLine", "boner"},
                                                 {"RightFoot", "boner"},
                                                 {"RightFoot_arch", "boner"}});
    const std::optional<float> arch = form.ratio(EBFAT_FootHeight);
    if (!form.ratio(EBFAT_Shoe) || !arch)
        return;
    const float size = static_cast<float>(BodilyFormConfig::shoeValueAdjust(*form.value(EBFAT_Shoe))) /
                       static_cast<float>(*form.standard(EBFAT_Shoe));
    // The foot grows about the foot line, which lies higher in flat shoes.
    const Vec3 lift(0, m_main_avatar->bodyTraits().heelGrade == 0 ? 0.05f : 0, 0);
    // Does not run when a bone was missing, since the list is then empty.
    for (std::size_t side = 0; side < bones.size(); side += 3) {
        // Recorded even when the lift is zero, which puts the line back after a change from flat
        // shoes to heels.
        translateAlongLocalXYZByDistanceXYZ(bones[side], lift);
        processScaleByLocalXYZ(bones[side], Vec3(size));
        // Takes the lift back from the foot, so that raising the line changes the point of growth
        // and not the foot's place at standard size.
        translateAlongLocalXYZByDistanceXYZ(bones[side + 1], -lift);
        processScaleByLocalXYZ(bones[side + 2], {1, *arch, 1});
    }
}

BodilyFormAdjusterAction::Bone BodilyFormAdjusterAction::findBone(std::string_view name) const {
    const Handle<Node> root = m_main_avatar->rootBone();
    // The node is null when the root or the bone is absent. The name is kept as a view for the
    // base table lookup, so its text must outlive the result.
    return {root ? root->Find(BodyFormBones::PathOf(name)) : nullptr, name};
}

BodilyFormAdjusterAction::Bones BodilyFormAdjusterAction::findBones(std::string_view action,
                                                                    std::initializer_list<BoneId> ids) const {
    Bones bones;
    for (const BoneId& id : ids) {
        // All or nothing: the first missing bone is logged by its label and the bones found so far
        // are dropped.
        if (!bones.emplace_back(findBone(id.name)).node) {
            Log::Error("{} error, {} not found", action, id.label);
            return {};
        }
    }
    return bones;
}

// Null when the name is not in the base table, as for every bone before the first adjustHeight.
// The callers then record nothing.
const BodilyFormAdjusterAction::BFAAHeightBoneData*
BodilyFormAdjusterAction::peekBoneData(std::string_view bone_name) const {
    const auto entry = m_height_bone_datas.find(bone_name);
    if (entry != m_height_bone_datas.end())
        return &entry->second;
    Log::Error("Bone data({}) not found", bone_name);
    return nullptr;
}

// The base already includes the height's stretch, so the two multiply: an offset of 0.4, a height
// factor of 1.05 and r = 1.1 give 0.462.
void BodilyFormAdjusterAction::translateAlongLocalDirectionByRatio(const Bone& bone, float r) {
    if (const BFAAHeightBoneData* base = peekBoneData(bone.name))
        m_main_avatar->transformSetter().recordLocalPosition(bone.node, base->m_position * r);
}

// The direction is that of the bone's own base position, so one distance serves both shoulders.
void BodilyFormAdjusterAction::translateAlongLocalDirectionByDistance(const Bone& bone, float d) {
    if (const BFAAHeightBoneData* base = peekBoneData(bone.name))
        m_main_avatar->transformSetter().recordLocalPosition(bone.node, base->m_position +
                                                                            engine::Normalize(base->m_position) * d);
}

// The offset is added after the height's stretch and is not scaled by it.
void BodilyFormAdjusterAction::translateAlongLocalXYZByDistanceXYZ(const Bone& bone, Vec3 d_xyz) {
    if (const BFAAHeightBoneData* base = peekBoneData(bone.name))
        m_main_avatar->transformSetter().recordLocalPosition(bone.node, base->m_position + d_xyz);
}

// The base scale is 1 except for HeadLine, cloth_up and cloth_down, whose height factors are kept
// by this product.
void BodilyFormAdjusterAction::processScaleByLocalXYZ(const Bone& bone, Vec3 local_s) {
    if (const BFAAHeightBoneData* base = peekBoneData(bone.name))
        m_main_avatar->transformSetter().recordLocalScale(bone.node, base->m_scale * local_s);
}
