#pragma once

#include "avatar/strand/HairSimRuntimeDataStrand.h"
#include "core/Types.h"
#include "hair/HairSimCollisionAsset.h"
#include "hair/HairSimPartAsset.h"

#include <functional>
#include <memory>

namespace test {

/// A strand part of `guides` guides of `vertices` vertices `segment` apart, hanging down from the root that `root`
/// gives each guide (in the part's space), with `followers` follow strands each, offset by `followerOffset(k)` from
/// their guide. Every record follows the first bone; the physics are the defaults.
std::shared_ptr<HairSim::HairSimPartAsset>
MakeStrandPart(int guides, int vertices, int followers, float segment,
               const std::function<engine::Vec3(int guide)>& root,
               const std::function<engine::Vec3(int follower)>& followerOffset);

/// The buffers that the runtime data makes for `asset`, with one identity bone matrix and curves of 1; none for a
/// part without vertices.
std::shared_ptr<HairSim::HairSimRuntimeDataStrand> MakeStrandBuffers(const HairSim::HairSimPartAsset& asset);

/// A unit cube around the origin, skinned to the bone of hash 7, which is also its root bone, in a grid of 10 cells
/// across its bounds, with `margin`.
HairSim::HairSimPartCollisionAsset CubeCollision(float margin);

} // namespace test
