/*
 * Writes the face's data files. Blend shapes and landmarks are tied to the head by vertex index,
 * so a change to the vertex order of studio.head calls for them to be written again. Each helper
 * builds an object from a recipe or the head and returns the bytes from FileOf, which
 * WriteFaceResources stores under a fixed path. The hair colliders hang on bones instead.
 */
#include "document/entities/BlendShapeDataEntities.h"
#include "document/entities/ControlVertexShapeDataEntity.h"
#include "document/entities/NamedMeshVertTableData.h"
#include "engine/base/NameHash.h"
#include "hair/SpringCollidersData.h"
#include "tools/content/Entities.h"
#include "tools/content/Package.h"
#include "tools/content/art/FaceShapes.h"

namespace Sample {
namespace {

// A collider needs a bone and a radius, and at() throws without them. The rest has defaults: those
// two alone give a sphere of height 0 centred on Vec3(0). The centre is tested for first because
// operator[] on a const Json requires the key to exist.
Bytes HairColliderFile(const Json& recipes) {
    using SpringDynamics::SpringColliderData;
    const auto colliders = MakeRef<SpringDynamics::SpringCollidersData>();
    for (const Json& collider : recipes) {
        colliders->bones.push_back({.boneNameHash = engine::NameHash(collider.at("bone").get<std::string>()),
                                    .radius = collider.at("radius"),
                                    .height = collider.value("height", 0.0f),
                                    .direction = collider.value("axis", SpringColliderData::kSphere),
                                    .center = collider.contains("centre") ? ToVec3(collider["centre"]) : Vec3(0)});
    }
    return FileOf(*colliders);
}

} // namespace

// Each recipe entry becomes a region under its own name: SelectProfileRegion works out the bounds
// and vertex lists from the head, and the bounds are packed into the geometry struct.
// effectPowParam and maxEffectDist are the same for every region, so no recipe can change them.
Bytes ControlVertexFile(const Head& head, const Json& recipes) {
    const auto shape = MakeRef<ADE::ControlVertexShapeDataEntity>();
    for (const auto& [name, recipe] : recipes.items()) {
        const ProfileRegion region = SelectProfileRegion(head, recipe);
        const ADE_ControlVertexRegionInfo geometry{.topY = region.top,
                                                   .topHalfWidth = region.topHalfWidth,
                                                   .bottomY = region.bottom,
                                                   .bottomHalfWidth = region.bottomHalfWidth,
                                                   .minZ = region.minZ,
                                                   .minControlVertDist = region.shortestGap,
                                                   .topFadeDist = region.topFade,
                                                   .bottomFadeDist = region.bottomFade,
                                                   .effectPowParam = 1,
                                                   .maxEffectDist = 0};
        shape->AddRegion(name, geometry, region.controlVertices, region.distances, region.movedVertices);
    }
    return FileOf(*shape);
}

// Stores each shape sparsely in three parallel lists of its own: vertex index, position delta and
// normal delta. A shape that changes nothing is still added, with empty lists.
Bytes BlendShapeFile(const Head& head, const Json& recipes) {
    constexpr float kLeastMove = 1e-6f;
    constexpr float kLeastTurn = 1e-3f;
    const auto set = MakeRef<ADE::BlendShapeMeshDataEntity>();
    for (const auto& [name, dense] : FaceBlendShapes(head, recipes)) {
        ADE::BlendShapeMeshDataEntity::Shape sparse{name};
        for (std::int32_t i = 0; i < static_cast<std::int32_t>(dense.positions.size()); ++i) {
            // Either change is enough to keep a vertex. With no move, a normal change of 0.002 is
            // kept and one of 0.0005 dropped.
            if (glm::length(dense.positions[i]) > kLeastMove || glm::length(dense.normals[i]) > kLeastTurn) {
                sparse.indices.push_back(i);
                sparse.deltaPositions.push_back(dense.positions[i]);
                sparse.deltaNormals.push_back(dense.normals[i]);
            }
        }
        // The full vertex count goes along because the sparse lists don't tell how large the mesh
        // is.
        set->AddShape(dense.positions.size(), sparse);
    }
    return FileOf(*set);
}

// Stores a landmark's position beside its index, so the table goes stale when the head is
// reshaped, even if the indices hold.
Bytes NamedVertexFile(const Head& head) {
    ADE::NamedMeshVertTableData table;
    for (const auto& [name, vertex] : head.landmarks())
        table.vertInfos.push_back({name, static_cast<std::uint32_t>(vertex), head.PositionOf(name)});
    return FileOf(table);
}

// The motion expressions come from the blend_shapes recipe, which WriteBlendShapes reads too, the
// other shapes from the head recipe.
void WriteFaceResources(const Studio& studio, const Output& output) {
    const Json recipe = studio.Recipe("head");
    output.Resource("Face/medical_beauty_blendshape.bytes", BlendShapeFile(studio.head, recipe.at("blendShapes")));
    output.Resource("Face/motion_expression_face_blendshape.bytes",
                    BlendShapeFile(studio.head, studio.Recipe("blend_shapes").at("motionExpressions")));
    output.Resource("Face/head_control_vertex_shape_data.bytes",
                    ControlVertexFile(studio.head, recipe.at("profileRegions")));
    output.Resource("Face/MedicalBeautyNamedVertTable.bytes", NamedVertexFile(studio.head));
    output.Resource("Face/hair_colliders.bytes", HairColliderFile(studio.stage.at("hairColliders")));
    // Where the system's package of the face landmark library puts its model, which is too large to copy.
    output.StreamingLink("corvanta/fd/shape_predictor_68_face_landmarks.dat",
                         "/usr/share/dlib/shape_predictor_68_face_landmarks.dat");
}

} // namespace Sample
