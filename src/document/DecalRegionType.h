#pragma once

#include <cstdint>

namespace AModules::AvatarFaceDecal {

/// The part of the face that a layer of make-up covers.
enum class DecalRegionType : std::int32_t {
    WholeFace,
    FrontFace,
    EyeShadow,
    LeftEye,
    RightEye,
    Cheek,
    LeftCheek,
    RightCheek,
    Mouth,
    Eyebrow,
    Eyeliner,
    Num,
    /// No region of its own: only a key of the triangle table.
    Eyelid = 100,
};

} // namespace AModules::AvatarFaceDecal
