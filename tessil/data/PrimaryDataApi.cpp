// The entry points of the primary data and the parameter table.

#include "tessil/data/Exchange.h"
#include "tessil/data/Mesh.h"
#include "tessil/data/PrimaryData.h"

using namespace tessil;

namespace {

// The member pointer selects the measure, so the six getters below share one lookup.
float MeasureOf(TessilHandle data, float HeadMeasures::*measure) {
    return Guard([&] { return ValueOf<PrimaryData>(data).measures.*measure; });
}

/// Applies `change` to a copy, so that the result is checked before it counts.
bool Change(TessilHandle data, auto change) {
    return AssignTo<PrimaryData>(data, [&] {
        // The copy constructor gives this value its own face-shape table, so `change` cannot reach
        // the stored one. If `change` throws, the stored data has not been touched.
        PrimaryData value = ValueOf<PrimaryData>(data);
        change(value);
        return value;
    });
}

// With `auto&` the same code returns a const reference for the getter and a writable one for the
// setter. Fields 0 to 23 exist; at throws from 24 on.
auto& FieldOf(auto& data, uint32_t field, uint32_t element) {
    Require(element == 0, "A primary field has one element.");
    return data.floats.at(field);
}

} // namespace

TessilHandle ADE_AvatarPrimaryData_New() {
    return NewDataObject<PrimaryData>();
}

float ADE_AvatarPrimaryData_GetFloat(TessilHandle data, uint32_t field, uint32_t element) {
    return Guard([&] { return FieldOf(ValueOf<PrimaryData>(data), field, element); });
}

bool ADE_AvatarPrimaryData_SetFloat(TessilHandle data, uint32_t field, uint32_t element, float value) {
    // Going through Change subjects the new value to PrimaryData::Validate, so 2e6 or NaN is
    // refused and the former value stays.
    return Change(data, [&](PrimaryData& changed) { FieldOf(changed, field, element) = value; });
}

TessilHandle ADE_AvatarPrimaryData_GetFaceShapeParams(TessilHandle data) {
    // The handle refers to the table inside the primary data, so parameters set through it change
    // the avatar's face shape directly.
    return Guard([&] { return Share(ValueOf<PrimaryData>(data).faceShapeObject()); });
}

bool ADE_AvatarPrimaryData_ResetShapeParams(TessilHandle data) {
    // Empties the table in place. Handles obtained from ADE_AvatarPrimaryData_GetFaceShapeParams
    // stay connected and then read 0 for every id.
    return Attempt([&] { Edit<PrimaryData>(data).faceShape() = {}; });
}

bool ADE_AvatarPrimaryData_CopyFrom(TessilHandle data, TessilHandle otherData) {
    return Attempt([&] { Edit<PrimaryData>(data) = ValueOf<PrimaryData>(otherData); });
}

bool ADE_AvatarPrimaryData_MeasureHead(TessilHandle data, TessilHandle standardHead, TessilHandle headDiff,
                                       const ADE_HeadLandmarks* landmarks) {
    return Change(data, [&](PrimaryData& changed) {
        // A mesh diff holds whole positions, not offsets, so its vertices can be measured as a
        // head. A diff without positions has no vertices and fails the size comparison with a
        // standard head that has some.
        changed.measures = MeasureHead(ValueOf<Mesh>(standardHead).channels.vertices,
                                       ValueOf<MeshDiff>(headDiff).channels.vertices, Deref(landmarks));
    });
}

float ADE_AvatarPrimaryData_GetHeadScale(TessilHandle data) {
    return MeasureOf(data, &HeadMeasures::headScale);
}

float ADE_AvatarPrimaryData_GetEyeWidthScale(TessilHandle data) {
    return MeasureOf(data, &HeadMeasures::eyeWidthScale);
}

float ADE_AvatarPrimaryData_GetHeadOffset(TessilHandle data) {
    return MeasureOf(data, &HeadMeasures::headOffset);
}

float ADE_AvatarPrimaryData_GetMouthWidthScale(TessilHandle data) {
    return MeasureOf(data, &HeadMeasures::mouthWidthScale);
}

float ADE_AvatarPrimaryData_GetUpperMouthOffsetZ(TessilHandle data) {
    return MeasureOf(data, &HeadMeasures::upperMouthOffsetZ);
}

float ADE_AvatarPrimaryData_GetLowerMouthOffsetZ(TessilHandle data) {
    return MeasureOf(data, &HeadMeasures::lowerMouthOffsetZ);
}

TessilHandle ADE_IDParameterTable_New() {
    return NewDataObject<ParameterTable>();
}

uint32_t ADE_IDParameterTable_GetParamCount(TessilHandle table, uint32_t type) {
    return Guard([&] {
        const auto& value = ValueOf<ParameterTable>(table);
        // The type picks the group: 0 for bytes, 1 for uints, 2 for floats. at throws for anything
        // higher.
        return std::array{CountOf(value.bytes), CountOf(value.uints), CountOf(value.floats)}.at(type);
    });
}

uint8_t ADE_IDParameterTable_GetByteParam(TessilHandle table, uint32_t id) {
    // Looks the id up without inserting it, so reading an unknown id leaves the parameter count as
    // it was.
    return Guard([&] { return ParameterOrZero(ValueOf<ParameterTable>(table).bytes, id); });
}

void ADE_IDParameterTable_SetByteParam(TessilHandle table, uint32_t id, uint8_t value) {
    // Adds the id or overwrites its value. Setting 0 still stores an entry: the id reads the same
    // as before it was set, but the count rises by one.
    Guard([&] { Edit<ParameterTable>(table).bytes[id] = value; });
}

uint32_t ADE_IDParameterTable_GetUIntParam(TessilHandle table, uint32_t id) {
    return Guard([&] { return ParameterOrZero(ValueOf<ParameterTable>(table).uints, id); });
}

float ADE_IDParameterTable_GetFloatParam(TessilHandle table, uint32_t id) {
    return Guard([&] { return ParameterOrZero(ValueOf<ParameterTable>(table).floats, id); });
}

void ADE_IDParameterTable_SetFloatParam(TessilHandle table, uint32_t id, float value) {
    Guard([&] { Edit<ParameterTable>(table).floats[id] = value; });
}

bool ADE_IDParameterTable_CopyFrom(TessilHandle table, TessilHandle otherTable) {
    // Replaces all three groups, so ids that just the target had are gone afterwards; this is no
    // merge.
    return Attempt([&] { Edit<ParameterTable>(table) = ValueOf<ParameterTable>(otherTable); });
}
