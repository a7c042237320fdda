/*
 * Keeps the registered hair objects, updates them once a frame and draws them from the post-render
 * callback of each camera. The late update sorts the active objects into one bucket per hair type,
 * and the render passes read those buckets, so a newly added object is drawn only after the next
 * update. For the scene camera, hair is filled into off-screen textures and resolved onto the
 * screen, then fine hair is drawn over a copy of the result. Other cameras are matched to a shadow
 * or transmittance pass. The current render stage is shared state that decides which textures a
 * material receives.
 */
#include "avatar/strand/HairSimManager.h"

#include "avatar/strand/HairSimObject.h"
#include "core/EngineHelper.h"
#include "core/ModuleShutdown.h"
#include "engine/base/Time.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/Material.h"
#include "engine/platform/Resources.h"
#include "engine/scene/Node.h"
#include "hair/HairSimCollisionAsset.h"
#include "render/CustomLightScreenShadowGenerator.h"
#include "render/CustomLightShadowMapGenerator.h"
#include "render/MainSceneRTCamera.h"
#include "render/PlatformRenderDriver.h"

#include <algorithm>
#include <numeric>
#include <span>

using engine::Camera, engine::RenderTexture, engine::RenderTextureDesc, engine::TextureFormat;
namespace Graphics = engine::Graphics;

namespace HairSim {

namespace {

constexpr const char* kNodeName = "__HairSimManager__";
constexpr const char* kCollisionResource = "HairSim/sdf_collision_data";

struct ManagerState {
    Handle<HairSimManager> ms_Instance;
};

// Hands out a reference, so that callers set and clear the global through it.
Handle<HairSimManager>& Singleton() {
    return Global<ManagerState>().ms_Instance;
}

/// The index of a bucket, or none for a value outside the three types, which a damaged file may hold.
std::optional<std::size_t> BucketIndex(HairSimType type) {
    // Tested as a signed number, so that a negative value is refused before it could turn into a
    // huge index.
    const auto index = static_cast<std::int32_t>(type);
    if (index < 0 || index >= 3)
        return std::nullopt;
    return static_cast<std::size_t>(index);
}

// Keeps the order of the rest; an object that is not in the list is no error.
void EraseFirst(std::vector<Handle<HairSimObject>>& objects, const Handle<HairSimObject>& object) {
    if (const auto found = std::ranges::find(objects, object); found != objects.end())
        objects.erase(found);
}

using Types = std::span<const HairSimType>;
constexpr HairSimType kHair[] = {HairSimType::HST_Hair};
constexpr HairSimType kFine[] = {HairSimType::HST_Fine};
/// Fur is simulated but drawn nowhere.
constexpr HairSimType kShadowed[] = {HairSimType::HST_Hair, HairSimType::HST_Fine};
constexpr HairSimType kAll[] = {HairSimType::HST_Hair, HairSimType::HST_Fine, HairSimType::HST_Fur};

// Targets that are bound together must agree in their sample count, so all of them take the global
// anti-aliasing setting.
Owned<RenderTexture> MakeTexture(int width, int height, TextureFormat format, int depthBits,
                                 engine::FilterMode filter) {
    return engine::Create<RenderTexture>(RenderTextureDesc{.width = width,
                                                           .height = height,
                                                           .depthBits = depthBits,
                                                           .format = format,
                                                           .filterMode = filter,
                                                           .samples = CustomLightManager::getGlobalAntiAliasing()});
}

} // namespace

// Averages the latest frame times in a ring. While the ring fills, the values are appended and
// slot 0 stays the oldest; once it is full, each new value replaces the oldest. Recorded values of
// 0.01 and 0.03 give a step of 0.02. The division is sound because a value has been stored by
// then.
float HairSimPhysicalTime::Record(float dt) {
    // Capped before it is stored, so one long hitch cannot dominate the mean for as long as it
    // stays in the ring.
    const float d = std::min(dt, kLongestFrame);
    if (m_records.size() < kRecords) {
        m_records.push_back(d);
        m_first_index = 0;
    } else {
        m_records[m_first_index] = d;
        m_first_index = (m_first_index + 1) % kRecords;
    }
    m_step = std::accumulate(m_records.begin(), m_records.end(), 0.0f) / static_cast<float>(m_records.size());
    return m_step;
}

// Creates the manager on first use, reusing a scene node of the right name. During module shutdown
// nothing is created, so the result can be null and callers must check it.
Handle<HairSimManager> HairSimManager::instance() {
    Handle<HairSimManager>& manager = Singleton();
    if (!manager && !ModuleShutdown::isShutdowning()) {
        Handle<Node> node = Node::FindInScene(kNodeName);
        if (!node)
            node = Node::Create(kNodeName);
        manager = EngineHelper::GetComponent<HairSimManager>(node);
    }
    return manager;
}

// Never creates a manager, which suits callers that only want to sign off from one.
Handle<HairSimManager> HairSimManager::existing() {
    return Singleton();
}

const std::vector<Handle<HairSimObject>>& HairSimManager::validObjects(HairSimType type) const {
    // Allocated once and never freed, so the returned reference stays valid even while statics are
    // being destroyed.
    static const auto& kNone = *new std::vector<Handle<HairSimObject>>();
    const std::optional<std::size_t> index = BucketIndex(type);
    return index ? m_validObjects.at(*index) : kNone;
}

void HairSimManager::peekRTs(Handle<RenderTexture>& ct0, Handle<RenderTexture>& ct1, Handle<RenderTexture>& cdt,
                             Handle<RenderTexture>& cfbgt) const {
    ct0 = _ColorTexture0;
    ct1 = _ColorTexture1;
    cdt = _ColorDepthTexture0;
    cfbgt = _ColorFineBackGroundTexture;
}

// A null or already listed object is ignored, and the answer is still true. Keeping entries unique
// lets RemoveObject erase just the first match.
bool HairSimManager::AddObject(const Handle<HairSimObject>& object) {
    if (object && std::ranges::find(m_Objects, object) == m_Objects.end())
        m_Objects.push_back(object);
    return true;
}

void HairSimManager::RemoveObject(const Handle<HairSimObject>& object) {
    EraseFirst(m_Objects, object);
    if (object) {
        // Taken out of its bucket as well, so that a render before the next update no longer
        // visits it. The type is read from the object, hence the null check.
        if (std::vector<Handle<HairSimObject>>* bucket = BucketOf(*object))
            EraseFirst(*bucket, object);
    }
}

void HairSimManager::reSimulationObject() {
    // Walks a copy, because an object may register or unregister during the call and would
    // otherwise invalidate the loop.
    for (const Handle<HairSimObject>& object : std::vector(m_Objects)) {
        if (object)
            object->reSimulationObject();
    }
}

// Only records the notice; RenderOthers later asks the recognizer which transmittance map a camera
// is drawing, so the notice has to arrive before that camera's callback.
void HairSimManager::OnHairSimNotify(Handle<Camera> camera, EHairSimNotifyType type) {
    m_notify_recognizer.receiving(camera, type);
}

void HairSimManager::OnCustomLightCameraRenderNotify(const CameraRenderNotice& notice) {
    for (const Handle<HairSimObject>& object : std::vector(m_Objects)) {
        // Disabled objects are skipped here, while a re-simulation request reaches them too.
        if (object && object->isActiveAndEnabled())
            object->onCameraRenderNotify(notice);
    }
}

// Must be called while the stage is set, since the stage picks the textures. Outside the listed
// stages only the window size is bound.
void HairSimManager::SetMaterialParams(engine::Material& material) const {
    switch (_RenderStage) {
    case RenderStage::FineColor: material.SetTexture("_CustomTColorFineBackGround", _ColorFineBackGroundTexture); break;
    case RenderStage::ShortCut_ResolveColor:
        material.SetTexture("_CustomTColorTexture0", _ColorTexture0);
        material.SetTexture("_CustomTColorTexture1", _ColorTexture1);
        material.SetTexture("_CustomTDepthTexture", _ColorDepthTexture0);
        break;
    // Colour texture 1 is the render target in this stage and so cannot be sampled; only the depth
    // written by the first fill is bound.
    case RenderStage::ShortCut_FillColor1: material.SetTexture("_CustomTDepthTexture", _ColorDepthTexture0); break;
    default: break;
    }
    const float w = m_CurCamera ? static_cast<float>(m_CurCamera->pixelWidth()) : 1.0f;
    const float h = m_CurCamera ? static_cast<float>(m_CurCamera->pixelHeight()) : 1.0f;
    // A 1920 by 1080 camera gives 1920, 1080, 1/1920 and 1/1080. The lower bound of 1 keeps the
    // reciprocals finite for a size of 0, and without a camera all four values are 1.
    material.SetVector("g_WinSize", {w, h, 1 / std::max(w, 1.0f), 1 / std::max(h, 1.0f)});
}

// The first manager to wake becomes the singleton. A later one leaves it in place but still
// initializes itself and observes cameras.
void HairSimManager::Awake() {
    if (!Singleton())
        Singleton() = this;
    Initialize();
}

void HairSimManager::Initialize() {
    for (std::vector<Handle<HairSimObject>>& bucket : m_validObjects)
        bucket.clear();
    // When the resource is missing, the default collision asset is simply left unset.
    if (const std::optional<Bytes> resource = engine::Resources::LoadBytes(kCollisionResource))
        m_collision_asset_default = HairSimCollisionAsset::createFrom(resource);
    Camera::AddObserver(this);
    m_Initialized = true;
}

void HairSimManager::Start() {
    // Subscribes once, however often this runs.
    if (std::exchange(m_subscribed, true))
        return;
    // The handler holds the manager weakly: it may be destroyed before the light manager.
    CustomLightManager::addEventCameraRenderNotify(
        Handle<HairSimManager>(this), [self = Handle<HairSimManager>(this)](const CameraRenderNotice& notice) {
            if (self)
                self->OnCustomLightCameraRenderNotify(notice);
        });
}

void HairSimManager::LateUpdate() {
    if (!m_Initialized)
        return;
    const float dt = engine::Time::deltaTime();
    // Advanced before the objects, so that whatever they read of the physical time belongs to this
    // frame. They are handed the raw frame time, not the averaged one.
    updatePhysicalTime(dt);
    UpdateObjects(dt);
}

// Rebuilds the buckets from scratch, which is how enabling, disabling or a change of type takes
// effect. Registration order carries over into draw order.
void HairSimManager::UpdateObjects(float dt) {
    for (std::vector<Handle<HairSimObject>>& bucket : m_validObjects)
        bucket.clear();
    for (const Handle<HairSimObject>& object : std::vector(m_Objects)) {
        if (!object || !object->isActiveAndEnabled())
            continue;
        // An object without a usable type is still updated but lands in no bucket, so no pass
        // draws it. It is filed before its update, so that RemoveObject finds it there if the
        // update unregisters it.
        if (std::vector<Handle<HairSimObject>>* bucket = BucketOf(*object))
            bucket->push_back(object);
        object->updateObject(dt);
    }
}

// Null when the object reports no type or one outside the buckets. The pointer leads into a member
// array and lives as long as the manager.
std::vector<Handle<HairSimObject>>* HairSimManager::BucketOf(const HairSimObject& object) {
    HairSimType type = HairSimType::HST_Hair;
    if (!object.getHairSimType(type))
        return nullptr;
    const std::optional<std::size_t> index = BucketIndex(type);
    return index ? &m_validObjects.at(*index) : nullptr;
}

void HairSimManager::OnDestroy() {
    m_Objects.clear();
    m_collision_asset_default = nullptr;
    // Destroyed at once rather than merely released, so nothing may go on using these materials
    // after the manager.
    if (m_Initialized) {
        for (Handle<engine::Material>* material :
             {&_ShadowDepthMat, &_ScreenShadowMat, &_EffectiveTransmittanceDepthMat,
              &_EffectiveTransmittanceOpticalDepthMat}) {
            engine::DestroyImmediate(*material);
            *material = nullptr;
        }
        ReleaseTextures();
        m_Initialized = false;
    }
    // Every manager removes its own hook, the singleton or not.
    Camera::RemoveObserver(this);
    // Only the singleton clears the global; the end of a second manager leaves the first one
    // reachable.
    if (Singleton() == Handle<HairSimManager>(this))
        Singleton() = nullptr;
    CustomLightManager::removeEventCameraRenderNotify(Handle<HairSimManager>(this));
}

// CheckRTSize and RenderFines make the textures again when they find them missing.
void HairSimManager::ReleaseTextures() {
    _ColorTexture0 = nullptr;
    _ColorDepthTexture0 = nullptr;
    _ColorTexture1 = nullptr;
    _ColorFineBackGroundTexture = nullptr;
}

Handle<Camera> HairSimManager::SceneCamera() const {
    // When the scene camera component exists its answer is final, even a null one; the driver's
    // main camera counts only without it.
    if (const Handle<MainSceneRTCamera> scene = MainSceneRTCamera::instance())
        return scene->sceneCamera();
    const Handle<PlatformRenderDriver> driver = PlatformRenderDriver::instance();
    return driver ? driver->peekMainCamera() : nullptr;
}

void HairSimManager::OnCameraPostRender(Handle<Camera> camera) {
    if (!isActiveAndEnabled() || !m_Initialized)
        return;
    // Set before any drawing, because SetMaterialParams takes the window size from it.
    m_CurCamera = camera;
    if (camera && camera == SceneCamera()) {
        RenderForTest();
        // Hair goes before fine hair, whose background copy then already contains the resolved
        // strands. RenderHairs puts the camera's target back, which RenderFines relies on when it
        // asks for the active one.
        RenderHairs();
        RenderFines();
    } else {
        RenderOthers(camera);
    }
}

// Runs one draw over the buckets of the given types, in the order of the types. The stage holds
// for the duration of the draws, so that materials set up inside them get the right textures, and
// falls back to None afterwards. Each bucket is copied first, as a draw may change it.
template <class Draw>
void HairSimManager::DrawBuckets(RenderStage stage, std::span<const HairSimType> types, Draw draw) {
    _RenderStage = stage;
    for (const HairSimType type : types) {
        for (const Handle<HairSimObject>& object : std::vector(validObjects(type))) {
            if (object)
                draw(*object);
        }
    }
    _RenderStage = RenderStage::None;
}

// The only pass that visits fur, and it does not depend on the strand switch.
void HairSimManager::RenderForTest() {
    DrawBuckets(RenderStage::None, kAll, [](HairSimObject& object) { object.renderForTest(); });
}

void HairSimManager::RenderHairs() {
    if (validObjects(HairSimType::HST_Hair).empty())
        return;
    const engine::RenderTarget active = Graphics::activeTarget();
    const Handle<RenderTexture> scene = active.colors[0];
    if (!scene)
        return;
    // Remembered because the fills bind their own targets; its depth serves the first fill, and
    // the resolve and the final restore return to it.
    _DisplayCameraRT = active;
    // Meshes go straight into the camera's target, even when strands are switched off.
    DrawBuckets(RenderStage::None, kHair, [](HairSimObject& object) { object.renderMesh(); });
    if (m_strand_opened) {
        CheckRTSize(*scene);
        Render_ShortCut_FillColor0();
        Render_ShortCut_FillColor1();
        Render_ShortCut_ResolveColor();
    }
    Graphics::SetRenderTarget(_DisplayCameraRT);
    _RenderStage = RenderStage::None;
    _DisplayCameraRT = nullptr;
}

void HairSimManager::CheckRTSize(const RenderTexture& scene) {
    const int width = scene.width();
    const int height = scene.height();
    // The first texture stands for all three, which are dropped together so that their sizes never
    // differ. Going from 1280 by 720 to 1920 by 1080 remakes the set; an unchanged size keeps it.
    if (_ColorTexture0 && (_ColorTexture0->width() != width || _ColorTexture0->height() != height)) {
        _ColorTexture0 = nullptr;
        _ColorDepthTexture0 = nullptr;
        _ColorTexture1 = nullptr;
    }
    if (!_ColorTexture0)
        _ColorTexture0 = MakeTexture(width, height, TextureFormat::ARGB32, 0, engine::FilterMode::Bilinear);
    // Depth kept as a colour, so that later stages can sample it. Point filtering avoids blending
    // two depths into one that belongs to neither.
    if (!_ColorDepthTexture0)
        _ColorDepthTexture0 = MakeTexture(width, height, TextureFormat::RFloat, 0, engine::FilterMode::Point);
    // The strands behind the nearest are summed: in eight bits the cover would stop at 1 while the colour grew on, so
    // that the mean of many strands drifted towards the brightest channels.
    if (!_ColorTexture1)
        _ColorTexture1 = MakeTexture(width, height, TextureFormat::RGBAHalf, 24, engine::FilterMode::Bilinear);
}

void HairSimManager::Render_ShortCut_FillColor0() {
    // Pixels that no strand covers keep a depth of 1 and an empty colour for the stages that
    // follow.
    EngineHelper::ClearRFloatRenderTextureByShader(_ColorDepthTexture0, 1.0f);
    EngineHelper::ClearRenderTextureByShader(_ColorTexture0, Color(0, 0, 0, 0));
    // Against the scene's depth, so that the strands are hidden behind what the scene drew.
    Graphics::SetRenderTarget(engine::RenderTarget({_ColorTexture0, _ColorDepthTexture0}, _DisplayCameraRT.depth));
    DrawBuckets(RenderStage::ShortCut_FillColor0, kHair, [](HairSimObject& object) { object.renderStrand(0); });
}

// Has to follow the first fill, whose depth texture SetMaterialParams binds in this stage. It
// draws into a target with a depth buffer of its own, so the camera's depth is not attached.
void HairSimManager::Render_ShortCut_FillColor1() {
    EngineHelper::CopyGBufferDepthAndClearStencil(_ColorTexture1);
    EngineHelper::ClearRenderTexture(_ColorTexture1, Color(0, 0, 0, 0));
    Graphics::SetRenderTarget(_ColorTexture1);
    DrawBuckets(RenderStage::ShortCut_FillColor1, kHair, [](HairSimObject& object) { object.renderStrand(1); });
}

void HairSimManager::Render_ShortCut_ResolveColor() {
    // Set by hand, as this draws a screen mesh instead of buckets, and SetMaterialParams needs the
    // stage to bind the results of both fills.
    _RenderStage = RenderStage::ShortCut_ResolveColor;
    Graphics::SetRenderTarget(_DisplayCameraRT);
    // Without this material the filled strands never reach the screen.
    if (_ResolveColorMat) {
        SetMaterialParams(*_ResolveColorMat);
        Graphics::DrawMeshNow(EngineHelper::GetScreenMesh(), Mat4(1), _ResolveColorMat, 0);
        // The second pass of the material draws into the screen depth texture, if there is one.
        // This leaves that texture bound, and RenderHairs restores the camera's target.
        if (const Handle<RenderTexture> depth = CustomLightManager::takeGPassScreenDepthTexture()) {
            Graphics::SetRenderTarget(depth);
            Graphics::DrawMeshNow(EngineHelper::GetScreenMesh(), Mat4(1), _ResolveColorMat, 1);
        }
    }
    _RenderStage = RenderStage::None;
}

void HairSimManager::RenderFines() {
    // Leaving early also spares the full-screen copy below.
    if (validObjects(HairSimType::HST_Fine).empty())
        return;
    const engine::RenderTarget active = Graphics::activeTarget();
    const Handle<RenderTexture> scene = active.colors[0];
    if (!scene)
        return;
    if (m_strand_opened) {
        // Made once: later size changes keep the first size.
        if (!_ColorFineBackGroundTexture)
            _ColorFineBackGroundTexture =
                MakeTexture(scene->width(), scene->height(), TextureFormat::ARGB32, 0, engine::FilterMode::Bilinear);
        // The strands read the colour behind them, which they cannot do from the target they draw
        // into, so they get a copy.
        Graphics::Blit(scene, _ColorFineBackGroundTexture);
        // The blit may leave its destination bound, so the camera's target is set again before
        // drawing.
        Graphics::SetRenderTarget(active);
        DrawBuckets(RenderStage::FineColor, kFine, [](HairSimObject& object) { object.renderStrand(0); });
    }
    _RenderStage = RenderStage::None;
}

// Finds the pass a camera belongs to: screen shadow first, then the shadow maps, then the
// transmittance maps. The first match wins and at most one pass runs. Fine hair casts shadows but
// is left out of the transmittance maps. With strands switched off the type lists are empty, so a
// match draws nothing.
void HairSimManager::RenderOthers(const Handle<Camera>& camera) {
    const Types shadowed = m_strand_opened ? Types(kShadowed) : Types();
    const Types hair = m_strand_opened ? Types(kHair) : Types();
    if (const Handle<CustomLightScreenShadowGenerator> screen = CustomLightManager::takeScreenShadowGenerator();
        screen && camera && screen->peekCamera() == camera) {
        const Handle<engine::Material> material = _ScreenShadowMat;
        // The lambda captures the material by reference, which holds because DrawBuckets calls it
        // before returning.
        DrawBuckets(RenderStage::ScreenShadow, shadowed,
                    [&](HairSimObject& object) { object.renderScreenShadowStrand(material); });
        return;
    }
    for (const Handle<CustomLightShadowMapGenerator>& generator : CustomLightManager::takeShadowMapGenerators()) {
        if (generator && camera && generator->peekCamera() == camera) {
            const Handle<engine::Material> material = _ShadowDepthMat;
            DrawBuckets(RenderStage::ShadowMap, shadowed,
                        [&](HairSimObject& object) { object.renderShadowMapStrand(material); });
            return;
        }
    }
    // These cameras are known only through the notices passed to the recognizer, not by comparison
    // with a generator's camera.
    if (m_notify_recognizer.inRenderEffectiveTransmittanceDepthMapStrand(camera)) {
        const Handle<engine::Material> material = _EffectiveTransmittanceDepthMat;
        DrawBuckets(RenderStage::EffectiveTransmittanceDepthMap, hair,
                    [&](HairSimObject& object) { object.renderEffectiveTransmittanceDepthMapStrand(material); });
    } else if (m_notify_recognizer.inRenderEffectiveTransmittanceOpticalDepthMapStrand(camera)) {
        const Handle<engine::Material> material = _EffectiveTransmittanceOpticalDepthMat;
        DrawBuckets(RenderStage::EffectiveTransmittanceOpticalDepthMap, hair,
                    [&](HairSimObject& object) { object.renderEffectiveTransmittanceOpticalDepthMapStrand(material); });
    }
}

} // namespace HairSim
