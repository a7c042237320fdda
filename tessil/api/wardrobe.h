/* tessil: the native side of a worn suit. */
#pragma once

#include "tessil/api/core.h"

/* Any thread may make one. */
TESSIL_API TessilHandle AModules_ClothesSuitInstance_New(void);
/* The family that holds the suit's skin masks. Main thread only. */
TESSIL_API TessilHandle AModules_ClothesSuitInstance_GetTextureFamily(TessilHandle suit);

/* Skin masks; see docs/avatar-document.md. Each call draws into the family's texture under `key`: the colours of the
 * first texture, without alpha where they are hidden. Textures are OpenGL names. Main thread only. */

/* `masks` are texture entities, 0 where a garment hides the skin. */
TESSIL_API bool AModules_ClothesSuitInstance_UpdateBodyMaskTexture(TessilHandle suit, uint32_t key,
                                                                   uint32_t colorTexture, const TessilHandle* masks,
                                                                   uint32_t maskCount);
/* The alpha is that of `alphaTexture` or, when that is 0, the colour texture's own. */
TESSIL_API bool AModules_ClothesSuitInstance_UpdateMaskTextureWithColorAndAlpha(TessilHandle suit, uint32_t key,
                                                                                uint32_t colorTexture,
                                                                                uint32_t alphaTexture);
/* Hides what the upper layers cover of the target layer. The generator must hold all of them. */
TESSIL_API bool AModules_ClothesSuitInstance_UpdateClothesMaskTexture(TessilHandle suit, uint32_t key,
                                                                      uint32_t targetLayer, uint32_t targetTexture,
                                                                      const uint32_t* upperLayers, uint32_t layerCount);

/* The generator: one set of garments for the process. The chunks are framed files, and are not kept. */

TESSIL_API void AModules_SkinMaskTexGenerator_ResetForClothesMask(TessilHandle skeletonChunk);
/* A garment whose `skinOverlayMask` is 0 covers nothing; an animated one covers less, since its edges move. */
TESSIL_API void AModules_SkinMaskTexGenerator_AddClothesData(uint32_t layer, TessilHandle meshChunk,
                                                             uint32_t skinOverlayMask, bool hasClothAnimation);
TESSIL_API void AModules_SkinMaskTexGenerator_ClearClothesMaskGenerator(void);
