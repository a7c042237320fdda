#pragma once

#include "tessil/core/Environment.h"
#include "tessil/gl/Program.h"

#include <initializer_list>
#include <memory>

namespace tessil::gl {

/// A fragment shader that fills a whole texture from others. Define one as a static object: it is built on first use
/// and freed at a shutdown. Main thread only.
class Pass final : Service {
public:
    /// `fragmentSource` gets `in vec2 uv` and writes `out vec4 result`, neither of which it declares.
    explicit Pass(std::string_view fragmentSource) noexcept : Pass({}, fragmentSource) {}
    /// `helpers` are put before the source.
    Pass(std::string_view helpers, std::string_view fragmentSource) noexcept;
    ~Pass() override;

    /// The inputs are bound to units 0, 1 and so on, and read from their top level, filtered and clamped. The target
    /// may be among them. `prepare` runs with the program in use, to set its uniforms. Throws std::runtime_error.
    void Draw(GLuint target, std::initializer_list<GLuint> inputs, const std::function<void()>& prepare = {});

private:
    struct Objects;

    void Shutdown(bool clearEverything) override;

    std::string_view m_helpers;
    std::string_view m_source;
    std::unique_ptr<Objects> m_objects;
};

} // namespace tessil::gl
