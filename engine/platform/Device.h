#pragma once

#include <string>

/// The machine. Questions about the GPU are answered by the graphics layer.
namespace engine::Device {

int processorCount();
/// Physical memory in megabytes.
int systemMemorySize();
std::string operatingSystem();

} // namespace engine::Device
