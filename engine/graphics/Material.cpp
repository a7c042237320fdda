/*
 * Ties a shader's effect to the values, tags and queue that a material holds itself. Setting a
 * shader takes its effect and queue and fills in the properties that have no value yet. The effect
 * is shared, so passes and tags stay available when the shader object is gone.
 */
#include "engine/graphics/Material.h"

#include "engine/graphics/gl/Effect.h"

namespace engine {

Material::Material(const Handle<Shader>& shader) : Object(shader ? shader->name() : "") {
    setShader(shader);
}

Material::Material(const Handle<Material>& original)
    : Object(original->name()), ShaderState(*original), m_shader(original->m_shader), m_effect(original->m_effect),
      m_tags(original->m_tags), m_renderQueue(original->m_renderQueue) {}

// When the handle no longer yields a shader but the effect remains, the shader is looked up again
// by the name in the effect's file.
Handle<Shader> Material::shader() const {
    return m_shader || !m_effect ? m_shader : Shader::Find(m_effect->file().name);
}

void Material::setShader(const Handle<Shader>& shader) {
    m_shader = shader;
    m_effect = shader ? shader->effect() : nullptr;
    if (!m_effect)
        return;
    m_renderQueue = m_effect->file().queue;
    for (const gl::ShaderFile::InitialValue& value : m_effect->file().initialValues) {
        const PropertyId id = value.name;
        // Values set earlier win, including those left from a previous shader.
        if (!value.isProperty || HasProperty(id))
            continue;
        if (value.texture) {
            SetTexture(id, {}); // The stock texture stands in when the material is drawn.
        } else {
            SetVector(id, m_effect->defaults().GetVector(id));
        }
    }
}

int Material::passCount() const {
    return m_effect ? m_effect->passCount() : 0;
}

// An own tag ends the search even when its value is empty, whereas an empty pass tag is skipped.
// The view points into stored strings, so copy it before changing tags or shader.
std::string_view Material::GetTag(std::string_view tag) const {
    if (const auto own = m_tags.find(tag); own != m_tags.end())
        return own->second;
    if (!m_effect)
        return {};
    const gl::ShaderFile::Tags& shaderTags = m_effect->file().shared.tags;
    if (const auto shared = shaderTags.find(tag); shared != shaderTags.end())
        return shared->second;
    for (int pass = 0; pass < passCount(); ++pass) {
        if (const std::string_view value = m_effect->PassTag(pass, tag); !value.empty())
            return value;
    }
    return {};
}

void Material::SetOverrideTag(std::string tag, std::string value) {
    m_tags[std::move(tag)] = std::move(value);
}

} // namespace engine
