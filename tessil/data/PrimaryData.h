#pragma once

#include "tessil/api/data_records.h"
#include "tessil/data/DataObject.h"

#include <glm/vec3.hpp>

#include <array>
#include <map>
#include <span>

namespace tessil {

/// Three groups of parameters by id. An id that was never set reads as 0.
struct ParameterTable {
    static constexpr std::string_view kTag = "tsparams";

    std::map<std::uint32_t, std::uint8_t> bytes;
    std::map<std::uint32_t, std::uint32_t> uints;
    std::map<std::uint32_t, float> floats;

    static void Fields(auto& self, auto& io) { io(self.bytes, self.uints, self.floats); }
};

template <class Value>
Value ParameterOrZero(const std::map<std::uint32_t, Value>& group, std::uint32_t id) {
    const auto found = group.find(id);
    return found != group.end() ? found->second : Value{};
}

/// How an avatar's head departs from the standard head, as the skeleton needs to know it. Offsets are metres.
struct HeadMeasures {
    float headScale = 1;     ///< Brings the head to the standard head's height.
    float eyeWidthScale = 1; ///< Of the distance between the eyes' centres.
    float headOffset = 0;    ///< Lengthens the neck by as much as the chin hangs lower.
    float mouthWidthScale = 1;
    float upperMouthOffsetZ = 0;
    float lowerMouthOffsetZ = 0;
};

/// Compares two heads of the same vertex order. Throws for a landmark that either lacks, or a head without extent.
HeadMeasures MeasureHead(std::span<const glm::vec3> standard, std::span<const glm::vec3> head,
                         const ADE_HeadLandmarks& landmarks);

/// The face and body numbers of one avatar, with its face-shape edits.
struct PrimaryData {
    static constexpr std::string_view kTag = "tsprimry";
    static constexpr std::size_t kFieldCount = 24;

    PrimaryData();
    PrimaryData(const PrimaryData& other);
    /// Copies into the existing face-shape table, so that whatever is bound to it stays bound.
    PrimaryData& operator=(const PrimaryData& other);
    ~PrimaryData() = default;

    ParameterTable& faceShape() { return m_faceShape->edit(); }
    const ParameterTable& faceShape() const { return m_faceShape->value(); }
    const Ptr<DataObject<ParameterTable>>& faceShapeObject() const { return m_faceShape; }

    void Validate() const;
    static void Fields(auto& self, auto& io) { io(self.floats, self.measures, self.faceShape()); }

    std::array<float, kFieldCount> floats{}; ///< By ADE_PrimaryField.
    HeadMeasures measures;

private:
    Ptr<DataObject<ParameterTable>> m_faceShape;
};

} // namespace tessil
