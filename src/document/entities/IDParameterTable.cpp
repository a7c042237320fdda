/*
 * Forwards parameter access by id to a native table. No values are kept on this side, so all who
 * share the object see a change at once. Each operation gets its handle from liveHandle, which
 * throws before the native call if the handle is gone.
 */
#include "document/entities/IDParameterTable.h"

#include "tessil/api/data.h"

namespace ADE {

IDParameterTable::IDParameterTable() : IDParameterTable(ADE_IDParameterTable_New()) {}

// The default constructor delegates here too, so a new table and one handed in are held in the
// same way.
IDParameterTable::IDParameterTable(TessilHandle handle) : NativeDataEntity(handle, "IDParameterTable.New") {}

TessilHandle IDParameterTable::liveHandle() const {
    if (!nativeHandle())
        throw engine::InvalidOperationError("");
    return nativeHandle();
}

int IDParameterTable::byteParamsCount() const {
    return static_cast<int>(ADE_IDParameterTable_GetParamCount(liveHandle(), ADE_ParamType_Byte));
}

int IDParameterTable::intParamsCount() const {
    return static_cast<int>(ADE_IDParameterTable_GetParamCount(liveHandle(), ADE_ParamType_UInt));
}

std::uint8_t IDParameterTable::GetByteParam(std::uint32_t id) const {
    return ADE_IDParameterTable_GetByteParam(liveHandle(), id);
}

void IDParameterTable::SetByteParam(std::uint32_t id, std::uint8_t value) {
    ADE_IDParameterTable_SetByteParam(liveHandle(), id, value);
}

std::uint32_t IDParameterTable::GetUIntParam(std::uint32_t id) const {
    return ADE_IDParameterTable_GetUIntParam(liveHandle(), id);
}

float IDParameterTable::GetFloatParam(std::uint32_t id) const {
    return ADE_IDParameterTable_GetFloatParam(liveHandle(), id);
}

void IDParameterTable::SetFloatParam(std::uint32_t id, float value) {
    ADE_IDParameterTable_SetFloatParam(liveHandle(), id, value);
}

void IDParameterTable::CopyFrom(const IDParameterTable& parameterTable) {
    // Both handles are checked before the copy starts, so a destroyed source throws and leaves
    // this table unchanged.
    ADE_IDParameterTable_CopyFrom(liveHandle(), parameterTable.liveHandle());
}

} // namespace ADE
