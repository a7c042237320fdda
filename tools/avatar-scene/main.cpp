/*
 * Runs a host program that assembles a named scene around the main avatar and answers commands
 * about it. After a frame, SceneHost compares the avatar and its build count with the pair it
 * handled last, and assembles again when either differs. The light and turn actions change live
 * nodes at once, while a probe request is only stored and is written by the next AfterFrame.
 */
#include "avatar/AvatarEx.h"
#include "engine/platform/Resources.h"
#include "engine/scene/Node.h"
#include "render/CustomLight.h"
#include "tessil/api/face_motion.h"
#include "tools/avatar-scene/Scenes.h"
#include "tools/host/HostMain.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <filesystem>
#include <fstream>

namespace {

// Takes the first match in root order and gives null when no avatar is the main one.
// AssembleAfterBuild and Turn test for null; WriteProbe passes the result on as it is.
Handle<AvatarEx> FindMainAvatar() {
    for (const Handle<Node>& root : Node::roots())
        for (const Handle<AvatarEx>& avatar : root->GetComponentsInChildren<AvatarEx>(true))
            if (avatar->isMainAvatar())
                return avatar;
    return nullptr;
}

/// Assembles the scene after every build of the main avatar, and answers the probe, light and turn lines.
class SceneHost final : public HostExtension {
public:
    void AddOptions(CLI::App& app) override {
        // CLI11 reads an empty string from a check as success and other text as the error to show.
        app.add_option("--scene", m_scene, "The scene to assemble on the main avatar")
            ->check([](const std::string& name) { return Scenes::Exists(name) ? "" : "no scene of that name"; });
        app.add_option("--numbers", m_numbersOver,
                       "JSON laid over the scene's numbers from the package, as in Config/scenes.json");
        app.add_option("--camera", "The folder of PNG and JPEG pictures that the front camera shows, in name order")
            ->check(CLI::ExistingDirectory)
            ->each([](const std::string& folder) {
                // Made absolute while options are parsed, so a later change of working directory
                // does not move the folder.
                AModules_FaceMotion_SetCameraFolder(std::filesystem::absolute(folder).c_str());
            });
    }

    void AfterFrame() override {
        // Assembly comes first, so a probe asked for before a rebuild describes the new scene.
        AssembleAfterBuild();
        // The exchange clears the request before WriteProbe runs, so a write that throws is not
        // tried again after the next frame.
        if (!m_probePath.empty())
            WriteProbe(std::exchange(m_probePath, {}), std::exchange(m_probeSkin, false));
    }

    bool RunAction(const Json& line) override {
        if (line.at("do") == "light") {
            AimLight(line);
            return true;
        }
        if (line.at("do") == "turn") {
            Turn(line);
            return true;
        }
        if (line.at("do") != "probe")
            return false;
        // Written after the next frame, with what that frame made.
        m_probePath = line.at("path").get<std::string>();
        m_probeSkin = line.value("skin", false);
        return true;
    }

private:
    void AssembleAfterBuild() {
        const Handle<AvatarEx> avatar = FindMainAvatar();
        // The same avatar going from build 1 to build 2 passes this test, and so does another
        // avatar with an equal count.
        if (!avatar || (avatar == m_avatar && avatar->buildCount() == m_builds))
            return;
        m_avatar = avatar;
        m_builds = avatar->buildCount();
        // A count of 0 is remembered but assembles nothing; the later change to 1 then differs
        // from it and does.
        if (m_builds == 0)
            return;
        // Loaded at the first assembly and kept for later ones. The parse allows comments, and a
        // file that does not load counts as an empty object.
        if (m_numbers.is_null()) {
            const std::optional<std::string> text = engine::Resources::LoadText("Config/scenes.json");
            m_numbers = text ? Json::parse(*text, nullptr, true, true) : Json::object();
            // A merge patch goes key by key: {"a": null} removes "a", and an array replaces the
            // old one whole. Only the chosen scene's entry is touched, and it is created when
            // absent.
            if (!m_numbersOver.empty())
                m_numbers[m_scene].merge_patch(Json::parse(m_numbersOver));
        }
        Scenes::Assemble(m_scene, avatar, m_numbers.value(m_scene, Json::object()));
    }

    /// Points a light of the scene's settings from another side, and sets its intensity when the line gives one.
    static void AimLight(const Json& line) {
        const std::string name = line.at("name");
        const Handle<Node> node = Node::FindInScene("CustomLightRoot/" + name);
        const Handle<CustomLight> light = node ? node->GetComponent<CustomLight>() : nullptr;
        if (!light)
            throw std::runtime_error(fmt::format("the scene has no light {}", name));
        const Json& from = line.at("from");
        // `from` names the side the light comes from, so it is negated to get the way it faces:
        // [0, 0, 2] gives (0, 0, -2).
        node->setRotation(
            engine::LookRotation(-Vec3(from.at(0).get<float>(), from.at(1).get<float>(), from.at(2).get<float>())));
        if (const auto intensity = line.find("intensity"); intensity != line.end())
            light->m_intensity = intensity->get<float>();
    }

    /// Turns the main avatar, and places it when the line gives a position, as Avatar+SetProperties would: one just
    /// created from photographs has no id to name it by until it is uploaded.
    static void Turn(const Json& line) {
        const Handle<AvatarEx> avatar = FindMainAvatar();
        if (!avatar)
            throw std::runtime_error("there is no main avatar to turn");
        const auto vector = [](const Json& xyz) {
            return Vec3(xyz.at(0).get<float>(), xyz.at(1).get<float>(), xyz.at(2).get<float>());
        };
        // The rotation is required and the position optional. Both are relative to the parent
        // node.
        avatar->node()->setLocalEulerAngles(vector(line.at("rotation")));
        if (const auto position = line.find("position"); position != line.end())
            avatar->node()->setLocalPosition(vector(*position));
    }

    static void WriteProbe(const std::string& path, bool withSkin) {
        std::ofstream file(path);
        file << Scenes::Probe(FindMainAvatar(), withSkin).dump(2) << '\n';
        // A stream that failed to open stays failed through the output, so this one test covers
        // that case too.
        if (!file)
            throw std::runtime_error(fmt::format("cannot write {}", path));
    }

    std::string m_scene = "plain";
    std::string m_numbersOver;
    // Null means not loaded yet.
    Json m_numbers;
    Handle<AvatarEx> m_avatar;
    int m_builds = 0;
    // Empty when no probe is waiting. A second request before the next frame replaces the first.
    std::string m_probePath;
    bool m_probeSkin = false;
};

} // namespace

int main(int argc, char** argv) {
    SceneHost scenes;
    return HostMain(argc, argv, "avatar-scene", scenes);
}
