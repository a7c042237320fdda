#pragma once

#include <string>

/// Small texts kept between runs, in the persistent data folder. Main thread only.
namespace engine::Preferences {

std::string GetString(const std::string& key, const std::string& fallback = {});
void SetString(const std::string& key, std::string value);
/// Writes what has changed. The engine also does so when it is paused and when it stops.
void Save();

} // namespace engine::Preferences
