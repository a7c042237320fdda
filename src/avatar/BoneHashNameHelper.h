#pragma once

#include <array>
#include <cstdint>
#include <string>

/// The name hashes of the avatar's well-known bones, in fixed slots. Main thread only.
namespace BoneHashNameHelper {

inline constexpr int kSlotCount = 88;

/// The slots that the code reads.
enum Slot {
    Root = 0,
    Hips = 1,
    NeckLine = 6,
    ClothDown = 19,
    Neck1 = 26,
    HeadLine = 27,
    Hair = 32,
    Ref = 33,
    ToothUp = 49,
    ToothDown = 50,
    LeftEye = 71,
    RightEye = 72,
    Shoulder = 75,
    LeftShoulderAdj = 76,
    RightShoulderAdj = 77,
    LeftFoot = 84,
    RightFoot = 85,
    LeftToeBase = 86,
    RightToeBase = 87,
};

extern const std::array<const char*, kSlotCount> kBoneNames;

/// Fills the table; later calls do nothing.
void Init();
/// All 0 until Init has run.
const std::array<std::int32_t, kSlotCount>& boneHashNameTable();
/// The name hash, remembered.
std::int32_t GetBoneNameHash(const std::string& name);

} // namespace BoneHashNameHelper
