/* tessil: work on the engine's textures. Call on the thread whose OpenGL context is current; its state is left as it
 * was. */
#pragma once

#include "tessil/api/core.h"

/* Clears level 0 of the 2D texture named `destRt` to four floats r, g, b, a. Returns the name, or 0 on failure. */
TESSIL_API uint32_t AModules_GpuImageProcessors_ClearRenderTexture(uint32_t destRt, const float* color);
