// The entry points of what shapes and decorates a face.

#include "tessil/data/BlendShapes.h"
#include "tessil/data/Exchange.h"
#include "tessil/data/FaceData.h"
#include "tessil/io/Text.h"

#include <glm/gtc/type_ptr.hpp>

using namespace tessil;

// Blend shapes

TessilHandle ADE_BlendShapeMeshDataEntity_New() {
    return NewDataObject<MeshBlendShapeSet>();
}

// Copies the set, adds the shape and assigns the result, which checks every shape again. A shape
// that fails leaves the set and its revision untouched.
bool ADE_BlendShapeMeshDataEntity_AddShape(TessilHandle set, uint32_t vertexCount, uint32_t nameHash, ADE_Array indices,
                                           ADE_Array deltaPositions, ADE_Array deltaNormals, ADE_Array deltaTangents) {
    return AssignTo<MeshBlendShapeSet>(set, [&] {
        MeshBlendShapeSet value = ValueOf<MeshBlendShapeSet>(set);
        // The first shape settles the vertex count. Validation alone would not notice a change: a
        // set made for 500 vertices would still pass with 600, since all its indices stay in
        // range.
        Require(value.shapes.empty() || value.vertexCount == vertexCount, "The blend shapes are for another mesh.");
        value.vertexCount = vertexCount;
        // An array with count 0 is never read, so normals and tangents can be left out with a null
        // pointer.
        value.shapes.push_back(
            {nameHash, CopyIn(indices), CopyIn(deltaPositions), CopyIn(deltaNormals), CopyIn(deltaTangents)});
        return value;
    });
}

// Sums the array lengths over all shapes, for a caller that wants to size merged buffers. A shape
// that moves 10 vertices without normals adds 10 to the vertex and index totals and 0 to the
// normals, so the totals can differ.
void ADE_BlendShapeMeshDataEntity_GetSubtractInfo(TessilHandle set, ADE_BlendShapeMeshInfo* info) {
    Describe<MeshBlendShapeSet>(set, info, [](const MeshBlendShapeSet& value) {
        ADE_BlendShapeMeshInfo totals{.shapeCount = CountOf(value.shapes)};
        for (const MeshBlendShape& shape : value.shapes) {
            totals.mergedVertsCount += CountOf(shape.deltaPositions);
            totals.mergedNormalsCount += CountOf(shape.deltaNormals);
            totals.mergedTangentsCount += CountOf(shape.deltaTangents);
            totals.mergedIndiceCount += CountOf(shape.indices);
        }
        return totals;
    });
}

TessilHandle ADE_BlendShapeTextureDataEntity_New() {
    return NewDataObject<TextureBlendShapeSet>();
}

// The pixel count must equal width times height, so a picture of 4 by 2 needs 8 pixels; otherwise
// the set stays as it was.
bool ADE_BlendShapeTextureDataEntity_AddShape(TessilHandle set, uint32_t nameHash, const float* area, uint32_t width,
                                              uint32_t height, ADE_Array pixels) {
    return AssignTo<TextureBlendShapeSet>(set, [&] {
        TextureBlendShapeSet value = ValueOf<TextureBlendShapeSet>(set);
        // Deref only rules out null; make_vec4 then reads four floats from the pointer.
        value.shapes.push_back({nameHash, glm::make_vec4(&Deref(area)), width, height, CopyIn(pixels)});
        return value;
    });
}

void ADE_BlendShapeTextureDataEntity_GetSubtractInfo(TessilHandle set, ADE_BlendShapeTextureInfo* info) {
    Describe<TextureBlendShapeSet>(
        set, info, [](const TextureBlendShapeSet& value) { return ADE_BlendShapeTextureInfo{CountOf(value.shapes)}; });
}

// Control-vertex regions

TessilHandle ADE_ControlVertexShapeDataEntity_New() {
    return NewDataObject<ControlVertexRegions>();
}

// Stores both index lists in the list that all regions share and records where each begins. The
// four range members in the caller's info are overwritten, so their incoming values do not matter.
// Validation then requires as many distances as control vertices.
bool ADE_ControlVertexShapeDataEntity_AddRegion(TessilHandle shape, const char* name,
                                                const ADE_ControlVertexRegionInfo* info, ADE_Array controlVertIndices,
                                                ADE_Array controlVertDistances, ADE_Array selectionVertIndices) {
    return AssignTo<ControlVertexRegions>(shape, [&] {
        ControlVertexRegions value = ValueOf<ControlVertexRegions>(shape);
        // Returns the length before the insertion, which is the position of the first new index.
        // It works on the copy, so a later failure leaves the stored list alone.
        const auto append = [&merged = value.mergedIndices](const std::vector<int32_t>& indices) {
            const auto first = static_cast<uint32_t>(merged.size());
            merged.insert(merged.end(), indices.begin(), indices.end());
            return first;
        };
        // Deref turns a null name into an error before a string is built from it.
        ControlVertexRegion region{&Deref(name), Deref(info), CopyIn(controlVertDistances)};
        // With 10 indices already merged, 3 control vertices get base 10 and count 3; 5 selected
        // vertices then get base 13 and count 5, and the list ends at 18.
        region.info.baseControlVertIndex = append(CopyIn(controlVertIndices));
        region.info.controlVertCount = controlVertIndices.count;
        region.info.baseVertIndex = append(CopyIn(selectionVertIndices));
        region.info.vertCount = selectionVertIndices.count;
        value.regions.push_back(std::move(region));
        return value;
    });
}

void ADE_ControlVertexShapeDataEntity_GetSubtractInfo(TessilHandle shape, ADE_ControlVertexShapeInfo* info) {
    Describe<ControlVertexRegions>(shape, info, [](const ControlVertexRegions& value) {
        return ADE_ControlVertexShapeInfo{static_cast<uint32_t>(value.regions.size()),
                                          static_cast<uint32_t>(value.mergedIndices.size())};
    });
}

// Gives UINT32_MAX for an unknown name and for any error. Of several regions with the same name,
// the first is found.
uint32_t ADE_ControlVertexShapeDataEntity_GetRegionIndex(TessilHandle shape, const char* name) {
    // Kept outside the guarded body because Guard answers an error with 0, which is a valid region
    // index.
    uint32_t index = UINT32_MAX;
    Guard([&] {
        const auto& regions = ValueOf<ControlVertexRegions>(shape).regions;
        const auto found = std::ranges::find(regions, std::string_view(&Deref(name)), &ControlVertexRegion::name);
        if (found != regions.end())
            index = static_cast<uint32_t>(found - regions.begin());
    });
    return index;
}

ADE_ControlVertexRegionInfo ADE_ControlVertexShapeDataEntity_GetRegionInfo(TessilHandle shape, uint32_t regionIndex) {
    // at throws for an index past the end, which the caller sees as an info filled with zeros.
    return Guard([&] { return ValueOf<ControlVertexRegions>(shape).regions.at(regionIndex).info; });
}

// Returns the number of elements copied, not the number available, so a short buffer receives only
// the front of the field. Capacity counts elements, whose size depends on the field: 32-bit
// indices, floats or UTF-16 units.
uint32_t ADE_ControlVertexShapeDataEntity_GetArrayFieldData(TessilHandle shape, uint32_t field, uint32_t regionIndex,
                                                            void* buffer, uint32_t capacity) {
    return Guard([&] {
        const auto& value = ValueOf<ControlVertexRegions>(shape);
        const ControlVertexRegion& region = value.regions.at(regionIndex);
        switch (field) {
        case ADE_RegionField_ControlVertIndices: return CopyOut(value.ControlVertices(region), buffer, capacity);
        case ADE_RegionField_SelectionVertIndices: return CopyOut(value.SelectedVertices(region), buffer, capacity);
        case ADE_RegionField_ControlVertDistances: return CopyOut(region.controlVertDistances, buffer, capacity);
        case ADE_RegionField_Name: return CopyOut(ToUtf16(region.name), buffer, capacity);
        // The caller gets 0 here, the same as for an empty field; the log tells them apart.
        default: throw std::invalid_argument("A control-vertex region has no such field.");
        }
    });
}

// Decal triangles

TessilHandle ADE_AvatarFaceDecalMeshTrianglesDataEntity_New() {
    return NewDataObject<DecalTriangles>();
}

// Replaces the triangles of one key, adding the key if it is new. The head's vertex count holds
// for the whole table, so lowering it from 1000 to 800 fails while another key still names vertex
// 900.
bool ADE_AvatarFaceDecalMeshTrianglesDataEntity_SetTriangleIndices(TessilHandle table, uint32_t headVertexCount,
                                                                   int32_t key, ADE_Array indices) {
    return AssignTo<DecalTriangles>(table, [&] {
        DecalTriangles value = ValueOf<DecalTriangles>(table);
        value.vertexCount = headVertexCount;
        value.triangles[key] = CopyIn(indices);
        return value;
    });
}

bool ADE_AvatarFaceDecalMeshTrianglesDataEntity_SetDecalRegion(TessilHandle table, int32_t key, const float* region) {
    // Editing in place is enough because validation does not look at the regions. Unlike the
    // triangle map, this array has a fixed size, and at refuses keys outside it, negative ones
    // included, as they convert to huge indices.
    return Attempt([&] { Edit<DecalTriangles>(table).regions.at(key) = glm::make_vec4(&Deref(region)); });
}

uint32_t ADE_AvatarFaceDecalMeshTrianglesDataEntity_GetTriangleIndicesCount(TessilHandle table, int32_t key) {
    // An unknown key counts as 0, without an error.
    return Guard([&] { return CountOf(ValueOf<DecalTriangles>(table).IndicesOf(key)); });
}

// Capacity and result are in indices, so 2 triangles need room for 6.
uint32_t ADE_AvatarFaceDecalMeshTrianglesDataEntity_GetTriangleIndices(TessilHandle table, int32_t key, int32_t* buffer,
                                                                       uint32_t capacity) {
    return Guard([&] { return CopyOut(ValueOf<DecalTriangles>(table).IndicesOf(key), buffer, capacity); });
}

// The capacity is in regions, not floats: each region takes four floats, so a capacity of 3 needs
// a buffer of 12.
uint32_t ADE_AvatarFaceDecalMeshTrianglesDataEntity_GetDecalRegions(TessilHandle table, float* buffer,
                                                                    uint32_t regionCapacity) {
    return Guard([&] { return CopyOut(ValueOf<DecalTriangles>(table).regions, buffer, regionCapacity); });
}

// Detected face shape

TessilHandle ADE_DetectedFaceShapeDataEntity_New() {
    return NewDataObject<DetectedFaceShape>();
}

bool ADE_DetectedFaceShapeDataEntity_Assign(TessilHandle shape, uint32_t imageWidth, uint32_t imageHeight,
                                            ADE_Array landmarks) {
    return AssignTo<DetectedFaceShape>(shape, [&] {
        // This type has no Validate, so the sizes and landmarks are stored as given.
        return DetectedFaceShape{imageWidth, imageHeight, CopyIn(landmarks)};
    });
}

// False means either that no analysis result is held or that the handle is wrong; the object keeps
// its value in both cases.
bool ADE_DetectedFaceShapeDataEntity_SetWithLastFrontFaceShape(TessilHandle shape) {
    return Guard([&] {
        // Takes a copy, so an analysis that finishes meanwhile cannot change it halfway through
        // the assignment.
        const std::optional<DetectedFaceShape> last = LastFrontFaceShape();
        if (last)
            Edit<DetectedFaceShape>(shape) = *last;
        return last.has_value();
    });
}
