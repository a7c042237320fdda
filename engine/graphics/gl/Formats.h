#pragma once

#include "engine/graphics/TextureFormat.h"

#include <GLES3/gl31.h>

namespace engine::gl {

struct FormatInfo {
    TextureFormat format;
    GLenum internalFormat;
    GLenum channels; ///< GL_NONE for a compressed format.
    GLenum type;
    int bytes; ///< Of a pixel, or of a compressed block of 4 x 4.
    const char* extension = nullptr;

    bool isFloat() const { return type == GL_FLOAT || type == GL_HALF_FLOAT; }
};

/// Throws for a code that is not a format.
const FormatInfo& InfoOf(TextureFormat format);

} // namespace engine::gl
