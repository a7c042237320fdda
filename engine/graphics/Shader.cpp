/*
 * Finds or makes shaders through gl::EffectObjects, each holding a shared effect, and keeps the
 * values common to all draws.
 */
#include "engine/graphics/Shader.h"

#include "engine/graphics/gl/EffectObjects.h"

#include <algorithm>

namespace engine {
namespace {

// Global picks its object by type, so this type gives the shader globals an object of their own.
struct GlobalShaderState : ShaderState {};

} // namespace

// The base is initialised first, so the name is read before the effect is moved from.
Shader::Shader(std::shared_ptr<gl::Effect> effect) : Object(effect->file().name), m_effect(std::move(effect)) {}

Handle<Shader> Shader::Find(std::string_view name) {
    return gl::EffectObjects<Shader, false>::Find(name);
}
Handle<Shader> Shader::FromSource(std::string_view text) {
    return gl::EffectObjects<Shader, false>::FromSource(text);
}
bool Shader::HasKeyword(std::string_view keyword) const {
    return std::ranges::any_of(m_effect->file().keywordGroups, [&](const std::vector<std::string>& group) {
        return std::ranges::count(group, keyword);
    });
}
ShaderState& Shader::globals() {
    return Global<GlobalShaderState>();
}

} // namespace engine
