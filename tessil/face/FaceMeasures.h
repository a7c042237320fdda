#pragma once

#include "tessil/face/FaceAnalysis.h"

namespace tessil {

/// The figures that the front photograph's checks compare with their limits.
struct FrontMeasures {
    float mouthOpening = 0; ///< The gap between the inner lips, against the mouth's width.
    float eyeDistance = 0;  ///< Between the eyes' centres, against the picture's width.
    /// The nose's offset from the middle of the jaw, against the jaw's width. Positive towards the picture's right,
    /// where a sitter who turns to her own left points her nose.
    float turn = 0;
    /// How far the nose's tip lies below the jaw's ends beside the ears, against nasion to chin. The tip stands in
    /// front of the face and the ends behind it, so a raised chin makes this smaller and a lowered one larger.
    float noseHeight = 0;
};
FrontMeasures MeasureFront(const Landmarks& points, uint32_t width);
/// The first limit that the measures pass, in the order of the codes' table; Ok within all.
DetectionCode JudgeFront(const FrontMeasures& measures);

/// The nasion to chin height of a front face, in pixels: the scale that its profile shares.
float FaceHeight(const FrontResult& front);

/// The figures that the side photograph's checks compare with their limits.
struct SideMeasures {
    float noseProminence = 0; ///< How far the nose tip stands out beyond the nasion, against the face's height.
    /// The line from the forehead to the nose's base against the vertical, in degrees; positive when the base comes
    /// forward, as it does when the chin is raised. It runs across the nose, which depends less on the person than
    /// the chin's line would.
    float pitch = 0;
};
SideMeasures MeasureSide(const SideResult& side);
/// The same for a profile.
DetectionCode JudgeSide(const SideMeasures& measures);

} // namespace tessil
