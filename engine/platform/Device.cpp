/*
 * Describes the machine from uname, sysconf, the thread library and the machine id file, asking
 * the system anew on each call.
 */
#include "engine/platform/Device.h"

#include <fmt/format.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <thread>

namespace engine::Device {

namespace {

utsname System() {
    // Zeroed first, so that the fields read as empty texts should uname fail.
    utsname system{};
    uname(&system);
    return system;
}

} // namespace

std::string deviceName() {
    return System().nodename;
}

std::string deviceUniqueIdentifier() {
    // The machine id itself is not meant to leave the machine.
    std::string machineId;
    std::ifstream("/etc/machine-id") >> machineId;
    return fmt::format("{:016x}", std::hash<std::string>()("corvanta:" + machineId + deviceName()));
}

std::string processorType() {
    return System().machine;
}

int processorCount() {
    // The library may answer 0 when it cannot tell.
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

int systemMemorySize() {
    // Multiplied in 64 bits, then shifted from bytes to megabytes: 2097152 pages of 4096 bytes
    // give 8192.
    return static_cast<int>((std::int64_t{sysconf(_SC_PHYS_PAGES)} * sysconf(_SC_PAGESIZE)) >> 20);
}

std::string operatingSystem() {
    const utsname system = System();
    return fmt::format("{} {} ({})", system.sysname, system.release, system.machine);
}

} // namespace engine::Device
