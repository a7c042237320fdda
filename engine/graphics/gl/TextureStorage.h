#pragma once

#include "engine/graphics/RenderTexture.h"
#include "engine/graphics/gl/Context.h"

#include <memory>
#include <span>
#include <vector>

namespace engine::gl {

/// The OpenGL objects behind a texture. Those of a render texture may include a depth buffer and a multisampled colour
/// buffer.
class TextureStorage {
public:
    /// Null when the device cannot make it.
    static std::unique_ptr<TextureStorage> Make(const TextureShape& shape, bool hasDepth = false, int samples = 1);
    static std::unique_ptr<TextureStorage> Wrap(const TextureShape& shape, GLuint foreign);

    TextureStorage(const TextureShape& shape, GLuint foreign);

    const TextureShape& shape() const { return m_shape; }
    GLenum target() const;
    bool hasDepth() const { return m_depth != 0; }
    int samples() const { return m_samples; }
    /// The texture, holding everything drawn so far.
    GLuint Resolved();

    void SetSampling(FilterMode filter, TextureWrapMode wrap) const;
    /// `pixels` are one whole level, in the texture's channels.
    void Upload(const void* pixels, GLenum type, int mip, int face) const;
    void GenerateMips() const;
    /// Reads level 0 as RGBA in floats or bytes, whichever the format holds. False when it cannot be read directly.
    bool Read(int layer, void* pixels);

    /// Binds the framebuffer that has these attachments for drawing. Throws when they do not go together.
    static void BindForDrawing(std::span<TextureStorage* const> colors, TextureStorage* depth);
    /// Whether CopyTo can do it: both are 2D, alike in size and format, and the destination has one sample.
    bool CanCopyTo(const TextureStorage& destination) const;
    /// Null is the default framebuffer. With a region (x, y, width, height), only those pixels are copied, to the same
    /// place.
    void CopyTo(TextureStorage* destination, const std::optional<glm::ivec4>& region = std::nullopt);

private:
    /// A framebuffer is kept by its first colour attachment, and is keyed by ids because names are reused.
    struct Framebuffer {
        std::array<std::uint64_t, RenderTarget::kMaxColors + 1> attachments;
        Name name;
    };

    void Bind() const;
    void Allocate(bool hasDepth, int samples);
    Name MakeRenderbuffer(GLenum internalFormat) const;
    GLuint FramebufferWith(std::span<TextureStorage* const> colors, const TextureStorage* depth);
    /// Has the texture itself attached, never the multisampled buffer.
    GLuint TextureFramebuffer();
    void Blit(GLuint from, GLuint to, const glm::ivec4& region) const;
    glm::ivec4 whole() const { return {0, 0, m_shape.width, m_shape.height}; }

    TextureShape m_shape;
    std::uint64_t m_id;
    Name m_owned;
    GLuint m_texture;
    Name m_depth;
    Name m_multisampled;
    int m_samples = 1;
    bool m_unresolved = false;
    Name m_textureFramebuffer;
    std::vector<Framebuffer> m_framebuffers;
};

} // namespace engine::gl
