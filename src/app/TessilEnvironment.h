#pragma once

#include <string>

/// Starts, updates and stops the native library. Main thread only.
namespace TessilEnvironment {

/// At every start-up, after the asset manager has its folders. Also starts the render system.
void Initialize(const std::string& appName);
/// Delivers the library's completions. Raises the "MemoryError" box when the library reports a failure.
void UpdateFrame(float curTime, float deltaTime);
/// Removes the resource archives first. Like PostShutdown, safe to repeat.
void Shutdown(bool clearEverything);
void PostShutdown();
/// The host is asked to quit from the next frame update.
void QuitApp();
void CompactMemory();

} // namespace TessilEnvironment
