#pragma once

#include "include/corvanta/HostBridge.h"

namespace engine {

// The one public header that the engine shares with the host.
using corvanta::HostBridge;
using corvanta::PageEvent;

} // namespace engine
