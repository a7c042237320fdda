/* tessil: the data objects of an avatar, textures excepted.
 *
 * Each is saved and loaded through the serialisation calls. A load or an assignment checks its data first and leaves
 * the object as it was when it fails. An object may be used on any thread, but by one at a time.
 *
 * Capacities count elements. A call that fills a buffer returns how many it wrote.
 */
#pragma once

#include "tessil/api/core.h"
#include "tessil/api/data_records.h"

/* Mesh. Fields are ADE_MeshField values. */
TESSIL_API TessilHandle ADE_MeshDataEntity_New(void);
TESSIL_API TessilHandle ADE_MeshDataEntity_Clone(TessilHandle mesh);
TESSIL_API bool ADE_MeshDataEntity_Assign(TessilHandle mesh, const ADE_MeshContents* contents);
TESSIL_API void ADE_MeshDataEntity_GetSubtractInfo(TessilHandle mesh, ADE_MeshInfo* info);
TESSIL_API uint32_t ADE_MeshDataEntity_GetArrayFieldData(TessilHandle mesh, uint32_t field, uint32_t subIndex,
                                                         void* buffer, uint32_t capacity);
TESSIL_API int32_t ADE_MeshDataEntity_GetStringFieldData(TessilHandle mesh, uint32_t field, uint32_t subIndex,
                                                         uint16_t* buffer, uint32_t capacity);
TESSIL_API int32_t ADE_MeshDataEntity_GetIntegerFieldData(TessilHandle mesh, uint32_t field, uint32_t subIndex);

/* Mesh diff: replacement channels for a mesh. */
TESSIL_API TessilHandle ADE_MeshDiffDataEntity_New(void);
TESSIL_API bool ADE_MeshDiffDataEntity_Assign(TessilHandle diff, uint32_t baseMeshCode,
                                              const ADE_MeshChannels* channels);
TESSIL_API void ADE_MeshDiffDataEntity_GetSubtractInfo(TessilHandle diff, ADE_MeshDiffInfo* info);
TESSIL_API uint32_t ADE_MeshDiffDataEntity_GetArrayFieldData(TessilHandle diff, uint32_t field, uint32_t subIndex,
                                                             void* buffer, uint32_t capacity);
TESSIL_API uint32_t ADE_MeshDiffDataEntity_GetIntegerFieldData(TessilHandle diff, uint32_t field, uint32_t subIndex);
TESSIL_API bool ADE_MeshDiffDataEntity_CopyFrom(TessilHandle diff, TessilHandle otherDiff);
TESSIL_API bool ADE_MeshDiffDataEntity_CopyFromMeshData(TessilHandle diff, TessilHandle mesh, int32_t copyVerts,
                                                        int32_t copyNormals, int32_t copyTangents, int32_t copyColors);
TESSIL_API int32_t ADE_MeshDiffDataEntity_BuildWithMatchMesh(TessilHandle diff, TessilHandle vertMatch,
                                                             TessilHandle sourceDiff);

/* Vertex match: for each vertex of the mesh `meshCode`, an ADE_SurfacePoint on the mesh `matchMeshCode` and,
 * optionally, an offset of three floats from it. */
TESSIL_API TessilHandle ADE_MeshVertMatchDataEntity_New(void);
TESSIL_API bool ADE_MeshVertMatchDataEntity_Assign(TessilHandle vertMatch, uint32_t meshCode, uint32_t matchMeshCode,
                                                   uint32_t matchVertexCount, ADE_Array points, ADE_Array offsets);

/* Skeleton. */
TESSIL_API TessilHandle ADE_SkeletonDataEntity_New(void);
TESSIL_API uint32_t ADE_SkeletonDataEntity_GetBoneLength(TessilHandle skeleton);
TESSIL_API bool ADE_SkeletonDataEntity_GetBone(TessilHandle skeleton, uint32_t boneIndex,
                                               ADE_SkeletonBoneLayout* layout);
TESSIL_API bool ADE_SkeletonDataEntity_SetBoneLength(TessilHandle skeleton, uint32_t length);
TESSIL_API bool ADE_SkeletonDataEntity_SetBoneFieldData(TessilHandle skeleton, uint32_t boneIndex, const char* boneName,
                                                        uint32_t boneNameHash, uint32_t parentBoneNameHash,
                                                        const float* position, const float* rotation,
                                                        const float* scale);

/* Mesh hair. Mesh and skeleton may be null. Optional, per hair vertex: the ADE_SurfacePoint on the head that it
 * follows, and four floats that weigh the hairline's base, tip, fringe and rect values. */
TESSIL_API TessilHandle ADE_MeshHairDataEntity_New(void);
TESSIL_API bool ADE_MeshHairDataEntity_Assign(TessilHandle hair, TessilHandle mesh, TessilHandle skeleton,
                                              uint32_t headVertexCount, ADE_Array scalpBinding,
                                              ADE_Array hairlineWeights);
TESSIL_API TessilHandle ADE_MeshHairDataEntity_GetBaseMeshData(TessilHandle hair);
TESSIL_API TessilHandle ADE_MeshHairDataEntity_GetSkeletonData(TessilHandle hair);

/* Blend shapes of a mesh: int32 vertex indices, each with a delta of three floats. Normals and tangents are optional.
 */
TESSIL_API TessilHandle ADE_BlendShapeMeshDataEntity_New(void);
TESSIL_API bool ADE_BlendShapeMeshDataEntity_AddShape(TessilHandle set, uint32_t vertexCount, uint32_t nameHash,
                                                      ADE_Array indices, ADE_Array deltaPositions,
                                                      ADE_Array deltaNormals, ADE_Array deltaTangents);
TESSIL_API void ADE_BlendShapeMeshDataEntity_GetSubtractInfo(TessilHandle set, ADE_BlendShapeMeshInfo* info);

/* Blend shapes of a texture: colours for the area of four floats (origin and size in uv). */
TESSIL_API TessilHandle ADE_BlendShapeTextureDataEntity_New(void);
TESSIL_API bool ADE_BlendShapeTextureDataEntity_AddShape(TessilHandle set, uint32_t nameHash, const float* area,
                                                         uint32_t width, uint32_t height, ADE_Array pixels);
TESSIL_API void ADE_BlendShapeTextureDataEntity_GetSubtractInfo(TessilHandle set, ADE_BlendShapeTextureInfo* info);

/* Cloth blueprint. */
TESSIL_API TessilHandle ADE_SkinnedClothBlueprintDataEntity_New(void);
TESSIL_API bool ADE_SkinnedClothBlueprintDataEntity_Assign(TessilHandle blueprint,
                                                           const ADE_SkinnedClothBlueprintContents* contents);
TESSIL_API void ADE_SkinnedClothBlueprintDataEntity_GetSubtractInfo(TessilHandle blueprint,
                                                                    ADE_SkinnedClothBlueprintInfo* info);

/* Cloth animation set. A clip is, frame after frame, a displacement of three floats for each vertex. GetInfo returns
 * the number of clips that the set has. */
TESSIL_API TessilHandle ADE_AvatarClothAnimationSetDataEntity_New(void);
TESSIL_API bool ADE_AvatarClothAnimationSetDataEntity_AddClip(TessilHandle set, uint32_t vertexCount, uint32_t nameHash,
                                                              ADE_Array displacements);
TESSIL_API uint32_t ADE_AvatarClothAnimationSetDataEntity_GetInfo(TessilHandle set, ADE_ClothClipInfo* clips,
                                                                  uint32_t capacity);
TESSIL_API void ADE_AvatarClothAnimationSetDataEntity_Clear(TessilHandle set);

/* Control-vertex regions. Fields are ADE_RegionField values; an unknown name has the index UINT32_MAX. AddRegion takes
 * the geometry from `info` and fills in the four index members itself. */
TESSIL_API TessilHandle ADE_ControlVertexShapeDataEntity_New(void);
TESSIL_API bool ADE_ControlVertexShapeDataEntity_AddRegion(TessilHandle shape, const char* name,
                                                           const ADE_ControlVertexRegionInfo* info,
                                                           ADE_Array controlVertIndices, ADE_Array controlVertDistances,
                                                           ADE_Array selectionVertIndices);
TESSIL_API void ADE_ControlVertexShapeDataEntity_GetSubtractInfo(TessilHandle shape, ADE_ControlVertexShapeInfo* info);
TESSIL_API uint32_t ADE_ControlVertexShapeDataEntity_GetRegionIndex(TessilHandle shape, const char* name);
TESSIL_API ADE_ControlVertexRegionInfo ADE_ControlVertexShapeDataEntity_GetRegionInfo(TessilHandle shape,
                                                                                      uint32_t regionIndex);
TESSIL_API uint32_t ADE_ControlVertexShapeDataEntity_GetArrayFieldData(TessilHandle shape, uint32_t field,
                                                                       uint32_t regionIndex, void* buffer,
                                                                       uint32_t capacity);

/* Face-decal triangles: int32 head vertex indices by decal key, and four floats for each of the first
 * ADE_DecalRegionCount keys, which place it in the face texture. An unknown key has no indices. */
TESSIL_API TessilHandle ADE_AvatarFaceDecalMeshTrianglesDataEntity_New(void);
TESSIL_API bool ADE_AvatarFaceDecalMeshTrianglesDataEntity_SetTriangleIndices(TessilHandle table,
                                                                              uint32_t headVertexCount, int32_t key,
                                                                              ADE_Array indices);
TESSIL_API bool ADE_AvatarFaceDecalMeshTrianglesDataEntity_SetDecalRegion(TessilHandle table, int32_t key,
                                                                          const float* region);
TESSIL_API uint32_t ADE_AvatarFaceDecalMeshTrianglesDataEntity_GetTriangleIndicesCount(TessilHandle table, int32_t key);
TESSIL_API uint32_t ADE_AvatarFaceDecalMeshTrianglesDataEntity_GetTriangleIndices(TessilHandle table, int32_t key,
                                                                                  int32_t* buffer, uint32_t capacity);
TESSIL_API uint32_t ADE_AvatarFaceDecalMeshTrianglesDataEntity_GetDecalRegions(TessilHandle table, float* buffer,
                                                                               uint32_t regionCapacity);

/* Detected face shape: landmarks of two floats, in pixels. */
TESSIL_API TessilHandle ADE_DetectedFaceShapeDataEntity_New(void);
TESSIL_API bool ADE_DetectedFaceShapeDataEntity_Assign(TessilHandle shape, uint32_t imageWidth, uint32_t imageHeight,
                                                       ADE_Array landmarks);
TESSIL_API bool ADE_DetectedFaceShapeDataEntity_SetWithLastFrontFaceShape(TessilHandle shape);

/* Primary data. Every field has one element. It keeps one face-shape table for life: loading, CopyFrom and
 * ResetShapeParams change that table in place. */
TESSIL_API TessilHandle ADE_AvatarPrimaryData_New(void);
TESSIL_API float ADE_AvatarPrimaryData_GetFloat(TessilHandle data, uint32_t field, uint32_t element);
TESSIL_API bool ADE_AvatarPrimaryData_SetFloat(TessilHandle data, uint32_t field, uint32_t element, float value);
TESSIL_API TessilHandle ADE_AvatarPrimaryData_GetFaceShapeParams(TessilHandle data);
TESSIL_API bool ADE_AvatarPrimaryData_ResetShapeParams(TessilHandle data);
TESSIL_API bool ADE_AvatarPrimaryData_CopyFrom(TessilHandle data, TessilHandle otherData);
/* Works out the six measures below by comparing the avatar's head, a mesh diff, with the standard head mesh. */
TESSIL_API bool ADE_AvatarPrimaryData_MeasureHead(TessilHandle data, TessilHandle standardHead, TessilHandle headDiff,
                                                  const ADE_HeadLandmarks* landmarks);
TESSIL_API float ADE_AvatarPrimaryData_GetHeadScale(TessilHandle data);
TESSIL_API float ADE_AvatarPrimaryData_GetEyeWidthScale(TessilHandle data);
TESSIL_API float ADE_AvatarPrimaryData_GetHeadOffset(TessilHandle data);
TESSIL_API float ADE_AvatarPrimaryData_GetMouthWidthScale(TessilHandle data);
TESSIL_API float ADE_AvatarPrimaryData_GetUpperMouthOffsetZ(TessilHandle data);
TESSIL_API float ADE_AvatarPrimaryData_GetLowerMouthOffsetZ(TessilHandle data);

/* Parameter table. Types are ADE_ParamType values; an id that was never set reads as 0. */
TESSIL_API TessilHandle ADE_IDParameterTable_New(void);
TESSIL_API uint32_t ADE_IDParameterTable_GetParamCount(TessilHandle table, uint32_t type);
TESSIL_API uint8_t ADE_IDParameterTable_GetByteParam(TessilHandle table, uint32_t id);
TESSIL_API void ADE_IDParameterTable_SetByteParam(TessilHandle table, uint32_t id, uint8_t value);
TESSIL_API uint32_t ADE_IDParameterTable_GetUIntParam(TessilHandle table, uint32_t id);
TESSIL_API float ADE_IDParameterTable_GetFloatParam(TessilHandle table, uint32_t id);
TESSIL_API void ADE_IDParameterTable_SetFloatParam(TessilHandle table, uint32_t id, float value);
TESSIL_API bool ADE_IDParameterTable_CopyFrom(TessilHandle table, TessilHandle otherTable);
