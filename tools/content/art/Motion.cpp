/*
 * Poses a rig from weighted mixes of named poses and samples the result into clips. The
 * constructor resolves the recipe's turns to bones once, and Blend then applies them to a copy of
 * the rest rig. Body clips start from the stance, add the clip's keys and the cycles, and pass
 * through PlantFeet, which puts the feet back on their places. Eye clips add keys and blinks and
 * use Blend alone. Record samples both kinds over the length given by the clip's body keys.
 */
#include "tools/content/art/Motion.h"

#include "engine/math/Trigonometry.h"

#include <glm/gtc/constants.hpp>

namespace Sample {
namespace {

// The rightmost factor acts first: z, then x, then y.
glm::quat FromEuler(glm::vec3 degrees) {
    const glm::vec3 angles = glm::radians(degrees);
    return glm::angleAxis(angles.y, glm::vec3(0, 1, 0)) * glm::angleAxis(angles.x, glm::vec3(1, 0, 0)) *
           glm::angleAxis(angles.z, glm::vec3(0, 0, 1));
}

/// Adds the mix that keys [time, mix] give at a time, easing from each to the next.
void AddKeys(const Json& keys, float time, std::map<std::string, float>& mix) {
    // Needs at least two keys, in order of time. Before the first key and after the last,
    // smoothstep holds the mix at that key. Between keys at 0 and 2 seconds, time 0.5 gives t =
    // 0.156, so a pose that only the first one names keeps 0.844 of its weight.
    size_t next = 1;
    while (next + 1 < keys.size() && keys[next].at(0).get<float>() < time)
        ++next;
    const float t = glm::smoothstep(keys.at(next - 1).at(0).get<float>(), keys.at(next).at(0).get<float>(), time);
    for (const auto& [pose, weight] : keys[next - 1].at(1).items())
        mix[pose] += weight.get<float>() * (1 - t);
    for (const auto& [pose, weight] : keys[next].at(1).items())
        mix[pose] += weight.get<float>() * t;
}

/// How far the eyes are shut `since` seconds after a blink began: they close faster than they open.
float Blink(float since) {
    // Shut from 0.09 to 0.11 seconds. It is 0 before the start and again after 0.3, so blinks of a
    // whole clip can simply be summed.
    return glm::smoothstep(0.0f, 0.09f, since) - glm::smoothstep(0.11f, 0.3f, since);
}

/// Bends the knee and swings the thigh until the foot is at `target`.
void Reach(Rig& pose, int thigh, int shin, int foot, glm::vec3 target) {
    const glm::vec3 hip = pose.WorldPosition(thigh);
    const glm::vec3 knee = pose.WorldPosition(shin);
    const glm::vec3 lower = pose.WorldPosition(foot) - knee;
    const glm::vec3 upper = knee - hip;
    const float a = glm::length(upper);
    const float b = glm::length(lower);
    const float c = glm::distance(hip, target);
    const auto bendOf = [](float cosine) { return engine::Acos(glm::clamp(cosine, -1.0f, 1.0f)); };
    // The law of cosines gives the angle between thigh and shin that puts the foot at distance c,
    // with 0 for a straight leg; the present angle is subtracted. With both bones 0.4 long, c =
    // 0.8 needs 0 degrees and c = 0.4 needs 120. The clamp leaves the leg straight when the target
    // is out of reach.
    const float bend = bendOf((c * c - a * a - b * b) / (2 * a * b)) - bendOf(glm::dot(upper, lower) / (a * b));
    pose.SetWorldRotation(shin,
                          glm::angleAxis(bend, glm::normalize(glm::cross(upper, lower))) * pose.WorldRotation(shin));
    // The foot now has the right distance from the hip but not the direction, so its position is
    // read again after the knee has turned.
    pose.SetWorldRotation(thigh,
                          RotationBetween(pose.WorldPosition(foot) - hip, target - hip) * pose.WorldRotation(thigh));
}

} // namespace

Choreographer::Choreographer(Rig rest, Json recipe) : m_rest(std::move(rest)), m_recipe(std::move(recipe)) {
    for (const auto& [name, pose] : m_recipe.at("poses").items()) {
        std::vector<Turn>& turns = m_turns[name];
        for (const bool local : {false, true}) {
            for (const Sided& turn : BothSides(pose.value(local ? "twist" : "turn", Json::array()))) {
                const int bone = m_rest.IndexOf(turn.entry.at(0));
                const glm::vec3 mirror = local ? m_rest.bones[bone].mirror : glm::vec3(-1, 1, 1);
                // A mirror reverses the sense of a rotation.
                turns.push_back({bone, ToVec3(turn.entry.at(1)) * (turn.mirrored ? -mirror : glm::vec3(1)),
                                 local ? glm::quat(1, 0, 0, 0) : glm::inverse(m_rest.WorldRotation(bone))});
            }
        }
    }
}

Rig Choreographer::Blend(const Mix& mix) const {
    Rig pose = m_rest;
    // Goes through the recipe's poses, not the mix, so rotations that meet on one bone combine in
    // a fixed order. Names in the mix that the recipe lacks have no effect.
    for (const auto& [name, description] : m_recipe.at("poses").items()) {
        const auto weight = mix.find(name);
        if (weight == mix.end())
            continue;
        for (const Turn& turn : m_turns.at(name))
            pose.bones[turn.bone].rotation *=
                turn.axes * FromEuler(turn.angles * weight->second) * glm::inverse(turn.axes);
        pose.bones[pose.IndexOf("Hips")].position += Vec3Or(description, "shift", glm::vec3(0)) * weight->second;
    }
    return pose;
}

void Choreographer::PlantFeet(Rig& pose) const {
    struct Leg {
        int thigh, shin, foot;
        glm::vec3 target;
        glm::quat turn;
    };
    std::vector<Leg> legs;
    float sink = -1;
    for (const auto& [side, place] : m_recipe.at("feet").items()) {
        Leg leg{pose.IndexOf(side + "UpLeg"),
                pose.IndexOf(side + "Leg"),
                pose.IndexOf(side + "Foot"),
                {},
                FromEuler({0, place.at("turn").get<float>(), 0})};
        leg.target = m_rest.WorldPosition(leg.foot) + ToVec3(place.at("move"));
        const float length = glm::distance(m_rest.WorldPosition(leg.thigh), m_rest.WorldPosition(leg.foot));
        const glm::vec3 span = pose.WorldPosition(leg.thigh) - leg.target;
        // How far the hips must drop for this leg to have its rest length; the larger value wins.
        // With feet right below the hips and a rest length of 0.9, heights of 0.95 and 0.85 give
        // 0.05 and -0.05. The hips sink by 0.05, and the second leg bends to span 0.8.
        sink = std::max(sink, span.y - std::sqrt(length * length - span.x * span.x - span.z * span.z));
        legs.push_back(leg);
    }
    // The leg that carries the weight stays as straight as at rest, and the other one gives.
    pose.bones[pose.IndexOf("Hips")].position.y -= sink;
    for (const Leg& leg : legs) {
        // Replaces the blended thigh rotation, so the leg starts out facing the way its foot is
        // turned. The foot comes last because Reach turns it along with the bones above it.
        pose.SetWorldRotation(leg.thigh, leg.turn * m_rest.WorldRotation(leg.thigh));
        Reach(pose, leg.thigh, leg.shin, leg.foot, leg.target);
        pose.SetWorldRotation(leg.foot, leg.turn * m_rest.WorldRotation(leg.foot));
    }
}

Rig Choreographer::Pose(const Json& mix) const {
    Rig pose = Blend(mix.get<Mix>());
    PlantFeet(pose);
    return pose;
}

float Choreographer::Length(const std::string& clip) const {
    return m_recipe.at("clips").at(clip).at("body").back().at(0);
}

Clip Choreographer::Record(const std::string& name, float frameRate, const std::function<Rig(float)>& poseAt) const {
    const float length = Length(name);
    Clip clip{name, frameRate, {}};
    // Both ends are included: 2 seconds at 30 frames a second make 61 frames.
    for (int frame = 0; frame <= static_cast<int>(std::lround(length * frameRate)); ++frame)
        clip.frames.push_back(poseAt(static_cast<float>(frame) / frameRate));
    return clip;
}

std::vector<Clip> Choreographer::BodyClips() const {
    std::vector<Clip> clips;
    for (const auto& item : m_recipe.at("clips").items()) {
        clips.push_back(
            Record(item.key(), m_recipe.at("bodyFrameRate"), [&](float time) { return BodyPose(item.key(), time); }));
    }
    return clips;
}

Rig Choreographer::BodyPose(const std::string& clip, float time) const {
    Mix mix = m_recipe.at("stance");
    AddKeys(m_recipe.at("clips").at(clip).at("body"), time, mix);
    for (const auto& [pose, cycle] : m_recipe.at("cycles").items()) {
        const float period = (cycle.is_array() ? cycle.at(0) : cycle).get<float>();
        const float start = cycle.is_array() ? cycle.at(1).get<float>() : 0.0f;
        // The start is a fraction of the period: 0.25 begins at the peak. The weight swings
        // between -1 and 1, so the pose is also applied in reverse.
        mix[pose] += std::sin(glm::two_pi<float>() * (time / period + start));
    }
    return Pose(mix);
}

std::vector<Clip> Choreographer::EyeClips() const {
    std::vector<Clip> clips;
    for (const auto& item : m_recipe.at("clips").items()) {
        clips.push_back(Record(item.key(), m_recipe.at("eyeFrameRate"), [&](float time) {
            Mix mix;
            AddKeys(item.value().at("eyes"), time, mix);
            for (const Json& start : item.value().at("blinks"))
                mix["blink"] += Blink(time - start.get<float>());
            return Blend(mix);
        }));
    }
    return clips;
}

} // namespace Sample
