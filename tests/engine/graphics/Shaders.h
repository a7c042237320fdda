/*
 * Assembles small shaders from source text at run time and makes the targets to draw them into, so
 * that a test can put an expression on the GPU and compare the result with the plain colours here.
 * MeshMaterial and Flat serve drawn meshes, ScreenMaterial serves full-screen passes, and Evaluate
 * runs such a pass and hands back its colour.
 */
#pragma once

#include "engine/graphics/Graphics.h"
#include "tests/support/GraphicsTest.h"

namespace test {

inline constexpr engine::Color kRed{1, 0, 0, 1};
inline constexpr engine::Color kGreen{0, 1, 0, 1};
inline constexpr engine::Color kBlue{0, 0, 1, 1};
inline constexpr engine::Color kNothing{0, 0, 0, 0};

/// A material that draws meshes in the colour `expression`, which may use _Color and v_Normal.
inline engine::Handle<engine::Material> MeshMaterial(const std::string& directives = "",
                                                     const std::string& expression = "_Color") {
    // The expression is pasted into the fragment main; the directives come after its closing brace
    // on a line of their own, so they may begin with @.
    return engine::Create<engine::Material>(engine::Shader::FromSource(R"(@shader "Test/Mesh"
        VARYING vec3 v_Normal;
        @vertex
        void main() {
            v_Normal = normalize(u_NormalMatrix * a_Normal);
            gl_Position = u_ViewProjection * (u_Model * vec4(a_Position, 1.0));
        }
        @fragment
        uniform vec4 _Color;
        layout(location = 0) out vec4 o_Color;
        void main() { o_Color = )" + expression + "; }\n" + directives));
}

inline engine::Handle<engine::Material> Flat(const engine::Color& color, const std::string& directives = "") {
    const auto material = MeshMaterial(directives);
    material->SetColor("_Color", color);
    return material;
}

/// A full-screen pass with this fragment stage.
inline engine::Handle<engine::Material> ScreenMaterial(const std::string& fragment) {
    // The text needs its own main, but tests use v_Uv and o_Color in it without declaring them.
    return engine::Create<engine::Material>(
        engine::Shader::FromSource("@shader \"Test/Screen\"\n@depthTest always\n@depthWrite off\n#include "
                                   "\"include/fullscreen.glsl\"\n@fragment\n" +
                                   fragment));
}

inline engine::Handle<engine::RenderTexture>
MakeTarget(int size = 8, engine::TextureFormat format = engine::TextureFormat::RGBAFloat) {
    return engine::Create<engine::RenderTexture>(
        engine::RenderTextureDesc{.width = size, .height = size, .depthBits = 24, .format = format});
}

/// What the full-screen material writes.
inline engine::Color Evaluate(const engine::Handle<engine::Material>& material) {
    // One pixel is enough, with v_Uv at 0.5 in both directions, and the float format keeps values
    // above 1 unclamped.
    const engine::TemporaryTexture target({.width = 1, .height = 1, .format = engine::TextureFormat::RGBAFloat});
    engine::Graphics::Blit(nullptr, target.get(), material);
    return ReadPixels(target.get()).center();
}

} // namespace test
