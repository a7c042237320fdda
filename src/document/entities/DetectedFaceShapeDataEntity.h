#pragma once

#include "document/entities/AvatarAccessoryDataEntityBase.h"

namespace ADE {

/// The face that was found on the front photograph of an avatar.
class DetectedFaceShapeDataEntity final : public NativeDataEntity {
public:
    DetectedFaceShapeDataEntity();

    /// `landmarks` are in pixels.
    void Assign(std::uint32_t imageWidth, std::uint32_t imageHeight, std::span<const Vec2> landmarks);
    /// Takes the face analyser's latest result; false when it has none.
    bool SetWithLastFrontFaceShape();
};

} // namespace ADE
