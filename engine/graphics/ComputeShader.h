#pragma once

#include "engine/graphics/Shader.h"

#include <vector>

namespace engine {

/// The kernels of a .compute file (docs/shaders.md). Numbers and keywords hold for all of them, buffers and textures
/// for one; what is not set comes from the globals.
class ComputeShader : public Object, public ShaderState {
public:
    explicit ComputeShader(std::shared_ptr<gl::Effect> effect);

    /// The embedded compute shader that declares this name, or none. All callers share one object until it is
    /// destroyed.
    static Handle<ComputeShader> Find(std::string_view name);
    static Handle<ComputeShader> FromSource(std::string_view text);

    /// The kernel's index, or -1. The other operations throw for an index that is not a kernel's.
    int FindKernel(std::string_view name) const;
    void SetBuffer(int kernel, PropertyId name, Handle<ComputeBuffer> buffer);
    void SetTexture(int kernel, PropertyId name, Handle<Texture> texture);
    void Dispatch(int kernel, int groupsX, int groupsY = 1, int groupsZ = 1);

private:
    std::shared_ptr<gl::Effect> m_effect;
    std::vector<PropertyBlock> m_bindings;
};

} // namespace engine
