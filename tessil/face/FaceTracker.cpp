#include "tessil/face/FaceTracker.h"

#include <glm/glm.hpp>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace tessil {
namespace {

/// A standard head in millimetres, the nose tip at the origin: x to the picture's right, y up, z towards the camera.
/// Only points that stay where they are on the face as it turns; the jaw's outline slides over it.
struct HeadPoint {
    size_t landmark;
    glm::vec3 position;
};
constexpr std::array<HeadPoint, 14> kStandardHead = {{
    {8, {0, -63.6f, -12.5f}},       // chin
    {30, {0, 0, 0}},                // nose tip
    {27, {0, 34, -17}},             // nasion
    {33, {0, -11, -9}},             // under the nose
    {31, {-10, -9, -13}},           // nostrils
    {35, {10, -9, -13}},            //
    {36, {-43.3f, 32.7f, -26}},     // outer eye corners
    {45, {43.3f, 32.7f, -26}},      //
    {39, {-15, 31, -23}},           // inner eye corners
    {42, {15, 31, -23}},            //
    {48, {-28.9f, -28.9f, -24.1f}}, // mouth corners
    {54, {28.9f, -28.9f, -24.1f}},  //
    {19, {-30, 50, -14}},           // brows' tops
    {24, {30, 50, -14}},            //
}};

/// Above this root mean square distance, as a share of the distance between the outer eye corners, the landmarks
/// are not those of a head.
constexpr float kMostFitError = 0.15f;

/// Where a face is looked for near the last one: the last box grown by this share of its size on every side, scaled
/// so that the face is about kNearFaceSize pixels wide, which the detector's smallest window still finds.
constexpr float kNearMargin = 0.6f;
constexpr float kNearFaceSize = 110;

float Distance(const FacePoint& a, const FacePoint& b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

FacePoint Between(const FacePoint& a, const FacePoint& b) {
    return {(a.x + b.x) / 2, (a.y + b.y) / 2};
}

/// The in-between points, in pairs of landmarks: the jaw, both brows, both eyes around, and the nose's bridge.
std::array<FacePoint, kFaceMotionPoints> AllPoints(const Landmarks& landmarks) {
    std::array<FacePoint, kFaceMotionPoints> points;
    std::ranges::copy(landmarks, points.begin());
    size_t next = landmarks.size();
    const auto along = [&](size_t first, size_t last, bool closed) {
        for (size_t i = first; i < last; ++i)
            points[next++] = Between(landmarks[i], landmarks[i + 1]);
        if (closed)
            points[next++] = Between(landmarks[last], landmarks[first]);
    };
    along(0, 16, false);
    along(17, 21, false);
    along(22, 26, false);
    along(36, 41, true);
    along(42, 47, true);
    along(27, 29, false);
    return points;
}

/// 0 at `rest`, 100 at `full`, clamped.
uint8_t Percent(float value, float rest, float full) {
    return static_cast<uint8_t>(std::lround(std::clamp((value - rest) / (full - rest), 0.0f, 1.0f) * 100));
}

/// How far open an eye is: its height over its width.
float EyeOpening(const Landmarks& p, size_t first) {
    const float height = Distance(p[first + 1], p[first + 5]) + Distance(p[first + 2], p[first + 4]);
    return height / (2 * std::max(Distance(p[first], p[first + 3]), 1.0f));
}

/// Where `landmark` lies on the standard head.
constexpr glm::vec3 OnStandardHead(size_t landmark) {
    for (const HeadPoint& head : kStandardHead) {
        if (head.landmark == landmark)
            return head.position;
    }
    throw std::logic_error("not a point of the standard head");
}

/// How far `point` lies above the line from `from` through `to`, square to it: up in the face however the head rolls.
float Above(const FacePoint& point, const FacePoint& from, const FacePoint& to) {
    const glm::vec2 along = glm::normalize(glm::vec2(to.x - from.x, to.y - from.y));
    const glm::vec2 offset(point.x - from.x, point.y - from.y);
    // Rows run down.
    return along.y * offset.x - along.x * offset.y;
}

/// Ratios of the face that do not change with its size; their rest and full values are those of the sample face.
/// Heights are taken square to the line of the eyes' outer corners, against the distance of those corners with the
/// head's turn taken out of it, which foreshortens that distance and leaves heights alone.
std::array<uint8_t, kFaceMotionShapes.size()> Weights(const Landmarks& p,
                                                      const std::optional<std::array<float, 3>>& rotation) {
    const float yaw = rotation ? glm::radians((*rotation)[2]) : 0.0f;
    const float pitch = rotation ? glm::radians((*rotation)[1]) : 0.0f;
    const float eyes = std::max(Distance(p[36], p[45]), 1.0f);
    const float across = eyes / std::max(std::cos(yaw), 0.5f);
    const float lipGap = Distance(p[62], p[66]) / eyes;
    // The brows' tops stand in front of the eyes' corners, so a nod lowers them in the picture and a raised chin
    // raises them; the standard head says by how much.
    constexpr float kBrowsForward =
        (OnStandardHead(19).z - OnStandardHead(36).z) / (OnStandardHead(45).x - OnStandardHead(36).x);
    const float browHeight =
        (Above(p[19], p[36], p[45]) + Above(p[24], p[36], p[45])) / (2 * across) + kBrowsForward * std::sin(pitch);
    // A smile lifts the mouth's corners above the middle of the lips, where they meet.
    const FacePoint lipsMeet = Between(p[62], p[66]);
    const float smile = Above(Between(p[48], p[54]), p[36], p[45]) - Above(lipsMeet, p[36], p[45]);
    // The eye on the picture's left is the face's own right one.
    return {Percent(lipGap, 0.04f, 0.32f), Percent(smile / across, 0.05f, 0.12f),
            Percent(EyeOpening(p, 42), 0.33f, 0.17f), Percent(EyeOpening(p, 36), 0.33f, 0.17f),
            Percent(browHeight, 0.215f, 0.26f)};
}

GreyImage Crop(const GreyImage& image, uint32_t left, uint32_t top, uint32_t width, uint32_t height) {
    GreyImage cropped{width, height, {}};
    cropped.bytes.reserve(size_t(width) * height);
    for (uint32_t y = top; y < top + height; ++y) {
        const auto row = image.bytes.begin() + ptrdiff_t(size_t(y) * image.width + left);
        cropped.bytes.insert(cropped.bytes.end(), row, row + width);
    }
    return cropped;
}

std::optional<FaceBox> FindAnywhere(const GreyImage& frame) {
    const std::vector<FaceBox> faces = DetectFaces(frame);
    return faces.empty() ? std::nullopt : std::optional(faces.front());
}

std::optional<FaceBox> FindNear(const GreyImage& frame, const FaceBox& last) {
    const float size = static_cast<float>(std::max(last.right - last.left, last.bottom - last.top) + 1);
    const auto clampTo = [](float value, uint32_t end) {
        return static_cast<uint32_t>(std::clamp(value, 0.0f, static_cast<float>(end)));
    };
    const uint32_t left = clampTo(static_cast<float>(last.left) - kNearMargin * size, frame.width);
    const uint32_t top = clampTo(static_cast<float>(last.top) - kNearMargin * size, frame.height);
    const uint32_t right = clampTo(static_cast<float>(last.right + 1) + kNearMargin * size, frame.width);
    const uint32_t bottom = clampTo(static_cast<float>(last.bottom + 1) + kNearMargin * size, frame.height);
    if (right <= left || bottom <= top)
        return std::nullopt;
    const float scale = std::min(1.0f, kNearFaceSize / size);
    const GreyImage area = Crop(frame, left, top, right - left, bottom - top);
    const GreyImage scaled =
        scale < 1 ? ScaleToFit(area, static_cast<uint32_t>(std::lround(static_cast<float>(area.width) * scale)),
                               static_cast<uint32_t>(std::lround(static_cast<float>(area.height) * scale)))
                  : area;
    const std::optional<FaceBox> found = FindAnywhere(scaled);
    if (!found)
        return std::nullopt;
    const float back = static_cast<float>(area.width) / static_cast<float>(scaled.width);
    const auto place = [&](int32_t value, uint32_t origin) {
        return static_cast<int32_t>(origin + std::lround(static_cast<float>(value) * back));
    };
    return FaceBox{place(found->left, left), place(found->top, top), place(found->right, left),
                   place(found->bottom, top)};
}

} // namespace

FaceTracker::FaceTracker(std::shared_ptr<const LandmarkModel> model) : m_model(std::move(model)) {}

std::optional<FaceMotionResult> FaceTracker::Track(const GreyImage& frame) {
    std::optional<FaceBox> box = m_last ? FindNear(frame, *m_last) : std::nullopt;
    if (!box)
        box = FindAnywhere(frame);
    m_last = box;
    if (!box)
        return std::nullopt;
    const Landmarks landmarks = m_model->Locate(frame, *box);
    const std::optional<std::array<float, 3>> rotation = FitHeadRotation(landmarks);
    return FaceMotionResult{AllPoints(landmarks), rotation, Weights(landmarks, rotation)};
}

GreyImage ScaleToFit(const GreyImage& image, uint32_t width, uint32_t height) {
    if (image.width == 0 || image.height == 0 || width == 0 || height == 0)
        return {};
    const double scale = std::min(double(width) / image.width, double(height) / image.height);
    const auto outWidth = std::max<uint32_t>(1, static_cast<uint32_t>(std::lround(image.width * scale)));
    const auto outHeight = std::max<uint32_t>(1, static_cast<uint32_t>(std::lround(image.height * scale)));
    if (outWidth == image.width && outHeight == image.height)
        return image;
    GreyImage scaled{outWidth, outHeight, Bytes(size_t(outWidth) * outHeight)};
    const double stepX = double(image.width) / outWidth;
    const double stepY = double(image.height) / outHeight;
    const auto at = [&](uint32_t x, uint32_t y) { return double(image.bytes[size_t(y) * image.width + x]); };
    for (uint32_t y = 0; y < outHeight; ++y) {
        for (uint32_t x = 0; x < outWidth; ++x) {
            double value = 0;
            if (stepX > 1 || stepY > 1) {
                // The average of the source pixels that the output pixel covers.
                const auto x0 = static_cast<uint32_t>(x * stepX);
                const auto y0 = static_cast<uint32_t>(y * stepY);
                const uint32_t x1 = std::clamp<uint32_t>(static_cast<uint32_t>((x + 1) * stepX), x0 + 1, image.width);
                const uint32_t y1 = std::clamp<uint32_t>(static_cast<uint32_t>((y + 1) * stepY), y0 + 1, image.height);
                for (uint32_t sy = y0; sy < y1; ++sy)
                    for (uint32_t sx = x0; sx < x1; ++sx)
                        value += at(sx, sy);
                value /= double(x1 - x0) * (y1 - y0);
            } else {
                const double sx = std::clamp((x + 0.5) * stepX - 0.5, 0.0, image.width - 1.0);
                const double sy = std::clamp((y + 0.5) * stepY - 0.5, 0.0, image.height - 1.0);
                const auto x0 = static_cast<uint32_t>(sx);
                const auto y0 = static_cast<uint32_t>(sy);
                const uint32_t x1 = std::min(x0 + 1, image.width - 1);
                const uint32_t y1 = std::min(y0 + 1, image.height - 1);
                const double fx = sx - x0;
                const double fy = sy - y0;
                value = (at(x0, y0) * (1 - fx) + at(x1, y0) * fx) * (1 - fy) +
                        (at(x0, y1) * (1 - fx) + at(x1, y1) * fx) * fy;
            }
            scaled.bytes[size_t(y) * outWidth + x] = static_cast<uint8_t>(std::lround(value));
        }
    }
    return scaled;
}

std::optional<std::array<float, 3>> FitHeadRotation(const Landmarks& points) {
    // Picture points with y up, and both sets about their centres.
    glm::dvec3 modelCentre(0);
    glm::dvec2 pictureCentre(0);
    for (const HeadPoint& head : kStandardHead) {
        modelCentre += glm::dvec3(head.position);
        pictureCentre += glm::dvec2(points[head.landmark].x, -points[head.landmark].y);
    }
    modelCentre /= double(kStandardHead.size());
    pictureCentre /= double(kStandardHead.size());

    // The linear map from the model onto the picture that fits best: (sum of x X^T) (sum of X X^T)^-1.
    glm::dmat3 modelSpread(0);
    glm::dmat3x2 cross(0); // three columns of two
    for (const HeadPoint& head : kStandardHead) {
        const glm::dvec3 model = glm::dvec3(head.position) - modelCentre;
        const glm::dvec2 picture = glm::dvec2(points[head.landmark].x, -points[head.landmark].y) - pictureCentre;
        modelSpread += glm::outerProduct(model, model);
        cross += glm::outerProduct(picture, model);
    }
    const glm::dmat3x2 map = cross * glm::inverse(modelSpread);
    const glm::dvec3 firstRow(map[0][0], map[1][0], map[2][0]);
    const glm::dvec3 secondRow(map[0][1], map[1][1], map[2][1]);
    const double scale = (glm::length(firstRow) + glm::length(secondRow)) / 2;
    const double eyes = Distance(points[36], points[45]);
    if (!(scale > 0) || !(eyes >= 1))
        return std::nullopt;

    // The nearest rotation: both rows made unit and square to each other, the third their cross product.
    const glm::dvec3 a = glm::normalize(firstRow);
    const glm::dvec3 b = glm::normalize(secondRow - glm::dot(secondRow, a) * a);
    const glm::dvec3 c = glm::cross(a, b);

    double squares = 0;
    for (const HeadPoint& head : kStandardHead) {
        const glm::dvec3 model = glm::dvec3(head.position) - modelCentre;
        const glm::dvec2 fitted = pictureCentre + scale * glm::dvec2(glm::dot(a, model), glm::dot(b, model));
        const glm::dvec2 picture(points[head.landmark].x, -points[head.landmark].y);
        squares += glm::dot(fitted - picture, fitted - picture);
    }
    if (std::sqrt(squares / kStandardHead.size()) > kMostFitError * eyes)
        return std::nullopt;

    // The rows a, b, c are the rotation R = Ry(yaw) Rx(pitch) Rz(roll) from the head to the picture.
    const double pitch = std::asin(std::clamp(-b.z, -1.0, 1.0));
    const double yaw = std::atan2(a.z, c.z);
    const double roll = std::atan2(b.x, b.y);
    // Yaw as the mirrored picture shows it, which turns it the other way; roll as the camera's picture shows it, so
    // that a head that follows these angles, turned about z by roll and about y by minus yaw, is the face's mirror.
    return std::array{static_cast<float>(glm::degrees(roll)), static_cast<float>(glm::degrees(pitch)),
                      static_cast<float>(-glm::degrees(yaw))};
}

FacePoint ToScreen(FacePoint point, float frameWidth, float frameHeight, float screenWidth, float screenHeight) {
    const float scale = std::max(screenWidth / frameWidth, screenHeight / frameHeight);
    return {(screenWidth - frameWidth * scale) / 2 + (frameWidth - point.x) * scale,
            (screenHeight - frameHeight * scale) / 2 + point.y * scale};
}

} // namespace tessil
