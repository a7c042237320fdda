#pragma once

#include <functional>
#include <string>

namespace engine {

class Surface;
struct Image;

struct DisplaySettings {
    int width = 720;
    int height = 1280;
    /// Null renders headless. Must outlive the engine.
    Surface* surface = nullptr;
    /// Replaces the driver's name for the GPU when it is not empty.
    std::string gpuName;
};

/// The picture that the engine presents. It keeps its contents from frame to frame.
namespace Screen {

int width();
int height();
/// Throws unless both are positive.
void Resize(int width, int height);
/// The picture as it stands; between frames, the one presented last.
Image ReadFrame();

/// The pace that the module asks of whoever calls the frames. 0 or less (as -1) is no wish.
int vSyncCount();
void setVSyncCount(int count);
int targetFrameRate();
void setTargetFrameRate(int framesPerSecond);

} // namespace Screen

namespace detail {
void OpenDisplay(DisplaySettings settings);
/// The render stage of a frame: the enabled cameras by depth, the overlay, then the window.
void RenderFrame();
/// Drawn into the screen after the cameras, each frame; the immediate-mode interface sets it.
void SetOverlay(std::function<void()> draw);
/// After the frame's objects are collected: has the driver free what the deleted textures held.
void ReleaseCollectedStorage();
/// Comes after the last object is gone.
void CloseDisplay();
} // namespace detail

} // namespace engine
