// Films the soft floor shadow of the sample avatar into the package's shadow video: one section for each animator
// state that the shadow controller knows, posed by the clip of that name where the sample has one and by its idle
// elsewhere, twelve frames a second.

#include "avatar/AvatarEx.h"
#include "avatar/animation/ECAnimationManager.h"
#include "avatar/animation/VNAnimationClip.h"
#include "avatar/animation/VNAnimator.h"
#include "avatar/animation/VNAnimatorStateMachine.h"
#include "document/entities/AvatarAnimationSetDataEntity.h"
#include "engine/base/NameHash.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/RenderTexture.h"
#include "engine/scene/Node.h"
#include "engine/video/VideoWriter.h"
#include "render/StudioFloor.h"
#include "states/video/VNVideoController.h"
#include "tools/ToolMain.h"
#include "tools/scene/SampleScene.h"
#include "wardrobe/ECAvatarManager.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cmath>
#include <iostream>

namespace {

namespace fs = std::filesystem;

constexpr int kFramesPerSecond = 12;
/// The video's length: the last section's end.
constexpr int kFrames = 399;
constexpr const char* kIdle = "biao_zhun_zhan_li";
/// The filmed contact shadow's strength and its reach in metres.
constexpr float kContactStrength = 1;
constexpr float kContactReach = 0.3f;
/// The same for the shadow that the light casts, dark and long enough for her legs' shade to swing as she shifts her
/// weight.
constexpr float kCastStrength = 0.8f;
constexpr float kCastReach = 2.5f;
/// The filmed shade is raised to this power, which deepens it where the feet stand and leaves the open floor white.
constexpr double kDeepening = 2;
/// For the hair and the garments to follow the first pose of a section.
constexpr int kSettlingFrames = 10;

struct Section {
    std::string state;
    int start = 0;
};

/// By their start; a frame belongs to the last section that starts at or before it, so the gap after a section
/// goes on with its clip.
std::vector<Section> Sections() {
    std::vector<Section> sections;
    for (const auto& [hash, data] : VNVideoControllerFakeShadow::sections())
        sections.push_back({data.m_name, static_cast<int>(std::lround(data.m_start_time * kFramesPerSecond))});
    std::ranges::sort(sections, {}, &Section::start);
    return sections;
}

void Film(const fs::path& sample, const fs::path& out) {
    const SampleScratch scratch(sample / "server", "avatar-shadow");
    SampleScene scene({.package = sample / "package",
                       .serverData = scratch.server(),
                       .moduleData = scratch.data(),
                       .width = 180,
                       .height = 320,
                       .avatarId = "avatar-1",
                       .seed = 1,
                       .still = false,
                       .effects = true});
    for (int frame = 0; frame < kSettlingFrames; ++frame)
        scene.Frame();
    const Handle<AvatarEx> avatar = ECAvatarManager::mainAvatar();
    const Handle<StudioFloor> floor = Node::FindComponentInScene<StudioFloor>();
    if (!avatar || !avatar->animator() || !floor || !floor->shade())
        throw std::runtime_error("the sample scene has no avatar with an animator, or no floor");
    // Darker and reaching further round the feet than the live floor's shade, which the floor's reflection and its
    // lit colour help to read, so that the filmed shade on its own reads as a soft shadow that moves with her.
    floor->contactStrength = kContactStrength;
    floor->contactReach = kContactReach;
    floor->castStrength = kCastStrength;
    floor->castReach = kCastReach;
    // The animator is driven here alone: each frame plays the state from the time that the frame's step then brings to
    // the video frame's. A paused animator would never finish the change to the state played, and hold one pose.
    // The manager keeps only the clip it plays as a state; every clip of its set that a section is named after
    // becomes one.
    const auto manager = avatar->GetAnimationManager();
    const auto clips = manager ? manager->mainClipSet() : nullptr;
    avatar->SetAnimationManager(nullptr);
    VNAnimator& animator = *avatar->animator();
    VNAnimatorStateMachine& layer = *animator.GetLayer(0)->stateMachine;
    for (const Section& section : clips ? Sections() : std::vector<Section>{}) {
        const auto named =
            std::ranges::find_if(clips->clips, [&](const auto& clip) { return clip && clip->name == section.state; });
        if (named != clips->clips.end() && !layer.FindState(engine::NameHash(section.state)))
            layer.AddState(std::make_shared<VNAnimatorState>(VNAnimatorState{named->shared(), section.state}));
    }

    const int size = floor->shade()->width();
    engine::video::VideoWriter writer(out.string(), size, size, kFramesPerSecond);
    const std::vector<Section> sections = Sections();
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size) * size * 4);
    for (std::size_t s = 0; s < sections.size(); ++s) {
        const std::string& named = sections[s].state;
        const std::string state = layer.FindState(engine::NameHash(named)) ? named : kIdle;
        const auto clip = layer.FindState(engine::NameHash(state));
        if (!clip || !clip->clip)
            throw std::runtime_error("the sample has no idle clip " + std::string(kIdle));
        const float length = clip->clip->length;
        const int end = s + 1 < sections.size() ? sections[s + 1].start : kFrames;
        for (int frame = sections[s].start; frame < end; ++frame) {
            const float seconds = static_cast<float>(frame - sections[s].start) / kFramesPerSecond;
            const float played = std::fmod(seconds - SampleScene::kFrameTime + length, length);
            const int settle = frame == sections[s].start ? kSettlingFrames : 1;
            for (int step = 0; step < settle; ++step) {
                animator.Play(state, 0, played / length, 0);
                scene.Frame();
            }
            const engine::Image shade = floor->shade()->GetImage();
            for (std::size_t i = 0; i < pixels.size(); i += 4) {
                pixels[i] = pixels[i + 1] = pixels[i + 2] =
                    static_cast<std::uint8_t>(std::lround(255 * std::pow(shade.rgba[i] / 255.0, kDeepening)));
                pixels[i + 3] = 255;
            }
            writer.Write(pixels);
        }
        std::cout << "shadow: " << named << " from " << state << std::endl;
    }
    writer.Finish();
}

int Run(int argc, char** argv) {
    std::string sample;
    CLI::App app("Films the sample avatar's floor shadow into SAMPLE/package/resources/Video/shadow.mp4.");
    app.add_option("--sample", sample, "The built sample: the folder that holds package/ and server/")->required();
    CLI11_PARSE(app, argc, argv);
    const fs::path folder = fs::path(sample) / "package" / "resources" / "Video";
    fs::create_directories(folder);
    const fs::path partial = folder / "shadow.mp4.partial";
    Film(sample, partial);
    fs::rename(partial, folder / "shadow.mp4");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    return tools::RunTool("avatar-shadow", 1, [&] { return Run(argc, argv); });
}
