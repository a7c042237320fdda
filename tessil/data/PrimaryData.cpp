/*
 * Measures how a head differs from the standard head, and gives PrimaryData its defaults, copying
 * and range check. MeasureHead takes the same dimensions from both heads through DimensionsOf and
 * turns each pair into a ratio or a difference. Both constructors give the object a face-shape
 * table of its own, and assignment copies values without replacing that table.
 */
#include "tessil/data/PrimaryData.h"

#include <cmath>

namespace tessil {
namespace {

constexpr float kStandardHeight = 170;
constexpr float kStandardWeight = 55;

struct HeadDimensions {
    float height;
    float chinY;
    float eyeDistance;
    float mouthWidth;
    float upperLipZ;
    float lowerLipZ;
};

HeadDimensions DimensionsOf(std::span<const glm::vec3> head, const ADE_HeadLandmarks& marks) {
    const auto at = [head](std::uint32_t index) {
        Require(InRange(index, head.size()), "A head landmark names a vertex outside the head.");
        return head[index];
    };
    // The centre of an eye is the mean of its corners: x at 0.02 and 0.05 gives 0.035.
    const float leftEye = (at(marks.leftEyeCorners[0]).x + at(marks.leftEyeCorners[1]).x) / 2;
    const float rightEye = (at(marks.rightEyeCorners[0]).x + at(marks.rightEyeCorners[1]).x) / 2;
    const HeadDimensions dimensions{.height = at(marks.crown).y - at(marks.chin).y,
                                    .chinY = at(marks.chin).y,
                                    .eyeDistance = std::abs(rightEye - leftEye),
                                    .mouthWidth = std::abs(at(marks.mouthCorners[1]).x - at(marks.mouthCorners[0]).x),
                                    .upperLipZ = at(marks.upperLip).z,
                                    .lowerLipZ = at(marks.lowerLip).z};
    // These three serve as divisors in MeasureHead. NaN compares false and is refused too. The
    // height keeps its sign, so a crown below the chin also fails.
    Require(dimensions.height > 0 && dimensions.eyeDistance > 0 && dimensions.mouthWidth > 0,
            "The head landmarks span no face.");
    return dimensions;
}

} // namespace

HeadMeasures MeasureHead(std::span<const glm::vec3> standard, std::span<const glm::vec3> head,
                         const ADE_HeadLandmarks& landmarks) {
    Require(standard.size() == head.size(), "The head does not have the standard head's vertices.");
    const HeadDimensions reference = DimensionsOf(standard, landmarks);
    const HeadDimensions own = DimensionsOf(head, landmarks);
    // The head scale divides the other way round from the eye and mouth scales: a standard height
    // of 0.20 and an own height of 0.25 give 0.8. A chin at 1.48 against 1.50 gives an offset of
    // 0.02.
    return {.headScale = reference.height / own.height,
            .eyeWidthScale = own.eyeDistance / reference.eyeDistance,
            .headOffset = reference.chinY - own.chinY,
            .mouthWidthScale = own.mouthWidth / reference.mouthWidth,
            .upperMouthOffsetZ = own.upperLipZ - reference.upperLipZ,
            .lowerMouthOffsetZ = own.lowerLipZ - reference.lowerLipZ};
}

PrimaryData::PrimaryData() : m_faceShape(New<DataObject<ParameterTable>>()) {
    // The array starts as zeros; these fields are factors, for which 1 is neutral.
    for (const auto factor :
         {ADE_PrimaryField_FaceBrightMultiply, ADE_PrimaryField_BodyBrightMultiply, ADE_PrimaryField_SkullScale,
          ADE_PrimaryField_NeckScale, ADE_PrimaryField_FaceWidthScale, ADE_PrimaryField_EyeballScale}) {
        floats.at(factor) = 1;
    }
    floats[ADE_PrimaryField_IntHeight] = kStandardHeight;
    floats[ADE_PrimaryField_IntWeight] = kStandardWeight;
}

// Delegates first, so that m_faceShape points to a new table before the assignment writes into it.
PrimaryData::PrimaryData(const PrimaryData& other) : PrimaryData() {
    *this = other;
}

PrimaryData& PrimaryData::operator=(const PrimaryData& other) {
    if (this != &other) {
        floats = other.floats;
        measures = other.measures;
        faceShape() = other.faceShape();
    }
    return *this;
}

void PrimaryData::Validate() const {
    // Callers turn these into integers and bone transforms.
    constexpr float kLargestValue = 1e6f;
    // NaN and infinity fail this comparison as well, while 1e6 itself passes.
    const auto usable = [](float value) { return std::abs(value) <= kLargestValue; };
    const std::array derived{measures.headScale,       measures.eyeWidthScale,     measures.headOffset,
                             measures.mouthWidthScale, measures.upperMouthOffsetZ, measures.lowerMouthOffsetZ};
    Require(std::ranges::all_of(floats, usable) && std::ranges::all_of(derived, usable),
            "A primary value is out of all range.");
}

} // namespace tessil
