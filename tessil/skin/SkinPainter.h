#pragma once

#include <GLES3/gl31.h>
#include <glm/vec4.hpp>

namespace tessil {

/// All that an avatar's skin textures are drawn from.
struct SkinLook {
    /// The unretouched texture of the head.
    GLuint face = 0;
    float faceBrightness = 1;
    float bodyBrightness = 1;
    /// From 0 to 1, like `whitening`.
    float smoothing = 0;
    float whitening = 0;
    bool hideEyebrows = false;
};

/// Each function fills the top level of `target` on the GPU, or throws. See docs/avatar-document.md. Main thread only.
namespace SkinPainter {

/// `area` is the part of the head's layout that fills the target: (u, v, width, height).
void DrawHead(GLuint target, const SkinLook& look, glm::vec4 area = {0, 0, 1, 1});
/// The standard body in the tone of the face, which it meets without a step at the neck. Opaque, or with the alpha of
/// `coverage` when that is given: a body skin mask, transparent where clothes hide the skin.
void DrawBody(GLuint target, const SkinLook& look, GLuint coverage = 0);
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
