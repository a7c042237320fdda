#pragma once

#include "core/Types.h"
#include "engine/scene/Component.h"

namespace engine {
class Material;
class Texture2D;
} // namespace engine

/// Plays a baked shadow animation from frame atlases: each atlas texture holds four channels, each channel a grid of
/// `m_layoutHCount` × `m_layoutVCount` cells, one frame to a cell. The material picks the texture, channel and cell.
class FrameShadowController : public engine::Component {
public:
    static constexpr int constTextureChannelCount = 4;

    /// Where a frame lives.
    struct FramePlace {
        int texture = -1;
        int channel = 0;
        int cell = 0;
        bool operator==(const FramePlace&) const = default;
    };
    /// Throws when the layout has no cells.
    static FramePlace PlaceOf(int frame, int layoutHCount, int layoutVCount);

    /// Makes the atlas textures from the binaries and binds the first three to the material. Throws when a binary is
    /// shorter than a texture of the set size or the layout has no cells.
    void initControler();
    /// Forgets the material and the texture list. The textures live on with the controller, so that a material that
    /// still binds them shows what it showed.
    void uninitControler();
    /// A frame outside the animation shows nothing.
    void setCurFrameIndex(int frameIndex);

    /// Each the raw bytes of one atlas: alpha, red, green and blue per texel, rows from the bottom.
    std::vector<Bytes> m_frame_shadow_texture_binarys;
    int m_texture_width = 1024;
    int m_texture_height = 1024;
    bool m_texture_with_mipmap = true;
    int m_layoutHCount = 8;
    int m_layoutVCount = 8;
    int m_frame_count = 1;
    Handle<engine::Material> m_frame_shadow_material;
    std::vector<Handle<engine::Texture2D>> m_frame_shadow_textures;

private:
    void OnDestroy() override;

    std::vector<Owned<engine::Texture2D>> m_made;
};
