#pragma once

#include "document/entities/MaterialDataEntity.h"
#include "document/entities/MeshDataEntity.h"
#include "document/entities/SkeletonDataEntity.h"
#include "document/entities/TextureDataEntity.h"
#include "io/FileInfo.h"
#include "tools/content/art/Recipe.h"
#include "tools/content/art/Rig.h"

// From the builder's plain structs to the module's entities, and from those to files.
namespace Sample {

using Compression = AIO::FileInfo::EncryptMethod;

/// The names behind the mesh codes of the runtime head and of the head that generated faces are based on.
inline constexpr const char* kHeadMesh = "Head";
inline constexpr const char* kGenFaceMesh = "GenFaceHead";

std::uint32_t MeshCode(const std::string& name);
std::string ShaderName(const std::string& shortName);
Vec4 ToVec4(const UvRect& rect);
std::vector<std::int32_t> ToIndices(const std::vector<glm::ivec3>& triangles);
Bytes ToPng(const Picture& picture);

/// Bound in `rig`'s pose, to those of its bones that carry weight. The model needs its tangents.
Ref<ADE::MeshDataEntity> ToMesh(const std::string& name, const Model& model, const Rig& rig);
/// The same with the triangles in sub-meshes, in order.
Ref<ADE::MeshDataEntity> ToMesh(const std::string& name, const Model& model, const Rig& rig,
                                const std::vector<std::vector<glm::ivec3>>& subMeshes);

/// With `only`, just those bones.
Ref<ADE::SkeletonDataEntity> ToSkeleton(const Rig& rig, const std::vector<int>& only = {});

/// Holds a PNG file, which is decoded into a full chain of levels.
Ref<ADE::TextureDataEntity> ToTexture(const std::string& name, const Picture& picture);

Ref<ADE::MaterialDataEntity> NewMaterial(const std::string& name, const std::string& shortShaderName);

/// The framed file of an object, whether it or the native library writes it.
Bytes FileOf(const AIO::IVNSerialization& object, Compression compression = Compression::None);

} // namespace Sample
