#pragma once

#include <functional>

/// The native library's beauty module, which needs the resource archive "be". Main thread only.
namespace AModules::BeautyEditor {

/// Reports true at once when the module is ready, and false when a shutdown comes first. A failure raises the critical
/// error box and is not reported. Throws when the archive is missing, or an earlier call has not succeeded.
void AsyncInitialize(std::function<void(bool)> callback);
/// Also removes the archive.
void Shutdown();

} // namespace AModules::BeautyEditor
