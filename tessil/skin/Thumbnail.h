#pragma once

#include "tessil/gl/Pixels.h"

#include <GLES3/gl31.h>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace tessil {

/// A small copy of a texture in main memory, for measuring its colours.
class Thumbnail {
public:
    /// Waits for the GPU. Main thread only.
    explicit Thumbnail(GLuint texture);

    /// The mean of a few texels of the original around `uv`.
    glm::vec3 At(glm::vec2 uv) const;
    /// The mean colour, weighted by the red of `mask`.
    glm::vec3 Mean(const Thumbnail& mask) const;

private:
    glm::vec3 Texel(size_t index) const;

    Bytes m_bytes;
};

} // namespace tessil
