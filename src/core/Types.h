/*
 * Gives the module short names for engine and reference types, along with a checked dereference.
 */
#pragma once

// The vocabulary that the whole module uses without qualification.

#include "core/ObjectReference.h"
#include "engine/base/Error.h"
#include "engine/base/Global.h"
#include "engine/base/Log.h"
#include "engine/base/Object.h"
#include "engine/math/Math.h"

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace engine {
// A declaration is enough for the using-declaration below; code that uses a Node's members
// includes its header.
class Node;
}

namespace Log = engine::Log;

using ABase::MakeRef, ABase::Ref;
using engine::Color, engine::Color32, engine::Mat4, engine::Quat, engine::Vec2, engine::Vec3, engine::Vec4;
using engine::Global, engine::Handle, engine::Node, engine::Owned;

using Action = std::function<void()>;
using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

/// `*pointer`, or a NullReferenceError that names `what`.
template <class Pointer>
decltype(auto) Require(const Pointer& pointer, const char* what) {
    if (!pointer)
        throw engine::NullReferenceError(std::string(what) + " is missing");
    // The return type follows `*pointer`, so a smart pointer yields a reference to its object, not
    // a copy.
    return *pointer;
}
