#include "tessil/face/LandmarkModel.h"

#include <dlib/image_processing/generic_image.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <stdexcept>

// The detector and the predictor read a GreyImage in place, through the library's interface for foreign images.
namespace dlib {
template <>
struct image_traits<tessil::GreyImage> {
    using pixel_type = unsigned char;
};
} // namespace dlib

// The library finds these by argument-dependent lookup, so they stand in the image's own namespace.
namespace tessil {

static long num_rows(const GreyImage& image) {
    return image.height;
}
static long num_columns(const GreyImage& image) {
    return image.width;
}
static const void* image_data(const GreyImage& image) {
    return image.bytes.data();
}
static long width_step(const GreyImage& image) {
    return image.width;
}

} // namespace tessil

#include <dlib/image_processing/frontal_face_detector.h>
#include <dlib/image_processing/shape_predictor.h>

namespace tessil {

struct LandmarkModel::Predictor {
    dlib::shape_predictor shapes;
};

namespace {

namespace fs = std::filesystem;

dlib::rectangle ToRectangle(const FaceBox& box) {
    return {box.left, box.top, box.right, box.bottom};
}

FaceBox ToBox(const dlib::rectangle& rectangle) {
    return {static_cast<int32_t>(rectangle.left()), static_cast<int32_t>(rectangle.top()),
            static_cast<int32_t>(rectangle.right()), static_cast<int32_t>(rectangle.bottom())};
}

std::unique_ptr<LandmarkModel::Predictor> ReadPredictor(const fs::path& file) {
    auto predictor = std::make_unique<LandmarkModel::Predictor>();
    try {
        dlib::deserialize(file.string()) >> predictor->shapes;
    } catch (const std::exception& error) {
        throw std::runtime_error("The landmark model " + file.string() + " cannot be read: " + error.what());
    }
    if (predictor->shapes.num_parts() != std::tuple_size_v<Landmarks>)
        throw std::runtime_error("The landmark model " + file.string() + " does not give 68 points.");
    return predictor;
}

/// The models loaded so far, by their files' canonical paths.
struct Loaded {
    std::mutex mutex;
    std::map<fs::path, std::shared_ptr<const LandmarkModel>> models;
};

// Made as the library is loaded, before any of its threads can ask for a model; never destroyed, as a worker may
// still be loading a model while the process exits.
Loaded& g_loaded = *new Loaded;

Loaded& loaded() {
    return g_loaded;
}

} // namespace

std::vector<FaceBox> DetectFaces(const GreyImage& image) {
    // Detecting changes the detector, so each call works on a copy of one made once.
    static const auto& kDetector = *new dlib::frontal_face_detector(dlib::get_frontal_face_detector());
    dlib::frontal_face_detector detector = kDetector;
    std::vector<FaceBox> boxes;
    for (const dlib::rectangle& face : detector(image))
        boxes.push_back(ToBox(face));
    return boxes;
}

std::shared_ptr<const LandmarkModel> LandmarkModel::Load(const std::string& folder) {
    const fs::path given = fs::path(folder) / kFileName;
    std::error_code missing;
    const fs::path file = fs::canonical(given, missing);
    if (missing)
        throw std::runtime_error("There is no landmark model " + given.string() + ".");

    const std::scoped_lock lock(loaded().mutex);
    std::shared_ptr<const LandmarkModel>& model = loaded().models[file];
    if (!model)
        model = std::make_shared<const LandmarkModel>(ReadPredictor(file));
    return model;
}

LandmarkModel::LandmarkModel(std::unique_ptr<Predictor> predictor) : m_predictor(std::move(predictor)) {}
LandmarkModel::~LandmarkModel() = default;

Landmarks LandmarkModel::Locate(const GreyImage& image, const FaceBox& box) const {
    const dlib::full_object_detection shape = m_predictor->shapes(image, ToRectangle(box));
    Landmarks points;
    for (size_t i = 0; i < points.size(); ++i)
        points[i] = {static_cast<float>(shape.part(i).x()), static_cast<float>(shape.part(i).y())};
    return points;
}

} // namespace tessil
