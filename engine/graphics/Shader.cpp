#include "engine/graphics/Shader.h"

#include "engine/graphics/gl/EffectObjects.h"

namespace engine {
namespace {

struct GlobalShaderState : ShaderState {};

} // namespace

Shader::Shader(std::shared_ptr<gl::Effect> effect) : Object(effect->file().name), m_effect(std::move(effect)) {}

Handle<Shader> Shader::Find(std::string_view name) {
    return gl::EffectObjects<Shader, false>::Find(name);
}
Handle<Shader> Shader::FromSource(std::string_view text) {
    return gl::EffectObjects<Shader, false>::FromSource(text);
}
ShaderState& Shader::globals() {
    return Global<GlobalShaderState>();
}

} // namespace engine
