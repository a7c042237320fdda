#pragma once

#include "document/entities/AvatarAccessoryDataEntityBase.h"
#include "tessil/api/data_records.h"

namespace ADE {

/// The blend shapes of one mesh, which the native baker takes whole.
class BlendShapeMeshDataEntity final : public NativeDataEntity {
public:
    using SubtractInfo = ADE_BlendShapeMeshInfo;

    /// What a shape adds, at full weight, to the vertices that it moves. Normals and tangents may be left empty.
    struct Shape {
        std::string name;
        std::vector<std::int32_t> indices;
        std::vector<Vec3> deltaPositions;
        std::vector<Vec3> deltaNormals;
        std::vector<Vec3> deltaTangents;
    };

    BlendShapeMeshDataEntity();

    /// `vertexCount` is that of the mesh, the same for every shape.
    void AddShape(std::uint32_t vertexCount, const Shape& shape);

    void OnPostRead() override { UpdateSubstractInfo(); }
    void UpdateSubstractInfo();

    SubtractInfo subtractInfo{};
};

/// The pictures that blend shapes mix into a colour texture.
class BlendShapeTextureDataEntity final : public NativeDataEntity {
public:
    using SubtractInfo = ADE_BlendShapeTextureInfo;

    BlendShapeTextureDataEntity();

    /// `area` is the picture's origin and size in uv.
    void AddShape(std::string_view name, Vec4 area, std::uint32_t width, std::uint32_t height,
                  std::span<const Color32> pixels);

    void OnPostRead() override { UpdateSubstractInfo(); }
    void UpdateSubstractInfo();

    SubtractInfo subtractInfo{};
};

} // namespace ADE
