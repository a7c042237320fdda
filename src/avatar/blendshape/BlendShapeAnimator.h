#pragma once

#include "core/Types.h"
#include "engine/math/AnimationCurve.h"
#include "engine/scene/Component.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {
class ComputeBuffer;
class ComputeShader;
class Material;
class MeshRenderer;
class RenderTexture;
class SkinnedMeshRenderer;
class Texture;
} // namespace engine

/// The blend shapes of one mesh in merged form: entry j of the four merged arrays is a delta of the mesh vertex
/// `mergedIndicesInMesh[j]`, and a shape owns `vertexCount` consecutive entries from `startIndexInMergedList`.
class BlendShapeSetMeshData : public engine::Object {
public:
    struct BlendShape {
        std::string shapeName;
        std::int32_t startIndexInMergedList = 0;
        std::int32_t vertexCount = 0;
    };

    std::vector<BlendShape> blendShapes;
    std::int32_t meshVertexCount = 0;
    std::vector<Vec3> mergedDeltaPositions;
    std::vector<Vec3> mergedDeltaNormals;
    std::vector<Vec4> mergedDeltaTangents;
    std::vector<std::int32_t> mergedIndicesInMesh;
};

/// Clip sets: curves of shape weights in percent, each driving the shape whose property hash it names.
class BlendShapeSetAnimationData : public engine::Object {
public:
    struct AnimationClipInfo {
        struct ShapeCurve {
            std::string propertyName;
            std::int32_t propertyNameHash = 0;
            std::int32_t maxKeyCount = 0;
            engine::AnimationCurve curve;
        };

        std::vector<ShapeCurve> shapeCurves;
        std::string name;
        float length = 0;
        float frameRate = 0;
        std::int32_t maxCurveKeyCount = 0;
        std::int32_t frameCount = 0;
        bool loop = false;
    };

    std::vector<AnimationClipInfo> clips;
};

/// Texture frames of shapes, composited into the colour texture by the shape's weight.
class BlendShapeSetTextureData : public engine::Object {
public:
    struct ShapeTextureFrame {
        float weight = 0;
        /// x and y of the origin, width and height, in the colour texture's uv space.
        Vec4 destUV{0, 0, 1, 1};
        Handle<engine::Texture> frameTex;
        std::uint32_t lastRawFrameTexCrc = 0;
    };
    struct ShapeTexture {
        std::string shapeName;
        /// In ascending weight.
        std::vector<ShapeTextureFrame> frames;
    };

    /// The first entry of that shape name, or null.
    const ShapeTexture* FindShapeTexture(std::string_view shapeName) const;
    /// Asks the sets in order.
    static const ShapeTexture* FindShapeTexture(std::span<const Handle<BlendShapeSetTextureData>> textureSets,
                                                std::string_view shapeName);

    std::string rawTextureDirectoryName;
    std::string textureDirectoryName;
    std::vector<ShapeTexture> shapeTextures;
    std::uint32_t lastBaseColorCrc = 0;
    /// Textures that the set read itself; destroyed with it.
    std::vector<Owned<engine::Texture>> ownedTextures;
};

/// A stand-alone clip of shape curves named by shape; kept for the content that carries it.
class BlendShapeAnimationClip : public engine::Object {
public:
    struct ShapeCurve {
        std::string shapeName;
        std::int32_t shapeNameHash = 0;
        std::int32_t maxKeyCount = 0;
        engine::AnimationCurve curve;
    };

    std::vector<ShapeCurve> shapeCurves;
    std::string name;
    float length = 0;
    float frameRate = 0;
    std::int32_t maxCurveKeyCount = 0;
    std::int32_t frameCount = 0;
    bool loop = false;
};

/// Animates a skinned mesh by blend shapes on the GPU: every frame it copies the rest pose, adds the deltas of each
/// weighted shape, skins the result and has a copy of the mesh's material draw it, with the shapes' texture frames
/// composited into the colour texture. Clips are drawn at random and crossfaded. A scene places it on the parent of
/// the skinned renderer, with its assets. Main thread only.
class BlendShapeAnimator : public engine::Component {
public:
    using AnimationClipInfo = BlendShapeSetAnimationData::AnimationClipInfo;

    static constexpr int kBufferCount = 12;
    static constexpr int kMaxTextureLayers = 14;
    static constexpr float TransitionTime = 0.35f;
    static constexpr const char* kShaderName = "NewMaterials/Shaders/BlendShape/BlendShape";
    static constexpr const char* kMakeTextureShaderName = "vaneth/Global/BlendShape/MakeTexture";

    /// The GPU buffers, by their slots.
    enum Slot {
        TransformedPositions,
        TransformedNormals,
        TransformedTangents,
        Positions,
        Normals,
        Tangents,
        InitialPositions,
        InitialNormals,
        InitialTangents,
        BoneMatrices,
        BoneIndices,
        BoneWeights,
    };

    /// The buffers of one mesh-data asset.
    struct RuntimeShapeGroupMeshData {
        Owned<engine::ComputeBuffer> g_MergedDeltaPositions;
        Owned<engine::ComputeBuffer> g_MergedDeltaNormals;
        Owned<engine::ComputeBuffer> g_MergedDeltaTangents;
        Owned<engine::ComputeBuffer> g_MergedIndicesInMesh;
        void Clear();
    };
    struct RuntimeShapeData {
        BlendShapeSetMeshData::BlendShape shape;
        std::optional<BlendShapeSetTextureData::ShapeTexture> shapeTexture;
        const RuntimeShapeGroupMeshData* runtimeShapeGroupMeshData = nullptr;
        /// Each clip curve contributes at most 1.
        float weight = 0;
        /// The weight when a crossfade began.
        float lastClipWeight = 0;
    };
    struct ShapeTextureLayer {
        Handle<engine::Texture> tex;
        Vec4 uv{0, 0, 1, 1};
        float weight = 0;
    };

    /// The name hash of "blendShape." followed by the shape's name.
    static std::int32_t calculatePropertyNameHash(std::string_view propertyName);

    /// Builds everything unless buffers exist and no rebuild is asked for. A shape name used twice throws, and
    /// leaves the animator cleared.
    void Initialize(bool forceRebuild);
    void Clear();

    /// The first clip of that name, searching the sets in order; an unknown name does nothing.
    void PlayClip(std::string_view clipName);
    /// Starts a clip, crossfading from the weights of now when another plays. A clip under 0.01 s is ignored.
    void PlayClip(const AnimationClipInfo& clip);

    /// Sets a shape's weight, 0 to 1, which the next frame computation uses; while clips play they recompute it.
    /// An unknown shape does nothing.
    void SetBlendShapeWeight(std::string_view blendShapeName, float weight);
    void SetBlendShapeWeight(std::int32_t propertyNameHash, float weight);
    /// 0 for an unknown shape.
    float GetBlendShapeWeight(std::string_view blendShapeName) const;

    /// The buffers that others may borrow: none before initialisation and after Clear. They stay the animator's.
    Handle<engine::ComputeBuffer> transformedPositionBuffer() const { return _Buffers[TransformedPositions]; }
    Handle<engine::ComputeBuffer> transformedNormalBuffer() const { return _Buffers[TransformedNormals]; }
    Handle<engine::ComputeBuffer> transformedTangentBuffer() const { return _Buffers[TransformedTangents]; }
    Handle<engine::ComputeBuffer> initialPositionBuffer() const { return _Buffers[InitialPositions]; }
    Handle<engine::ComputeBuffer> initialNormalBuffer() const { return _Buffers[InitialNormals]; }
    Handle<engine::ComputeBuffer> initialTangentBuffer() const { return _Buffers[InitialTangents]; }
    Handle<engine::ComputeBuffer> buffer(int slot) const { return _Buffers.at(slot); }

    /// True while the buffers exist.
    bool isActive() const { return bool(_Buffers[TransformedPositions]); }
    const std::vector<RuntimeShapeData>& runtimeShapes() const { return _RuntimeShapes; }
    const std::optional<AnimationClipInfo>& currentClip() const { return _CurClip; }
    const std::optional<AnimationClipInfo>& nextClip() const { return _NextClip; }
    float clipsBlendAlpha() const { return g_ClipsBlendAlpha; }
    /// The layers of the last composite; the count of those in use.
    std::span<const ShapeTextureLayer> textureLayers() const { return {_ShapeTexutreLayers.data(), _UsedLayerCount}; }
    const Handle<engine::MeshRenderer>& internalMeshRenderer() const { return _InternalMeshRenderer; }
    const Handle<engine::Material>& internalMaterial() const { return _InternalMaterial; }
    const Handle<engine::RenderTexture>& blendColorRenderTexture() const { return _BlendColorRenderTexture; }

    /// Runs the frame's work now, whatever was done this frame; for callers that drive it by hand.
    void ComputeFrame();
    /// Runs the frame's work unless this frame has run it already. The late update calls it; a borrower whose own
    /// late update may come first calls it before it reads the buffers, so that it meets this frame's shapes.
    void UpdateFrame();

    std::vector<Handle<BlendShapeSetMeshData>> shapeSetMeshDatas;
    std::vector<Handle<BlendShapeSetAnimationData>> shapeSetAnimationDatas;
    std::vector<Handle<BlendShapeSetTextureData>> shapeSetTextureDatas;
    Handle<engine::SkinnedMeshRenderer> skinnedMeshRenderer;
    std::int32_t targetMaterialIndex = 0;
    std::string targetColorTextureName;
    bool isPlayRandomClip = false;
    float idleClipRate = 0.8f;
    std::string idleClipName = "idle";

private:
    void Start() override { Initialize(false); }
    void Update() override;
    void LateUpdate() override;
    void OnDestroy() override { Clear(); }

    void SetupBuffersAndDrawing();
    void ChooseClip();
    void AccumulateClip(const AnimationClipInfo& clip, float elapsed);
    void UpdateWeights();
    void CopyRestToWorking();
    void CompositeShapeTextures();

    int InitializeDataKernelId = -1;
    int AccumDeltaKernelId = -1;
    int ApplyBoneWeightsKernelId = -1;
    std::array<Owned<engine::ComputeBuffer>, kBufferCount> _Buffers;
    Handle<engine::ComputeShader> _Shader;
    std::vector<std::unique_ptr<RuntimeShapeGroupMeshData>> _RuntimeShapeMeshDatas;
    /// In registration order, with the map from property hash to index.
    std::vector<RuntimeShapeData> _RuntimeShapes;
    std::unordered_map<std::int32_t, std::size_t> _RuntimeBlendShapeMap;
    std::optional<AnimationClipInfo> _CurClip;
    std::optional<AnimationClipInfo> _NextClip;
    std::int32_t _LastUpdateFrameCount = -1;
    std::int32_t _LastPlayFrameCount = -1;
    int _VertexCount = 0;
    Handle<Node> _InternalMeshNode;
    Handle<engine::MeshRenderer> _InternalMeshRenderer;
    Owned<engine::Material> _InternalMaterial;
    /// Copies of the other slots' materials, which draw from the buffers too.
    std::vector<Owned<engine::Material>> _OtherMaterials;
    Owned<engine::Material> _BlendTexturesMaterial;
    Owned<engine::RenderTexture> _BlendColorRenderTexture;
    Handle<engine::Texture> _BaseColorTexture;
    std::string _ColorTextureProperty;
    float _ClipStartTime = 0;
    float _ClipElapsedTime = 0;
    float g_ClipsBlendAlpha = 0;
    std::vector<Mat4> _LocalToWorldMatrixArray;
    std::vector<ShapeTextureLayer> _ShapeTexutreLayers;
    std::size_t _UsedLayerCount = 0;
};

/// Layers of one shape's texture frames at weight `w`, given that `room` layers are free: one per frame with a
/// texture, interpolated between the two frames around `w`. Never more than `room`.
std::vector<BlendShapeAnimator::ShapeTextureLayer>
ShapeTextureLayers(const BlendShapeSetTextureData::ShapeTexture& shapeTexture, float w, std::size_t room);

/// Sets layer `i` of the compositing shader: its frame, whether it is used (above 0), its rectangle and weight.
void SetTextureLayer(engine::Material& material, int i, const Handle<engine::Texture>& texture, float used,
                     const Vec4& rect, float weight);

/// Dispatches one invocation per item in the kernels' groups of 64, split into rows that the device allows.
void DispatchPerItem(engine::ComputeShader& shader, int kernel, int items);
