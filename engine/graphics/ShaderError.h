#pragma once

#include "engine/base/Error.h"

namespace engine {

/// A shader file that does not parse, compile or link. The message names the file and the line.
struct ShaderError : Error {
    using Error::Error;
};

} // namespace engine
