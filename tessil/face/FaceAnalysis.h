#pragma once

#include "tessil/face/Backdrop.h"
#include "tessil/face/LandmarkModel.h"

#include <array>
#include <cstdint>
#include <vector>

namespace tessil {

/// What a check or an analysis of a photograph found; Ok is nothing wrong. The values are those that the module's
/// callers map to their failure reasons.
enum class DetectionCode : int32_t {
    Ok = 0,
    // The front photograph.
    FaceNotDetected = 100,
    MultipleFace = 101,
    LandmarkNotEnough = 102,
    MouthIsOpen = 106,
    TooNear = 107,
    TooFar = 108,
    TurnedLeft = 300,
    TurnedRight = 301,
    PitchedUp = 304,
    PitchedDown = 305,
    // The side photograph.
    SideTurnedTooFar = 200,
    SideTurnedTooLittle = 201,
    SideNotDetected = 202,
    SidePitchedUp = 203,
    SidePitchedDown = 204,
};

/// The quick check made when the front photograph is set: exactly one face. Needs no model. Any thread.
struct FrontCheck {
    DetectionCode code = DetectionCode::FaceNotDetected;
    FaceBox box; ///< The face, when there is exactly one.
};
FrontCheck CheckFront(const GreyImage& image);

/// The front face: its landmarks and whether they make a usable front photograph.
struct FrontResult {
    DetectionCode code = DetectionCode::FaceNotDetected;
    uint32_t width = 0; ///< Of the photograph, in pixels.
    uint32_t height = 0;
    FaceBox box;
    Landmarks points;
};
/// `box` is the one face that CheckFront found. Any thread.
FrontResult AnalyseFront(const GreyImage& image, const FaceBox& box, const LandmarkModel& model);

/// The points of a profile, from the top down, in the order of ProfileResult::points.
enum class ProfilePoint : int32_t {
    Forehead,
    Nasion,
    NoseTip,
    Subnasale,
    UpperLip,
    LipsMeet,
    LowerLip,
    ChinFront,
    ChinBottom,
    Count
};

/// The quick check made when the side photograph is set: a head against the backdrop, and not a face that the
/// frontal detector still finds. `subject` is the picture's Subject, which the analysis reads again. Any thread.
DetectionCode CheckSide(const RgbImage& image, const Mask& subject);
DetectionCode CheckSide(const RgbImage& image);

/// The profile of the side photograph, read from the head's outline against the backdrop.
struct SideResult {
    DetectionCode code = DetectionCode::SideNotDetected;
    uint32_t width = 0; ///< Of the photograph, in pixels.
    uint32_t height = 0;
    /// +1 when the face looks towards the picture's right, -1 towards its left.
    int32_t facing = 0;
    /// In pixels from the picture's top left corner.
    std::array<FacePoint, static_cast<size_t>(ProfilePoint::Count)> points{};
    /// For each row of the picture, the column where the head's outline is furthest towards the side that it faces,
    /// which the points were read from; -1 in rows above and below the head.
    std::vector<int32_t> outline;
};
/// `front` gives the face's size, which the profile is expected to share; `subject` is the picture's Subject. Any
/// thread.
SideResult AnalyseSide(const RgbImage& image, const Mask& subject, const FrontResult& front);
SideResult AnalyseSide(const RgbImage& image, const FrontResult& front);

} // namespace tessil
