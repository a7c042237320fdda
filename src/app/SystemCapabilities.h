#pragma once

#include "engine/base/Global.h"

/// What the device can do. Set by the first start-up.
struct SystemCapabilities {
    static void Initialize() { engine::Global<SystemCapabilities>().supportCameraPreviewRealtimeAyalyse = true; }
    static const SystemCapabilities& instance() { return engine::Global<SystemCapabilities>(); }

    bool supportCameraPreviewRealtimeAyalyse = false;
};
