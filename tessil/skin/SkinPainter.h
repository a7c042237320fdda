#pragma once

#include <GLES3/gl31.h>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <memory>

namespace tessil {

/// All that an avatar's skin textures are drawn from.
struct SkinLook {
    /// The unretouched texture of the head, and the revision of its pixels (see `TextureFamily::Texture`).
    GLuint face = 0;
    uint64_t faceRevision = 0;
    float faceBrightness = 1;
    float bodyBrightness = 1;
    /// From 0 to 1, like `whitening`.
    float smoothing = 0;
    float whitening = 0;
    bool hideEyebrows = false;
};

namespace gl {
class OwnedTexture;
}

/// Each function fills the top level of `target` on the GPU, or throws. See docs/avatar-document.md. Main thread only.
namespace SkinPainter {

/// What the body takes from the face so as to meet it at the neck. Measuring the face waits for the GPU, so whoever
/// draws the body again and again keeps one, as long as it fits the look.
class BodyTone {
public:
    explicit BodyTone(const SkinLook& look);
    BodyTone(const BodyTone&) = delete;
    BodyTone& operator=(const BodyTone&) = delete;
    ~BodyTone();

    /// Whether it was measured for the look's face texture, in its revision, and brightnesses; a look that smooths
    /// needs a tone that has smoothed.
    bool Fits(const SkinLook& look) const;

private:
    friend void DrawBody(GLuint target, const SkinLook& look, const BodyTone& tone, GLuint coverage);

    GLuint m_face;
    uint64_t m_faceRevision;
    float m_faceBrightness;
    float m_bodyBrightness;
    glm::vec3 m_gain{};
    std::unique_ptr<gl::OwnedTexture> m_seamGain;
    /// The standard body smoothed at full strength, when the look smooths.
    std::unique_ptr<gl::OwnedTexture> m_smoothedBody;
};

/// The face with its eyebrows hidden, if the look hides them, and that face smoothed at full strength, at the size of
/// a target. Neither depends on the strength of the smoothing or the whitening, so whoever draws the head again and
/// again keeps one, as long as it fits the look and the target.
class Retouch {
public:
    Retouch(const SkinLook& look, GLuint target);
    Retouch(const Retouch&) = delete;
    Retouch& operator=(const Retouch&) = delete;
    ~Retouch();

    /// Like `BodyTone::Fits`, and for a target of the same size; a look that smooths needs a retouch that has smoothed.
    bool Fits(const SkinLook& look, GLuint target) const;

private:
    friend void DrawHead(GLuint target, const SkinLook& look, const Retouch& retouch, glm::vec4 area);

    GLuint m_source;
    uint64_t m_sourceRevision;
    bool m_hideEyebrows;
    uint32_t m_width;
    uint32_t m_height;
    std::unique_ptr<gl::OwnedTexture> m_withoutEyebrows;
    std::unique_ptr<gl::OwnedTexture> m_smoothed;
};

/// `area` is the part of the head's layout that fills the target: (u, v, width, height).
void DrawHead(GLuint target, const SkinLook& look, glm::vec4 area = {0, 0, 1, 1});
/// The same with a retouch that fits the look and the target.
void DrawHead(GLuint target, const SkinLook& look, const Retouch& retouch, glm::vec4 area = {0, 0, 1, 1});
/// The standard body in the tone of the face, which it meets without a step at the neck. Opaque, or with the alpha of
/// `coverage` when that is given: a body skin mask, transparent where clothes hide the skin.
void DrawBody(GLuint target, const SkinLook& look, GLuint coverage = 0);
/// The same with a tone that fits the look.
void DrawBody(GLuint target, const SkinLook& look, const BodyTone& tone, GLuint coverage = 0);
void DrawNormals(GLuint target, const SkinLook& look);

enum class SurfaceChannels { All, Gloss, Specular };
/// Gloss, metal, specular strength and anisotropy, or one of them as opaque grey.
void DrawSurface(GLuint target, const SkinLook& look, SurfaceChannels channels);

/// `overlay`, which is painted for the standard complexion, in that of `look`.
void DrawRetinted(GLuint target, const SkinLook& look, GLuint overlay);
/// `shape`, a mask of `area` in the head's layout, without the eyebrows.
void DrawShapeWithoutEyebrows(GLuint target, GLuint shape, glm::vec4 area);

} // namespace SkinPainter

} // namespace tessil
