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
    float noseLength = 0; ///< Nasion to the nose's base, against nasion to chin.
};
FrontMeasures MeasureFront(const Landmarks& points, uint32_t width);

/// The nasion to chin height of a front face, in pixels: the scale that its profile shares.
float FaceHeight(const FrontResult& front);

/// The figures that the side photograph's checks compare with their limits.
struct SideMeasures {
    float noseProminence = 0; ///< How far the nose tip stands out beyond the nasion, against the face's height.
    /// The line from the nasion to the chin's front against the vertical, in degrees; positive when the chin comes
    /// forward of it, as a raised chin does.
    float pitch = 0;
};
SideMeasures MeasureSide(const SideResult& side);

} // namespace tessil
