/*
 * Declares matching writers and readers for curves, lists of curves and keyframes, with an empty
 * OptionalCurve standing for an absent curve.
 */
#pragma once

#include "engine/math/AnimationCurve.h"
#include "io/IVNSerialization.h"

#include <optional>
#include <vector>

/// The stored form of animation curves.
namespace AIO::VNSerializationExtensions {

using OptionalCurve = std::optional<engine::AnimationCurve>;

void Write(ABinaryWriter& writer, const engine::AnimationCurve& value);
void Write(ABinaryWriter& writer, const OptionalCurve& value);
void Write(ABinaryWriter& writer, const std::vector<OptionalCurve>& array);
/// Stores each key's tangents, time and value.
void Write(ABinaryWriter& writer, const std::vector<engine::Keyframe>& array);

// Also reads what the overload for a plain curve wrote, since both store the same leading flag.
OptionalCurve ReadAnimationCurve(ABinaryReader& reader);
std::vector<OptionalCurve> ReadAnimationCurveArray(ABinaryReader& reader);
std::vector<engine::Keyframe> ReadKeyframeArray(ABinaryReader& reader);

} // namespace AIO::VNSerializationExtensions
