#pragma once

#include "tessil/face/Photos.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace tessil {

/// In pixels from the picture's top left corner, as the detector gives it: `right` and `bottom` are the last column
/// and row inside.
struct FaceBox {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

/// In pixels from the picture's top left corner.
struct FacePoint {
    float x = 0;
    float y = 0;
};

/// In the predictor's order: the jaw from the picture's left (0 to 16), the brows (17 to 26), the nose (27 to 35),
/// the eyes (36 to 47, the one on the picture's left first) and the mouth (48 to 67).
using Landmarks = std::array<FacePoint, 68>;

/// The faces that the frontal face detector finds, the most certain first. It needs no model file. Any thread.
std::vector<FaceBox> DetectFaces(const GreyImage& image);

/// Whether the detector finds a face at least about `smallest` pixels wide. The detector scans the picture at scales
/// that shrink by a sixth from one to the next, each for faces of its window's size, the first for the smallest faces
/// and at the largest cost; the scales of faces well below `smallest` are left out, and each scale left is the one
/// the whole scan reads, so a face found there is found as by DetectFaces. Any thread.
bool FindsFace(const GreyImage& image, double smallest);

/// The 68-point shape predictor, loaded once and then shared by the whole process.
class LandmarkModel {
public:
    static constexpr const char* kFileName = "shape_predictor_68_face_landmarks.dat";

    /// The model of kFileName in `folder`, loaded by the first caller for the life of the process; one that comes
    /// while another loads it waits for that load. Throws when the file is missing or is not
    /// such a model, and a later call tries again. Loading takes a second or two: call it on one of the library's
    /// threads.
    static std::shared_ptr<const LandmarkModel> Load(const std::string& folder);

    /// The points of the face in `box`. Any thread.
    Landmarks Locate(const GreyImage& image, const FaceBox& box) const;

    struct Predictor;
    explicit LandmarkModel(std::unique_ptr<Predictor> predictor);
    ~LandmarkModel();

private:
    std::unique_ptr<Predictor> m_predictor;
};

} // namespace tessil
