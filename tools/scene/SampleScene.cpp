/*
 * Drives the module by messages: Send queues them, the engine collects them through ReadEvents,
 * and the module's calls come back through onEvent while frames run. A single slot, m_answer,
 * holds the latest call, and null there means still waiting, so requests go one at a time. Ask
 * sends and then runs frames until that slot fills, whereas Await watches for one named call that
 * bypasses it.
 */
#include "tools/scene/SampleScene.h"

#include "app/AvatarScene.h"
#include "avatar/animation/VNAnimator.h"
#include "engine/graphics/GraphicsDevice.h"
#include "engine/math/Random.h"
#include "render/PlatformRenderDriver.h"

#include <unistd.h>

#include <chrono>
#include <thread>

SampleScratch::SampleScratch(const std::filesystem::path& serverData, const std::string& purpose)
    : root(std::filesystem::temp_directory_path() / fmt::format("{}-{}", purpose, getpid())) {
    // Creates root as well, which the copy needs because it makes only the last folder of its
    // target path.
    std::filesystem::create_directories(data());
    std::filesystem::copy(serverData, server(), std::filesystem::copy_options::recursive);
}

SampleScratch::~SampleScratch() {
    // Taking the error code keeps a failed removal from throwing out of the destructor, which
    // would end the process.
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
}

SampleScene::SampleScene(const Setup& setup)
    : m_server({.root = setup.serverData,
                .intercept =
                    [watch = setup.watch](const server::Request& request) {
                        // The server holds its mutex during this call, so calls to watch never
                        // overlap and a slow one delays other requests.
                        if (watch)
                            watch(request);
                        return server::Fault{};
                    }}),
      m_engine({this, setup.package, setup.moduleData}, {.width = setup.width, .height = setup.height}) {
    if (setup.seed)
        engine::Random::Seed(*setup.seed);
    VNAnimator::setStopAtStartion(setup.still);
    AvatarScene::Assemble(setup.effects);
    Send("System", "SetAppInfoURL", {{"url", m_server.configUrl()}});
    RunUntilAnswered();
    if (setup.avatarId.empty())
        return;
    Ask("User", "SetLoginData", {{"roleId", "demo"}, {"lastAvatarId", setup.avatarId}});
    Ask("AvatarManager", "LoadAndBuildMainAvatar", Json::object());
}

void SampleScene::Frame() {
    m_engine.Frame(kFrameTime);
    // As presenting it would: the driver keeps whatever unfinished work refers to.
    engine::GraphicsDevice::Finish();
    // Send addresses instance 1, and an answer must carry the same number; a call without one
    // fails here too. While m_answer is null there is nothing to check.
    if (m_answer.is_object() && m_answer["instanceId"] != 1)
        throw std::runtime_error("The module called " + m_answer.dump());
}

void SampleScene::Load(const std::string& id) {
    Ask("AvatarManager", "LoadOtherAvatar", {{"roleId", "demo"}, {"avatarId", id}});
}

void SampleScene::Unload(const std::string& id) {
    Ask("AvatarManager", "UnloadOtherAvatar", {{"avatarId", id}});
}

void SampleScene::Place(const std::string& id, float x, bool visible) {
    constexpr int kPositionAndVisibility = 1 | 8;
    Send("Avatar", "SetProperties",
         {{"id", id},
          {"flags", kPositionAndVisibility},
          {"position", {{"x", x}, {"y", 0}, {"z", 0}}},
          {"visible", visible}});
}

void SampleScene::Send(const char* type, const char* method, const Json& body) {
    m_queue.push_back({.param1 = Json{{"type", type}, {"method", method}, {"instanceId", 1}, {"body", body}}.dump()});
}

Json SampleScene::Ask(const char* type, const char* method, const Json& body) {
    Send(type, method, body);
    return RunUntilAnswered();
}

void SampleScene::Await(const std::string& method) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    // Expect comes before the first frame, so a call made during that frame counts; one made
    // before Await does not.
    for (Expect(method); !Arrived(); Frame()) {
        if (std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error("The module never called " + method);
    }
}

void SampleScene::onEvent(int, const std::string& envelope, const std::optional<std::string>&) {
    Json call = Json::parse(envelope);
    // The awaited call is consumed here and never reaches m_answer, so Frame cannot reject it.
    // Clearing the name makes this work once: a second such call is stored like the others.
    if (!m_awaited.empty() && call.value("method", "") == m_awaited)
        m_awaited.clear();
    else
        m_answer = std::move(call);
}

void SampleScene::on3DInitialized() {
    // Lets the constructor's first wait end without a reply: the number satisfies Frame, and a
    // body without resultCode counts as success.
    m_answer = Json{{"instanceId", 1}, {"body", Json::object()}};
}

Json SampleScene::RunUntilAnswered() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    // A load takes dozens of frames, and drawing them all would take most of a caller's time.
    PlatformRenderDriver::instance()->setPauseRender(true);
    // Resetting the slot first keeps an earlier answer from being taken for this one.
    for (m_answer = nullptr; m_answer.is_null() && std::chrono::steady_clock::now() < deadline;) {
        Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    PlatformRenderDriver::instance()->setPauseRender(false);
    // After a timeout m_answer is still null, and the message ends in "null".
    if (m_answer.is_null() || m_answer["body"].value("resultCode", 0) != 0)
        throw std::runtime_error("The module answered " + m_answer.dump());
    return m_answer["body"];
}
