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

/* The face texture generator. Main thread, but for the requests' work, which runs on the library's threads. */

/* A new generator, carrying one reference; null when none could be made. */
TESSIL_API TessilHandle AModules_FaceTexGenerator_New(void);
/* Makes the avatar of `primaryData` (an avatar primary data object) from the photographs; `camera` (the camera that
 * took them) may be null. */
TESSIL_API void AModules_FaceTexGenerator_Prepare(TessilHandle generator, TessilHandle primaryData,
                                                  TessilHandle camera);
/* Take the current still image as the front or side photograph and check it at once; the result is the last
 * detection error code. */
TESSIL_API void AModules_FaceTexGenerator_SetFrontFaceImageData(TessilHandle generator);
TESSIL_API void AModules_FaceTexGenerator_SetSideFaceImageData(TessilHandle generator);
/* The code of the last check or analysis; 0 is none. */
TESSIL_API int32_t AModules_FaceTexGenerator_GetLastDetectionErrorCode(TessilHandle generator);
/* The request and response blocks of the two analyses. The generator owns them; they live as long as it does. */
TESSIL_API TessilHandle AModules_FaceTexGenerator_GetFrontFaceExReq(TessilHandle generator);
TESSIL_API TessilHandle AModules_FaceTexGenerator_GetFrontFaceResp(TessilHandle generator);
TESSIL_API TessilHandle AModules_FaceTexGenerator_GetSideFaceExReq(TessilHandle generator);
TESSIL_API TessilHandle AModules_FaceTexGenerator_GetSideFaceResp(TessilHandle generator);
/* Copies up to `capacity` bytes of a block into `buffer` and returns the block's size. */
TESSIL_API int32_t AModules_FaceTexGenerator_ReadBlock(TessilHandle block, uint8_t* buffer, int32_t capacity);
/* A mesh difference of the last generation (8 the head, 9 the eyelashes), carrying one reference; null when there
 * is none. */
TESSIL_API TessilHandle AModules_FaceTexGenerator_GetGenFaceMeshResp(TessilHandle generator, int32_t resType);
/* Moves the generated textures into the avatar document, whose head original texture must exist. */
TESSIL_API bool AModules_FaceTexGenerator_TransferTextureToAvatarData(TessilHandle generator, TessilHandle document);
