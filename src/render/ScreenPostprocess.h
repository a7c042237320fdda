#pragma once

#include "core/Types.h"
#include "engine/graphics/Camera.h"

#include <optional>
#include <string_view>

// Effects that rework the finished picture of the camera on their node, in the order in which they were added.
// One that is switched off or has no shader lets the picture through at no cost.

/// Levels: out = clamp((in - min) / (max - min), 0, 1) ^ (1 / gamma), on the stored values.
class ScreenPostprocessGamma : public engine::Component, public engine::CameraHooks {
public:
    ScreenPostprocessGamma();

    /// At first the levels shader.
    Handle<engine::Shader> gammaShader;
    float gammaMinLevel = 0;
    float gammaMaxLevel = 1;
    float gamma = 1;

private:
    void OnRenderImage(Handle<engine::RenderTexture> source, Handle<engine::RenderTexture> destination) override;

    Owned<engine::Material> _Mat;
};

/// A glow around whatever has alpha, over a background that has none.
class ScreenPostprocessAtmosphere : public engine::Component, public engine::CameraHooks {
public:
    ScreenPostprocessAtmosphere();

    /// At first the glow shader.
    Handle<engine::Shader> mShader;
    float mOuterGlowSize = 2.5f;
    Color mOuterGlowColor{0};
    /// The glow is computed at the picture's size halved so many times.
    int mOuterDownSamplerTimes = 4;
    int mOuterGlowTimes = 4;

private:
    void OnRenderImage(Handle<engine::RenderTexture> source, Handle<engine::RenderTexture> destination) override;
    void OnDestroy() override;
    void Blur(const Handle<engine::RenderTexture>& from, const Handle<engine::RenderTexture>& to, bool first,
              bool final) const;

    Owned<engine::Material> mMaterial;
    Owned<engine::RenderTexture> mRenderTextureDS;
    Owned<engine::RenderTexture> mRenderTextureDSTemp;
};

/// Draws the glow-and-bloom layer over the finished picture, which its materials can read as "_MainSceneColorTex".
class PostGlowBloomScene : public engine::Component, public engine::CameraHooks {
private:
    void OnRenderImage(Handle<engine::RenderTexture> source, Handle<engine::RenderTexture> destination) override;
    void OnDestroy() override { _InternalCamera.Reset(); }

    Owned<Node> _InternalCamera;
};

/// An effect that is one shader over the whole picture.
class CustomLightPostProcess : public engine::Component, public engine::CameraHooks {
public:
    bool m_do = true;

protected:
    explicit CustomLightPostProcess(std::string_view shaderName) : m_shader_name(shaderName) {}
    virtual void SetInputs(engine::Material& material, const Handle<engine::RenderTexture>& source);
    /// The pixels of the picture that the effect may change; none for all of them.
    virtual std::optional<engine::Rect> Region() const { return std::nullopt; }
    /// How far beyond its region the effect reads the picture, in pixels; none for anywhere.
    virtual std::optional<int> RegionReads() const { return std::nullopt; }
    /// Whether the shader blends onto the picture rather than reading it.
    virtual bool BlendsOver() const { return false; }

private:
    void Start() override;
    void OnDestroy() override { m_material.Reset(); }
    void OnRenderImage(Handle<engine::RenderTexture> source, Handle<engine::RenderTexture> destination) override;

    std::string_view m_shader_name;
    Owned<engine::Material> m_material;
};

/// Sharpens.
class CustomLightPostProcessHP : public CustomLightPostProcess {
public:
    CustomLightPostProcessHP() : CustomLightPostProcess("vaneth/Global/PostProcessHP") {}

    /// The last picture's width, height and their inverses.
    Vec4 m_source_texture_size{0};

private:
    void SetInputs(engine::Material& material, const Handle<engine::RenderTexture>& source) override;
};

/// Smooths the steps of aliased edges, within the screen rectangle of what its camera shows besides the studio's
/// background and floor, which have no hard edges.
class ScreenPostprocessSmoothEdges : public CustomLightPostProcess {
public:
    ScreenPostprocessSmoothEdges() : CustomLightPostProcess("Corvanta/PostProcess/SmoothEdges") {}

private:
    std::optional<engine::Rect> Region() const override;
    std::optional<int> RegionReads() const override;
};

/// Converts the linear picture of a high-dynamic-range scene for the screen.
class CustomLightPostProcessLinear2sRGB : public CustomLightPostProcess {
public:
    CustomLightPostProcessLinear2sRGB() : CustomLightPostProcess("vaneth/Global/PostProcessLinear2sRGB") {}
};

/// Lays the volume light over the picture.
class CustomLightPostProcessVL : public CustomLightPostProcess {
public:
    CustomLightPostProcessVL() : CustomLightPostProcess("vaneth/Global/PostProcessVL") {}

private:
    bool BlendsOver() const override { return true; }
};
