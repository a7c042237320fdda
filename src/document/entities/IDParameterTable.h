#pragma once

#include "document/entities/AvatarAccessoryDataEntityBase.h"

namespace ADE {

/// Byte, unsigned and float parameters by id: the face-shape edits of an avatar. An id that was never set reads as 0.
/// Every operation on a destroyed table throws InvalidOperationError.
class IDParameterTable final : public NativeDataEntity {
public:
    IDParameterTable();
    /// Takes over the handle's reference.
    explicit IDParameterTable(TessilHandle handle);

    int byteParamsCount() const;
    int intParamsCount() const;

    std::uint8_t GetByteParam(std::uint32_t id) const;
    void SetByteParam(std::uint32_t id, std::uint8_t value);
    /// Only the control-vertex shaper writes these.
    std::uint32_t GetUIntParam(std::uint32_t id) const;
    float GetFloatParam(std::uint32_t id) const;
    void SetFloatParam(std::uint32_t id, float value);

    /// Replaces all three groups in place, so shapers stay bound to this table.
    void CopyFrom(const IDParameterTable& parameterTable);

private:
    TessilHandle liveHandle() const;
};

} // namespace ADE
