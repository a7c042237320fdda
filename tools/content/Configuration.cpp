/*
 * Writes the heel poses, the body form's files, the camera moves, the environment map and a smoke
 * texture. WriteConfiguration calls a writer for each subject and passes no results between them.
 * Heels, body form and cameras all take the heel height from the studio's tailor, which keeps them
 * agreed on how high the avatar stands.
 */
#include "core/UniformRandom.h"
#include "engine/math/Trigonometry.h"
#include "tools/content/Entities.h"
#include "tools/content/Package.h"
#include "tools/content/art/Environment.h"

#include <glm/gtc/quaternion.hpp>

namespace Sample {
namespace {

Json ToJson(Vec3 v) {
    return {{"x", v.x}, {"y", v.y}, {"z", v.z}};
}

Json ToJson(Quat q) {
    return {{"x", q.x}, {"y", q.y}, {"z", q.z}, {"w", q.w}};
}

// Blends each grade between two rigs: the figure's own at share 0 and the studio's at share 1. H10
// has share 0.5, so it gets half the heel height and rotations halfway along the slerp. Positions
// aren't blended but come from the figure's rig for every grade, and only the left foot is read.
void WriteHeels(const Studio& studio, const Output& output) {
    const Rig& flat = studio.figure.rig();
    const int foot = flat.IndexOf("LeftFoot");
    const int toes = flat.IndexOf("LeftToeBase");
    Json heights;
    Json poses;
    for (const auto& [grade, share] : {std::pair{"H0", 0.0f}, {"H10", 0.5f}, {"H100", 1.0f}}) {
        heights[grade] = share * studio.tailor.heelHeight();
        const auto rotation = [&, t = share](int bone) {
            return ToJson(engine::SlerpInDouble(flat.bones[bone].rotation, studio.rig.bones[bone].rotation, t));
        };
        poses.push_back({{"heelGradeName", grade},
                         {"footRotation", rotation(foot)},
                         {"footPosition", ToJson(flat.bones[foot].position)},
                         {"toeRotation", rotation(toes)},
                         {"toePosition", ToJson(flat.bones[toes].position)}});
    }
    output.JsonResource("Config/heel_height.json", heights);
    output.JsonResource("Config/heelConfig.json", {{"heelInfos", poses}});
}

/// Framed on the standard avatar in H100 shoes.
Json CameraClips(const Studio& studio) {
    const float fieldOfView = studio.stage.at("fieldOfView");
    const auto addPose = [&](Json& clip, const std::string& end, const Json& camera) {
        // The heel height lifts the target along with the avatar, which stands that much higher in
        // the shoes.
        const Vec3 target = studio.head.FromFace(ToVec3(camera.at("at"))) + Vec3(0, studio.tailor.heelHeight(), 0);
        // The distance at which `height` just spans the field of view. A height of 2 at 90 degrees
        // gives 1 / tan(45 degrees) = 1.
        const float distance = camera.at("height").get<float>() / 2 / engine::Tan(glm::radians(fieldOfView) / 2);
        // At yaw 0 the turn is 180 degrees, so the camera sits on the target's +z side and looks
        // towards -z. The pitch acts before the turn; a positive one raises the camera and tilts
        // its view down.
        const Quat rotation = glm::angleAxis(glm::radians(180 - camera.at("yaw").get<float>()), Vec3(0, 1, 0)) *
                              glm::angleAxis(glm::radians(camera.at("pitch").get<float>()), Vec3(1, 0, 0));
        clip[end + "Position"] = ToJson(target - rotation * Vec3(0, 0, distance));
        clip[end + "Rotation"] = ToJson(rotation);
        clip[end + "LookAtPosition"] = ToJson(target);
        clip[end + "FOV"] = fieldOfView;
    };
    const Json& cameras = studio.stage.at("cameras");
    Json clips;
    for (const auto& [name, camera] : cameras.items()) {
        Json clip{{"clipName", name}};
        // Every clip begins at the first camera, so that camera's own clip stands still.
        addPose(clip, "start", cameras.front());
        addPose(clip, "end", camera);
        clips.push_back(clip);
    }
    return {{"clipAdjustInfos", clips}};
}

// The scene file gives the map's name and the RGBM range, the stage recipe the environment itself.
// Taking the range from the scene keeps the encoded picture in step with the value stated there.
void WriteEnvironment(const Studio& studio, const Output& output) {
    const Json scene = ReadJson(studio.assets / "package/resources/Config/scene.json").at("environment");
    const std::string name = scene.at("map");
    const Json& recipe = studio.stage.at("environment");
    const Environment environment(recipe);
    output.Resource(name + "_0.png", ToPng(environment.CubeFaces(recipe.at("size"), scene.at("rgbmRange"))));
    output.JsonResource(name + ".config", environment.Configuration());
}

/// Soft, tiling clouds of grey for the haze of the light to drift through: four octaves of smoothed lattice noise.
Picture SmokeTexture() {
    constexpr int kSize = 128;
    constexpr int kLattice = 8;
    UniformRandom random(4242);
    std::vector<float> lattice(kLattice * kLattice);
    for (float& value : lattice)
        value = static_cast<float>(random.next());
    const auto noise = [&](glm::vec2 at, int period) {
        const glm::vec2 cell = glm::floor(at);
        const glm::vec2 t = glm::smoothstep(glm::vec2(0), glm::vec2(1), at - cell);
        const auto value = [&](int x, int y) {
            // Wraps into 0 to period - 1, negative numbers too, then strides over the shared
            // lattice: at period 4, -1 becomes 3 and reads column 6. The period has to divide
            // kLattice for the stride to be exact. The wrap is what makes opposite edges meet.
            const auto wrap = [period](int i) { return ((i % period) + period) % period * (kLattice / period); };
            return lattice[static_cast<std::size_t>(wrap(y) * kLattice + wrap(x))];
        };
        const int x = static_cast<int>(cell.x);
        const int y = static_cast<int>(cell.y);
        return glm::mix(glm::mix(value(x, y), value(x + 1, y), t.x),
                        glm::mix(value(x, y + 1), value(x + 1, y + 1), t.x), t.y);
    };
    return Picture::Painted({kSize, kSize}, [&](glm::vec2 uv) {
        float sum = 0;
        float weight = 0.5f;
        for (const int period : {1, 2, 4, 8}) {
            sum += weight * noise(uv * static_cast<float>(period), period);
            weight *= 0.5f;
        }
        // 0.9375 is the sum of the four weights, 0.5 + 0.25 + 0.125 + 0.0625.
        const float grey = glm::clamp(sum / 0.9375f, 0.0f, 1.0f);
        return glm::vec4(grey, grey, grey, 1);
    });
}

} // namespace

void WriteConfiguration(const Studio& studio, const Output& output) {
    WriteHeels(studio, output);
    for (const auto& [name, file] : studio.bodyForm.Files(studio.tailor.heelHeight()))
        output.JsonResource(name, file);
    output.JsonResource("Config/camera_clips.json", CameraClips(studio));
    WriteEnvironment(studio, output);
    output.Resource("NewMaterials/SmokeA.png", ToPng(SmokeTexture()));
}

} // namespace Sample
