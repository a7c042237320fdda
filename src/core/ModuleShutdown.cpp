/*
 * Keeps the shutdown flag in engine-wide storage, atomic so that one thread may read while another
 * writes.
 */
#include "core/ModuleShutdown.h"

#include "engine/base/Global.h"

namespace {

struct Flag {
    std::atomic<bool> shutdowning = false;
};

} // namespace

namespace ModuleShutdown {

bool isShutdowning() {
    return engine::Global<Flag>().shutdowning;
}

void setShutdowning(bool shutdowning) {
    engine::Global<Flag>().shutdowning = shutdowning;
}

} // namespace ModuleShutdown
