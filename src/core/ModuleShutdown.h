#pragma once

/// Whether the module is being torn down: from a shutdown request until the next start-up. The start-up component
/// sets it; asynchronous steps test it before they go on, and workers may read it too.
namespace ModuleShutdown {

bool isShutdowning();
void setShutdowning(bool shutdowning);

} // namespace ModuleShutdown
