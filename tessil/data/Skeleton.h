#pragma once

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tessil {

struct Bone {
    std::string name;
    std::uint32_t nameHash = 0;
    std::uint32_t parentNameHash = 0;
    glm::vec3 position{0};
    glm::vec4 rotation{0, 0, 0, 1}; ///< A quaternion x, y, z, w.
    glm::vec3 scale{1};

    static void Fields(auto& self, auto& io) {
        io(self.name, self.nameHash, self.parentNameHash, self.position, self.rotation, self.scale);
    }
};

/// Bones in local space, the root first and parents before their children. Bones refer to each other by
/// name hash, so there is no index to check.
struct Skeleton {
    static constexpr std::string_view kTag = "tsskel__";

    std::vector<Bone> bones;

    static void Fields(auto& self, auto& io) { io(self.bones); }
};

} // namespace tessil
