/*
 * Fills a texture with one colour through a canvas that lives for the call and gives back the
 * texture's own name, after checking both arguments.
 */
#include "tessil/api/image_processors.h"
#include "tessil/core/Object.h"
#include "tessil/gl/Canvas.h"

#include <stdexcept>

uint32_t AModules_GpuImageProcessors_ClearRenderTexture(uint32_t destRt, const float* color) {
    return tessil::Guard([&] {
        if (!color || !glIsTexture(destRt))
            throw std::invalid_argument("ClearRenderTexture needs a texture and a colour.");
        const tessil::gl::Canvas canvas(destRt);
        glClearBufferfv(GL_COLOR, 0, color);
        return destRt;
    });
}
