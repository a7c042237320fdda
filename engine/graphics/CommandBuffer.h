#pragma once

#include "engine/base/Object.h"
#include "engine/math/Math.h"

#include <functional>
#include <vector>

namespace engine {

class Material;
class RenderTexture;
class Texture;

enum class CameraEvent { BeforeOpaque, AfterOpaque };

/// Work recorded now, which a camera runs in the middle of its render. The commands are those of Graphics.
class CommandBuffer {
public:
    void ClearRenderTarget(bool clearDepth, bool clearColor, const Color& color, float depth = 1.0f);
    void Blit(Handle<Texture> source, Handle<RenderTexture> destination, Handle<Material> material, int pass = -1);
    /// Copies, as Graphics::Blit does.
    void Blit(Handle<Texture> source, Handle<RenderTexture> destination);

    void Execute() const;

private:
    std::vector<std::function<void()>> m_commands;
};

} // namespace engine
