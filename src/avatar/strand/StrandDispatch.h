#pragma once

#include "core/Types.h"
#include "engine/graphics/ComputeShader.h"

namespace HairSim {

/// Dispatches of the strand-hair kernels and the shaders that they come from.
namespace StrandDispatch {

/// The most thread groups in x that the device must run in one dispatch.
constexpr int kMaxGroupsX = 65535;

/// Dispatches `groups` groups in x, at most 65,535 at a time, setting "g_GroupOffset" to the groups dispatched
/// before each part, so that a kernel with one group per item finds its item. Nothing for no groups.
void DispatchSplit(engine::ComputeShader& shader, int kernel, int groups);

/// The embedded compute shader of that name; throws when there is none.
Handle<engine::ComputeShader> BuiltInShader(const char* name);
/// The basic resource bundle's compute shader of that name, or, without it, the embedded one; throws when neither has
/// it.
Handle<engine::ComputeShader> BundledShader(const char* name);
/// The kernel's index; throws when the shader has no kernel of that name.
int Kernel(const engine::ComputeShader& shader, const char* name);

} // namespace StrandDispatch

} // namespace HairSim
