/*
 * Brings the engine's global state up, steps it once per frame and tears it down again. The
 * constructor claims the single-engine flag, makes its thread the main one and opens the display.
 * Each Frame hands its elapsed time to RunStages, which advances the clock first, because the
 * later stages read it. Focus, pause and quit go straight to the global Scene. The destructor
 * empties objects, tasks and globals before it closes the display.
 */
#include "engine/frame/Engine.h"

#include "engine/base/Error.h"
#include "engine/base/Global.h"
#include "engine/base/Log.h"
#include "engine/base/Task.h"
#include "engine/base/ThreadPool.h"
#include "engine/base/Time.h"
#include "engine/graphics/GraphicsDevice.h"
#include "engine/graphics/Screen.h"
#include "engine/input/Input.h"
#include "engine/platform/Preferences.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

namespace engine {

namespace {

std::atomic<bool> g_engineExists = false;

/// Each step may bring back something of an earlier one, as when a destroyed component starts a task.
void DropEverything() {
    // Tasks and the node trees go first, while the globals they may use still exist.
    detail::DropTasks();
    for (const Handle<Node>& root : Node::roots())
        DestroyImmediate(root);
    // The body runs at least once, and again for as long as a round leaves live objects behind.
    do {
        detail::DestroyAllObjects();
        detail::DropTasks();
        ThreadPool::WaitIdle();
        // Saved in each round and before the globals go, so that what a destroyed object has just
        // stored is written too.
        Log::Guard("Preferences.Save", Preferences::Save);
        detail::DropGlobals();
        detail::CollectObjects();
    } while (LiveObjectCount() != 0);
}

void RunStages(float elapsed) {
    Scene& scene = Global<Scene>();
    Time::detail::BeginFrame(elapsed);
    Input::detail::BeginFrame();
    // With no backlog and a scale of 1, a frame of 0.05 s runs two steps of 0.02 s and carries
    // 0.01 s over. The call that returns false also ends the fixed-step state, so Update sees the
    // frame's own deltaTime.
    while (Time::detail::NextFixedStep())
        scene.FixedUpdate();
    scene.Update();
    detail::ResumeTasks();
    scene.LateUpdate();
    detail::RenderFrame();
    detail::ResumeEndOfFrameTasks();
    detail::CollectObjects();
    detail::ReleaseCollectedStorage();
}

} // namespace

Engine::Engine(ApplicationInfo info, DisplaySettings display) {
    if (display.width <= 0 || display.height <= 0)
        throw ArgumentError("The screen's size must be positive.");
    // Claimed after the size check, so that a rejected size does not leave the flag set.
    if (g_engineExists.exchange(true))
        throw InvalidOperationError("Only one engine can run at a time.");
    detail::BecomeMainThread();
    Global<ApplicationInfo>() = std::move(info);
    // Read back from the global, since info has been moved from.
    const std::string& persistent = Global<ApplicationInfo>().persistentDataPath;
    GraphicsDevice::setProgramBinaryFolder(persistent.empty() ? std::string() : persistent + "/programs");
    detail::OpenDisplay(std::move(display));
}

Engine::~Engine() {
    DropEverything();
    detail::CloseDisplay();
    // Cleared last, so that no other engine can start during the teardown.
    g_engineExists = false;
}

void Engine::Frame(float elapsed) {
    // A nested call throws but leaves the flag set, and the outer frame clears it when it ends.
    if (std::exchange(m_inFrame, true))
        throw InvalidOperationError("A frame cannot run inside a frame.");

    // The stages guard what they call. This is for their own failures, after which the next frame must still run.
    Log::Guard("Engine.Frame", [elapsed] { RunStages(elapsed); });
    m_inFrame = false;
}

void Engine::SetFocus(bool hasFocus) {
    Global<Scene>().NotifyFocus(hasFocus);
}

void Engine::SetPaused(bool paused) {
    Global<Scene>().NotifyPause(paused);
    // A paused application may be killed without another word.
    if (paused)
        Log::Guard("Preferences.Save", Preferences::Save);
}

void Engine::NotifyQuit() {
    if (!std::exchange(m_quitNotified, true))
        Global<Scene>().NotifyQuit();
}

} // namespace engine
