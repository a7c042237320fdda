#pragma once

#include <functional>

/// Runs the body of a callback from the native library, into which no error may pass: one is logged under `where` and
/// raises the "NetGeneralError" box.
void GuardNativeCallback(const char* where, const std::function<void()>& body);
