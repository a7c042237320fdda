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
#include <dlib/image_transforms/image_pyramid.h>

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

const dlib::frontal_face_detector& Detector() {
    static const auto& detector = *new dlib::frontal_face_detector(dlib::get_frontal_face_detector());
    return detector;
}

} // namespace

std::vector<FaceBox> DetectFaces(const GreyImage& image) {
    // Detecting changes the detector, so each call works on a copy of one made once.
    dlib::frontal_face_detector detector = Detector();
    std::vector<FaceBox> boxes;
    for (const dlib::rectangle& face : detector(image))
        boxes.push_back(ToBox(face));
    return boxes;
}

bool FindsFace(const GreyImage& image, double smallest) {
    dlib::frontal_face_detector detector = Detector();
    // The scan's first scale finds faces about the window's width, and each one after faces a fifth wider. A scale
    // is left out when the one after it still finds faces narrower than `smallest`, which the detector finds a
    // little wider or narrower than its window.
    const dlib::pyramid_down<6> pyramid;
    const double window = static_cast<double>(detector.get_scanner().get_detection_window_width());
    unsigned levels = 0;
    while (pyramid.rect_up(dlib::drectangle(0, 0, window - 1, window - 1), levels + 1).width() <= smallest)
        ++levels;
    if (levels == 0)
        return !detector(image).empty();
    // The scan shrinks each scale from the one before, from the picture itself.
    dlib::array2d<unsigned char> shrunk, next;
    pyramid(image, shrunk);
    for (unsigned level = 1; level < levels; ++level) {
        pyramid(shrunk, next);
        dlib::swap(shrunk, next);
    }
    return !detector(shrunk).empty();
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
