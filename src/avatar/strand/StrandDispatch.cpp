/*
 * Runs compute kernels over more groups than one dispatch may hold, and looks up shaders and
 * kernels so that a missing one throws at the lookup.
 */
#include "avatar/strand/StrandDispatch.h"

#include "content/assets/BasicResourceBundle.h"
#include "engine/base/Error.h"

#include <algorithm>
#include <string>

namespace HairSim::StrandDispatch {

void DispatchSplit(engine::ComputeShader& shader, int kernel, int groups) {
    // For 70,000 groups this makes two dispatches: 65,535 groups at offset 0, then 4,465 at offset
    // 65,535.
    for (int offset = 0; offset < groups; offset += kMaxGroupsX) {
        shader.SetInt("g_GroupOffset", offset);
        shader.Dispatch(kernel, std::min(kMaxGroupsX, groups - offset));
    }
}

Handle<engine::ComputeShader> BuiltInShader(const char* name) {
    Handle<engine::ComputeShader> shader = engine::ComputeShader::Find(name);
    Require(shader, name);
    return shader;
}

Handle<engine::ComputeShader> BundledShader(const char* name) {
    const Handle<BasicResourceBundle> bundle = BasicResourceBundle::instance();
    // A missing bundle and a bundle without the shader both give null here, which leads to the
    // built-in lookup.
    const Handle<engine::ComputeShader> shader = bundle ? bundle->LoadComputeShader(name) : nullptr;
    return shader ? shader : BuiltInShader(name);
}

int Kernel(const engine::ComputeShader& shader, const char* name) {
    const int kernel = shader.FindKernel(name);
    if (kernel < 0)
        throw engine::KeyNotFoundError(std::string("The shader has no kernel ") + name);
    return kernel;
}

} // namespace HairSim::StrandDispatch
