/* tessil: shaping the head, and fitting what surrounds it. Main thread only.
 *
 * A head diff must have its mesh's vertex count; every operation that is given another one fails and changes nothing.
 * A diff that has only positions gets its normals and tangents from the mesh.
 */
#pragma once

#include "tessil/api/core.h"

/* `hash` gives the 32-bit hash of a bone or shape name; it is kept until the post-shutdown. The bone-name table is
 * reserved, and must be empty. The sizes are those of the head and body textures that a document draws. */
TESSIL_API void AvatarConfig_Initialize(const uint8_t* boneNames, int32_t boneNamesLength, int32_t (*hash)(const char*),
                                        uint32_t faceRTSize, uint32_t bodyRTSize);

/* A shown avatar. It fits meshes to a head diff in the vertex order of the standard head mesh. */
TESSIL_API TessilHandle AModules_AvatarEx_New(void);
TESSIL_API TessilHandle AModules_AvatarEx_GetTextureFamily(TessilHandle avatar);
/* A new standard body whose neck meets that head without a gap or a crease. */
TESSIL_API TessilHandle AModules_AvatarEx_BakeBodyMesh(TessilHandle avatar, TessilHandle headDiff, uint32_t heelGrade);
/* Fits, in place, a mesh with the vertices of the body that was baked last. */
TESSIL_API bool AModules_AvatarEx_UpdateBodyMeshWithHeadMesh(TessilHandle avatar, TessilHandle bodyMesh,
                                                             TessilHandle headDiff);
/* A copy of lashes that were made for the standard head, moved onto that head's lids. */
TESSIL_API TessilHandle AModules_AvatarEx_BakeEyelashMesh(TessilHandle avatar, TessilHandle eyelashMesh,
                                                          TessilHandle headDiff);
/* Fits, in place, the lashes that were baked last. */
TESSIL_API bool AModules_AvatarEx_UpdateEyelashMeshhWithHeadMesh(TessilHandle avatar, TessilHandle headDiff);

/* Adds blend shapes to a head, each weighted by the percentage that a parameter table holds under its name hash. The
 * table stays bound: every bake reads it anew. */
TESSIL_API TessilHandle AModules_BlendShape_New(void);
TESSIL_API void AModules_BlendShape_Clear(TessilHandle baker);
TESSIL_API bool AModules_BlendShape_InitializeMesh(TessilHandle baker, TessilHandle baseMesh, TessilHandle shapeSet,
                                                   TessilHandle parameters, bool skipZeroWeightShape);
/* A further factor on one shape, kept across Clear and InitializeMesh. */
TESSIL_API void AModules_BlendShapeSetShapeApmlify(TessilHandle baker, uint32_t paramId, float amplify);
/* The two diffs may be the same. */
TESSIL_API bool AModules_BlendShape_BakeAndAccumMesh(TessilHandle baker, TessilHandle outDiff,
                                                     TessilHandle currentDiff);
/* After InitializeMesh: binds the pictures of the shapes, the texture entity that they are laid over, and the one that
 * receives the result. The bake fails while there are none. */
TESSIL_API bool AModules_BlendShape_InitializeTexture(TessilHandle baker, TessilHandle textureShapeSet,
                                                      TessilHandle baseTexture, TessilHandle outTexture);
TESSIL_API bool AModules_BlendShape_BakeAndAccumTexture(TessilHandle baker);
/* Sets the bound table's percentages to those of `from`, blended towards those of `to`. */
TESSIL_API bool AModules_BlendShape_MixShapeParameters(TessilHandle baker, TessilHandle from, TessilHandle to,
                                                       float alpha);

/* Bends profile lines of the face by the offsets of their control vertices, which a bound table holds packed. */
TESSIL_API TessilHandle AModules_ControlVertexShape_New(void);
TESSIL_API bool AModules_ControlVertexShape_Initialize(TessilHandle shaper, TessilHandle regions,
                                                       TessilHandle referenceMesh, TessilHandle parameters);
TESSIL_API bool AModules_ControlVertexShape_BakeAndAccumMesh(TessilHandle shaper, TessilHandle outDiff,
                                                             TessilHandle currentDiff);
/* Moves one control vertex by `delta` (x, y, z). Its neighbours within `effectDist` along the line follow by
 * (1 - distance / effectDist) ^ powerParam. An index out of range changes nothing. */
TESSIL_API bool AModules_ControlVertexShape_AdjustParamWithMoveControlVertex(TessilHandle shaper, uint32_t regionIndex,
                                                                             uint32_t controlVertIndex,
                                                                             const float delta[3], float effectDist,
                                                                             float powerParam);
TESSIL_API bool AModules_ControlVertexShape_ResetShapeParams(TessilHandle shaper, uint32_t regionIndex);
/* A packed offset has ten signed bits for each axis, in steps of 0.04 mm; 0 is no offset. */
TESSIL_API void AModules_ControlVertexShape_UnpackVec3Position(uint32_t packed, float offset[3]);
TESSIL_API bool AModules_ControlVertexShape_MixShapeParameters(TessilHandle shaper, TessilHandle from, TessilHandle to,
                                                               float alpha);

/* Fits a mesh hair to a head and to the four hairline values (-1 to 1) of the primary data. A style without a scalp
 * binding or hairline weights gets them from its place on the head. */
TESSIL_API TessilHandle AModules_MeshHairShape_New(void);
/* Returns the hair's vertex count; 0 on failure. */
TESSIL_API int32_t AModules_MeshHairShape_Initialize(TessilHandle shape, TessilHandle meshHair, TessilHandle outDiff);
/* `headMesh` is the head that the style was made for. The diff is copied. */
TESSIL_API bool AModules_MeshHairShape_UpdateShapeMeshWithHeadMesh(TessilHandle shape, TessilHandle headMesh,
                                                                   TessilHandle headDiff);
/* Writes the fitted hair into the bound diff. */
TESSIL_API bool AModules_MeshHairShape_UpdateMesh(TessilHandle shape, TessilHandle primaryData);

/* The skin editor: draws a document's head and body skin, smoothed and whitened, into two RGBA targets, from its
 * original head texture and in its look. It keeps the document. A target, or the body's skin mask, that is no longer
 * a texture counts as none. */
typedef struct TessilSkinEditorTargets {
    uint32_t headTex;
    uint32_t bodyTex;
} TessilSkinEditorTargets;

TESSIL_API TessilHandle AModules_PiFuEditor_New(void);
/* `bodySkinMaskTex` is the suit's body mask at the start, 0 for none. Each ProcessRT takes the mask that the document's
 * suit holds then, which a take-on may have drawn anew: it gives the body target its alpha, which hides the skin under
 * the clothes. When the targets are the document's current textures, the mask also takes the edited colour, as a
 * body that shows the mask again shows the edit. Also retouches the face and measures the body's tone, which neither
 * strength changes and the document keeps for later editors, so that a redraw runs only the passes that the strengths
 * drive. Returns the two targets, or zeros when either is not a texture. */
TESSIL_API TessilSkinEditorTargets AModules_PiFuEditor_Initialize(TessilHandle editor, TessilHandle document,
                                                                  uint32_t headTex, uint32_t bodyTex,
                                                                  uint32_t bodySkinMaskTex);
/* Both strengths from 0 to 1. Does nothing before Initialize. */
TESSIL_API void AModules_PiFuEditor_ProcessRT(TessilHandle editor, float dermabrasionStrength, float whitenStrength);
/* Releases the caller's reference. */
TESSIL_API void AModules_PiFuEditor_Destroy(TessilHandle editor);
