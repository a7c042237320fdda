/* tessil: the native side of a worn suit. */
#pragma once

#include "tessil/api/core.h"

/* Any thread may make one. */
TESSIL_API TessilHandle AModules_ClothesSuitInstance_New(void);
/* The key of the body's skin mask in the suit's family. */
enum { TessilSuitMask_BodySkin = 159 };

/* The family that holds the suit's skin masks. Main thread only. */
TESSIL_API TessilHandle AModules_ClothesSuitInstance_GetTextureFamily(TessilHandle suit);

/* Skin masks; see docs/avatar-document.md. Each call draws into the family's texture under `key`: the colours of the
 * first texture, opaque but where they are hidden. Textures are OpenGL names. Main thread only. */

/* `masks` are texture entities, 0 where a garment hides the skin. `colorDigest` is that of the colours' pixels (see
 * AModules_TextureFamily_GetPixelsDigest), 0 when unknown; with one, `keptIn`, the start of a file path or null, names
 * where the last few masks are kept by all that they are drawn from, so that a later call for the same finds its mask
 * there. */
TESSIL_API bool AModules_ClothesSuitInstance_UpdateBodyMaskTexture(TessilHandle suit, uint32_t key,
                                                                   uint32_t colorTexture, const TessilHandle* masks,
                                                                   uint32_t maskCount, uint32_t colorDigest,
                                                                   const char* keptIn);
/* Begins decoding, on the library's threads, the garments' masks that the function above, called with the same masks,
 * digest and `keptIn` for a mask `size` texels square, multiplies in, unless the files of `keptIn` name the mask that
 * it would draw; its next call takes them, and drops those that it does not take. Main thread only. Whether it began
 * any. */
TESSIL_API bool AModules_ClothesSuitInstance_BeginBodyMaskCovers(uint32_t size, const TessilHandle* masks,
                                                                 uint32_t maskCount, uint32_t colorDigest,
                                                                 const char* keptIn);
/* Whether every decode begun by the function above that no drawing has taken yet has finished, so that the drawing
 * that takes them does not wait for them. Main thread only. */
TESSIL_API bool AModules_ClothesSuitInstance_AreBodyMaskCoversDecoded(void);
/* The alpha is that of `alphaTexture`; without one (0) nothing is hidden, and the mask is kept like the one above. */
TESSIL_API bool AModules_ClothesSuitInstance_UpdateMaskTextureWithColorAndAlpha(TessilHandle suit, uint32_t key,
                                                                                uint32_t colorTexture,
                                                                                uint32_t alphaTexture,
                                                                                uint32_t colorDigest,
                                                                                const char* keptIn);
/* Hides what the upper layers cover of the target layer. The generator must hold all of them. `keptIn`, the start of
 * file paths or null, keeps in the file that it names with ".visible" what the last few such calls for the layer found
 * hidden, by all that it depends on, so that a later call with the same garments and skeleton finds it there. With
 * the digest of the target texture's pixels (see AModules_TextureFamily_GetPixelsDigest), 0 when unknown, it keeps the
 * last few masks drawn too, in other files that begin with it, which a later call with the same texture, garments and
 * skeleton takes instead of drawing. */
TESSIL_API bool AModules_ClothesSuitInstance_UpdateClothesMaskTexture(TessilHandle suit, uint32_t key,
                                                                      uint32_t targetLayer, uint32_t targetTexture,
                                                                      uint32_t targetDigest,
                                                                      const uint32_t* upperLayers, uint32_t layerCount,
                                                                      const char* keptIn);

/* The generator: one set of garments for the process. The chunks are framed files, and are not kept. */

TESSIL_API void AModules_SkinMaskTexGenerator_ResetForClothesMask(TessilHandle skeletonChunk);
/* A garment whose `skinOverlayMask` is 0 covers nothing; an animated one covers less, since its edges move. */
TESSIL_API void AModules_SkinMaskTexGenerator_AddClothesData(uint32_t layer, TessilHandle meshChunk,
                                                             uint32_t skinOverlayMask, bool hasClothAnimation);
TESSIL_API void AModules_SkinMaskTexGenerator_ClearClothesMaskGenerator(void);
/* Begins, on the library's threads, what AModules_ClothesSuitInstance_UpdateClothesMaskTexture would find hidden of the
 * target layer under the upper ones, unless the files of `keptIn` (as there) keep it; a later call of that function for
 * the same garments and skeleton, also after a reset, takes it instead of working it out. The generator must hold the
 * layers. A reset to the same skeleton keeps the layers that are added again with the same input. False when the
 * files keep it, and on failure. */
TESSIL_API bool AModules_SkinMaskTexGenerator_BeginVisibility(uint32_t targetLayer, const uint32_t* upperLayers,
                                                              uint32_t layerCount, const char* keptIn);
/* Whether every bake begun by the function above that no call has taken yet has finished, so that the call that takes
 * it does not wait for it. Main thread only. */
TESSIL_API bool AModules_SkinMaskTexGenerator_IsBegunFinished(void);
/* How many maps AModules_ClothesSuitInstance_UpdateClothesMaskTexture has baked on its own thread in this process,
 * finding them neither kept nor begun ahead, or begun but not yet taken up by a worker. Any thread. */
TESSIL_API uint64_t AModules_SkinMaskTexGenerator_GetMapsBakedInPlace(void);
/* How many files of kept maps the generator has read and checked in this process. Any thread. */
TESSIL_API uint64_t AModules_SkinMaskTexGenerator_GetKeptFilesRead(void);

/* Garment deformation: one object per deformed garment. Main thread only, but for New.
 *
 * Each frame the object samples the garment's clips, poses them with the garment's bones and writes the result into
 * three textures of its own: positions, normals and tangents, the layout of docs/rendering.md ("Deformed garments").
 * Nothing is read back. */

typedef struct AModules_AvatarCloth_BoneInfo {
    uint32_t boneNameHash;
} AModules_AvatarCloth_BoneInfo;

typedef struct AModules_AvatarCloth_BoneData {
    float worldPos[3];
    float localScale[3];
} AModules_AvatarCloth_BoneData;

/* OpenGL names, owned by the object until it is cleared or released. All zero when the initialisation failed. */
typedef struct AModules_AvatarCloth_InitializeResult {
    uint32_t posTexHandle;
    uint32_t normalTexHandle;
    uint32_t tangentsTexHandle;
    /* The box, in the mesh's own space, that holds it at rest and displaced by every frame of every clip. */
    float boundsMin[3];
    float boundsMax[3];
} AModules_AvatarCloth_InitializeResult;

TESSIL_API TessilHandle AModules_AvatarCloth_New(void);
/* `clothesMeshChunk` is the garment mesh as a framed file and is not kept; the clip set is, with a reference of its
 * own. Of `boneInfos`, which name the skeleton's bones, only their number is kept, and `skinOverlayMask` is not
 * used. With `depressAnimation` the clips are held at their first frame. A repeated call starts over. */
TESSIL_API AModules_AvatarCloth_InitializeResult Cloth_AvatarCloth_Initialize(
    TessilHandle cloth, TessilHandle clothesMeshChunk, uint32_t skinOverlayMask, TessilHandle clothAnimationSet,
    const AModules_AvatarCloth_BoneInfo* boneInfos, uint32_t boneInfoCount, bool depressAnimation);
/* Matrices are 16 floats, column after column. `clothSkinBoneWorldMatrixs` holds one per bone of the garment mesh in
 * its order, then, when the mesh has no "cloth_down" bone, that of the avatar's; they place the garment's vertices
 * in the space the textures are drawn in. The clips displace each vertex before it is skinned; a garment whose root
 * bone skins it and which is given the avatar's "cloth_down" hangs that displacement from "cloth_down" instead, which
 * stands at the root at rest. Of the skeleton's bone data only their count is checked, against that of the
 * initialisation; neither they nor `toRootMatrix` move the garment, whose clips already hold how the body moves it.
 * Normalised times may exceed 1: the clips loop. A current clip that the set lacks leaves the textures as they are; a
 * next clip that it lacks is not blended in. */
TESSIL_API void AModules_AvatarCloth_CalculateFrameData(
    TessilHandle cloth, const AModules_AvatarCloth_BoneData* skeletonBoneDatas, uint32_t skeletonBoneCount,
    const float* toRootMatrix, float legScale, const float* clothSkinBoneWorldMatrixs, uint32_t clothSkinBoneCount,
    uint32_t curClipNameHash, float curClipNormalizedTime, uint32_t nextClipNameHash, float nextClipNormalizedTime,
    float clipTransitionNormalizedTime);
/* Deletes the textures and forgets the garment. Safe to repeat. */
TESSIL_API void AModules_AvatarCloth_Clear(TessilHandle cloth);
