/*
 * Keeps idle storage for reuse: Take removes an entry whose description equals the one asked for,
 * and EndFrame ages what is left.
 */
#include "engine/graphics/gl/TexturePool.h"

#include <algorithm>

namespace engine::gl {

constexpr int kMaxIdleFrames = 30;

std::unique_ptr<TextureStorage> TexturePool::Take(const RenderTextureDesc& desc) {
    // The youngest, so that a surplus grows old and goes.
    const auto entry = std::ranges::find(m_entries.rbegin(), m_entries.rend(), desc, &Entry::desc);
    if (entry == m_entries.rend())
        return nullptr;
    std::unique_ptr<TextureStorage> storage = std::move(entry->storage);
    // The base of a reverse iterator lies one past its element, hence the step with next.
    m_entries.erase(std::next(entry).base());
    return storage;
}

void TexturePool::Put(const RenderTextureDesc& desc, std::unique_ptr<TextureStorage> storage) {
    m_entries.push_back({desc, std::move(storage)});
}

void TexturePool::EndFrame() {
    for (Entry& entry : m_entries)
        ++entry.idleFrames;
    // A count of 30 stays; the 31st EndFrame after Put drops the entry.
    std::erase_if(m_entries, [](const Entry& entry) { return entry.idleFrames > kMaxIdleFrames; });
}

} // namespace engine::gl
