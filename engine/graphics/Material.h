#pragma once

#include "engine/graphics/Shader.h"

#include <map>
#include <string>

namespace engine {

/// A shader with values for it. It keeps working after its shader object was destroyed; made without a shader, it draws
/// nothing.
class Material : public Object, public ShaderState {
public:
    /// Starts with the shader's @property values and queue.
    explicit Material(const Handle<Shader>& shader);
    /// A copy of the original's name, shader, values, keywords, tags and queue.
    explicit Material(const Handle<Material>& original);

    Handle<Shader> shader() const;
    /// Keeps the values that are set; the queue becomes the new shader's.
    void setShader(const Handle<Shader>& shader);

    int renderQueue() const { return m_renderQueue; }
    void setRenderQueue(int queue) { m_renderQueue = queue; }
    int passCount() const;

    /// The material's own value for the tag, else its shader's, else that of the first pass that has one; or empty.
    std::string_view GetTag(std::string_view tag) const;
    void SetOverrideTag(std::string tag, std::string value);

    const std::shared_ptr<gl::Effect>& effect() const { return m_effect; }

private:
    Handle<Shader> m_shader;
    std::shared_ptr<gl::Effect> m_effect;
    std::map<std::string, std::string, std::less<>> m_tags;
    int m_renderQueue = 0;
};

} // namespace engine
