/*
 * Draws the registered transparent objects through per-pixel fragment lists and blends them over
 * the scene. Registering a node sets up the manager on demand and moves the node to the one layer
 * that the camera here shows. Each Render sizes the buffers, copies the scene, starts a new set of
 * lists, then runs the early depth, listing and blending passes in that order. The buffers are
 * kept between frames and remade when the pixel count changes.
 */
#include "render/OITManager.h"

#include "content/assets/BasicResourceBundle.h"
#include "engine/graphics/ComputeBuffer.h"
#include "engine/graphics/ComputeShader.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/Screen.h"
#include "engine/scene/Node.h"
#include "render/CustomLightScreenShadowGenerator.h"
#include "render/CustomLightShadowMapGenerator.h"
#include "render/RenderLayers.h"
#include "render/RenderSupport.h"

#include <algorithm>
#include <optional>

using engine::ComputeBuffer, engine::Shader;
namespace Graphics = engine::Graphics;

namespace {

// Strides in bytes: a list head and the pool counter take 4 each, a pool node 12. The shaders must
// declare elements of the same sizes.
constexpr int kLinkSize = 4;
constexpr int kNodeSize = 12;
constexpr int kClearGroupSize = 64;
/// A list head is valid only with its frame's stamp, so it need not be cleared until that stamp comes round again.
constexpr int kStampCount = 64;

struct OITState {
    Handle<OITManager> _Instance;
};

/// Offers buffers to the random-write slots from 1 on; what follows the scope sees what was written in it.
class WriteScope {
public:
    // The order of the list decides the slots: in the listing pass the heads get 1, the pool 2 and
    // the counter 3. Shaders bind by slot, so the arguments cannot be reordered on their own.
    WriteScope(std::initializer_list<Handle<ComputeBuffer>> buffers) {
        int slot = 1;
        for (const Handle<ComputeBuffer>& buffer : buffers)
            Graphics::SetRandomWriteTarget(slot++, buffer);
    }
    WriteScope(const WriteScope&) = delete;
    WriteScope& operator=(const WriteScope&) = delete;
    ~WriteScope() {
        m_fence.Wait();
        Graphics::ClearRandomWriteTargets();
    }

private:
    Graphics::Fence m_fence;
};

void PublishInputs(Handle<engine::Texture> scene, Handle<ComputeBuffer> heads, Handle<ComputeBuffer> pool,
                   Handle<ComputeBuffer> counter) {
    engine::ShaderState& globals = Shader::globals();
    globals.SetTexture("_CustomOITSceneTex", scene);
    globals.SetBuffer("_CustomOITLeadPixelNodeTable", heads);
    globals.SetBuffer("_CustomOITPixelNodePool", pool);
    globals.SetBuffer("_CustomOITPixelPoolLastAddr", counter);
}

// Looks at the handles and not at the size of the list, because a destroyed node leaves an empty
// handle behind until the next registration sweeps it out.
bool AnyAlive(const std::vector<Handle<Node>>& nodes) {
    return std::ranges::any_of(nodes, [](const Handle<Node>& node) { return static_cast<bool>(node); });
}

} // namespace

Handle<OITManager> OITManager::instance() {
    Handle<OITManager>& manager = Global<OITState>()._Instance;
    if (!manager)
        manager = RenderSupport::FindOrCreateNode("__OITManager_")->GetOrAddComponent<OITManager>();
    return manager;
}

bool OITManager::TryAddTransparentGameObject(const Handle<Node>& object) {
    OITManager& manager = *instance();
    // Set-up can end early here when the programs cannot be had. The node is registered all the
    // same, and hasObjectsToDraw stays false until a later call completes the set-up.
    manager.CheckInitialize();
    std::vector<Handle<Node>>& objects = manager._TransparentGOs;
    std::erase_if(objects, [](const Handle<Node>& node) { return !node; });
    if (std::ranges::find(objects, object) == objects.end()) {
        object->setLayer(RenderLayers::kOrderIndependent);
        objects.push_back(object);
    }
    return true;
}

void OITManager::RemoveGameObject(const Handle<Node>& object) {
    // Reads the stored handle instead of calling instance(), so that a removal during teardown
    // does not create a new manager.
    const Handle<OITManager> manager = Global<OITState>()._Instance;
    if (manager && std::erase(manager->_TransparentGOs, object) > 0 && object)
        object->setLayer(RenderLayers::kDefault);
}

void OITManager::Shutdown() {
    if (const Handle<OITManager> manager = Global<OITState>()._Instance)
        manager->Uninitialize();
}

void OITManager::CheckInitialize() {
    // Awake, OnEnable, Start and each registration come through here. An attempt that returns
    // early leaves the flag false, so the next of these calls tries again.
    if (_Initialized)
        return;
    if (Handle<OITManager>& manager = Global<OITState>()._Instance; !manager)
        manager = this;
    const Handle<BasicResourceBundle> bundle = BasicResourceBundle::instance();
    if (!bundle && !(clearShader && blendColorsShader && earlyDepthShader))
        return;

    if (!clearShader)
        clearShader = bundle->LoadComputeShader("OITClear");
    _ClearLeadPixelNodeTableKernelId = Require(clearShader, "OITClear").FindKernel("ClearLeadPixelNodeTable");
    if (!blendColorsShader)
        blendColorsShader = bundle->TryLoadShader("ZIZ/Base/OIT/BlendColors");
    if (!earlyDepthShader)
        earlyDepthShader = bundle->TryLoadShader("ZIZ/Base/OIT/EarlyDepth");
    if (!_OITCamera)
        _OITCamera = node()->GetOrAddComponent<engine::Camera>();
    // Kept disabled so that the engine does not render it by itself; DrawPasses renders it
    // explicitly.
    _OITCamera->setEnabled(false);
    FindShadowCameras();
    _Initialized = true;
}

void OITManager::FindShadowCameras() {
    for (const Handle<Node>& root : Node::roots()) {
        for (const auto& generator : root->GetComponentsInChildren<CustomLightShadowMapGenerator>()) {
            // Set up again after a re-enable, it finds the same cameras.
            if (const Handle<engine::Camera>& camera = generator->peekCamera();
                camera && std::ranges::find(_ShadowMapCameras, camera) == _ShadowMapCameras.end())
                _ShadowMapCameras.push_back(camera);
        }
    }
    if (const auto screenShadow = Node::FindComponentInScene<CustomLightScreenShadowGenerator>())
        _ScreenShadowCamera = screenShadow->peekCamera();
}

// The registered nodes, programs and cameras are kept, so a re-enabled manager goes on with the
// same objects and only has to allocate its buffers again.
void OITManager::Uninitialize() {
    _Initialized = false;
    ReleaseBuffers();
}

void OITManager::ReleaseBuffers() {
    _LeadPixelNodeTableBuffer.Reset();
    _PixelNodePoolBuffer.Reset();
    _PixelNodePoolLastAddrBuffer.Reset();
}

void OITManager::GarbageCollection() {
    if (!AnyAlive(_TransparentGOs))
        ReleaseBuffers();
}

void OITManager::RenderCameraShadow() {
    if (!testSkipRenderShadow)
        _RenderStage = RenderStage::Shadow;
}

bool OITManager::hasObjectsToDraw() const {
    return _Initialized && AnyAlive(_TransparentGOs);
}

bool OITManager::CheckResources(int pixelCount) {
    const auto keep = [](Owned<ComputeBuffer>& buffer, int count, int stride) {
        // The stride is not compared because each buffer is always asked for with the same one.
        // The old buffer is released before the new one is made, so the two never occupy memory
        // together.
        if (!buffer || buffer->count() != count) {
            buffer.Reset();
            buffer = engine::Create<ComputeBuffer>(count, stride);
        }
        return buffer->IsValid();
    };
    // For 1920 x 1080 there are 2,073,600 heads of 4 bytes, about 8.3 MB, and 6,220,800 nodes of
    // 12 bytes, about 74.6 MB. The first buffer that fails stops the chain; all three are then
    // released, so Render never works with a partial set.
    if (keep(_PixelNodePoolLastAddrBuffer, 1, kLinkSize) && keep(_LeadPixelNodeTableBuffer, pixelCount, kLinkSize) &&
        keep(_PixelNodePoolBuffer, pixelCount * _AvgPixelNodeCountPerPixel, kNodeSize))
        return true;
    ReleaseBuffers();
    RenderSupport::ShowMemoryError();
    return false;
}

void OITManager::Render(const DRRenderParams& params, const Handle<engine::RenderTexture>& sceneRT) {
    if (!hasObjectsToDraw())
        return;
    const glm::ivec2 size = sceneRT ? glm::ivec2(sceneRT->width(), sceneRT->height())
                                    : glm::ivec2(engine::Screen::width(), engine::Screen::height());
    _ScreenSize = size;
    if (!CheckResources(size.x * size.y))
        return;

    // A texture cannot be sampled reliably while it is being drawn into, so the shaders get the
    // scene as a copy. When drawing to the screen there is no copy, and an empty texture is
    // published.
    std::optional<engine::TemporaryTexture> sceneCopy;
    if (sceneRT) {
        sceneCopy.emplace(engine::RenderTextureDesc{.width = size.x, .height = size.y, .format = sceneRT->format()});
        Graphics::Blit(sceneRT, sceneCopy->get());
    }

    params.deployParamsToCamera(*_OITCamera);
    // These settings come after the view's parameters so that they win over them. Clearing nothing
    // preserves the scene already in the target.
    _OITCamera->setEnabled(false);
    _OITCamera->setClearFlags(engine::CameraClearFlags::Nothing);
    _OITCamera->setCullingMask(RenderLayers::Mask(RenderLayers::kOrderIndependent));
    _OITCamera->setDepth(0);
    _OITCamera->setTargetTexture(sceneRT);

    BeginLists(size);
    Shader::globals().SetInt("_ScreenWidth", size.x);
    Shader::globals().SetInt("_PixelNodePoolSize", _PixelNodePoolBuffer->count());
    PublishInputs(sceneCopy ? sceneCopy->get() : nullptr, _LeadPixelNodeTableBuffer, _PixelNodePoolBuffer,
                  _PixelNodePoolLastAddrBuffer);
    DrawPasses();
    _OITCamera->setTargetTexture(nullptr);
    // Unbinds the globals before the scene copy goes out of scope at the end of this method, so
    // that no later draw refers to it.
    PublishInputs({}, {}, {}, {});
}

void OITManager::BeginLists(glm::ivec2 size) {
    _FrameStamp = (_FrameStamp + 1) % kStampCount;
    Shader::globals().SetInt("_CustomOITFrameStamp", _FrameStamp);
    // Hands out nodes from the start of the pool again. Last frame's nodes may be overwritten,
    // since the heads leading to them carry an older stamp.
    _PixelNodePoolLastAddrBuffer->SetCounterValue(0);

    // Each stamp clears its own band of rows, which takes in the whole table before any stamp is used again.
    const int firstRow = size.y * _FrameStamp / kStampCount;
    // Multiplying before dividing makes the bands meet without gaps. With 1080 rows, stamp 5
    // starts at 5400 / 64 = 84 and clears 101 - 84 = 17 rows, and stamp 6 starts at 101.
    const int rowCount = size.y * (_FrameStamp + 1) / kStampCount - firstRow;
    const WriteScope writing{_LeadPixelNodeTableBuffer};
    clearShader->SetInt("g_ScreenWidth", size.x);
    clearShader->SetInt("g_FirstRow", firstRow);
    clearShader->SetBuffer(_ClearLeadPixelNodeTableKernelId, "_CustomOITLeadPixelNodeTable", _LeadPixelNodeTableBuffer);
    // Rounded up so that the last, partly filled group is dispatched too: a width of 1920 needs 30
    // groups, 1921 needs 31.
    clearShader->Dispatch(_ClearLeadPixelNodeTableKernelId, (size.x + kClearGroupSize - 1) / kClearGroupSize, rowCount);
}

void OITManager::DrawPasses() const {
    _OITCamera->RenderWithShader(earlyDepthShader, "CustomRelpacementTaOITEarlyDepth");
    {
        // The inner block ends this scope before blending begins, so the blending pass reads
        // finished lists. Here the objects draw with their own shaders, which the keyword switches
        // to listing; the passes before and after replace those shaders.
        const WriteScope writing{_LeadPixelNodeTableBuffer, _PixelNodePoolBuffer, _PixelNodePoolLastAddrBuffer};
        const RenderSupport::KeywordScope listing("_KEYWORD_CUSTOM_OIT_LIST");
        _OITCamera->Render();
    }
    const WriteScope writing{_LeadPixelNodeTableBuffer};
    _OITCamera->RenderWithShader(blendColorsShader, "CustomRelpacementTaOITBlendColors");
}

void OITProxy::Register() {
    if (!_AddedToOITManager)
        _AddedToOITManager = OITManager::TryAddTransparentGameObject(node());
}

void OITProxy::OnDestroy() {
    // A proxy that has not registered removes nothing. Disabling does not come here, so a disabled
    // node stays registered.
    if (std::exchange(_AddedToOITManager, false))
        OITManager::RemoveGameObject(node());
}
