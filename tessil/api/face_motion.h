/* tessil: live face motion from a camera.
 *
 * Camera "1" is served from a folder of PNG and JPEG files, played in name order and looping. A capture object works
 * on a thread of its own; what it finds is published on the main thread by AModules_FaceMotion_GetWeights, so the
 * weight table and the result buffers are only ever written there.
 */
#pragma once

#include "tessil/api/core.h"

/* The folder whose pictures camera "1" shows from the next AModules_FaceMotion_New on; null or empty for none. */
TESSIL_API void AModules_FaceMotion_SetCameraFolder(const char* folder);

/* The folder of the landmark model that every later capture reads, the one that face analysis is initialised with. */
TESSIL_API void AModules_FaceMotion_SetModelFolder(const char* folder);

/* A capture from camera `cameraId` that writes the expression weights into `weights` (a parameter table), each frame
 * scaled to fit `width` x `height`, at `framesPerSecond`. Null for another camera than "1", for a camera without a
 * folder, or for sizes or a rate of 0. It waits for AModules_FaceMotion_Enable. A capture without a model finds no
 * face. */
TESSIL_API TessilHandle AModules_FaceMotion_New(TessilHandle weights, const char* cameraId, int32_t frontFacing,
                                                uint32_t width, uint32_t height, uint32_t framesPerSecond);
/* Starts or resumes the capture at the frame where it stood. `avatarData` may be null. */
TESSIL_API void AModules_FaceMotion_Enable(TessilHandle motion, TessilHandle avatarData);
/* Pauses the capture: nothing found before the pause or while it lasts is published. */
TESSIL_API void AModules_FaceMotion_Disable(TessilHandle motion);
/* Stops the capture and waits for its thread. Safe to repeat; the object then delivers nothing. */
TESSIL_API void AModules_FaceMotion_Close(TessilHandle motion);

/* Where AModules_FaceMotion_GetAlignmetns puts its points: the camera's frame fills a screen of this size in pixels. */
TESSIL_API void AModules_FaceMotion_SetScreenSize(TessilHandle motion, uint32_t width, uint32_t height);

/* Publishes the newest face found since the last call: its weights go into the table, its rotation and points into
 * the buffers below. Non-null when it did; null when no face was found since, which changes nothing. Main thread. */
TESSIL_API const void* AModules_FaceMotion_GetWeights(TessilHandle motion);
/* Roll, pitch and yaw in degrees of the last published face, or null when it gave none. Roll turns the face
 * counter-clockwise in the camera's picture (clockwise in the mirrored one), pitch lowers the chin and yaw turns the
 * face towards the mirrored picture's right. A head turned about z by the roll, about x by the pitch and about y by
 * minus the yaw is the face's mirror image. Valid until the next AModules_FaceMotion_GetWeights. */
TESSIL_API const float* AModules_FaceMotion_GetRotation(TessilHandle motion);
/* 106 points of the last published face as (x, y) pairs in screen pixels from the top left, mirrored as a front
 * camera's picture is, or null before the first face. Valid until the next AModules_FaceMotion_GetWeights. */
TESSIL_API const float* AModules_FaceMotion_GetAlignmetns(TessilHandle motion);
