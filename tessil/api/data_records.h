/* tessil: the plain records that the data objects exchange with their callers. Vectors are runs of floats, matrices
 * sixteen floats column by column, colours four bytes r, g, b, a.
 */
#pragma once

#include <stdint.h>

enum { ADE_MaxSubMeshes = 8, ADE_DecalRegionCount = 11 };

/* A run of elements that the library copies during the call. */
typedef struct ADE_Array {
    const void* data;
    uint32_t count;
} ADE_Array;

/* The fields of a mesh. A mesh diff has the first five. */
enum ADE_MeshField {
    ADE_MeshField_MeshCode,
    ADE_MeshField_Verts,
    ADE_MeshField_Normals,
    ADE_MeshField_Tangents,
    ADE_MeshField_Colors32,
    ADE_MeshField_UV,
    ADE_MeshField_UV2,
    ADE_MeshField_UV3,
    ADE_MeshField_UV4,
    ADE_MeshField_BindPose,
    ADE_MeshField_BoneWeights,
    ADE_MeshField_BoneNames,
    ADE_MeshField_Triangles,
    ADE_MeshField_Guid,
    ADE_MeshField_AttributeName,
    ADE_MeshField_AttributeValue,
    ADE_MeshField_RootBoneName,
    ADE_MeshField_TrianglesCount
};

typedef struct ADE_MeshInfo {
    int32_t vertCount;
    int32_t normalCount;
    int32_t tangentCount;
    int32_t colorCount;
    int32_t uvCount;
    int32_t uv2Count;
    int32_t uv3Count;
    int32_t uv4Count;
    int32_t bindPoseBoneCount;
    int32_t boneWeightCount;
    int32_t boneNameCount;
    int32_t attributeCount;
    int32_t subMeshCount;
    int32_t triangleCount[ADE_MaxSubMeshes]; /* Indices, not triangles. */
} ADE_MeshInfo;

typedef struct ADE_MeshDiffInfo {
    int32_t vertCount;
    int32_t normalCount;
    int32_t tangentCount;
    int32_t colorCount;
} ADE_MeshDiffInfo;

/* The per-vertex arrays that a mesh diff can replace. */
typedef struct ADE_MeshChannels {
    ADE_Array vertices;
    ADE_Array normals;
    ADE_Array tangents;
    ADE_Array colors;
} ADE_MeshChannels;

typedef struct ADE_MeshContents {
    uint32_t meshCode;
    int32_t rootBoneName;
    const char* guid;
    ADE_MeshChannels channels;
    ADE_Array uvs[4];
    ADE_Array bindPoses;
    ADE_Array boneWeights; /* Four int32 bone indices, then four float weights. */
    ADE_Array boneNames;
    ADE_Array subMeshes; /* Of ADE_Array, each a list of int32 vertex indices. */
} ADE_MeshContents;

/* A point on another mesh, as the weighted sum of three of its vertices. */
typedef struct ADE_SurfacePoint {
    int32_t vertices[3];
    float weights[3];
} ADE_SurfacePoint;

typedef struct ADE_SkeletonBoneLayout {
    uint16_t* name;         /* The caller's buffer of UTF-16 code units. */
    uint32_t nameCharCount; /* The buffer's capacity going in, the units written coming out. */
    uint32_t boneNameHash;
    uint32_t parentBoneNameHash;
    float position[3];
    float rotation[4];
    float scale[3];
} ADE_SkeletonBoneLayout;

typedef struct ADE_BlendShapeMeshInfo {
    int32_t shapeCount;
    int32_t mergedVertsCount;
    int32_t mergedNormalsCount;
    int32_t mergedTangentsCount;
    int32_t mergedIndiceCount;
} ADE_BlendShapeMeshInfo;

typedef struct ADE_BlendShapeTextureInfo {
    int32_t shapeCount;
} ADE_BlendShapeTextureInfo;

typedef struct ADE_SkinnedClothBlueprintInfo {
    int32_t subDataMasks;
    int32_t positionsCount;
    int32_t restPositionsCount;
    int32_t orientationsCount;
    int32_t restOrientationsCount;
    int32_t velocitiesCount;
    int32_t angularVelocitiesCount;
    int32_t invMassesCount;
    int32_t invRotationalMassesCount;
    int32_t phasesCount;
    int32_t principalRadiiCount;
    int32_t boneNameCount;
    int32_t deformableTrianglesCount;
    int32_t restNormalsCount;
    int32_t areaContributionCount;
} ADE_SkinnedClothBlueprintInfo;

/* Particle arrays of a cloth: three floats an element, except where noted. */
typedef struct ADE_SkinnedClothBlueprintContents {
    int32_t subDataMasks;
    ADE_Array positions;
    ADE_Array restPositions;
    ADE_Array orientations;     /* Four floats. */
    ADE_Array restOrientations; /* Four floats. */
    ADE_Array velocities;
    ADE_Array angularVelocities;
    ADE_Array invMasses;           /* One float. */
    ADE_Array invRotationalMasses; /* One float. */
    ADE_Array phases;              /* One int32. */
    ADE_Array principalRadii;
    ADE_Array boneNames;           /* One int32. */
    ADE_Array deformableTriangles; /* One int32, three to a triangle. */
    ADE_Array restNormals;
    ADE_Array areaContribution; /* One float. */
} ADE_SkinnedClothBlueprintContents;

typedef struct ADE_ClothClipInfo {
    uint32_t nameHash;
    uint32_t frameCount;
} ADE_ClothClipInfo;

enum ADE_RegionField {
    ADE_RegionField_ControlVertIndices,
    ADE_RegionField_SelectionVertIndices,
    ADE_RegionField_ControlVertDistances,
    ADE_RegionField_Name
};

typedef struct ADE_ControlVertexShapeInfo {
    uint32_t regionCount;
    uint32_t mergedIndiceCount;
} ADE_ControlVertexShapeInfo;

/* A region of the head that its control vertices reshape. The first four members place its control
 * vertices and the vertices they move in one index list shared by all regions. */
typedef struct ADE_ControlVertexRegionInfo {
    uint32_t baseControlVertIndex;
    uint32_t controlVertCount;
    uint32_t baseVertIndex;
    uint32_t vertCount;
    float topY;
    float topHalfWidth;
    float bottomY;
    float bottomHalfWidth;
    float minZ;
    float minControlVertDist;
    float topFadeDist;
    float bottomFadeDist;
    float effectPowParam;
    float maxEffectDist;
} ADE_ControlVertexRegionInfo;

/* The head vertices from which the head and mouth measures are taken. */
typedef struct ADE_HeadLandmarks {
    uint32_t crown;
    uint32_t chin;
    uint32_t leftEyeCorners[2];
    uint32_t rightEyeCorners[2];
    uint32_t mouthCorners[2];
    uint32_t upperLip;
    uint32_t lowerLip;
} ADE_HeadLandmarks;

enum ADE_ParamType { ADE_ParamType_Byte, ADE_ParamType_UInt, ADE_ParamType_Float };

enum ADE_PrimaryField {
    ADE_PrimaryField_FaceBrightMultiply = 0,
    ADE_PrimaryField_BodyBrightMultiply = 1,
    ADE_PrimaryField_IntHeight = 2,            /* Centimetres. */
    ADE_PrimaryField_IntWeight = 3,            /* Kilograms. */
    ADE_PrimaryField_DemobrasionBilateral = 4, /* How much the skin is smoothed, from 0 to 1. */
    ADE_PrimaryField_Whiten = 5,               /* From 0 to 1. */
    ADE_PrimaryField_PupilDist = 12,
    ADE_PrimaryField_SkullScale = 20,
    ADE_PrimaryField_NeckScale = 21,
    ADE_PrimaryField_FaceWidthScale = 22,
    ADE_PrimaryField_EyeballScale = 23
};
