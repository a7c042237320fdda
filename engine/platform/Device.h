#pragma once

#include <string>

/// The machine. Questions about the GPU are answered by the graphics layer.
namespace engine::Device {

std::string deviceName();
/// The same on every run on this machine, and of no use to another application.
std::string deviceUniqueIdentifier();
std::string processorType();
int processorCount();
/// Physical memory in megabytes.
int systemMemorySize();
std::string operatingSystem();

} // namespace engine::Device
