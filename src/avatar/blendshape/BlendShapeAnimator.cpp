/*
 * Morphs and skins a mesh on the GPU, and has a child node draw the result from buffers in place
 * of the skinned renderer. Initialize builds the buffers, material copies and that node; Clear
 * lets go of them. UpdateFrame computes at most once per frame: it resets the working vertices to
 * rest, settles the weights, adds the weighted deltas, applies the bones and composites the shape
 * textures. The weights sit in one array of runtime shapes, found by hashed property name, which
 * clips and SetBlendShapeWeight write and the later steps read.
 */
#include "avatar/blendshape/BlendShapeAnimator.h"

#include "content/assets/BasicResourceBundle.h"
#include "engine/base/Error.h"
#include "engine/base/NameHash.h"
#include "engine/base/Time.h"
#include "engine/graphics/ComputeBuffer.h"
#include "engine/graphics/ComputeShader.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/RenderTexture.h"
#include "engine/graphics/Shader.h"
#include "engine/graphics/SkinnedMeshRenderer.h"
#include "engine/math/Random.h"
#include "engine/scene/Node.h"
#include "ui/BootStringTable.h"
#include "ui/TipCriticalErrorWindow.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr const char* kReplaceKeyword = "_KEYWORDVERTEXREPLACE_PNT";
constexpr const char* kInternalMeshName = "__InternalMesh_";
// Clips shorter than this are neither started nor evaluated, which also keeps a zero length out of
// the fmod that wraps looping clips.
constexpr float kMinClipLength = 0.01f;
// Weights up to this count as zero and cost no dispatch or texture layer. Curve values are
// compared with it before they are scaled by 0.01.
constexpr float kMinWeight = 0.00001f;
/// The most thread groups a dispatch may have along x.
constexpr int kMaxGroupsX = 65535;
/// The kernels' group size.
constexpr int kGroupSize = 64;

// Element of the position and normal buffers. Their stride is its size, so any padding would shift
// what the kernels read.
struct Packed3 {
    float x, y, z;
};
static_assert(sizeof(Packed3) == 12);

// Returns `count` elements, or one if `count` is zero: surplus points are dropped and absent ones
// become `missing`. Four vertices with two normals give those two normals and two copies of
// `missing`.
std::vector<Packed3> Pack(std::span<const Vec3> points, std::size_t count, Vec3 missing) {
    std::vector<Packed3> packed(std::max<std::size_t>(count, 1), Packed3{missing.x, missing.y, missing.z});
    for (std::size_t i = 0; i < std::min(points.size(), count); ++i)
        packed[i] = {points[i].x, points[i].y, points[i].z};
    return packed;
}

// An empty list still gets a buffer of one element, with nothing uploaded into it, so that there
// is something to bind.
template <class T>
Owned<engine::ComputeBuffer> MakeBuffer(const std::vector<T>& elements) {
    Owned<engine::ComputeBuffer> buffer =
        engine::Create<engine::ComputeBuffer>(std::max<int>(int(elements.size()), 1), int(sizeof(T)));
    if (!elements.empty())
        buffer->SetData(elements);
    return buffer;
}

// Uploads nothing; the content has to come later, as the bone matrices do in ComputeFrame.
Owned<engine::ComputeBuffer> MakeEmpty(int count, int stride) {
    return engine::Create<engine::ComputeBuffer>(std::max(count, 1), stride);
}

/// The renderer that draws the animator's output: its vertices are wherever the buffers put them, so the mesh's
/// static bounds say nothing.
class ReplacedVertexRenderer : public engine::MeshRenderer {
public:
    // Follows the node and is huge, so that culling by bounds does not drop a mesh whose bones
    // have carried it away from its rest place.
    engine::Bounds bounds() override { return {node()->position(), Vec3(1.0e6f)}; }
};

// The resource bundle goes first and the engine's own lookup is the fallback. The result may be
// null, which Initialize turns into an exception.
Handle<engine::ComputeShader> LoadComputeShader() {
    const Handle<BasicResourceBundle> bundle = BasicResourceBundle::instance();
    Handle<engine::ComputeShader> shader =
        bundle ? bundle->LoadComputeShader(BlendShapeAnimator::kShaderName) : nullptr;
    return shader ? shader : engine::ComputeShader::Find(BlendShapeAnimator::kShaderName);
}

// Called when a shape texture first has to be blended, so a missing shader shows up in
// CompositeShapeTextures and not in Initialize.
Handle<engine::Shader> LoadMakeTextureShader() {
    const Handle<BasicResourceBundle> bundle = BasicResourceBundle::instance();
    Handle<engine::Shader> shader =
        bundle ? bundle->TryLoadShader(BlendShapeAnimator::kMakeTextureShaderName) : Handle<engine::Shader>();
    return shader ? shader : engine::Shader::Find(BlendShapeAnimator::kMakeTextureShaderName);
}

} // namespace

// The pointer leads into shapeTextures and holds only while that list is unchanged, which is why
// Initialize copies what it finds. Among equal names the first wins.
const BlendShapeSetTextureData::ShapeTexture*
BlendShapeSetTextureData::FindShapeTexture(std::string_view shapeName) const {
    const auto found = std::ranges::find(shapeTextures, shapeName, &ShapeTexture::shapeName);
    return found == shapeTextures.end() ? nullptr : &*found;
}

// Sets are searched in order, so an earlier set hides a later one's texture for the same shape.
const BlendShapeSetTextureData::ShapeTexture*
BlendShapeSetTextureData::FindShapeTexture(std::span<const Handle<BlendShapeSetTextureData>> textureSets,
                                           std::string_view shapeName) {
    for (const Handle<BlendShapeSetTextureData>& set : textureSets)
        if (set)
            if (const ShapeTexture* found = set->FindShapeTexture(shapeName))
                return found;
    return nullptr;
}

void BlendShapeAnimator::RuntimeShapeGroupMeshData::Clear() {
    g_MergedDeltaPositions.Reset();
    g_MergedDeltaNormals.Reset();
    g_MergedDeltaTangents.Reset();
    g_MergedIndicesInMesh.Reset();
}

// Hashes the name with its prefix, "smile" as "blendShape.smile", because the result is compared
// with the propertyNameHash that clip curves carry.
std::int32_t BlendShapeAnimator::calculatePropertyNameHash(std::string_view propertyName) {
    return engine::NameHash(fmt::format("blendShape.{}", propertyName));
}

// `rect` holds the origin in x and y and the size in z and w. The caller passes the slot's index
// plus one as `used`, since zero marks an idle slot.
void SetTextureLayer(engine::Material& material, int i, const Handle<engine::Texture>& texture, float used,
                     const Vec4& rect, float weight) {
    material.SetTexture(fmt::format("_FrameTexture{}", i), texture);
    material.SetFloat(fmt::format("_Used{}", i), used);
    material.SetFloat(fmt::format("_OriginX{}", i), rect.x);
    material.SetFloat(fmt::format("_OriginY{}", i), rect.y);
    material.SetFloat(fmt::format("_Width{}", i), rect.z);
    material.SetFloat(fmt::format("_Height{}", i), rect.w);
    material.SetFloat(fmt::format("_Weight{}", i), weight);
}

// Rounds up to whole groups and adds rows along y once x would pass its limit. 100 items take 2
// groups in one row; 5,000,000 take 78,125 groups, sent as 65,535 by 2. That can cover more items
// than asked for, so callers also hand the kernel the real count.
void DispatchPerItem(engine::ComputeShader& shader, int kernel, int items) {
    if (items <= 0)
        return;
    const int groups = (items + kGroupSize - 1) / kGroupSize;
    const int x = std::min(groups, kMaxGroupsX);
    shader.Dispatch(kernel, x, (groups + x - 1) / x);
}

// Splits the weight `w` between the two frames around it, giving at most `room` layers. A single
// frame takes all of `w`, and no frames give no layers.
std::vector<BlendShapeAnimator::ShapeTextureLayer>
ShapeTextureLayers(const BlendShapeSetTextureData::ShapeTexture& shapeTexture, float w, std::size_t room) {
    std::vector<BlendShapeAnimator::ShapeTextureLayer> layers;
    const auto& frames = shapeTexture.frames;
    // A frame without a texture uses up no room. The limit matters because the caller writes the
    // layers into an array of fixed size.
    const auto add = [&](const BlendShapeSetTextureData::ShapeTextureFrame& frame, float weight) {
        if (frame.frameTex && layers.size() < room)
            layers.push_back({frame.frameTex, frame.destUV, weight});
    };
    if (frames.size() == 1) {
        add(frames[0], w);
    } else if (frames.size() >= 2) {
        // Looks for the first frame heavier than `w`, stopping at the last, and so relies on
        // frames sorted by rising weight. With frames at 0.2, 0.5 and 1, a `w` of 0.6 settles on
        // the pair 0.5 and 1.
        std::size_t k = 1;
        while (k < frames.size() - 1 && !(frames[k].weight > w))
            ++k;
        const auto& lower = frames[k - 1];
        const auto& upper = frames[k];
        // The lower frame's weight is not taken from w: content is authored against this factor.
        const float span = upper.weight - lower.weight;
        // With frames at 0.5 and 1, a `w` of 0.25 gives t = 0.5 and two layers of 0.125; from 0.5
        // upwards t is 1 and the upper frame gets all of `w`. Frames of equal weight would divide
        // by zero, so the upper one takes everything. The lower frame is added even at weight 0.
        const float t = span != 0 ? std::clamp(w / span, 0.0f, 1.0f) : 1.0f;
        add(lower, (1 - t) * w);
        add(upper, t * w);
    }
    return layers;
}

// Leaves an active animator alone unless forced; otherwise clears everything before building, so a
// forced call without mesh data just empties it. An exception clears what was built so far and
// reaches the caller.
void BlendShapeAnimator::Initialize(bool forceRebuild) {
    if (isActive() && !forceRebuild)
        return;
    Clear();
    if (shapeSetMeshDatas.empty())
        return;
    try {
        for (const Handle<BlendShapeSetMeshData>& asset : shapeSetMeshDatas) {
            if (!asset || asset->blendShapes.empty())
                continue;
            auto group = std::make_unique<RuntimeShapeGroupMeshData>();
            // The number of positions sets the length of all four buffers, so one start and count
            // fit each of them. Shorter lists are padded, with zero deltas here.
            group->g_MergedDeltaPositions =
                MakeBuffer(Pack(asset->mergedDeltaPositions, asset->mergedDeltaPositions.size(), Vec3(0)));
            group->g_MergedDeltaNormals =
                MakeBuffer(Pack(asset->mergedDeltaNormals, asset->mergedDeltaPositions.size(), Vec3(0)));
            std::vector<Vec4> tangents = asset->mergedDeltaTangents;
            tangents.resize(asset->mergedDeltaPositions.size(), Vec4(0));
            group->g_MergedDeltaTangents = MakeBuffer(tangents);
            std::vector<std::int32_t> indices = asset->mergedIndicesInMesh;
            // Entries without an index get -1, which is no vertex of the mesh.
            indices.resize(asset->mergedDeltaPositions.size(), -1);
            group->g_MergedIndicesInMesh = MakeBuffer(indices);
            const int entries = int(asset->mergedDeltaPositions.size());
            for (const BlendShapeSetMeshData::BlendShape& shape : asset->blendShapes) {
                const std::int32_t hash = calculatePropertyNameHash(shape.shapeName);
                // One map serves all assets, so a name repeated in a second asset stops the build
                // just as one repeated within an asset does.
                if (_RuntimeBlendShapeMap.contains(hash))
                    throw engine::DuplicateKeyError(
                        fmt::format("The blend shape {} is named by more than one shape", shape.shapeName));
                // The raw pointer stays good when `group` is moved into _RuntimeShapeMeshDatas,
                // since moving a unique_ptr leaves its object in place. The shape does not own it.
                RuntimeShapeData runtime{.shape = shape, .runtimeShapeGroupMeshData = group.get()};
                // A shape reaching past the merged lists would read beyond the buffers.
                runtime.shape.startIndexInMergedList = std::clamp(shape.startIndexInMergedList, 0, entries);
                // With 1000 entries, a start of 900 and a count of 200 are cut to 100 vertices. A
                // start of 1200 becomes 1000 with a count of 0, which ComputeFrame skips.
                runtime.shape.vertexCount =
                    std::clamp(shape.vertexCount, 0, entries - runtime.shape.startIndexInMergedList);
                if (!shapeSetTextureDatas.empty())
                    if (const auto* texture =
                            BlendShapeSetTextureData::FindShapeTexture(shapeSetTextureDatas, shape.shapeName))
                        runtime.shapeTexture = *texture;
                // Stores an index, because a pointer would dangle once _RuntimeShapes grows. It
                // must be taken before the push_back, while the size is still the new shape's
                // index.
                _RuntimeBlendShapeMap.emplace(hash, _RuntimeShapes.size());
                _RuntimeShapes.push_back(std::move(runtime));
            }
            _RuntimeShapeMeshDatas.push_back(std::move(group));
        }
        SetupBuffersAndDrawing();
        _Shader = LoadComputeShader();
        if (!_Shader)
            throw engine::KeyNotFoundError(fmt::format("There is no compute shader {}", kShaderName));
        InitializeDataKernelId = _Shader->FindKernel("InitializeData");
        AccumDeltaKernelId = _Shader->FindKernel("AccumDelta");
        ApplyBoneWeightsKernelId = _Shader->FindKernel("ApplyBoneWeights");
    } catch (...) {
        Clear();
        throw;
    }
}

// Without a renderer or a mesh this does nothing, and no internal node is made. The bone matrix
// buffer gets its size here, so later changes to the bone list do not enlarge it.
void BlendShapeAnimator::SetupBuffersAndDrawing() {
    if (!skinnedMeshRenderer || !skinnedMeshRenderer->sharedMesh())
        return;
    const Handle<engine::Mesh> mesh = skinnedMeshRenderer->sharedMesh();
    int boneCount = int(skinnedMeshRenderer->bones().size());
    const int n = mesh->vertexCount();
    // The internal node draws the same mesh, so leaving this renderer on would show it twice.
    skinnedMeshRenderer->setEnabled(false);
    if (n == 0)
        return;
    _VertexCount = n;

    // The defaults bind each vertex fully to bone 0. They stay in force when the mesh has no
    // weights or their number differs from its vertices.
    std::vector<Vec4> weights(n, Vec4(1, 0, 0, 0));
    std::vector<std::array<std::uint32_t, 4>> boneIndices(n, {0, 0, 0, 0});
    const auto& meshWeights = mesh->boneWeights();
    if (int(meshWeights.size()) == n) {
        for (int v = 0; v < n; ++v) {
            const engine::BoneWeight& w = meshWeights[v];
            weights[v] = Vec4(w.weight[0], w.weight[1], w.weight[2], w.weight[3]);
            // A negative index would turn into a huge unsigned one, -1 into 4294967295, and point
            // far outside the matrices.
            for (int k = 0; k < 4; ++k)
                boneIndices[v][k] = std::uint32_t(std::max(w.boneIndex[k], 0));
        }
    } else {
        boneCount = 1;
    }
    // A renderer without bones still needs room for the identity matrix that ComputeFrame
    // supplies.
    boneCount = std::max(boneCount, 1);

    // Each attribute has three stages: the initial one is uploaded once and keeps the rest pose,
    // the plain one is reset and morphed each frame, and the transformed one is what the materials
    // are given to draw from.
    _Buffers[TransformedPositions] = MakeEmpty(n, sizeof(Packed3));
    _Buffers[TransformedNormals] = MakeEmpty(n, sizeof(Packed3));
    _Buffers[TransformedTangents] = MakeEmpty(n, sizeof(Vec4));
    _Buffers[Positions] = MakeEmpty(n, sizeof(Packed3));
    _Buffers[Normals] = MakeEmpty(n, sizeof(Packed3));
    _Buffers[Tangents] = MakeEmpty(n, sizeof(Vec4));
    _Buffers[InitialPositions] = MakeBuffer(Pack(mesh->vertices(), n, Vec3(0)));
    // Missing normals point along z and missing tangents along x, so that neither is a zero
    // vector.
    _Buffers[InitialNormals] = MakeBuffer(Pack(mesh->normals(), n, Vec3(0, 0, 1)));
    std::vector<Vec4> tangents = mesh->tangents();
    tangents.resize(n, Vec4(1, 0, 0, 1));
    _Buffers[InitialTangents] = MakeBuffer(tangents);
    _Buffers[BoneIndices] = MakeBuffer(boneIndices);
    _Buffers[BoneWeights] = MakeBuffer(weights);
    _Buffers[BoneMatrices] = MakeEmpty(boneCount, sizeof(Mat4));

    // This is a copy of the list, so the swaps below reach the internal renderer only and the
    // skinned renderer keeps its own materials.
    std::vector<Handle<engine::Material>> materials = skinnedMeshRenderer->sharedMaterials();
    if (!materials.empty()) {
        // A slot outside the list, below it included, falls back to the first.
        if (targetMaterialIndex < 0 || targetMaterialIndex >= int(materials.size()))
            targetMaterialIndex = 0;
        if (const Handle<engine::Material> original = materials[targetMaterialIndex]) {
            // Works on a copy, because the keyword, texture and buffers set on it would otherwise
            // show on whatever else shares the original.
            _InternalMaterial = engine::Create<engine::Material>(original);
            _InternalMaterial->EnableKeyword(kReplaceKeyword);
            materials[targetMaterialIndex] = _InternalMaterial;
            // The drawing object is a plain renderer: a slot left with its own material would draw the mesh in its
            // rest pose, unmorphed and unskinned, so every other slot draws from the buffers too.
            for (int slot = 0; slot < int(materials.size()); ++slot) {
                if (slot == targetMaterialIndex || !materials[slot])
                    continue;
                Owned<engine::Material> copy = engine::Create<engine::Material>(materials[slot]);
                copy->EnableKeyword(kReplaceKeyword);
                // Has to come before the move, which empties `copy`. _OtherMaterials then owns the
                // material that this slot refers to.
                materials[slot] = copy;
                _OtherMaterials.push_back(std::move(copy));
            }
            _ColorTextureProperty = targetColorTextureName.empty() ? "_MainTex" : targetColorTextureName;
            // Read before the render texture takes its place on the material, since compositing
            // starts from this original each frame.
            _BaseColorTexture = _InternalMaterial->GetTexture(_ColorTextureProperty);
            if (_BaseColorTexture && !shapeSetTextureDatas.empty()) {
                // Made only if there are shape textures to blend; without it
                // CompositeShapeTextures returns at once and the material keeps its base texture.
                _BlendColorRenderTexture = engine::Create<engine::RenderTexture>(engine::RenderTextureDesc{
                    .width = _BaseColorTexture->width(), .height = _BaseColorTexture->height()});
                _InternalMaterial->SetTexture(_ColorTextureProperty, _BlendColorRenderTexture);
            }
        }
    }

    _InternalMeshNode = Node::Create(kInternalMeshName, node());
    // With an identity local transform the node adds no offset to vertices that ComputeFrame has
    // already placed.
    _InternalMeshNode->setLocalPosition(Vec3(0));
    _InternalMeshNode->setLocalRotation(engine::kNoRotation);
    _InternalMeshNode->setLocalScale(Vec3(1));
    // Cameras that select by layer then treat the internal node as they did the skinned one.
    _InternalMeshNode->setLayer(skinnedMeshRenderer->node()->layer());
    _InternalMeshRenderer = _InternalMeshNode->AddComponent<ReplacedVertexRenderer>();
    _InternalMeshRenderer->setSharedMesh(mesh);
    _InternalMeshRenderer->setSharedMaterials(std::move(materials));
}

// Runs before each build and after a failed one, so it has to cope with members that were never
// set.
void BlendShapeAnimator::Clear() {
    for (Owned<engine::ComputeBuffer>& buffer : _Buffers)
        buffer.Reset();
    // Shapes point into these groups without owning them, so both lists are emptied together.
    for (const auto& group : _RuntimeShapeMeshDatas)
        group->Clear();
    _RuntimeShapeMeshDatas.clear();
    _RuntimeShapes.clear();
    _RuntimeBlendShapeMap.clear();
    _CurClip.reset();
    _NextClip.reset();
    engine::DestroyImmediate(_InternalMeshNode);
    _InternalMeshNode = {};
    _InternalMeshRenderer = {};
    _InternalMaterial.Reset();
    _OtherMaterials.clear();
    _BlendColorRenderTexture.Reset();
    _BaseColorTexture = {};
    _VertexCount = 0;
    _UsedLayerCount = 0;
    // No frame has the number -1, so after a rebuild UpdateFrame computes again even within a
    // frame it had already done.
    _LastUpdateFrameCount = -1;
}

// The first set holding the name wins. An unknown name changes nothing, and whatever plays goes
// on.
void BlendShapeAnimator::PlayClip(std::string_view clipName) {
    for (const Handle<BlendShapeSetAnimationData>& set : shapeSetAnimationDatas) {
        if (!set)
            continue;
        const auto found = std::ranges::find(set->clips, clipName, &AnimationClipInfo::name);
        if (found != set->clips.end()) {
            PlayClip(*found);
            return;
        }
    }
}

// Starts the clip at once when nothing plays, and otherwise fades to it from the weights as they
// stand. The outgoing clip is no longer evaluated during the fade: its part is the frozen
// lastClipWeight.
void BlendShapeAnimator::PlayClip(const AnimationClipInfo& clip) {
    // Written as a negation so that a NaN length is refused too.
    if (!(clip.length >= kMinClipLength))
        return;
    // Copied before _CurClip is reset, so `clip` may even refer to the one held there.
    AnimationClipInfo started = clip;
    _ClipStartTime = engine::Time::time();
    const std::int32_t frame = engine::Time::frameCount();
    if (_CurClip || _NextClip) {
        _CurClip.reset();
        _NextClip = std::move(started);
        // A second start within one frame crossfades from the same weights as the first.
        if (_LastPlayFrameCount != frame)
            for (RuntimeShapeData& shape : _RuntimeShapes)
                shape.lastClipWeight = shape.weight;
    } else {
        _CurClip = std::move(started);
        CopyRestToWorking();
    }
    _LastPlayFrameCount = frame;
}

void BlendShapeAnimator::SetBlendShapeWeight(std::string_view blendShapeName, float weight) {
    SetBlendShapeWeight(calculatePropertyNameHash(blendShapeName), weight);
}

// An unknown hash is ignored. While isPlayRandomClip is set, UpdateWeights overwrites the value
// before the kernels run, so weights set by hand take hold only with it off.
void BlendShapeAnimator::SetBlendShapeWeight(std::int32_t propertyNameHash, float weight) {
    const auto found = _RuntimeBlendShapeMap.find(propertyNameHash);
    if (found != _RuntimeBlendShapeMap.end())
        _RuntimeShapes[found->second].weight = weight;
}

// An unknown name gives 0, which cannot be told apart from a shape at rest.
float BlendShapeAnimator::GetBlendShapeWeight(std::string_view blendShapeName) const {
    const auto found = _RuntimeBlendShapeMap.find(calculatePropertyNameHash(blendShapeName));
    return found == _RuntimeBlendShapeMap.end() ? 0 : _RuntimeShapes[found->second].weight;
}

// Waits until a crossfade has ended, since choosing during one would begin another from
// half-blended weights.
void BlendShapeAnimator::Update() {
    if (isPlayRandomClip && !_NextClip)
        ChooseClip();
}

// A clip keeps its place for its full length and for at least one second, so one of 0.4 seconds is
// replaced only after 1. Looping clips are replaced by the same rule.
void BlendShapeAnimator::ChooseClip() {
    if (_CurClip && (_ClipElapsedTime < _CurClip->length || _ClipElapsedTime < 1))
        return;
    // If no set has the idle clip, nothing starts and the next Update draws again.
    if (engine::Random::value() < idleClipRate) {
        PlayClip(idleClipName);
        return;
    }
    const int sets = int(shapeSetAnimationDatas.size());
    if (sets == 0)
        return;
    // Kept as authored: with two or more sets or clips, the last one is never drawn.
    const int set = engine::Random::Range(0, std::max(sets - 1, 1));
    const Handle<BlendShapeSetAnimationData>& clips = shapeSetAnimationDatas[set];
    if (!clips || clips->clips.empty())
        return;
    // The lower bound of 1 below keeps the range from being empty when the set has a single clip.
    const int count = int(clips->clips.size());
    PlayClip(clips->clips[engine::Random::Range(0, std::max(count - 1, 1))]);
}

void BlendShapeAnimator::LateUpdate() {
    UpdateFrame();
}

void BlendShapeAnimator::UpdateFrame() {
    if (_RuntimeShapeMeshDatas.empty() || !isActive())
        return;
    const std::int32_t frame = engine::Time::frameCount();
    if (frame == _LastUpdateFrameCount)
        return;
    // Noted before the work, so a frame that throws is not tried a second time; the next one is.
    _LastUpdateFrameCount = frame;
    try {
        ComputeFrame();
    } catch (...) {
        // Nothing is passed on to the caller: the failure is logged and put before the user, and
        // the frame loop carries on.
        const engine::ErrorReport report = engine::Describe(std::current_exception());
        Log::Error("BlendShapeAnimator.LateUpdate desc:{0} stack:{1}", report.message, report.stack);
        TipCriticalErrorWindow::ShowMe(std::current_exception(), BootStringTable::Get("GeneralError"),
                                       TipCriticalErrorWindow::ActionType::Relogin_QuitApp);
    }
}

// Deltas are added onto the working buffers, so without this reset each frame's shapes would pile
// up on those of the last.
void BlendShapeAnimator::CopyRestToWorking() {
    if (!isActive() || !_Shader)
        return;
    engine::ComputeShader& shader = *_Shader;
    const int kernel = InitializeDataKernelId;
    shader.SetBuffer(kernel, "g_Positions", _Buffers[Positions]);
    shader.SetBuffer(kernel, "g_Normals", _Buffers[Normals]);
    shader.SetBuffer(kernel, "g_Tangents", _Buffers[Tangents]);
    shader.SetBuffer(kernel, "g_InitialPositions", _Buffers[InitialPositions]);
    shader.SetBuffer(kernel, "g_InitialNormals", _Buffers[InitialNormals]);
    shader.SetBuffer(kernel, "g_InitialTangents", _Buffers[InitialTangents]);
    shader.SetInt("g_VertexCount", _VertexCount);
    DispatchPerItem(shader, kernel, _VertexCount);
}

// Adds to the weights, so the caller must have zeroed them. Several curves for one shape sum up,
// and the total may pass 1, as only each curve's own share is clamped. Curve values are
// percentages: 40 adds 0.4 and 150 adds 1.
void BlendShapeAnimator::AccumulateClip(const AnimationClipInfo& clip, float elapsed) {
    if (!(clip.length >= kMinClipLength))
        return;
    // A looping clip of 2 seconds is sampled at 1 when 5 have passed. Without looping the time
    // runs on past the end, and the curve decides what it yields there.
    const float t = clip.loop ? std::fmod(std::max(elapsed, 0.0f), clip.length) : elapsed;
    for (const AnimationClipInfo::ShapeCurve& curve : clip.shapeCurves) {
        const float v = curve.curve.Evaluate(t);
        if (!(v > kMinWeight))
            continue;
        const auto found = _RuntimeBlendShapeMap.find(curve.propertyNameHash);
        if (found != _RuntimeBlendShapeMap.end())
            _RuntimeShapes[found->second].weight += std::clamp(v * 0.01f, 0.0f, 1.0f);
    }
}

// Rebuilds all weights from the time since the clip began, so nothing drifts from frame to frame.
// With no clip at all they end at 0.
void BlendShapeAnimator::UpdateWeights() {
    const float elapsed = engine::Time::time() - _ClipStartTime;
    _ClipElapsedTime = elapsed;
    for (RuntimeShapeData& shape : _RuntimeShapes)
        shape.weight = 0;
    float a = 0;
    if (_NextClip) {
        AccumulateClip(*_NextClip, elapsed);
        // With a TransitionTime of 0.5, after 0.1 seconds a is 0.2, and a shape going from 0.8 to
        // 0.3 stands at 0.3 * 0.2 + 0.8 * 0.8 = 0.7.
        a = elapsed / TransitionTime;
    } else if (_CurClip) {
        AccumulateClip(*_CurClip, elapsed);
    }
    if (_NextClip) {
        a = std::min(a, 1.0f);
        for (RuntimeShapeData& shape : _RuntimeShapes)
            shape.weight = shape.weight * a + shape.lastClipWeight * (1 - a);
        // The comparison is exact because std::min has just cut a to 1.
        if (a == 1) {
            // _ClipStartTime is left alone, so the clip goes on from where the fade brought it.
            // The reset is needed as well: a moved-from optional still holds a value, and the fade
            // would seem to be running.
            _CurClip = std::move(_NextClip);
            _NextClip.reset();
            for (RuntimeShapeData& shape : _RuntimeShapes)
                shape.lastClipWeight = 0;
        }
    }
    // 0 while a single clip plays; it reaches 1 in the frame that ends a fade and is 0 again in
    // the next.
    g_ClipsBlendAlpha = a;
}

// The order matters: rest copy, deltas, then bones, each working on what the step before left in
// the buffers. With isPlayRandomClip off, the weights are used just as SetBlendShapeWeight left
// them.
void BlendShapeAnimator::ComputeFrame() {
    if (!isActive() || !_Shader)
        return;
    CopyRestToWorking();
    if (isPlayRandomClip)
        UpdateWeights();

    engine::ComputeShader& shader = *_Shader;
    for (const RuntimeShapeData& shape : _RuntimeShapes) {
        if (!(shape.weight > kMinWeight) || shape.shape.vertexCount <= 0)
            continue;
        const RuntimeShapeGroupMeshData& group = *shape.runtimeShapeGroupMeshData;
        const int kernel = AccumDeltaKernelId;
        // Each shape gets its own dispatch over its stretch of the merged lists, so these values
        // are set anew for every one.
        shader.SetInt("g_StartAccumVertIndexInMergedList", shape.shape.startIndexInMergedList);
        shader.SetInt("g_AccumVertexCount", shape.shape.vertexCount);
        shader.SetFloat("g_AccumWeight", shape.weight);
        shader.SetBuffer(kernel, "g_MergedDeltaPositions", group.g_MergedDeltaPositions);
        shader.SetBuffer(kernel, "g_MergedDeltaNormals", group.g_MergedDeltaNormals);
        shader.SetBuffer(kernel, "g_MergedDeltaTangents", group.g_MergedDeltaTangents);
        shader.SetBuffer(kernel, "g_MergedIndicesInMesh", group.g_MergedIndicesInMesh);
        shader.SetBuffer(kernel, "g_Positions", _Buffers[Positions]);
        shader.SetBuffer(kernel, "g_Normals", _Buffers[Normals]);
        shader.SetBuffer(kernel, "g_Tangents", _Buffers[Tangents]);
        DispatchPerItem(shader, kernel, shape.shape.vertexCount);
    }

    // Bone matrices into the space of the renderer's parent, where the animator draws.
    _LocalToWorldMatrixArray.clear();
    if (skinnedMeshRenderer) {
        const Handle<Node>& parent = skinnedMeshRenderer->node()->parent();
        const Mat4 toParent = parent ? parent->worldToLocalMatrix() : Mat4(1);
        const Handle<engine::Mesh>& mesh = skinnedMeshRenderer->sharedMesh();
        const std::vector<Handle<Node>>& bones = skinnedMeshRenderer->bones();
        for (std::size_t i = 0; i < bones.size(); ++i) {
            // A destroyed bone stands at the renderer's own node, as the engine's skinning has it.
            const Mat4 world =
                bones[i] ? bones[i]->localToWorldMatrix() : skinnedMeshRenderer->node()->localToWorldMatrix();
            // Bones beyond the mesh's bind poses get an identity matrix.
            const Mat4 bind = mesh && i < mesh->bindPoses().size() ? mesh->bindPoses()[i] : Mat4(1);
            // Reads from right to left: the bind pose takes a rest vertex into the bone's space,
            // the bone places it in the world, and toParent brings it into the parent's space.
            _LocalToWorldMatrixArray.push_back(toParent * world * bind);
        }
    }
    // Without bones or a renderer, bone 0 gets an identity matrix so that the kernel still has one
    // to read.
    if (_LocalToWorldMatrixArray.empty())
        _LocalToWorldMatrixArray.push_back(Mat4(1));
    // A mesh without matching weights binds every vertex to bone 0 and has room for one matrix only.
    const std::size_t fits = std::min<std::size_t>(_LocalToWorldMatrixArray.size(), _Buffers[BoneMatrices]->count());
    _Buffers[BoneMatrices]->SetData(std::span<const Mat4>(_LocalToWorldMatrixArray).first(fits));

    const int kernel = ApplyBoneWeightsKernelId;
    shader.SetBuffer(kernel, "g_TransformedPositions", _Buffers[TransformedPositions]);
    shader.SetBuffer(kernel, "g_TransformedNormals", _Buffers[TransformedNormals]);
    shader.SetBuffer(kernel, "g_TransformedTangents", _Buffers[TransformedTangents]);
    shader.SetBuffer(kernel, "g_Positions", _Buffers[Positions]);
    shader.SetBuffer(kernel, "g_Normals", _Buffers[Normals]);
    shader.SetBuffer(kernel, "g_Tangents", _Buffers[Tangents]);
    shader.SetBuffer(kernel, "g_MeshBoneWeights", _Buffers[BoneWeights]);
    shader.SetBuffer(kernel, "g_MeshBoneIndices", _Buffers[BoneIndices]);
    shader.SetBuffer(kernel, "g_MeshBoneMatries", _Buffers[BoneMatrices]);
    shader.SetInt("g_VertexCount", _VertexCount);
    DispatchPerItem(shader, kernel, _VertexCount);

    CompositeShapeTextures();

    std::vector<Handle<engine::Material>> drawing(_OtherMaterials.begin(), _OtherMaterials.end());
    drawing.push_back(_InternalMaterial);
    // Every copied material has the replace keyword on and draws from these buffers, so each needs
    // them bound, not just the target slot's.
    for (const Handle<engine::Material>& material : drawing) {
        if (!material)
            continue;
        material->SetBuffer("g_VertexPositions", _Buffers[TransformedPositions]);
        material->SetBuffer("g_VertexNormals", _Buffers[TransformedNormals]);
        material->SetBuffer("g_VertexTangents", _Buffers[TransformedTangents]);
    }
}

// Blends the textures of the weighted shapes over the base colour, into the render texture that
// the target material shows. Layers go to shapes in the order they were built, and shapes that
// come after the limit is reached are left out.
void BlendShapeAnimator::CompositeShapeTextures() {
    _UsedLayerCount = 0;
    if (!_BaseColorTexture || !_BlendColorRenderTexture)
        return;
    // Sized once and reused, so entries from _UsedLayerCount on may be left over from earlier
    // frames and must not be read.
    if (_ShapeTexutreLayers.empty())
        _ShapeTexutreLayers.resize(kMaxTextureLayers);
    for (const RuntimeShapeData& shape : _RuntimeShapes) {
        if (_UsedLayerCount >= kMaxTextureLayers)
            break;
        if (!(shape.weight > kMinWeight) || !shape.shapeTexture)
            continue;
        // A shape of two frames meeting the limit with one layer free keeps its lower frame only.
        for (const ShapeTextureLayer& layer :
             ShapeTextureLayers(*shape.shapeTexture, shape.weight, kMaxTextureLayers - _UsedLayerCount))
            _ShapeTexutreLayers[_UsedLayerCount++] = layer;
    }
    // A plain copy is still needed here, or the render texture would go on showing the shapes of
    // an earlier frame.
    if (_UsedLayerCount == 0) {
        engine::Graphics::Blit(_BaseColorTexture, _BlendColorRenderTexture);
        return;
    }
    if (!_BlendTexturesMaterial) {
        const Handle<engine::Shader> shader = LoadMakeTextureShader();
        if (!shader)
            throw engine::KeyNotFoundError(fmt::format("There is no shader {}", kMakeTextureShaderName));
        _BlendTexturesMaterial = engine::Create<engine::Material>(shader);
    }
    engine::Material& material = *_BlendTexturesMaterial;
    material.SetTexture("_OriginalTexture", _BaseColorTexture);
    for (int i = 0; i < kMaxTextureLayers; ++i) {
        if (std::size_t(i) < _UsedLayerCount) {
            const ShapeTextureLayer& layer = _ShapeTexutreLayers[i];
            SetTextureLayer(material, i, layer.tex, float(i + 1), layer.uv, layer.weight);
        } else {
            // The material is kept between frames, so a slot filled earlier has to be switched
            // off: going from five layers to two leaves old textures in slots 2 to 4.
            material.SetFloat(fmt::format("_Used{}", i), 0);
        }
    }
    engine::Graphics::Blit(_BaseColorTexture, _BlendColorRenderTexture, _BlendTexturesMaterial, 0);
}
