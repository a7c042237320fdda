#pragma once

#include "core/SettingFields.h"
#include "render/CustomLightPass.h"

enum EScreenFakeReflectionRatio : int { ESFRR_Full, ESFRR_Half, ESFRR_Quarter };
/// Which axis of the plane object is the mirror's normal.
enum EScreenFakeReflectionAxis : int { ESFRA_X, ESFRA_Y, ESFRA_Z };

/// Draws the scene mirrored at a plane into "_CustomScreenMirrorReflection", for the floor and for lit surfaces that
/// lie in the plane. The colour of what stands near the plane is kept, fading out with its height above the plane up to
/// "_CustomScreenMirrorReflectionMaxDistance"; the alpha channel holds that share.
class CustomLightScreenFakeReflectionGenerator : public CustomLightPass, public engine::CameraHooks {
public:
    static const SettingFields<CustomLightScreenFakeReflectionGenerator>& settingFields();

    CustomLightScreenFakeReflectionGenerator()
        : CustomLightPass(GeneratorKind::ScreenFakeReflection, Registration::WhileEnabled) {}

    /// The plane's unit normal n and offset d, so that n · x + d = 0 on it: world up through the origin without a
    /// plane object.
    void calculateMirrorPlaneDescription(Vec3& plane_equation_n, float& plane_equation_d) const;
    /// Moves the pass camera to its mirror image, looking along the mirrored view direction with world up.
    void mirrorCamera(const Vec3& plane_equation_n, float plane_equation_d) const;
    /// The mirror image of a camera pose, as `mirrorCamera` places it.
    static std::pair<Vec3, Quat> MirroredPose(const Vec3& position, const Quat& rotation, const Vec3& n, float d);

    bool DRRenderEnabled() const override { return m_fake_reflection_open; }
    void DRMultipleUpdate(const DRRenderParams& params) override;
    void DRMultipleRender(const DRRenderParams& params) override;

    bool m_fake_reflection_open = true;
    EScreenFakeReflectionRatio m_resolution = ESFRR_Full;
    Handle<Node> m_fake_reflection_plane;
    EScreenFakeReflectionAxis m_fake_reflection_plane_up_axis = ESFRA_Y;
    float m_mirror_reflection_max_distance = 1;
    bool m_blur_mirror_reflection = false;
    /// The colour of the mirrored image where nothing is reflected: opaque white, or else opaque black.
    bool m_white_background = true;

private:
    int renderPriority() const override { return -9100; }
    void OnRenderImage(Handle<engine::RenderTexture> source, Handle<engine::RenderTexture> destination) override;
    void OnDisable() override;
    void OnDestroy() override;
    void PublishNeutral();

    EScreenFakeReflectionRatio m_fake_reflection_resolution = ESFRR_Full;
    Owned<engine::RenderTexture> m_fake_reflection_texture;
    bool m_is_final_step = false;
    Owned<engine::Material> m_make_blur_material;
};
