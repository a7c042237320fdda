#pragma once

#include "engine/base/Object.h"
#include "engine/graphics/PropertyBlock.h"

#include <memory>
#include <string_view>

namespace engine {

namespace gl {
class Effect;
}

/// The passes of a .shader file (docs/shaders.md). A file that does not parse or compile throws ShaderError.
class Shader : public Object {
public:
    explicit Shader(std::shared_ptr<gl::Effect> effect);

    /// The embedded shader that declares this name, or none. All callers share one object until it is destroyed.
    static Handle<Shader> Find(std::string_view name);
    /// A shader from text, which may include the embedded files.
    static Handle<Shader> FromSource(std::string_view text);

    /// The values and keywords that every draw and dispatch sees: `Shader::globals().SetFloat("_Fog", 1)`.
    static ShaderState& globals();

    const std::shared_ptr<gl::Effect>& effect() const { return m_effect; }
    /// Whether a variant of it is chosen by `keyword`, so that its draws read what the keyword stands for.
    bool HasKeyword(std::string_view keyword) const;

private:
    std::shared_ptr<gl::Effect> m_effect;
};

} // namespace engine
