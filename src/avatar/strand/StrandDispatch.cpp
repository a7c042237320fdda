#include "avatar/strand/StrandDispatch.h"

#include <algorithm>

namespace HairSim::StrandDispatch {

int Groups(int items) {
    return items <= 0 ? 0 : items / kThreadsPerGroup + (items % kThreadsPerGroup > 0 ? 1 : 0);
}

void DispatchSplit(engine::ComputeShader& shader, int kernel, int groups) {
    for (int offset = 0; offset < groups; offset += kMaxGroupsX) {
        shader.SetInt("g_GroupOffset", offset);
        shader.Dispatch(kernel, std::min(kMaxGroupsX, groups - offset));
    }
}

} // namespace HairSim::StrandDispatch
