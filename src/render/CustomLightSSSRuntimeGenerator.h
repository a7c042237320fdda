#pragma once

#include "core/SettingFields.h"
#include "render/CustomLightPass.h"

#include <array>
#include <optional>

/// Light under the skin: draws the surfaces of layer 17 with their diffuse light into "_CustomSSSRuntimeTexture",
/// blurs that with a wide and a narrow kernel of a six-Gaussian skin profile and blends the two. Skin materials then
/// take their diffuse light from it where it has their pixel. It needs the G pass in the scene.
class CustomLightSSSRuntimeGenerator : public CustomLightPass {
public:
    static constexpr int ConstMaxSampleNumber = 17;
    /// Each entry is the red, green and blue weight and the offset, from -1 to 1.
    using Kernel = std::array<Vec4, ConstMaxSampleNumber>;

    CustomLightSSSRuntimeGenerator()
        : CustomLightPass(GeneratorKind::SSSRuntime, Registration::FromStart, "OnStartSSSRuntimeGenerator") {}

    /// One weight or variance for each of the profile's six Gaussians.
    using ProfileColumn = std::array<float, 6>;

    static const SettingFields<CustomLightSSSRuntimeGenerator>& settingFields();
    /// One channel of the profile at a distance of `r` millimetres: the sum of each Gaussian's weight in `WC` times
    /// exp(-r² / its variance in `V`), unnormalised.
    static float calculateGaussianSum(const ProfileColumn& WC, const ProfileColumn& V, float r);
    /// Fills the wide and the narrow kernel from their ranges: the profile's weights at the range times each offset,
    /// each channel summing to 1.
    void calculateGaussianKernel();

    const Kernel& peekGaussianKernel() const { return m_gaussian_kernel; }
    const Kernel& peekGaussianKernelNarrow() const { return m_gaussian_kernel_narrow; }
    /// 1 until the kernels are first worked out.
    int peekGaussianKernelSize() const { return m_gaussian_kernel_size; }
    Handle<engine::RenderTexture> peekScatteredTexture() const { return m_SSS_texture; }

    void setScreenImagesValid(bool valid) override;
    bool DRRenderEnabled() const override { return m_doSSS; }
    void DRMultipleUpdate(const DRRenderParams& params) override;
    void DRMultipleRender(const DRRenderParams& params) override;

    bool m_doSSS = true;
    /// The share of a neighbour's distance by which its depth may leave the plane of the pixel's skin (3 mm more
    /// for bends and rounding) before it counts as another surface.
    float m_depth_correction = 0.15f;
    /// At 1 a per-pixel shift of up to half a tap each way, which with the turned axes turns the kernel's steps into
    /// fine noise.
    float m_jitter_radius = 1;
    float m_kernel_range = 2.5f;
    /// The kernel's half-width on the skin, in millimetres.
    float m_distance = 8;
    float m_kernel_range_narrow = 2.5f;
    float m_distance_narrow = 1;
    /// The share of the wide blur in the result.
    float m_blend_value = 0.5f;

private:
    int renderPriority() const override { return -9500; }
    void CreateMaterials() override;
    void OnDisable() override;
    void OnDestroy() override;

    void ReleaseTextures();
    /// Clears the image and gives its depth that of the G pass, a little farther, over the skin's rectangle.
    void SeenDepth(const std::optional<engine::Rect>& skin);
    /// Over the rectangle of the view that holds the skin, or the whole view for none.
    void BlurChain(const Handle<engine::RenderTexture>& image, const std::optional<engine::Rect>& skin);

    Owned<engine::RenderTexture> m_SSS_texture;
    Owned<engine::RenderTexture> m_wide_texture;
    Owned<engine::RenderTexture> m_narrow_texture;
    Owned<engine::Material> m_material;
    Owned<engine::Texture2D> m_jitter_texture;
    Kernel m_gaussian_kernel{};
    Kernel m_gaussian_kernel_narrow{};
    int m_gaussian_kernel_size = 1;
};
