/*
 * Keeps one process-wide record of the device's hardware formats and color temperature, which
 * other code reads through renderSettings(). Initialization stores the settings at once and then
 * hands OnRenderEvent to the engine; that callback alone can set the initialized flag. Shutdown
 * puts both the settings and the flag back to their defaults.
 */
#include "tessil/texture/RenderSystem.h"

#include "tessil/api/texture.h"
#include "tessil/core/Environment.h"
#include "tessil/core/Object.h"
#include "tessil/gl/Canvas.h"
#include "tessil/texture/ImageFile.h"

using namespace tessil;

namespace {

constexpr int kStartEvent = 1;

struct RenderSystem final : Service {
    void Shutdown(bool /*clearEverything*/) override {
        gl::Canvas::ReleaseSharedObjects();
        settings = {};
        initialized = false;
    }

    RenderSettings settings;
    bool initialized = false;
};

RenderSystem g_renderSystem;

void OnRenderEvent(int eventId) {
    if (eventId != kStartEvent)
        return;
    // glGetString gives null without a current context, so the result shows whether the event ran
    // where GL can be used.
    g_renderSystem.initialized = glGetString(GL_VERSION) != nullptr;
    if (!g_renderSystem.initialized)
        LogError("the render system has no OpenGL context");
}

} // namespace

const RenderSettings& tessil::renderSettings() {
    return g_renderSystem.settings;
}

void RenderSystem_Initialize(const uint32_t* hardwareFormats, uint32_t hardwareFormatsCount, float colorTemperature,
                             TessilIssueRenderEvent issueRenderEvent) {
    Guard([&] {
        // Replaces the whole struct, so formats from an earlier initialization do not pile up.
        g_renderSystem.settings = {.colorTemperature = colorTemperature};
        for (const uint32_t code : std::span(hardwareFormats, hardwareFormatsCount))
            g_renderSystem.settings.hardwareFormats.push_back(static_cast<PixelFormat>(code));
        if (!issueRenderEvent)
            throw std::invalid_argument("the render system needs a way to issue render events");
        issueRenderEvent(OnRenderEvent, kStartEvent);
    });
}

uint64_t RenderSystem_GetImageFilesDecoded() {
    return ImageFilesDecoded();
}

bool RenderSystem_IsInitialized() {
    return g_renderSystem.initialized;
}
