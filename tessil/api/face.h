/* tessil: the photographs that an avatar is made from, and the face texture generator that reads them.
 *
 * The photographs may be set on any thread.
 */
#pragma once

#include "tessil/api/core.h"

/* Replaces the front and the side photograph, each a PNG or JPEG file; a size of 0 is none. The generator takes them
 * as its still images. They are kept until the next call or TessilEnvironment_PostShutdown. */
TESSIL_API void AModules_FaceTexGenerator_SetStillImages(const uint8_t* front, int32_t frontSize, const uint8_t* side,
                                                         int32_t sideSize);
