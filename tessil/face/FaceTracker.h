#pragma once

#include "tessil/face/LandmarkModel.h"

#include <array>
#include <optional>
#include <string_view>
#include <vector>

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

    /// The face in `frame`. Where the last frame had one, its landmarks are fitted again from where they were, and
    /// the face is detected again in the whole frame only when they are lost: when they leave the frame, change size
    /// or no longer lie on a picture like the one that they lay on. Nothing when there is none.
    std::optional<FaceMotionResult> Track(const GreyImage& frame);

    /// How many times the detector has looked for a face.
    size_t detections() const { return m_detections; }

private:
    /// The landmarks followed, and where the detector's box lies in their frame: its centre's offset from theirs and
    /// its size, in their spread.
    struct Followed {
        Landmarks landmarks;
        std::array<float, 4> box;
        std::vector<float> patch;
    };

    std::optional<FaceBox> Detect(const GreyImage& frame);

    std::shared_ptr<const LandmarkModel> m_model;
    std::optional<Followed> m_followed;
    size_t m_detections = 0;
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
