#pragma once

#include "tessil/gl/Pixels.h"

namespace tessil {

/// What the engine said about the device when it started the render system.
struct RenderSettings {
    std::vector<PixelFormat> hardwareFormats;
    /// Of the device's camera pictures, from 0 to 1.
    float colorTemperature = 0.5f;
};

/// Main thread only.
const RenderSettings& renderSettings();

} // namespace tessil
