/*
 * Turns raw atlas bytes into textures, binds them to a material and selects the visible frame
 * through three material values. initControler checks its input, builds the textures and starts
 * with no frame shown; setCurFrameIndex then picks a frame and does nothing while there is no
 * material. The controller owns the textures separately from the public list, so they outlast
 * uninitControler.
 */
#include "render/FrameShadowController.h"

#include "engine/base/Error.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Renderer.h"
#include "engine/graphics/Texture.h"
#include "engine/scene/Node.h"

namespace {

// Atlases beyond this count are created and listed but not bound here.
constexpr int kBoundTextures = 3;

void ShowPlace(engine::Material& material, const FrameShadowController::FramePlace& place) {
    material.SetFloat("_TextureIndex", float(place.texture));
    material.SetFloat("_ChannelIndex", float(place.channel));
    material.SetFloat("_LayoutIndex", float(place.cell));
}

} // namespace

FrameShadowController::FramePlace FrameShadowController::PlaceOf(int frame, int layoutHCount, int layoutVCount) {
    const int cells = layoutHCount * layoutVCount;
    // Tested one by one, since two negative counts would multiply to a positive number of cells.
    // The throw also comes ahead of the divisions by that number.
    if (layoutHCount <= 0 || layoutVCount <= 0)
        throw engine::ArgumentError(
            fmt::format("A frame-shadow layout of {} x {} cells holds no frame.", layoutHCount, layoutVCount));
    const int perTexture = constTextureChannelCount * cells;
    // Frames fill the cells of a channel, then the channels, then the next texture. With 8 x 8
    // cells a texture holds 256 frames, so frame 400 is in texture 1, channel 144 / 64 = 2, cell
    // 400 % 64 = 16.
    return {frame / perTexture, frame % perTexture / cells, frame % cells};
}

void FrameShadowController::initControler() {
    // Called only for its exception. All checks run before anything is cleared, so bad input
    // leaves the earlier textures in place.
    PlaceOf(0, m_layoutHCount, m_layoutVCount);
    // Widened before multiplying, so large sizes don't overflow int. A 1024 x 1024 atlas needs
    // 4,194,304 bytes.
    const std::size_t size = std::size_t(m_texture_width) * m_texture_height * constTextureChannelCount;
    for (std::size_t i = 0; i < m_frame_shadow_texture_binarys.size(); ++i)
        if (m_texture_width <= 0 || m_texture_height <= 0 || m_frame_shadow_texture_binarys[i].size() < size)
            throw engine::ArgumentError(fmt::format("Frame-shadow atlas {} has {} bytes, not the {} of {} x {} texels.",
                                                    i, m_frame_shadow_texture_binarys[i].size(), size, m_texture_width,
                                                    m_texture_height));
    m_frame_shadow_textures.clear();
    // Destroys the textures of an earlier call, so calling this again replaces them.
    m_made.clear();
    for (const Bytes& bytes : m_frame_shadow_texture_binarys) {
        auto texture = engine::Create<engine::Texture2D>(m_texture_width, m_texture_height,
                                                         engine::TextureFormat::ARGB32, m_texture_with_mipmap);
        texture->setName("FrameShadowAtlas");
        // Bytes past the expected size are ignored.
        texture->LoadRawTextureData(ByteView(bytes).first(size));
        m_frame_shadow_textures.push_back(texture);
        m_made.push_back(std::move(texture));
    }
    // A renderer on the same node overrides a material assigned from outside; without one, the
    // assigned material stays.
    if (const Handle<engine::Renderer> renderer = node()->GetComponent<engine::Renderer>())
        m_frame_shadow_material = renderer->material();
    if (!m_frame_shadow_material)
        return;
    engine::Material& material = *m_frame_shadow_material;
    for (int i = 0; i < std::min<int>(kBoundTextures, std::ssize(m_frame_shadow_textures)); ++i)
        material.SetTexture(fmt::format("_MainTex{}", i), m_frame_shadow_textures[i]);
    material.SetFloat("_LayoutHCount", float(m_layoutHCount));
    material.SetFloat("_LayoutVCount", float(m_layoutVCount));
    // The default place has texture -1, so nothing shows until a frame is set.
    ShowPlace(material, {});
}

void FrameShadowController::uninitControler() {
    m_frame_shadow_material = {};
    m_frame_shadow_textures.clear();
}

void FrameShadowController::setCurFrameIndex(int frameIndex) {
    if (!m_frame_shadow_material)
        return;
    // With a frame count of 1, only index 0 is inside; -1 or 1 selects the default place and hides
    // the shadow.
    const bool inside = frameIndex >= 0 && frameIndex < m_frame_count;
    ShowPlace(*m_frame_shadow_material, inside ? PlaceOf(frameIndex, m_layoutHCount, m_layoutVCount) : FramePlace{});
}

void FrameShadowController::OnDestroy() {
    m_made.clear();
}
