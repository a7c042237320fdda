#pragma once

#include "core/Types.h"

#include <unordered_map>

/// Scene nodes by the hash of their bone's name.
using BoneMap = std::unordered_map<std::int32_t, Handle<Node>>;
