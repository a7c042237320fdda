/* tessil: the image files of a screen capture. Call on the thread whose OpenGL context is current. */
#pragma once

#include "tessil/api/core.h"

/* Reads the 2D texture named `photo` and writes two opaque pictures: to `capturedImagePath` an upright 3:4 portrait
 * around the face, and to `srcPhotoImagePath` the whole photo. A null or empty path writes no file, which for the whole
 * photo is a failure only with `needSourcePhoto`. A path that ends in ".jpg" or ".jpeg" gets a JPEG file, any other a
 * PNG file. The points are fractions of the photo from its bottom left; without a face in it the portrait is the whole
 * photo. `completion`, which may be null, is told the result before the call returns it. */
TESSIL_API bool System_CaptureScreen_onNativeCaptureScreeenFinished(uint32_t photo, void (*completion)(bool succeeded),
                                                                    float nasionX, float nasionY, float leftEyeX,
                                                                    float leftEyeY, float rightEyeX, float rightEyeY,
                                                                    bool needSourcePhoto, const char* capturedImagePath,
                                                                    const char* srcPhotoImagePath);
