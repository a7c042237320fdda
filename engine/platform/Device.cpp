#include "engine/platform/Device.h"

#include <fmt/format.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

namespace engine::Device {

int processorCount() {
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

int systemMemorySize() {
    return static_cast<int>((std::int64_t{sysconf(_SC_PHYS_PAGES)} * sysconf(_SC_PAGESIZE)) >> 20);
}

std::string operatingSystem() {
    utsname system{};
    uname(&system);
    return fmt::format("{} {} ({})", system.sysname, system.release, system.machine);
}

} // namespace engine::Device
