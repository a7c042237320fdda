#pragma once

#include "core/Types.h"
#include "engine/graphics/Camera.h"
#include "engine/scene/Component.h"
#include "hair/HairSimTypes.h"
#include "render/CustomLightManager.h"

#include <array>
#include <memory>
#include <span>
#include <vector>

namespace engine {
class Material;
class RenderTexture;
} // namespace engine

namespace HairSim {

class HairSimCollisionAsset;
class HairSimObject;

enum EHairSimNotifyType {
    EHSNTNone,
    EHSNTBeforeRenderEffectiveTransmittanceDepthMap,
    EHSNTAfterRenderEffectiveTransmittanceDepthMap,
    EHSNTBeforeRenderEffectiveTransmittanceOpticalDepthMap,
    EHSNTAfterRenderEffectiveTransmittanceOpticalDepthMap,
};

/// The last notice of the transmittance computer, by which the hair manager knows that the camera that has just
/// rendered was one of its two renders.
class HairSimNotifyRecognizer {
public:
    void receiving(Handle<engine::Camera> camera, EHairSimNotifyType type) {
        m_camera = camera;
        m_type = type;
    }
    bool inRenderEffectiveTransmittanceDepthMapStrand(const Handle<engine::Camera>& camera) const {
        return m_type == EHSNTBeforeRenderEffectiveTransmittanceDepthMap && m_camera && m_camera == camera;
    }
    bool inRenderEffectiveTransmittanceOpticalDepthMapStrand(const Handle<engine::Camera>& camera) const {
        return m_type == EHSNTBeforeRenderEffectiveTransmittanceOpticalDepthMap && m_camera && m_camera == camera;
    }

    Handle<engine::Camera> m_camera;
    EHairSimNotifyType m_type = EHSNTNone;
};

/// The physics time step of the strand simulations: the mean of the last 100 frame times, each at most 0.1 s.
class HairSimPhysicalTime {
public:
    static constexpr std::size_t kRecords = 100;
    static constexpr float kLongestFrame = 0.1f;

    /// Records a frame time, in place of the oldest once there are 100, and answers the new step.
    float Record(float dt);
    float step() const { return m_step; }
    const std::vector<float>& records() const { return m_records; }

private:
    float m_step = 0.01667f;
    std::vector<float> m_records;
    std::size_t m_first_index = 0;
};

/// The one manager of strand hair in the scene, on the node "__HairSimManager__". It keeps the registered hair
/// objects, sorts them every frame by hair type, updates them with the frame time, relays the light manager's
/// camera-render notices to them, and draws them after cameras render: meshes, strands and fine hair into the scene
/// image after the scene camera, strands into the shadow and transmittance renders after theirs. Strands are drawn
/// only while the strand switch is on. Main thread only.
class HairSimManager final : public engine::Component, public engine::CameraObserver {
public:
    enum class RenderStage {
        None,
        ShadowMap,
        ScreenShadow,
        EffectiveTransmittanceDepthMap,
        EffectiveTransmittanceOpticalDepthMap,
        ShortCut_FillColor0,
        ShortCut_FillColor1,
        ShortCut_ResolveColor,
        FineColor,
    };

    /// The singleton, made with its node when there is none; none while the module shuts down.
    static Handle<HairSimManager> instance();
    /// The singleton when it exists; never makes one.
    static Handle<HairSimManager> existing();
    static bool CanWorkNow() { return static_cast<bool>(existing()); }

    const std::vector<Handle<HairSimObject>>& HairSimObjects() const { return m_Objects; }
    const std::shared_ptr<HairSimCollisionAsset>& DefaultHairSimCollisionAsset() const {
        return m_collision_asset_default;
    }
    float PhysicalTimeStep() const { return m_physical_time.step(); }
    const HairSimPhysicalTime& physicalTime() const { return m_physical_time; }
    /// The objects of one hair type in this frame's sorting; empty for a type outside the three.
    const std::vector<Handle<HairSimObject>>& validObjects(HairSimType type) const;
    RenderStage renderStage() const { return _RenderStage; }

    /// Colour textures 0 and 1, the strand depth and the fine background; any may be none.
    void peekRTs(Handle<engine::RenderTexture>& ct0, Handle<engine::RenderTexture>& ct1,
                 Handle<engine::RenderTexture>& cdt, Handle<engine::RenderTexture>& cfbgt) const;

    /// Registers an object once; true also when it was registered already.
    bool AddObject(const Handle<HairSimObject>& object);
    void RemoveObject(const Handle<HairSimObject>& object);
    void reSimulationObject();
    void OnHairSimNotify(Handle<engine::Camera> camera, EHairSimNotifyType type);
    const HairSimNotifyRecognizer& notifyRecognizer() const { return m_notify_recognizer; }
    void OnCustomLightCameraRenderNotify(const CameraRenderNotice& notice);
    /// The stage's textures and "g_WinSize" of the camera being drawn after, for a strand or resolve draw.
    void SetMaterialParams(engine::Material& material) const;
    void updatePhysicalTime(float dt) { m_physical_time.Record(dt); }

    /// The strand switch: while off, only hair meshes are drawn.
    bool m_strand_opened = false;
    // Set where the manager is placed; the manager uses them only with the strand switch on, and destroys the last
    // four when it goes.
    Handle<engine::Material> _ResolveColorMat;
    Handle<engine::Material> _ShadowDepthMat;
    Handle<engine::Material> _ScreenShadowMat;
    Handle<engine::Material> _EffectiveTransmittanceDepthMat;
    Handle<engine::Material> _EffectiveTransmittanceOpticalDepthMat;

private:
    void Awake() override;
    void Start() override;
    void LateUpdate() override;
    void OnDestroy() override;
    void OnCameraPostRender(Handle<engine::Camera> camera) override;

    void Initialize();
    void UpdateObjects(float dt);
    /// The bucket of an object's hair type, or none for an object without data, asset or a known type.
    std::vector<Handle<HairSimObject>>* BucketOf(const HairSimObject& object);
    Handle<engine::Camera> SceneCamera() const;
    void RenderForTest();
    void RenderHairs();
    void CheckRTSize(const engine::RenderTexture& scene);
    void Render_ShortCut_FillColor0();
    void Render_ShortCut_FillColor1();
    void Render_ShortCut_ResolveColor();
    void RenderFines();
    void RenderOthers(const Handle<engine::Camera>& camera);
    /// Every object of the buckets, in order, with the stage set; the stage returns to None.
    template <class Draw>
    void DrawBuckets(RenderStage stage, std::span<const HairSimType> types, Draw draw);
    void ReleaseTextures();

    bool m_Initialized = false;
    Handle<engine::Camera> m_CurCamera;
    std::vector<Handle<HairSimObject>> m_Objects;
    std::shared_ptr<HairSimCollisionAsset> m_collision_asset_default;
    RenderStage _RenderStage = RenderStage::None;
    Owned<engine::RenderTexture> _ColorTexture0;
    Owned<engine::RenderTexture> _ColorDepthTexture0;
    Owned<engine::RenderTexture> _ColorTexture1;
    Owned<engine::RenderTexture> _ColorFineBackGroundTexture;
    engine::RenderTarget _DisplayCameraRT;
    std::array<std::vector<Handle<HairSimObject>>, 3> m_validObjects;
    HairSimPhysicalTime m_physical_time;
    HairSimNotifyRecognizer m_notify_recognizer;
    bool m_subscribed = false;
};

} // namespace HairSim
