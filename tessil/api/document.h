/* tessil: the native side of an avatar's document, which draws its textures. See docs/avatar-document.md.
 * Textures are OpenGL names. Main thread only. */
#pragma once

#include "tessil/api/texture.h"

/* The keys of a document's texture family. */
enum TessilDocumentTexture {
    TessilDocumentTexture_HeadImage,
    TessilDocumentTexture_HeadOriginal,
    TessilDocumentTexture_HeadCurrent,
    TessilDocumentTexture_BodyCurrent,
    TessilDocumentTexture_HeadNormal,
    TessilDocumentTexture_HeadSpec,
    TessilDocumentTexture_HeadGloss,
    TessilDocumentTexture_HeadGMSA,
    TessilDocumentTexture_Count,
    /* Six make-up shapes: lips, foundation, cheeks, brightening, darkening, eyeliner. */
    TessilDocumentTexture_FirstShape = 1000
};

enum { TessilDocumentFlag_HideEyebrow = 1 };

TESSIL_API TessilHandle AModules_AvatarData_New(void);
TESSIL_API uint32_t AModules_AvatarData_GetRuntimeFlags(TessilHandle document);
/* A change of the eyebrow flag redraws the current head texture in place. */
TESSIL_API void AModules_AvatarData_SetRuntimeFlags(TessilHandle document, uint32_t flags);
TESSIL_API TessilHandle AModules_AvatarData_GetTextureFamily(TessilHandle document);
/* That of the standard avatar when the document has none. */
TESSIL_API TessilHandle AModules_AvatarData_GetPrimaryData(TessilHandle document);

/* Each takes null for none. */
TESSIL_API void AModules_AvatarData_SetPrimaryData(TessilHandle document, TessilHandle primaryData);
TESSIL_API void AModules_AvatarData_SetDetectedFaceShapeData(TessilHandle document, TessilHandle faceShape);
TESSIL_API void AModules_AvatarData_SetClothesSuitInstance(TessilHandle document, TessilHandle suit);

/* These two draw into the family's texture under `key`, and describe it; its handle is 0 after a failure. */

/* From the original head texture or, when the family has none, from the standard one. `keptIn`, the start of a file
 * path or null, names where the last drawings of the texture are kept by all that they depend on, so that a later
 * build of the same look takes its drawing from there. */
TESSIL_API TessilTextureInfo AModules_AvatarData_BuildTexture(TessilHandle document, uint32_t key, const char* keptIn);
TESSIL_API TessilTextureInfo AModules_AvatarData_BuildShapeTextureExcludeEyebrow(TessilHandle document, uint32_t key,
                                                                                 uint32_t sourceTexture);

/* Draws the base, which is painted for the standard complexion, in the document's own. */
TESSIL_API bool AModules_AvatarData_UpdateEyelidRT(TessilHandle document, uint32_t target, uint32_t baseTexture);
