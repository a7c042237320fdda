// Takes the photographs that stand in for a user's own: two faces of the sample, each from the front and in profile,
// and the backdrop alone, and a clip of the sample avatar's face that stands in for the front camera, all through the
// module's renderer in the studio's light. The same cameras take an avatar made from two photographs, or any avatar
// of the server, for measuring one against the other.

#include "avatar/AvatarEx.h"
#include "avatar/AvatarHelper.h"
#include "avatar/TestFaceMotion.h"
#include "avatar/parts/AvatarHeadPart.h"
#include "document/entities/IDParameterTable.h"
#include "engine/base/NameHash.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/Screen.h"
#include "engine/scene/Node.h"
#include "tessil/api/face.h"
#include "tools/ToolMain.h"
#include "tools/scene/PortraitCamera.h"
#include "tools/scene/SampleScene.h"
#include "wardrobe/ECAvatarManager.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <fstream>
#include <functional>
#include <iostream>
#include <optional>

namespace {

namespace fs = std::filesystem;

/// Frames for the hair and the garments to come to rest after a change.
constexpr int kSettlingFrames = 10;
constexpr float kProfileTurn = 90;

/// Where the server's data and the module's own live: a scratch copy that goes at the end, or a folder that keeps
/// them from one run to the next, which takes a copy of the sample's server data the first time.
class Workplace {
public:
    Workplace(const fs::path& sample, const fs::path& kept) {
        if (kept.empty()) {
            m_scratch.emplace(sample / "server", "avatar-photos");
            m_root = m_scratch->root;
            return;
        }
        m_root = kept;
        fs::create_directories(m_root);
        if (!fs::exists(server()))
            fs::copy(sample / "server", server(), fs::copy_options::recursive);
        fs::create_directories(data());
    }

    fs::path server() const { return m_scratch ? m_scratch->server() : m_root / "server"; }
    fs::path data() const { return m_scratch ? m_scratch->data() : m_root / "data"; }

private:
    std::optional<SampleScratch> m_scratch;
    fs::path m_root;
};

/// Writes each request that the server gets into FOLDER/requests/, numbered in order, and a line for it into
/// FOLDER/requests.txt: its number, method, path and message id.
class RequestLog {
public:
    explicit RequestLog(fs::path folder) : m_folder(std::move(folder)) {
        fs::create_directories(m_folder / "requests");
        m_list.open(m_folder / "requests.txt");
    }

    void operator()(const server::Request& request) {
        const std::string number = fmt::format("{:04}", m_count++);
        std::ofstream(m_folder / "requests" / number, std::ios::binary)
            .write(request.body.data(), static_cast<std::streamsize>(request.body.size()));
        const std::string message = request.Header("x-message-id");
        m_list << number << ' ' << request.method << ' ' << request.path << ' ' << (message.empty() ? "-" : message)
               << std::endl;
    }

private:
    fs::path m_folder;
    std::ofstream m_list;
    int m_count = 0;
};

/// A third of a second of the camera's 15 frames a second.
constexpr int kCameraFramesAPose = 5;

/// A frame of the camera clip: the head turned by Euler angles in degrees, with expression weights in percent.
struct CameraPose {
    const char* name;
    Vec3 turn;
    std::vector<std::pair<const char*, std::uint8_t>> weights;
};

/// What a front camera would see of someone who turns, tilts and nods, opens the jaw and closes the eyes.
const std::vector<CameraPose>& CameraClip() {
    static const auto& kClip = *new std::vector<CameraPose>{
        {"00-front", {0, 0, 0}, {}},
        {"01-turned-left", {0, 25, 0}, {}},
        {"02-turned-right", {0, -25, 0}, {}},
        {"03-tilted-left", {0, 0, 15}, {}},
        {"04-tilted-right", {0, 0, -15}, {}},
        {"05-nodding", {12, 0, 0}, {}},
        {"06-jaw-open", {0, 0, 0}, {{"jawOpen", 100}}},
        {"07-eyes-closed", {0, 0, 0}, {{"eyeCloseLeft", 100}, {"eyeCloseRight", 100}}},
        {"08-smiling", {0, 0, 0}, {{"smile", 100}, {"browRaise", 100}}},
    };
    return kClip;
}

class Photographer {
public:
    Photographer(const fs::path& sample, fs::path out, const fs::path& kept = {}, RequestLog* log = nullptr)
        : m_place(sample, kept), m_out(std::move(out)),
          m_scene({.package = sample / "package",
                   .serverData = m_place.server(),
                   .moduleData = m_place.data(),
                   .width = PortraitCamera::kWidth,
                   .height = PortraitCamera::kHeight,
                   .avatarId = "",
                   .seed = 1,
                   .still = true,
                   // Stand-ins for photographs, which the face fit is measured against.
                   .effects = false,
                   .watch = log ? SampleScene::Watch(std::ref(*log)) : SampleScene::Watch()}) {}

    void Sitting(const std::string& id, const std::string& front, const std::string& side) {
        Seat(id);
        Portraits(front, side);
    }

    /// Makes `id`, an avatar of role "demo", the main avatar.
    void Seat(const std::string& id) {
        m_scene.Ask("User", "SetLoginData", {{"roleId", "demo"}, {"lastAvatarId", id}});
        m_scene.Ask("AvatarManager", "LoadAndBuildMainAvatar", Json::object());
    }

    /// The avatar that the creation state makes from these two photographs, as the photo models sat.
    void Created(const fs::path& frontPhoto, const fs::path& sidePhoto, const std::string& front,
                 const std::string& side) {
        m_scene.Ask("User", "SetLoginData", {{"roleId", "demo"}, {"lastAvatarId", ""}});
        const std::string frontBytes = ReadFile(frontPhoto);
        const std::string sideBytes = ReadFile(sidePhoto);
        AModules_FaceTexGenerator_SetStillImages(
            reinterpret_cast<const std::uint8_t*>(frontBytes.data()), static_cast<std::int32_t>(frontBytes.size()),
            reinterpret_cast<const std::uint8_t*>(sideBytes.data()), static_cast<std::int32_t>(sideBytes.size()));
        m_scene.Ask("CreateAvatarState", "Enter", Json::object());
        m_scene.Await("OnAvatarCreated");
        // The build goes on after the announcement.
        for (int frame = 0; frame < 3 * kSettlingFrames; ++frame)
            m_scene.Frame();
        Portraits(front, side);
    }

    /// Uploads the created avatar as a new one of role "demo" and returns its id.
    std::string Upload() {
        const Json answer = m_scene.Ask("CreateAvatarState", "ServerCreateAvatar", Json::object());
        if (answer.value("errorCode", -1) != 0)
            throw std::runtime_error("the upload failed: " + answer.dump());
        return answer.at("avatarId").get<std::string>();
    }

    /// The clip of the main avatar that stands in for the front camera, with the camera fixed where her front portrait
    /// would have it.
    void Camera(const fs::path& folder) {
        AvatarEx& avatar = *ECAvatarManager::mainAvatar();
        Turn(0);
        PortraitCamera::Aim(PortraitCamera::Place(PortraitCamera::HeadOf(avatar)));
        // The head turns about the point between the eyes, as a head on its neck would, and stays in the picture.
        const Vec3 eyes = PortraitCamera::HeadOf(avatar).eyes;
        const Vec3 rest = avatar.node()->position();
        const Handle<TestFaceMotion> expressions = avatar.node()->AddComponent<TestFaceMotion>();
        const std::shared_ptr<AvatarHeadPart> head = avatar.headPart();
        expressions->BindAvatar(avatar.avatarData(), head->mainMeshRenderer(), AvatarHelper::GetStandardHeadMeshData(),
                                head->curGenFaceHeadDiffMeshData());
        for (const CameraPose& pose : CameraClip()) {
            for (const char* shape : {"jawOpen", "smile", "eyeCloseLeft", "eyeCloseRight", "browRaise"})
                expressions->weights()->SetByteParam(static_cast<std::uint32_t>(engine::NameHash(shape)), 0);
            for (const auto& [shape, weight] : pose.weights)
                expressions->weights()->SetByteParam(static_cast<std::uint32_t>(engine::NameHash(shape)), weight);
            if (!expressions->BakeWeights())
                throw std::runtime_error("the sample head takes no motion expressions");
            avatar.node()->setLocalEulerAngles(pose.turn);
            avatar.node()->setPosition(eyes + avatar.node()->localRotation() * (rest - eyes));
            Settle();
            for (int frame = 0; frame < kCameraFramesAPose; ++frame)
                Save(folder / fmt::format("{}-{}.png", pose.name, frame));
        }
        engine::DestroyImmediate(expressions);
        avatar.node()->setPosition(rest);
    }

    /// The same camera as the last picture, with nobody in front of it.
    void Backdrop(const std::string& name) {
        m_scene.Ask("AvatarManager", "UnloadOtherAvatar", Json::object());
        Settle();
        Save(name);
    }

private:
    static std::string ReadFile(const fs::path& path) {
        std::ifstream file(path, std::ios::binary);
        if (!file)
            throw std::runtime_error("cannot read " + path.string());
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }

    void Portraits(const std::string& front, const std::string& side) {
        Turn(0);
        Shoot(front, 0);
        Turn(kProfileTurn);
        // The camera stays where the face looked before the turn, as a photographer's would.
        Shoot(side, -kProfileTurn);
    }

    /// The main avatar itself, as Avatar+SetProperties would turn it: a created one has no id to name it by yet.
    void Turn(float degrees) {
        ECAvatarManager::mainAvatar()->node()->setLocalEulerAngles({0, degrees, 0});
        Settle();
    }

    void Shoot(const std::string& name, float turn) {
        PortraitCamera::Aim(PortraitCamera::Place(PortraitCamera::HeadOf(*ECAvatarManager::mainAvatar()), turn));
        Settle();
        Save(name);
    }

    void Settle() {
        for (int frame = 0; frame < kSettlingFrames; ++frame)
            m_scene.Frame();
    }

    void Save(const std::string& name) const { Save(m_out / name); }
    void Save(const fs::path& file) const {
        engine::Image frame = engine::Screen::ReadFrame();
        // A photograph has no transparency, whatever the frame's alpha holds.
        for (std::size_t alpha = 3; alpha < frame.rgba.size(); alpha += 4)
            frame.rgba[alpha] = 255;
        const std::vector<std::uint8_t> png = engine::EncodePng(frame);
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }

    // The module writes to both, and the photographs must not depend on an earlier run unless the caller keeps them.
    Workplace m_place;
    fs::path m_out;
    SampleScene m_scene;
};

void TakePhotographs(const fs::path& sample) {
    const fs::path out = sample / "photos";
    const fs::path partial = sample / "photos.partial";
    const fs::path camera = sample / "camera";
    const fs::path partialCamera = sample / "camera.partial";
    for (const fs::path& folder : {partial, partialCamera}) {
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    {
        Photographer photographer(sample, partial);
        photographer.Sitting("model-a", "front.png", "side.png");
        photographer.Sitting("model-b", "front-b.png", "side-b.png");
        photographer.Backdrop("no-face.png");
        // The clip is of the sample avatar, whose head has the standard face that the tracker reads a face against.
        // The photo models' faces are far from it on purpose, their brows set high and their mouths low.
        photographer.Seat("avatar-1");
        photographer.Camera(partialCamera);
    }
    fs::remove_all(out);
    fs::rename(partial, out);
    fs::remove_all(camera);
    fs::rename(partialCamera, camera);
}

int Run(int argc, char** argv) {
    std::string sample;
    std::vector<std::string> create;
    std::string sitter;
    std::string out;
    std::string kept;
    bool upload = false;
    bool requests = false;
    CLI::App app("Photographs the sample's photo models into SAMPLE/photos; or, with --out, as front.png and "
                 "side.png, the avatar created from two photographs or an avatar of the server.");
    app.add_option("--sample", sample, "The built sample: the folder that holds package/ and server/")->required();
    auto* created =
        app.add_option("--create", create, "FRONT SIDE: the photographs to create an avatar from")->expected(2);
    auto* sitting = app.add_option("--sitter", sitter, "An avatar of role \"demo\" on the sample's server");
    created->excludes(sitting);
    app.add_option("--out", out, "The folder for front.png and side.png, with --create or --sitter");
    app.add_option("--data", kept,
                   "A folder that keeps the server's data and the module's own from one run to the next; a copy of "
                   "the sample's server data the first time");
    app.add_flag("--upload", upload, "With --create: upload the avatar as a new one and write its id to OUT/avatar-id")
        ->needs(created);
    app.add_flag("--requests", requests, "Write every request that the server gets under OUT/requests");
    CLI11_PARSE(app, argc, argv);
    if (create.empty() && sitter.empty()) {
        TakePhotographs(sample);
        return 0;
    }
    if (out.empty())
        throw std::runtime_error("--create and --sitter need --out");
    fs::create_directories(out);
    std::optional<RequestLog> log;
    if (requests)
        log.emplace(out);
    Photographer photographer(sample, out, kept, log ? &*log : nullptr);
    if (!create.empty()) {
        photographer.Created(create[0], create[1], "front.png", "side.png");
        if (upload)
            std::ofstream(fs::path(out) / "avatar-id") << photographer.Upload();
    } else {
        photographer.Sitting(sitter, "front.png", "side.png");
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    return tools::RunTool("avatar-photos", 1, [&] { return Run(argc, argv); });
}
