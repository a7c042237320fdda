#pragma once

#include "core/Types.h"
#include "engine/graphics/ComputeShader.h"

namespace HairSim {

/// Dispatch counts of the strand-hair kernels, which run 64 threads to a group in x.
namespace StrandDispatch {

constexpr int kThreadsPerGroup = 64;
/// The most thread groups in x that the device must run in one dispatch.
constexpr int kMaxGroupsX = 65535;

/// ⌈items / 64⌉; none for no items.
int Groups(int items);

/// Dispatches `groups` groups in x, at most 65,535 at a time, setting "g_GroupOffset" to the groups dispatched
/// before each part, so that a kernel with one group per item finds its item. Nothing for no groups.
void DispatchSplit(engine::ComputeShader& shader, int kernel, int groups);

} // namespace StrandDispatch

} // namespace HairSim
