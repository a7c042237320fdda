#pragma once

#include <string>

/// Starts, updates and stops the native library. Main thread only.
namespace TessilEnvironment {

/// At every start-up, after the asset manager has its folders. Also starts the render system.
void Initialize(const std::string& appName);
/// With it on, every update first waits for the work begun on other threads, and so does WaitForWork; the engine's
/// passes over its tasks wait for its workers too.
void SetWaitForWork(bool on);
/// When waiting is on, returns once the engine's workers and the library's jobs and transfers are idle all at once.
void WaitForWork();
/// Delivers the library's completions. With waiting on, all that was begun before it is delivered, however long it
/// takes, so that a completion never lands a frame earlier or later from one run to the next. Raises the "MemoryError"
/// box when the library reports a failure.
void UpdateFrame(float curTime, float deltaTime);
/// Removes the resource archives first. Like PostShutdown, safe to repeat.
void Shutdown(bool clearEverything);
void PostShutdown();
/// The host is asked to quit from the next frame update.
void QuitApp();
void CompactMemory();

} // namespace TessilEnvironment
