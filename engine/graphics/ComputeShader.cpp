/*
 * Runs the kernels of an effect, which are the passes of its shader file. The kernel's index links
 * the calls: FindKernel yields it, SetBuffer and SetTexture fill that kernel's own property block,
 * and Dispatch hands the block to the pipeline together with the shared state.
 */
#include "engine/graphics/ComputeShader.h"

#include "engine/graphics/gl/EffectObjects.h"
#include "engine/graphics/gl/Pipeline.h"

#include <algorithm>

namespace engine {

// The bindings are sized from m_effect, which is declared before them, since the parameter has
// been moved from by then.
ComputeShader::ComputeShader(std::shared_ptr<gl::Effect> effect)
    : Object(effect->file().name), m_effect(std::move(effect)), m_bindings(m_effect->passCount()) {}

Handle<ComputeShader> ComputeShader::Find(std::string_view name) {
    return gl::EffectObjects<ComputeShader, true>::Find(name);
}
Handle<ComputeShader> ComputeShader::FromSource(std::string_view text) {
    return gl::EffectObjects<ComputeShader, true>::FromSource(text);
}

int ComputeShader::FindKernel(std::string_view name) const {
    const auto& kernels = m_effect->file().passes;
    // The index is the position in the file, so the third kernel gives 2.
    const auto kernel = std::ranges::find(kernels, name, &gl::ShaderFile::Pass::name);
    return kernel == kernels.end() ? -1 : static_cast<int>(kernel - kernels.begin());
}

void ComputeShader::SetBuffer(int kernel, PropertyId name, Handle<ComputeBuffer> buffer) {
    // An index of -1 from a failed FindKernel becomes a huge unsigned number here, so at() throws.
    m_bindings.at(kernel).SetBuffer(name, buffer);
}
void ComputeShader::SetTexture(int kernel, PropertyId name, Handle<Texture> texture) {
    m_bindings.at(kernel).SetTexture(name, texture);
}

void ComputeShader::Dispatch(int kernel, int groupsX, int groupsY, int groupsZ) {
    gl::Pipeline& pipeline = gl::Pipeline::instance();
    pipeline.UseKernel(*m_effect, kernel, *this, &m_bindings.at(kernel));
    // The barrier bits cover all kinds of access, so later commands of any kind can use what the
    // kernel wrote.
    pipeline.Dispatch({groupsX, groupsY, groupsZ}, GL_ALL_BARRIER_BITS);
}

} // namespace engine
