/*
 * Records Graphics calls as closures and replays them in the order they were added.
 */
#include "engine/graphics/CommandBuffer.h"

#include "engine/graphics/Graphics.h"

namespace engine {

void CommandBuffer::ClearRenderTarget(bool clearDepth, bool clearColor, const Color& color, float depth) {
    // Captures by value, so the colour is copied and the caller's may go out of scope before
    // Execute.
    m_commands.emplace_back([=] { Graphics::Clear(clearDepth, clearColor, color, depth); });
}

void CommandBuffer::Blit(Handle<Texture> source, Handle<RenderTexture> destination, Handle<Material> material,
                         int pass) {
    m_commands.emplace_back([=] { Graphics::Blit(source, destination, material, pass); });
}

void CommandBuffer::Blit(Handle<Texture> source, Handle<RenderTexture> destination) {
    m_commands.emplace_back([=] { Graphics::Blit(source, destination); });
}

void CommandBuffer::Execute() const {
    // The list is kept, so one buffer can run in many frames.
    for (const auto& command : m_commands)
        command();
}

} // namespace engine
