#pragma once

#include "engine/graphics/gl/TextureStorage.h"

namespace engine::gl {

/// The storage of temporary render textures between their uses.
class TexturePool {
public:
    /// Null when there is none that fits.
    std::unique_ptr<TextureStorage> Take(const RenderTextureDesc& desc);
    void Put(const RenderTextureDesc& desc, std::unique_ptr<TextureStorage> storage);
    /// Drops what has lain here for some frames.
    void EndFrame();

private:
    struct Entry {
        RenderTextureDesc desc;
        std::unique_ptr<TextureStorage> storage;
        int idleFrames = 0;
    };

    std::vector<Entry> m_entries;
};

} // namespace engine::gl
