/*
 * Offers helpers for full-screen drawing, bone lookup, path names and small conversions. The
 * drawing helpers share meshes and materials that are made on first use and kept in one
 * engine-wide record; callers get handles to these common objects and must not destroy them. The
 * shader-based clears and the depth copy all go through DrawScreenQuadToRenderTexture.
 * BuildBoneTable joins the search up to a root with the walk down from it.
 */
#include "core/EngineHelper.h"

#include "engine/base/NameHash.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "engine/math/AnimationCurve.h"
#include "tessil/api/image_processors.h"

#include <glm/gtc/type_ptr.hpp>

namespace EngineHelper {

using engine::Material, engine::Mesh, engine::RenderTexture;

namespace {

constexpr float kOverlayBoundsSize = 1'000'000;

struct SharedResources {
    Owned<Mesh> _PlatformScreenMesh;
    Owned<Mesh> _GenStageMesh;
    Owned<Material> _ClearRenderTextureMat;
    Owned<Material> _ClearRFloatRTWithColorMat;
    Owned<Material> _CopyGBufferDepth;
};

// The member pointer picks the slot and `shaderName` matters only when that slot is empty, so one
// slot must always be used with the same shader. Values set on the material last until the next
// caller changes them.
Handle<Material> SharedMaterial(Owned<Material> SharedResources::*field, std::string_view shaderName) {
    Owned<Material>& material = Global<SharedResources>().*field;
    if (!material)
        material = engine::Create<Material>(engine::Shader::Find(shaderName));
    return material;
}

} // namespace

// Takes a rectangle in fractions of the screen, with y running down from the top, and maps it to
// -1..1 with y running up. For x 0.5, y 0, width 0.5 and height 0.5, left is 0, right 1, top 1 and
// bottom 0: the upper right quarter.
Handle<Mesh> CreateScreenOverlayMesh(float x, float y, float width, float height) {
    const float left = 2 * (x - 0.5f);
    const float right = 2 * (x + width - 0.5f);
    const float top = 2 * (0.5f - y);
    const float bottom = 2 * (0.5f - y - height);
    const Handle<Mesh> mesh = engine::Create<Mesh>();
    mesh->setVertices({{left, top, 0}, {left, bottom, 0}, {right, top, 0}, {right, bottom, 0}});
    mesh->setUv(0, {{0, 1}, {0, 0}, {1, 1}, {1, 0}});
    // Vertices 0 to 3 are top left, bottom left, top right and bottom right, and both triangles
    // run clockwise as seen on the screen.
    mesh->SetTriangles({1, 0, 2, 1, 2, 3});
    // These bounds are far larger than the quad; GetScreenMesh is the one that replaces them with
    // the real ones.
    mesh->setBounds({Vec3(0), Vec3(kOverlayBoundsSize / 2)});
    return mesh;
}

Handle<Mesh> GetPlatformScreenMesh() {
    Owned<Mesh>& mesh = Global<SharedResources>()._PlatformScreenMesh;
    if (!mesh)
        mesh = CreateScreenOverlayMesh(0, 0, 1, 1);
    return mesh;
}

// The same quad as GetPlatformScreenMesh but a mesh of its own, because recalculating the bounds
// would otherwise change the other one too.
Handle<Mesh> GetScreenMesh() {
    Owned<Mesh>& mesh = Global<SharedResources>()._GenStageMesh;
    if (!mesh) {
        mesh = CreateScreenOverlayMesh(0, 0, 1, 1);
        mesh->RecalculateBounds();
    }
    return mesh;
}

// The target stays bound only while `scope` lives, so the draw has to happen inside this function.
// The identity matrix suffices, as the quad's corners are already at -1 and 1.
void DrawScreenQuadToRenderTexture(const Handle<RenderTexture>& rt, const Handle<Material>& material, int pass) {
    const engine::Graphics::TargetScope scope(rt);
    engine::Graphics::DrawMeshNow(GetPlatformScreenMesh(), Mat4(1), material, pass);
}

void ClearRenderTexture(const Handle<RenderTexture>& rt, const Color& color) {
    if (rt->samples() > 1) {
        // The library would reach only the resolved picture, not the samples behind it.
        const engine::Graphics::TargetScope scope(rt);
        engine::Graphics::Clear(false, true, color);
    } else {
        AModules_GpuImageProcessors_ClearRenderTexture(rt->nativeTexture(), glm::value_ptr(color));
    }
}

void ClearRenderTextureByShader(const Handle<RenderTexture>& rt, const Color& color) {
    const Handle<Material> material = SharedMaterial(&SharedResources::_ClearRenderTextureMat, "Util/ClearWithColor");
    // Set on every call, since the shared material still carries the colour of the last clear.
    material->SetColor("clearColor", color);
    DrawScreenQuadToRenderTexture(rt, material);
}

void ClearRFloatRenderTextureByShader(const Handle<RenderTexture>& rt, float value) {
    const Handle<Material> material =
        SharedMaterial(&SharedResources::_ClearRFloatRTWithColorMat, "Util/ClearRFloatRTWithColor");
    material->SetFloat("clearColor", value);
    DrawScreenQuadToRenderTexture(rt, material);
}

void CopyGBufferDepthAndClearStencil(const Handle<RenderTexture>& destRT) {
    DrawScreenQuadToRenderTexture(
        destRT, SharedMaterial(&SharedResources::_CopyGBufferDepth, "Util/CopyGBufferDepthAndClearStencil"));
}

// The search begins with `anyBone` itself, so a bone with the wanted name is its own result. It
// ends with null when no ancestor matches or the start is null.
Handle<Node> FindParentTransform(const Handle<Node>& anyBone, std::string_view parentName) {
    Handle<Node> node = anyBone;
    while (node && node->name() != parentName)
        node = node->parent();
    return node;
}

// A node does not count as its own child here, and a null on either side gives false.
bool IsChildOf(const Handle<Node>& child, const Handle<Node>& parent) {
    return child && parent && child != parent && child->IsChildOf(parent);
}

// With `checkNameConflict` set, a repeated name is passed over and the bone met first stays;
// without it, a repeat throws and the bones added so far remain in the table. Parents come before
// their children. The key is a hash, so two different names with equal hashes count as a repeat
// too.
void AddToBoneTable(BoneMap& boneTable, const Handle<Node>& bone, bool checkNameConflict) {
    if (!boneTable.emplace(engine::NameHash(bone->name()), bone).second && !checkNameConflict)
        throw engine::DuplicateKeyError("There are two bones named " + bone->name());
    // Runs for a bone that was passed over as well, so its descendants still get their entries.
    for (const Handle<Node>& child : bone->children())
        AddToBoneTable(boneTable, child, checkNameConflict);
}

// Starts at the named root above `anyBone`, so branches beside that bone are included. Without
// such a root the table is empty.
BoneMap BuildBoneTable(const Handle<Node>& anyBone, std::string_view rootBoneName, bool checkNameConflict) {
    BoneMap table;
    if (const Handle<Node> root = FindParentTransform(anyBone, rootBoneName))
        AddToBoneTable(table, root, checkNameConflict);
    return table;
}

void Destroy(std::span<const Handle<Material>> materials) {
    for (const Handle<Material>& material : materials)
        engine::Destroy(material);
}

// Gives what follows the last slash: "a/b/c" becomes "c". A name without a slash, or whose only
// slash is the first character, comes back whole.
std::string GetSceneObjectNameFromPathName(std::string_view fileName) {
    const std::size_t slash = fileName.rfind('/');
    return std::string(slash == 0 || slash == std::string_view::npos ? fileName : fileName.substr(slash + 1));
}

std::string StandarizeMidPathName(std::string_view pathName) {
    if (pathName.empty())
        return {};
    const std::string path(pathName.substr(pathName.starts_with('/') ? 1 : 0));
    return path.ends_with('/') ? path : path + '/';
}

// glm stores matrices by column, so a plain copy has the right order: a translation of (5, 6, 7)
// lands at indices 12, 13 and 14.
std::array<float, 16> MatrixToColumnMajorFloatArray(const Mat4& matrix) {
    std::array<float, 16> floats{};
    std::copy_n(glm::value_ptr(matrix), floats.size(), floats.begin());
    return floats;
}

// Written out by component so that w comes last whatever order the quaternion uses in memory.
Vec4 QuaternionToVector(const Quat& rotation) {
    return {rotation.x, rotation.y, rotation.z, rotation.w};
}

// A curve with two or more keys is left alone and the two values are ignored. A shorter one is
// replaced by an ease from `startValue` at time 0 to `endValue` at time 1.
void CheckCreateCurve(engine::AnimationCurve& curve, float startValue, float endValue) {
    if (curve.length() < 2)
        curve = engine::AnimationCurve::EaseInOut(0, startValue, 1, endValue);
}

} // namespace EngineHelper
