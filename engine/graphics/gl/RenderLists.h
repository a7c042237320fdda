#pragma once

#include "engine/graphics/Camera.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/Renderer.h"

namespace engine::gl {

/// What there is to draw, and who draws it. A Global.
struct RenderLists {
    struct Queued {
        Graphics::QueuedDraw draw;
        std::vector<Mat4> matrices;
        bool instanced;
    };

    /// The enabled ones, in the order in which they were enabled.
    std::vector<Handle<Renderer>> renderers;
    std::vector<Handle<Camera>> cameras;
    std::vector<Handle<Component>> observers;
    std::vector<Queued> queued;
    Handle<Material> skybox;
};

} // namespace engine::gl
