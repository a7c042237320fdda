#pragma once

#include "tessil/face/LandmarkModel.h"

#include <array>
#include <optional>
#include <string_view>

namespace tessil {

/// The expressions that a tracked face is read as, in the order of FaceMotionResult::weights. They are also the
/// names of the motion-expression shapes that the weights drive.
inline constexpr std::array<std::string_view, 5> kFaceMotionShapes = {"jawOpen", "smile", "eyeCloseLeft",
                                                                      "eyeCloseRight", "browRaise"};
/// The 68 landmarks and 38 points halfway between neighbours along the jaw, the brows, the eyes and the nose.
inline constexpr size_t kFaceMotionPoints = 106;

struct FaceMotionResult {
    /// The points in the frame's pixels, not mirrored.
    std::array<FacePoint, kFaceMotionPoints> points;
    /// Roll, pitch and yaw in degrees, as tessil/api/face_motion.h says; none when the landmarks do not fit a head.
    std::optional<std::array<float, 3>> rotation;
    /// Percentages, for kFaceMotionShapes in turn. An eye "left" is the face's own left.
    std::array<uint8_t, kFaceMotionShapes.size()> weights{};
};

/// Reads faces from the frames of one camera, one frame after another. Any one thread.
class FaceTracker {
public:
    explicit FaceTracker(std::shared_ptr<const LandmarkModel> model);

    /// The face in `frame`: where the last frame had one, it is looked for near it, and in the whole frame only
    /// when it is not found there. Nothing when there is none.
    std::optional<FaceMotionResult> Track(const GreyImage& frame);

private:
    std::shared_ptr<const LandmarkModel> m_model;
    std::optional<FaceBox> m_last;
};

/// `image` scaled by one factor to fit `width` x `height`, by area averaging when it shrinks.
GreyImage ScaleToFit(const GreyImage& image, uint32_t width, uint32_t height);

/// Roll, pitch and yaw of the landmarks, fitted to a standard head seen without perspective; none when they are
/// degenerate or fit no head.
std::optional<std::array<float, 3>> FitHeadRotation(const Landmarks& points);

/// Where a point of a frame of `frameWidth` x `frameHeight` lies on a screen that the mirrored frame fills, cut to
/// the screen's shape and centred.
FacePoint ToScreen(FacePoint point, float frameWidth, float frameHeight, float screenWidth, float screenHeight);

} // namespace tessil
