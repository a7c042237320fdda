/*
 * Keeps the presented picture in a render texture made on first use, and runs the render stage of
 * a frame: cameras draw in order of depth, the overlay follows, and the picture is copied to the
 * window if there is one. The size settings, the picture, the overlay and the pacing wishes live
 * in globals that these functions share.
 */
#include "engine/graphics/Screen.h"

#include "engine/base/Global.h"
#include "engine/base/Log.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/Surface.h"
#include "engine/graphics/gl/Pipeline.h"
#include "engine/graphics/gl/RenderLists.h"
#include "engine/graphics/gl/TexturePool.h"

#include <algorithm>

namespace engine {
namespace {

struct Display {
    Owned<RenderTexture> picture;
    std::function<void()> overlay;
    int vSyncCount = 0;
    int targetFrameRate = 0;
};

void RenderCameras() {
    // Works on a copy, because rendering a camera may enable or disable others and so change the
    // list.
    std::vector<Handle<Camera>> cameras = Global<gl::RenderLists>().cameras;
    // Stable, so cameras of equal depth keep their order in the list: depths 1, 0, 1 draw as
    // second, first, third.
    std::ranges::stable_sort(cameras, {}, [](const Handle<Camera>& camera) { return camera->depth(); });
    for (const Handle<Camera>& camera : cameras) {
        // Tested at its turn, since a camera drawn earlier may have destroyed or disabled this
        // one.
        if (camera && camera->isActiveAndEnabled())
            Log::Guard("Camera.Render", [&] { camera->Render(); });
    }
}

void Present(Surface& surface) {
    // Without storage there is nothing to copy, but the buffers are still swapped.
    if (gl::TextureStorage* picture = gl::ScreenTexture()->storage())
        picture->CopyTo(nullptr);
    surface.SwapBuffers();
}

} // namespace

// The screen is a texture even in a window, so that cameras, hooks and read-back treat it like any other target.
Handle<RenderTexture> gl::ScreenTexture() {
    Owned<RenderTexture>& picture = Global<Display>().picture;
    if (!picture)
        picture = Create<RenderTexture>(
            RenderTextureDesc{.width = Screen::width(), .height = Screen::height(), .depthBits = 24});
    return picture;
}

int Screen::width() {
    return Global<DisplaySettings>().width;
}
int Screen::height() {
    return Global<DisplaySettings>().height;
}

void Screen::Resize(int width, int height) {
    if (width <= 0 || height <= 0)
        throw ArgumentError("The screen's size must be positive.");
    DisplaySettings& settings = Global<DisplaySettings>();
    if (width == settings.width && height == settings.height)
        return;
    settings.width = width;
    settings.height = height;
    // Moving the picture out empties the slot, so the next request for the screen makes one of the
    // new size; the settings must therefore change first. The blit carries the old contents over,
    // and the old texture goes when this statement ends. If no picture existed yet, there is
    // nothing to carry.
    if (const Owned<RenderTexture> previous = std::move(Global<Display>().picture))
        Graphics::Blit(previous, nullptr);
}

Image Screen::ReadFrame() {
    return gl::ScreenTexture()->GetImage();
}

int Screen::vSyncCount() {
    return Global<Display>().vSyncCount;
}
void Screen::setVSyncCount(int count) {
    Global<Display>().vSyncCount = count;
}
int Screen::targetFrameRate() {
    return Global<Display>().targetFrameRate;
}
void Screen::setTargetFrameRate(int framesPerSecond) {
    Global<Display>().targetFrameRate = framesPerSecond;
}

void detail::OpenDisplay(DisplaySettings settings) {
    gl::Context::Attach(settings.surface);
    Global<DisplaySettings>() = std::move(settings);
}

void detail::RenderFrame() {
    RenderCameras();
    Global<gl::RenderLists>().queued.clear();
    // An empty target means the screen, so the overlay does not land in whatever the last camera
    // drew into.
    gl::Pipeline::instance().SetTarget({});
    // Calls a copy, so that the overlay can replace itself through SetOverlay while it runs.
    if (const std::function<void()> overlay = Global<Display>().overlay)
        Log::Guard("Screen.Overlay", overlay);
    if (Surface* surface = Global<DisplaySettings>().surface)
        Log::Guard("Screen.Present", [&] { Present(*surface); });
    Global<gl::TexturePool>().EndFrame();
    gl::Context::EndFrame();
}

void detail::SetOverlay(std::function<void()> draw) {
    Global<Display>().overlay = std::move(draw);
}

void detail::ReleaseCollectedStorage() {
    gl::Context::RetireDeleted();
}

void detail::CloseDisplay() {
    gl::Context::Attach(nullptr);
}

} // namespace engine
