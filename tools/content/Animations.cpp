/*
 * Turns the clips and the pose that a Choreographer makes from the motion recipe into resource
 * files. A clip is a row of whole rigs, one per frame; ClipSetFile takes it apart by bone and
 * channel, and ToCurve compares the values with the rest rig and leaves out those that stay at
 * rest. A separate options file sorts clip names into weighted groups.
 */
#include "avatar/animation/ECAnimationOptionsData.h"
#include "avatar/animation/VNAnimationClip.h"
#include "document/entities/AvatarAnimationSetDataEntity.h"
#include "engine/base/NameHash.h"
#include "tools/content/Entities.h"
#include "tools/content/Package.h"
#include "tools/content/art/Motion.h"

namespace Sample {
namespace {

using NodeCurve = VNAnimationClip::NodeCurve;
// The order is shared with ChannelOf, where 0 to 2 are the position's x, y, z and 3 to 6 the
// rotation's x, y, z, w. Changing one side alone would store values under the wrong curve.
constexpr std::array kChannels{&NodeCurve::translateX, &NodeCurve::translateY, &NodeCurve::translateZ,
                               &NodeCurve::rotateX,    &NodeCurve::rotateY,    &NodeCurve::rotateZ,
                               &NodeCurve::rotateW};

/// A channel of a bone. Rotations are kept on the rest rotation's side of the sphere, so that curves do not jump.
float ChannelOf(const Bone& bone, const Bone& rest, int channel) {
    // q and -q are the same rotation. With a rest w of 1, a frame of (0, 0, 0.1, -0.995) has a
    // negative dot product and becomes (0, 0, -0.1, 0.995), close to its neighbours.
    const Quat q = glm::dot(bone.rotation, rest.rotation) < 0 ? -bone.rotation : bone.rotation;
    // The components are laid out by hand, so the channel order does not depend on how the
    // quaternion stores them.
    return channel < 3 ? bone.position[channel] : Vec4(q.x, q.y, q.z, q.w)[channel - 3];
}

/// None for a channel that never leaves its rest value; a constant one has only its two ends.
std::optional<engine::AnimationCurve> ToCurve(const Clip& clip, const Rig& rest, int bone, int channel) {
    constexpr float kStill = 1e-6f;
    std::vector<float> values;
    for (const Rig& frame : clip.frames)
        values.push_back(ChannelOf(frame.bones[bone], rest.bones[bone], channel));
    // A clip needs at least one frame, since minmax requires a range that is not empty.
    const auto [least, most] = std::ranges::minmax(values);
    if (most - least < kStill) {
        // A channel held still away from rest must be kept, or the bone would lose that offset.
        if (std::abs(least - ChannelOf(rest.bones[bone], rest.bones[bone], channel)) < kStill)
            return std::nullopt;
        return engine::AnimationCurve::Linear(0, least, clip.length(), least);
    }
    std::vector<engine::Keyframe> keys;
    for (size_t i = 0; i < values.size(); ++i) {
        // The neighbours are clamped at the ends, so `after - before` is 1 at the first and last
        // key and 2 between them. It cannot be 0, because a single frame counts as still and has
        // returned above.
        const size_t before = i == 0 ? i : i - 1;
        const size_t after = std::min(i + 1, values.size() - 1);
        // A key beside a hold is flat, or a blink would overshoot.
        const bool runs = (values[i] - values[before]) * (values[after] - values[i]) > 0 || after - before == 1;
        // The slope is in units per second: values 0, 1, 3 at 30 frames per second give the middle
        // key (3 - 0) * 30 / 2 = 45. For 0, 1, 1 or 0, 1, 0 the product of the two steps is not
        // positive, so the middle key is flat. End keys take the slope of their one step.
        const float slope =
            runs ? (values[after] - values[before]) * clip.frameRate / static_cast<float>(after - before) : 0;
        keys.push_back({static_cast<float>(i) / clip.frameRate, values[i], slope, slope});
    }
    return engine::AnimationCurve(std::move(keys));
}

/// A clip moves only the bones of its rest pose: `bones`, or all when that is empty.
Bytes ClipSetFile(const std::vector<Clip>& clips, const Rig& rest, const std::vector<int>& bones) {
    const auto set = MakeRef<ADE::AvatarAnimationSetDataEntity>();
    for (const Clip& clip : clips) {
        const auto stored = set->clips.emplace_back(MakeRef<VNAnimationClip>());
        stored->name = clip.name;
        stored->length = clip.length();
        stored->frameRate = clip.frameRate;
        stored->frameCount = static_cast<std::int32_t>(clip.frames.size());
        stored->isLooping = true;
        stored->setInitPose(ToSkeleton(rest, bones));
        // The loop covers the whole rig whatever `bones` holds; that list narrows only the pose
        // stored above.
        for (int bone = 0; bone < static_cast<int>(rest.bones.size()); ++bone) {
            NodeCurve node{rest.bones[bone].name, engine::NameHash(rest.bones[bone].name)};
            for (int channel = 0; channel < static_cast<int>(kChannels.size()); ++channel)
                node.*kChannels.at(channel) = ToCurve(clip, rest, bone, channel);
            // A bone whose channels all stayed at rest gets no entry.
            if (std::ranges::any_of(kChannels, [&](auto channel) { return (node.*channel).has_value(); }))
                stored->nodeCurves.push_back(std::move(node));
        }
    }
    return FileOf(*set);
}

Bytes OptionsFile(const Json& recipe) {
    ECAnimationOptionsData options;
    // States "a", "b" are stored as "a", "b", "b", which leaves both real ones to be drawn. The
    // list must not be empty, as back() needs an element.
    const auto add = [&](GroupOptionEnum type, float weight, std::vector<std::string> states) {
        states.push_back(states.back()); // A group's last state is never drawn.
        options.groups.push_back({.weight = weight, .type = type, .states = std::move(states)});
    };
    const Json& groups = recipe.at("options");
    add(GroupOptionEnum::Standard, groups.at("standard").at("weight"), groups["standard"].at("clips"));
    add(GroupOptionEnum::NonStandard, groups.at("nonStandard").at("weight"), groups["nonStandard"].at("clips"));
    std::vector<std::string> all;
    for (const auto& [name, clip] : recipe.at("clips").items())
        all.push_back(name);
    // The eye group offers each clip named in the recipe, not just those of the two body groups.
    add(GroupOptionEnum::Eye, 1, all);
    return FileOf(options);
}

} // namespace

void WriteAnimations(const Studio& studio, const Output& output) {
    const Json recipe = studio.Recipe("motion");
    const Choreographer choreographer(studio.rig, recipe);
    std::vector<int> eyeBones;
    for (const Sided& name : BothSides(recipe.at("eyeBones")))
        eyeBones.push_back(studio.rig.IndexOf(name.entry));
    // The empty list stores the full rest pose, while the eye set below stores only the eye bones.
    output.Resource("SdkApp/Animations/ClipSet/clipSet.bytes", ClipSetFile(choreographer.BodyClips(), studio.rig, {}));
    output.Resource("SdkApp/Animations/ClipSet/eyesClipSet.bytes",
                    ClipSetFile(choreographer.EyeClips(), studio.rig, eyeBones));
    output.Resource("SdkApp/Animations/Options/bzzl.bytes", OptionsFile(recipe));
    output.Resource("SdkApp/Poses/ScreenCapturePoseSkeletonData.bytes",
                    FileOf(*ToSkeleton(choreographer.Pose(recipe.at("stance")))));
}

} // namespace Sample
