/*
 * Turns bone names into integer hashes in two independent ways that share one global object. Init
 * hashes the fixed name list into a table whose slots line up with kBoneNames, so the order of
 * that list must agree with the Slot enum. GetBoneNameHash takes any name, works without Init and
 * caches its results in a map.
 */
#include "avatar/BoneHashNameHelper.h"

#include "engine/base/Global.h"
#include "engine/base/NameHash.h"

#include <algorithm>
#include <unordered_map>

namespace BoneHashNameHelper {

// clang-format off
const std::array<const char*, kSlotCount> kBoneNames = {
    "Root", "Hips", "LeftLeg_up", "RightLeg_up", "LeftLeg_down",
    "RightLeg_down", "NeckLine", "WaistLine", "HipsLine", "LeftUpLeg",
    "RightUpLeg", "LeftLeg", "RightLeg", "LeftFoot_rotate", "RightFoot_rotate",
    "LeftArm", "RightArm", "LeftHand", "RightHand", "cloth_down",
    "Cloth_Waist", "Cloth_LeftLeg_up", "Cloth_RightLeg_up", "Cloth_LeftLeg_down", "Cloth_RightLeg_down",
    "Neck", "Neck1", "HeadLine", "Head", "Head_crash1",
    "HairLine", "Head_end", "Hair", "REF", "F70",
    "LF20", "RF25_o", "RF35_o", "RF20", "RF30",
    "RF35", "RF40", "RF50", "RF60", "RF20_o",
    "RF30_o", "RF40_o", "RF50_o", "RF60_o", "Toothup",
    "Toothdown", "LE00", "LE10", "LE20", "LE30",
    "LE40", "LE50", "LE60", "RE00", "RE10",
    "RE20", "RE30", "RE40", "RE50", "RE60",
    "N110", "N40", "M00", "M60", "REB00",
    "LEB00", "LefteyeT", "RighteyeT", "M130", "M160",
    "Shoulder", "LeftShoulder_adj", "RightShoulder_adj", "Chest", "LeftBreast",
    "RightBreast", "Head_crash", "Head_crash1", "globalscale", "LeftFoot",
    "RightFoot", "LeftToeBase", "RightToeBase",
};
// clang-format on

namespace {

struct Hashes {
    std::array<std::int32_t, kSlotCount> table{};
    std::unordered_map<std::string, std::int32_t> _BoneNameHashMap;
};

} // namespace

void Init() {
    auto& table = engine::Global<Hashes>().table;
    // The Ref slot doubles as the "already filled" mark: it is 0 until the transform has written
    // the hash of "REF" there.
    if (table[Ref] == 0)
        std::ranges::transform(kBoneNames, table.begin(), engine::NameHash);
}

const std::array<std::int32_t, kSlotCount>& boneHashNameTable() {
    return engine::Global<Hashes>().table;
}

std::int32_t GetBoneNameHash(const std::string& name) {
    // A single lookup serves both cases: try_emplace inserts a 0 for an unseen name, which is then
    // overwritten, and leaves a known entry alone.
    const auto [entry, isNew] = engine::Global<Hashes>()._BoneNameHashMap.try_emplace(name);
    if (isNew)
        entry->second = engine::NameHash(name);
    return entry->second;
}

} // namespace BoneHashNameHelper
