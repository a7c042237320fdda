/*
 * Takes the current photographs through a check and then an analysis, keeping what each stage
 * yields for the next. Setting a photograph decodes and checks it at once; an analysis is a
 * request in two steps, the first working on shared data it has captured, the second writing the
 * response block and the generator's members. The order is front photograph and model, front
 * analysis, then side analysis, which reads the front's result. Checks and analyses share one
 * m_code, so it tells only of the latest to set it.
 */
#include "tessil/face/Generator.h"

#include "tessil/core/Environment.h"
#include "tessil/data/FaceData.h"

#include <bit>
#include <stdexcept>

namespace tessil {

namespace {

// Shifting puts the low byte first whatever the machine's own order: 258 becomes 2, 1, 0, 0. The
// checked access throws when a value would run past the block's end.
void PutInt(Bytes& bytes, size_t at, int32_t value) {
    const auto bits = static_cast<uint32_t>(value);
    for (size_t byte = 0; byte < 4; ++byte)
        bytes.at(at + byte) = static_cast<uint8_t>(bits >> (8 * byte));
}

// Each coordinate goes out as its float bit pattern, not rounded to an integer, so 1.0 becomes the
// bytes 00 00 80 3F.
void PutPoints(Bytes& bytes, size_t at, std::span<const FacePoint> points) {
    for (const FacePoint& point : points) {
        PutInt(bytes, at, std::bit_cast<int32_t>(point.x));
        PutInt(bytes, at + 4, std::bit_cast<int32_t>(point.y));
        at += 8;
    }
}

// A count and the slots, 4 + 200 * 8 = 1604 bytes; the side block has two integers first, 8 + 16 *
// 8 = 136 bytes.
constexpr size_t kFrontResponseSize = 4 + kFrontLandmarkSlots * 8;
constexpr size_t kSideResponseSize = 8 + kProfileSlots * 8;

/// Fills a response block from the start; the slots past the count are zero.
void WriteFront(FaceBlock& block, const FrontResult& result) {
    Bytes bytes(kFrontResponseSize);
    PutInt(bytes, 0, static_cast<int32_t>(result.points.size()));
    PutPoints(bytes, 4, result.points);
    // The bytes are swapped in only once complete, so a throw above leaves the block's former
    // contents.
    block.bytes = std::move(bytes);
}

void WriteSide(FaceBlock& block, const SideResult& result) {
    Bytes bytes(kSideResponseSize);
    PutInt(bytes, 0, result.facing);
    // When no side was detected the count is 0 and the slots stay zero, though the facing is still
    // written. Other failing codes keep their points.
    const bool found = result.code != DetectionCode::SideNotDetected;
    PutInt(bytes, 4, found ? static_cast<int32_t>(result.points.size()) : 0);
    if (found)
        PutPoints(bytes, 8, result.points);
    block.bytes = std::move(bytes);
}

Ptr<FaceBlock> ResponseBlock(const Ptr<Object>& block) {
    return &Cast<FaceBlock>(block.get());
}

DetectedFaceShape ShapeOf(const FrontResult& result) {
    DetectedFaceShape shape{result.width, result.height, {}};
    for (const FacePoint& point : result.points)
        shape.landmarks.emplace_back(point.x, point.y);
    return shape;
}

/// A request that fails on its thread, with the reason in the log, like any other failed work.
Ptr<Request> Refused(std::string reason) {
    // The throw happens inside the work, so a caller gets a request for a refusal just as for an
    // analysis.
    return Request::Start([reason = std::move(reason)]() -> bool { throw std::runtime_error(reason); });
}

} // namespace

// The response blocks have their full size from the start, so one read before any analysis shows a
// count of 0.
FaceGenerator::FaceGenerator()
    : m_frontRequest(New<FaceBlock>(0)), m_frontResponse(New<FaceBlock>(kFrontResponseSize)),
      m_sideRequest(New<FaceBlock>(0)), m_sideResponse(New<FaceBlock>(kSideResponseSize)) {}

void FaceGenerator::Prepare(Ptr<Object> primaryData, Ptr<Object> camera) {
    m_primaryData = std::move(primaryData);
    m_camera = std::move(camera);
}

void FaceGenerator::SetFrontPhoto() {
    // Both go before anything can fail, so a rejected photograph leaves no earlier one in use.
    // Without a front result the side analysis is refused until the front one has succeeded again.
    m_front = nullptr;
    m_frontResult = nullptr;
    auto photo = std::make_shared<Photo>();
    photo->file = CurrentPhotos().front;
    std::optional<RgbImage> colour = DecodePhoto(*photo->file);
    if (!colour) {
        m_code = DetectionCode::FaceNotDetected;
        return;
    }
    photo->colour = std::move(*colour);
    photo->grey = ToGrey(photo->colour);
    const FrontCheck check = CheckFront(photo->grey);
    m_code = check.code;
    if (check.code != DetectionCode::Ok)
        return;
    photo->box = check.box;
    // Stored only now, complete and from here on const, so a non-null m_front means a photograph
    // that passed, with its box set.
    m_front = std::move(photo);
}

void FaceGenerator::SetSidePhoto() {
    m_side = nullptr;
    m_sideResult = nullptr;
    auto photo = std::make_shared<Photo>();
    photo->file = CurrentPhotos().side;
    std::optional<RgbImage> colour = DecodePhoto(*photo->file);
    if (!colour) {
        m_code = DetectionCode::SideNotDetected;
        return;
    }
    // The mask comes before the check, which reads it, and the colours are moved into the
    // photograph only after both have used them.
    photo->subject = Subject(*colour);
    m_code = CheckSide(*colour, photo->subject);
    if (m_code != DetectionCode::Ok)
        return;
    photo->colour = std::move(*colour);
    m_side = std::move(photo);
}

Ptr<Request> FaceGenerator::StartInitializeDetection(std::string modelFolder) {
    // A slot shared by the two steps: the work fills it, and m_model is touched only by the step
    // that follows.
    auto loaded = std::make_shared<std::shared_ptr<const LandmarkModel>>();
    return Request::Start(
        [loaded, modelFolder = std::move(modelFolder)] {
            *loaded = LandmarkModel::Load(modelFolder);
            return true;
        },
        [self = Ptr(this), loaded] {
            self->m_model = *loaded;
            return true;
        });
}

Ptr<Request> FaceGenerator::StartFrontAnalysis(Ptr<Object> requestBlock, Ptr<Object> responseBlock) {
    Ptr<FaceBlock> response = ResponseBlock(responseBlock);
    if (!m_front)
        return Refused("The front photograph has not passed its check.");
    if (!m_model)
        return Refused("The face detection has not been set up.");
    // The work holds its own references to the photograph and the model, so setting another
    // photograph meanwhile does not disturb it.
    auto result = std::make_shared<FrontResult>();
    return Request::Start(
        [result, photo = m_front, model = m_model] {
            *result = AnalyseFront(photo->grey, photo->box, *model);
            return true;
        },
        [self = Ptr(this), requestBlock, response, photo = m_front, result] {
            // The block and the last face shape are written whatever the code is; only an Ok
            // result is kept for the side analysis.
            WriteFront(*response, *result);
            SetLastFrontFaceShape(ShapeOf(*result));
            self->m_code = result->code;
            self->m_frontResult = result->code == DetectionCode::Ok ? result : nullptr;
            return true;
        });
}

Ptr<Request> FaceGenerator::StartSideAnalysis(Ptr<Object> requestBlock, Ptr<Object> responseBlock) {
    Ptr<FaceBlock> response = ResponseBlock(responseBlock);
    if (!m_side)
        return Refused("The side photograph has not passed its check.");
    // The side analysis takes the front result as an input, so it needs a front analysis that
    // ended with Ok.
    if (!m_frontResult)
        return Refused("The side photograph is analysed after the front one.");
    auto result = std::make_shared<SideResult>();
    return Request::Start(
        [result, photo = m_side, front = m_frontResult] {
            *result = AnalyseSide(photo->colour, photo->subject, *front);
            return true;
        },
        [self = Ptr(this), requestBlock, response, result] {
            WriteSide(*response, *result);
            self->m_code = result->code;
            self->m_sideResult = result->code == DetectionCode::Ok ? result : nullptr;
            return true;
        });
}

} // namespace tessil
