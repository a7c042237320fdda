/*
 * Writes animation curves field by field and reads them back in the same order. A curve is a
 * presence flag, the post and pre wrap modes as 32-bit integers, and its keys; an absent curve is
 * the flag alone. Nothing here depends on a version, so a change to a writer needs the same change
 * in its reader.
 */
#include "io/VNSerializationExtensions.h"

#include "io/ABinaryReader.h"
#include "io/ABinaryWriter.h"

namespace AIO::VNSerializationExtensions {

using engine::AnimationCurve, engine::Keyframe, engine::WrapMode;

namespace {

// The member order is the stored layout: four floats, 16 bytes a key. Reordering them would
// misread existing files.
struct Keyframe_Native {
    float inTangent;
    float outTangent;
    float time;
    float value;
};

} // namespace

void Write(ABinaryWriter& writer, const AnimationCurve& value) {
    // Written for a plain curve too, so ReadAnimationCurve can read both kinds.
    writer.Write(true);
    writer.Write(static_cast<std::int32_t>(value.postWrapMode));
    writer.Write(static_cast<std::int32_t>(value.preWrapMode));
    Write(writer, value.keys());
}

void Write(ABinaryWriter& writer, const OptionalCurve& value) {
    if (value)
        Write(writer, *value);
    else
        writer.Write(false);
}

void Write(ABinaryWriter& writer, const std::vector<OptionalCurve>& array) {
    writer.WriteCount(array.size());
    for (const OptionalCurve& curve : array)
        Write(writer, curve);
}

void Write(ABinaryWriter& writer, const std::vector<Keyframe>& array) {
    std::vector<Keyframe_Native> records;
    records.reserve(array.size());
    for (const Keyframe& key : array)
        records.push_back({key.inTangent, key.outTangent, key.time, key.value});
    writer.WritePrimitiveStructArray(records, 4, 4);
}

OptionalCurve ReadAnimationCurve(ABinaryReader& reader) {
    if (!reader.ReadBoolean())
        return std::nullopt;
    AnimationCurve curve;
    curve.postWrapMode = static_cast<WrapMode>(reader.ReadInt32());
    curve.preWrapMode = static_cast<WrapMode>(reader.ReadInt32());
    curve.setKeys(ReadKeyframeArray(reader));
    return curve;
}

std::vector<OptionalCurve> ReadAnimationCurveArray(ABinaryReader& reader) {
    std::vector<OptionalCurve> curves;
    // Absent curves are added as empty optionals, so every curve keeps the index it was written
    // at.
    for (std::size_t left = reader.ReadCount(1, "ReadAnimationCurveArray wrong array in file."); left > 0; --left)
        curves.push_back(ReadAnimationCurve(reader));
    return curves;
}

std::vector<Keyframe> ReadKeyframeArray(ABinaryReader& reader) {
    const auto records = reader.ReadPrimitiveStructArray<Keyframe_Native>(4, 4);
    std::vector<Keyframe> keys;
    keys.reserve(records.size());
    // Keyframe takes time and value first, the record has the tangents first: a record of 0.5,
    // 0.25, 1, 3 becomes a key of 1, 3, 0.5, 0.25.
    for (const Keyframe_Native& record : records)
        keys.push_back({record.time, record.value, record.inTangent, record.outTangent});
    return keys;
}

} // namespace AIO::VNSerializationExtensions
