/*
 * Creates or wraps a GL texture and moves pixels through it by upload, drawing, copying and
 * reading back. Drawing may go to a multisampled renderbuffer beside the texture; BindForDrawing
 * then marks the texture as unresolved, and Resolved blits the samples into it before Read or
 * CopyTo uses it. Framebuffers are made on demand: one for the texture itself, and a small cache
 * of attachment sets kept by the first colour texture. Most calls change GL bindings and do not
 * restore them.
 */
#include "engine/graphics/gl/TextureStorage.h"

#include "engine/base/Error.h"
#include "engine/graphics/gl/Formats.h"

#include <algorithm>

namespace engine::gl {
namespace {

/// The last unit that every device has. No program gets this far, so textures can be made while a draw is being set up.
constexpr GLenum kScratchUnit = GL_TEXTURE0 + 47;
/// Beyond this many, the oldest most likely has an attachment that is gone.
constexpr std::size_t kMaxFramebuffers = 8;

bool FitsDevice(const TextureShape& shape) {
    constexpr GLenum kLimits[] = {GL_MAX_TEXTURE_SIZE, GL_MAX_3D_TEXTURE_SIZE, GL_MAX_CUBE_MAP_TEXTURE_SIZE};
    return GraphicsDevice::SupportsTextureFormat(shape.format) &&
           std::max({shape.width, shape.height, shape.depth}) <=
               Context::Limit(kLimits[static_cast<int>(shape.dimension)]);
}

// Ids start at 1, which leaves 0 to mean an empty slot in the keys of FramebufferWith.
std::uint64_t NextId() {
    static std::uint64_t last = 0;
    return ++last;
}

} // namespace

// The initialiser of m_texture reads m_owned, so m_owned must stay declared before it. For a
// foreign texture m_owned stays empty, and CanCopyTo refuses such a source.
TextureStorage::TextureStorage(const TextureShape& shape, GLuint foreign)
    : m_shape(shape), m_id(NextId()), m_owned(foreign ? Name() : Name(Name::Texture)),
      m_texture(foreign ? foreign : m_owned) {}

std::unique_ptr<TextureStorage> TextureStorage::Make(const TextureShape& shape, bool hasDepth, int samples) {
    // The smallest of the three is tested, so a 2D shape needs a positive depth too.
    if (std::min({shape.width, shape.height, shape.depth}) <= 0)
        throw ArgumentError("A texture's size must be positive.");
    if (!FitsDevice(shape))
        return nullptr;
    // The result is ignored: this call clears errors from earlier work, so that the check after
    // Allocate speaks for this texture alone.
    Context::CheckErrors();
    auto storage = std::make_unique<TextureStorage>(shape, 0);
    storage->Allocate(hasDepth, samples);
    return Context::CheckErrors() ? std::move(storage) : nullptr;
}

std::unique_ptr<TextureStorage> TextureStorage::Wrap(const TextureShape& shape, GLuint foreign) {
    Context::Require();
    return std::make_unique<TextureStorage>(shape, foreign);
}

void TextureStorage::Allocate(bool hasDepth, int samples) {
    const GLenum internalFormat = InfoOf(m_shape.format).internalFormat;
    Bind();
    if (m_shape.dimension == TextureDimension::Tex3D) {
        // A 3D texture gets neither a depth buffer nor samples, whatever was asked for; m_samples
        // stays 1.
        glTexStorage3D(target(), m_shape.mipCount, internalFormat, m_shape.width, m_shape.height, m_shape.depth);
        return;
    }
    glTexStorage2D(target(), m_shape.mipCount, internalFormat, m_shape.width, m_shape.height);
    if (samples > 1) {
        GLint most = 1;
        // GL lists sample counts from the highest down, so asking for one value yields the
        // maximum. With 8 asked for and 4 offered, m_samples becomes 4.
        glGetInternalformativ(GL_RENDERBUFFER, internalFormat, GL_SAMPLES, 1, &most);
        m_samples = std::max(1, std::min(samples, most));
    }
    // m_samples must be settled by now, as MakeRenderbuffer reads it for both buffers and the
    // attachments of one framebuffer have to agree in sample count.
    if (m_samples > 1)
        m_multisampled = MakeRenderbuffer(internalFormat);
    if (hasDepth)
        m_depth = MakeRenderbuffer(GL_DEPTH24_STENCIL8);
}

Name TextureStorage::MakeRenderbuffer(GLenum internalFormat) const {
    Name name(Name::Renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, name);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, m_samples > 1 ? m_samples : 0, internalFormat, m_shape.width,
                                     m_shape.height);
    return name;
}

GLenum TextureStorage::target() const {
    constexpr GLenum kTargets[] = {GL_TEXTURE_2D, GL_TEXTURE_3D, GL_TEXTURE_CUBE_MAP};
    return kTargets[static_cast<int>(m_shape.dimension)];
}

void TextureStorage::Bind() const {
    glActiveTexture(kScratchUnit);
    glBindTexture(target(), m_texture);
}

void TextureStorage::SetSampling(FilterMode filter, TextureWrapMode wrap) const {
    // Both tables are indexed by enum values, so their order must follow FilterMode and
    // TextureWrapMode.
    constexpr GLint kMipFilters[] = {GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_LINEAR};
    constexpr GLint kWraps[] = {GL_REPEAT, GL_CLAMP_TO_EDGE, GL_MIRRORED_REPEAT};
    // A texture that asks for a filter its format lacks reads as black.
    if (filter != FilterMode::Point && InfoOf(m_shape.format).type == GL_FLOAT &&
        !Context::HasExtension("GL_OES_texture_float_linear")) {
        filter = FilterMode::Point;
    }
    const GLint plainFilter = filter == FilterMode::Point ? GL_NEAREST : GL_LINEAR;
    Bind();
    glTexParameteri(target(), GL_TEXTURE_MAG_FILTER, plainFilter);
    // Magnification has no mip filters, so only this parameter takes one, and only when there are
    // levels to choose from.
    glTexParameteri(target(), GL_TEXTURE_MIN_FILTER,
                    m_shape.mipCount > 1 ? kMipFilters[static_cast<int>(filter)] : plainFilter);
    for (const GLenum axis : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_WRAP_R}) {
        glTexParameteri(target(), axis, kWraps[static_cast<int>(wrap)]);
    }
}

void TextureStorage::Upload(const void* pixels, GLenum type, int mip, int face) const {
    const FormatInfo& info = InfoOf(m_shape.format);
    // A side halves at each level and stops at 1: a 16 by 4 texture has a level 3 of 2 by 1.
    const int width = std::max(1, m_shape.width >> mip);
    const int height = std::max(1, m_shape.height >> mip);
    // The six face targets have consecutive values, so the face number can be added to the first.
    const GLenum image = m_shape.dimension == TextureDimension::Cube ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : target();
    Bind();
    // Rows are tightly packed. Under GL's default alignment of 4, a row of 15 bytes would be read
    // as 16 and the image would shear.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (m_shape.dimension == TextureDimension::Tex3D) {
        glTexSubImage3D(image, mip, 0, 0, 0, width, height, m_shape.depth, info.channels, type, pixels);
    } else if (IsCompressed(m_shape.format)) {
        const auto size = static_cast<GLsizei>(ImageSize(m_shape.format, width, height));
        glCompressedTexSubImage2D(image, mip, 0, 0, width, height, info.internalFormat, size, pixels);
    } else {
        glTexSubImage2D(image, mip, 0, 0, width, height, info.channels, type, pixels);
    }
}

void TextureStorage::GenerateMips() const {
    if (m_shape.mipCount == 1)
        return;
    Bind();
    glGenerateMipmap(target());
}

// A 2D texture is attached once, when the framebuffer is made. For the other dimensions it starts
// without an attachment, and Read attaches the layer it wants.
GLuint TextureStorage::TextureFramebuffer() {
    if (m_textureFramebuffer == 0) {
        m_textureFramebuffer = Name(Name::Framebuffer);
        if (m_shape.dimension == TextureDimension::Tex2D) {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, m_textureFramebuffer);
            glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_texture, 0);
        }
    }
    return m_textureFramebuffer;
}

bool TextureStorage::Read(int layer, void* pixels) {
    if (IsCompressed(m_shape.format))
        return false;
    // Samples drawn since the last resolve are not in the texture yet, and the framebuffer below
    // reads only the texture.
    Resolved();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, TextureFramebuffer());
    if (m_shape.dimension == TextureDimension::Tex3D) {
        glFramebufferTextureLayer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, m_texture, 0, layer);
    } else if (m_shape.dimension == TextureDimension::Cube) {
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_CUBE_MAP_POSITIVE_X + layer,
                               m_texture, 0);
    }
    // A format that cannot be a colour attachment fails here, and the caller gets false with
    // `pixels` untouched.
    if (glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        return false;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, m_shape.width, m_shape.height, GL_RGBA,
                 InfoOf(m_shape.format).isFloat() ? GL_FLOAT : GL_UNSIGNED_BYTE, pixels);
    return true;
}

// Looks the set up by its key first: colours with ids 3 and 5 and depth 9 give 3, 5, zeros for
// unused colours, and 9 in the last place. The colours must be non-null and at most kMaxColors,
// since their ids are written straight into that array.
GLuint TextureStorage::FramebufferWith(std::span<TextureStorage* const> colors, const TextureStorage* depth) {
    decltype(Framebuffer::attachments) attachments{};
    std::ranges::transform(colors, attachments.begin(), &TextureStorage::m_id);
    attachments.back() = depth ? depth->m_id : 0;
    const auto known = std::ranges::find(m_framebuffers, attachments, &Framebuffer::attachments);
    if (known != m_framebuffers.end())
        return known->name;

    Name name(Name::Framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, name);
    std::array<GLenum, RenderTarget::kMaxColors> outputs{};
    for (std::size_t i = 0; i < colors.size(); ++i) {
        outputs[i] = GL_COLOR_ATTACHMENT0 + i;
        if (colors[i]->m_shape.dimension != TextureDimension::Tex2D)
            throw InvalidOperationError("Only a 2D texture can be drawn into.");
        if (colors[i]->m_multisampled != 0) {
            glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, outputs[i], GL_RENDERBUFFER, colors[i]->m_multisampled);
        } else {
            glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, outputs[i], GL_TEXTURE_2D, colors[i]->m_texture, 0);
        }
    }
    glDrawBuffers(static_cast<GLsizei>(colors.size()), outputs.data());
    if (depth)
        glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth->m_depth);
    // Thrown before the set is stored, so a combination that failed is tried afresh next time.
    if (glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        throw NotSupportedError("The device cannot draw into these textures together.");
    }
    // A hit does not move its entry, so the front is the one made first, not the one used least
    // recently.
    if (m_framebuffers.size() == kMaxFramebuffers)
        m_framebuffers.erase(m_framebuffers.begin());
    return m_framebuffers.emplace_back(Framebuffer{attachments, std::move(name)}).name;
}

// Needs at least one colour, because the first one keeps the framebuffer.
void TextureStorage::BindForDrawing(std::span<TextureStorage* const> colors, TextureStorage* depth) {
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, colors.front()->FramebufferWith(colors, depth));
    for (TextureStorage* color : colors)
        color->m_unresolved = color->m_samples > 1;
}

GLuint TextureStorage::Resolved() {
    // The flag is cleared as it is read, so repeated calls without drawing in between cost no
    // blit. The source framebuffer has this colour alone, with its multisampled buffer attached.
    if (std::exchange(m_unresolved, false)) {
        TextureStorage* const self = this;
        Blit(FramebufferWith({&self, 1}, nullptr), TextureFramebuffer(), whole());
    }
    return m_texture;
}

// The destination must have one sample because CopyTo writes to its texture, and a later resolve
// would overwrite that. The source may have more, as CopyTo resolves it first.
bool TextureStorage::CanCopyTo(const TextureStorage& destination) const {
    const TextureShape& other = destination.m_shape;
    return m_owned != 0 && destination.m_samples == 1 && m_shape.dimension == TextureDimension::Tex2D &&
           other.dimension == TextureDimension::Tex2D && m_shape.width == other.width &&
           m_shape.height == other.height &&
           InfoOf(m_shape.format).internalFormat == InfoOf(other.format).internalFormat;
}

void TextureStorage::CopyTo(TextureStorage* destination, const std::optional<glm::ivec4>& region) {
    Resolved();
    Blit(TextureFramebuffer(), destination ? destination->TextureFramebuffer() : 0, region.value_or(whole()));
}

void TextureStorage::Blit(GLuint from, GLuint to, const glm::ivec4& region) const {
    ++Context::counters().copies;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
    // Turns origin and size into corners: (10, 20, 30, 40) runs from (10, 20) to (40, 60). Both
    // sides use the same corners, so nothing is scaled or flipped.
    const glm::ivec2 low(region.x, region.y);
    const glm::ivec2 high = low + glm::ivec2(region.z, region.w);
    glBlitFramebuffer(low.x, low.y, high.x, high.y, low.x, low.y, high.x, high.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

} // namespace engine::gl
