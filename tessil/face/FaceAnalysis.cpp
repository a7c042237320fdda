#include "tessil/face/FaceAnalysis.h"

#include "tessil/face/Backdrop.h"
#include "tessil/face/FaceMeasures.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

namespace tessil {

namespace {

// The limits of the front photograph. Each leaves a wide margin around the stand-in portraits, which were taken at
// 0.6 m with the face upright and straight at the camera.

/// Lips parted by more than a fifth of the mouth's width are open.
constexpr float kMouthOpen = 0.2f;
/// The eyes' centres 0.21 of the picture's width apart at 0.6 m: these are about 0.4 m and 0.9 m.
constexpr float kEyesTooNear = 0.32f;
constexpr float kEyesTooFar = 0.14f;
/// The stand-ins' are within 0.01.
constexpr float kTurnLimit = 0.06f;
/// Of an upright face, between the stand-ins' 0.42 and 0.51. A raised chin lifts the nose's tip, in front of the
/// face, and lowers the jaw's ends, behind it.
constexpr float kUprightNoseHeight = 0.46f;
constexpr float kPitchLimit = 0.15f;

// The limits of the side photograph.

/// A silhouette smaller than this share of the picture is no head.
constexpr double kSmallestHead = 0.02;
/// The face of a side photograph turned too little is the subject's, at a portrait's distance: a face narrower than
/// this share of the picture's width is not. The detector's box is about twice as wide as the eyes lie apart: 0.43
/// of the picture for the stand-ins, about 0.29 for a face at the front photograph's far limit (kEyesTooFar).
constexpr double kSmallestSideFace = 0.22;
/// A nose that stands out beyond the nasion by less than this share of the face's height is not seen in profile, as
/// when the head has turned on past it; the stand-ins' stand out by 0.10 and 0.19.
constexpr float kLeastNoseProminence = 0.04f;
/// Degrees from the upright profile, between the stand-ins' -1 and 4.
constexpr float kUprightProfilePitch = 1.5f;
constexpr float kProfilePitchLimit = 10.0f;

FacePoint Mean(const Landmarks& points, size_t first, size_t last) {
    FacePoint mean;
    for (size_t at = first; at <= last; ++at) {
        mean.x += points[at].x;
        mean.y += points[at].y;
    }
    const auto count = static_cast<float>(last - first + 1);
    return {mean.x / count, mean.y / count};
}

float Distance(FacePoint a, FacePoint b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

bool Inside(const FacePoint& point, uint32_t width, uint32_t height) {
    return point.x >= 0 && point.y >= 0 && point.x < static_cast<float>(width) && point.y < static_cast<float>(height);
}

/// The face's side of a silhouette, row by row.
struct Outline {
    int32_t facing = 0;
    /// Of each row: the silhouette's last column towards `facing`, or -1 for a row without it.
    std::vector<int32_t> front;

    /// How far the row reaches towards `facing`; larger is further forward.
    float Forward(size_t row) const { return static_cast<float>(facing * front[row]); }
};

/// Which side is the face's: the skin of the face is lighter than the hair at the back of the head, along the
/// silhouette's edge over its upper rows.
int32_t Facing(const RgbImage& image, const Mask& subject, size_t top, size_t bottom) {
    constexpr uint32_t kDepth = 6;
    double left = 0;
    double right = 0;
    for (size_t y = top; y < bottom; ++y) {
        const auto row = static_cast<uint32_t>(y);
        uint32_t first = subject.width;
        uint32_t last = 0;
        for (uint32_t x = 0; x < subject.width; ++x) {
            if (subject(x, row)) {
                first = std::min(first, x);
                last = x;
            }
        }
        if (first > last)
            continue;
        const auto luma = [&](uint32_t x) {
            const uint8_t* rgb = &image.bytes[(size_t{row} * image.width + x) * 3];
            return 0.299 * rgb[0] + 0.587 * rgb[1] + 0.114 * rgb[2];
        };
        for (uint32_t depth = 0; depth < kDepth && first + depth <= last; ++depth) {
            left += luma(first + depth);
            right += luma(last - depth);
        }
    }
    return left > right ? -1 : 1;
}

struct Window {
    size_t first;
    size_t last; ///< Inside.
};

/// The row of `window` where the outline reaches furthest forward (or back, for `deepest`) of the chord from row
/// `from` to the far end of the window: the turn of the outline after `from`, also where the face slopes back.
std::optional<size_t> Extreme(const Outline& outline, size_t from, Window window, bool deepest) {
    window.last = std::min(window.last, outline.front.size() - 1);
    const size_t end = window.first > from ? window.last : window.first;
    if (window.first > window.last || outline.front[from] < 0 || outline.front[end] < 0)
        return std::nullopt;
    const float start = outline.Forward(from);
    const float slope = (outline.Forward(end) - start) / (static_cast<float>(end) - static_cast<float>(from));
    std::optional<size_t> found;
    float best = 0;
    for (size_t row = window.first; row <= window.last; ++row) {
        if (outline.front[row] < 0)
            continue;
        const float ahead =
            outline.Forward(row) - (start + slope * (static_cast<float>(row) - static_cast<float>(from)));
        if (!found || (deepest ? ahead < best : ahead > best)) {
            found = row;
            best = ahead;
        }
    }
    return found;
}

size_t Rows(float share, float faceHeight) {
    return static_cast<size_t>(std::max(1.0f, std::round(share * faceHeight)));
}

/// The rows of `window` where the outline bulges forward past both of the rows `reach` above and below it, and
/// more than anywhere within `reach` of them: the candidates for the nose's tip, which a tilt of the head may put
/// behind the lips or the brow. The largest bulge first.
std::vector<size_t> Bulges(const Outline& outline, Window window, size_t reach) {
    std::vector<std::pair<float, size_t>> bulges;
    if (outline.front.size() <= 2 * reach)
        return {};
    window.last = std::min(window.last, outline.front.size() - 1 - reach);
    const auto bulge = [&](size_t row) -> std::optional<float> {
        if (outline.front[row] < 0 || outline.front[row - reach] < 0 || outline.front[row + reach] < 0)
            return std::nullopt;
        return outline.Forward(row) - std::max(outline.Forward(row - reach), outline.Forward(row + reach));
    };
    for (size_t row = std::max(window.first, reach); row <= window.last; ++row) {
        const auto here = bulge(row);
        if (!here || *here <= 0)
            continue;
        bool largest = true;
        for (size_t other = row - std::min(row, reach); largest && other <= row + reach && other <= window.last;
             ++other) {
            const auto there = other >= reach ? bulge(other) : std::nullopt;
            largest = !there || *there < *here || (*there == *here && other >= row);
        }
        if (largest)
            bulges.emplace_back(*here, row);
    }
    std::sort(bulges.begin(), bulges.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<size_t> rows;
    for (const auto& found : bulges)
        rows.push_back(found.second);
    return rows;
}

/// The first row of `window` where the outline lies at least `depth` columns behind some row within `reach` above it
/// and some row within `reach` below it, and furthest back within `reach` of itself: a notch, such as where the lips
/// meet.
std::optional<size_t> FirstNotch(const Outline& outline, Window window, size_t reach, float depth) {
    if (outline.front.size() <= reach)
        return std::nullopt;
    window.first = std::max(window.first, reach);
    window.last = std::min(window.last, outline.front.size() - 1 - reach);
    for (size_t row = window.first; row <= window.last; ++row) {
        if (outline.front[row] < 0)
            continue;
        const float here = outline.Forward(row);
        float above = -INFINITY;
        float below = -INFINITY;
        bool deepest = true;
        for (size_t k = 1; k <= reach && deepest; ++k) {
            for (const size_t other : {row - k, row + k}) {
                if (outline.front[other] < 0)
                    continue;
                const float there = outline.Forward(other);
                deepest = deepest && (there > here || (there == here && other > row));
                (other < row ? above : below) = std::max(other < row ? above : below, there);
            }
        }
        if (deepest && above - here >= depth && below - here >= depth)
            return row;
    }
    return std::nullopt;
}

using ProfileRows = std::array<size_t, static_cast<size_t>(ProfilePoint::Count)>;

/// The rows of the profile's points, whose columns are the outline's in those rows but for the chin's bottom.
struct Profile {
    ProfileRows rows;
    float chinBottomColumn;
};

/// How far behind the lower lip a chin's front may lie, in face heights: a receding chin's lies about a quarter of one
/// behind it, the neck's outline half of one and more.
constexpr float kChinRecess = 0.35f;

/// From the nose's tip, each point is the next turn of the outline below or above the last, within the share of the
/// face's height where a face has it.
std::optional<Profile> ReadProfile(const Outline& outline, size_t tip, float faceHeight, size_t headBottom) {
    const auto below = [&](size_t row, float share) { return Window{row + 1, row + Rows(share, faceHeight)}; };
    const auto above = [&](size_t row, float share) {
        const size_t reach = Rows(share, faceHeight);
        return Window{row > reach ? row - reach : 0, row > 0 ? row - 1 : 0};
    };
    const auto extreme = [&](std::optional<size_t> from, auto window, float share, bool deepest) {
        return from ? Extreme(outline, *from, window(*from, share), deepest) : std::nullopt;
    };
    const auto nasion = extreme(tip, above, 0.6f, true);
    const auto forehead = extreme(nasion, above, 0.5f, false);
    const auto subnasale = extreme(tip, below, 0.35f, true);
    // The upper lip is the turn of the outline between the subnasale and the notch where the lips meet. A straight
    // upper lip has no turn within a fixed share of the face's height below the subnasale, so the chord that the turn
    // is measured from runs into that notch when the outline has one. A notch lies two columns deep at least: the
    // outline's steps of one column are no notch.
    const auto notch =
        subnasale ? FirstNotch(outline, below(*subnasale + Rows(0.04f, faceHeight), 0.3f), Rows(0.04f, faceHeight), 2)
                  : std::nullopt;
    const auto upperLip = notch ? Extreme(outline, *subnasale, Window{*subnasale + 1, *notch}, false)
                                : extreme(subnasale, below, 0.15f, false);
    const auto lipsMeet = extreme(upperLip, below, 0.12f, true);
    const auto lowerLip = extreme(lipsMeet, below, 0.12f, false);
    if (!nasion || !forehead || !subnasale || !upperLip || !lipsMeet || !lowerLip)
        return std::nullopt;
    // The fold under the lower lip lies above where the outline turns back under the chin towards the neck: a short
    // or receding chin may end within the share of the face's height where the fold is looked for, and past that end
    // the neck would pass for the fold and the chin be looked for below it.
    size_t chinEnd = *lowerLip;
    const float neck = outline.Forward(*lowerLip) - kChinRecess * faceHeight;
    while (chinEnd + 1 < headBottom && outline.front[chinEnd + 1] >= 0 && outline.Forward(chinEnd + 1) > neck)
        ++chinEnd;
    Window fold = below(*lowerLip, 0.2f);
    fold.last = std::min(fold.last, chinEnd);
    const auto sulcus = Extreme(outline, *lowerLip, fold, true);
    const auto chinFront = extreme(sulcus, below, 0.25f, false);
    if (!chinFront)
        return std::nullopt;
    // Under the chin the outline turns back towards the neck. A level underside runs on back past that, the rows
    // crossing it several columns apart, to the neck's upright front.
    size_t chinEnds = *chinFront;
    const float underChin = outline.Forward(*chinFront) - 0.2f * faceHeight;
    while (chinEnds + 1 < headBottom && outline.front[chinEnds + 1] >= 0 && outline.Forward(chinEnds + 1) > underChin)
        ++chinEnds;
    constexpr float kLevel = 3;
    const size_t levelEnd = std::min(headBottom, chinEnds + Rows(0.1f, faceHeight));
    while (chinEnds + 2 < levelEnd && outline.front[chinEnds + 2] >= 0 &&
           outline.Forward(chinEnds + 1) - outline.Forward(chinEnds + 2) >= kLevel)
        ++chinEnds;
    // The chin's bottom is its underside halfway back from its front to the neck, read in that column. The last row
    // before the neck crosses a level underside anywhere along its length, wherever the rows happen to fall, and the
    // row's front column with it.
    ProfileRows rows{*forehead, *nasion, tip, *subnasale, *upperLip, *lipsMeet, *lowerLip, *chinFront, chinEnds};
    auto column = static_cast<float>(outline.front[chinEnds]);
    if (chinEnds + 1 < outline.front.size() && outline.front[chinEnds + 1] >= 0 &&
        outline.Forward(chinEnds + 1) < outline.Forward(chinEnds)) {
        column = static_cast<float>(outline.front[*chinFront] + outline.front[chinEnds + 1]) / 2;
        size_t bottom = *chinFront;
        while (bottom < chinEnds && outline.Forward(bottom + 1) >= static_cast<float>(outline.facing) * column)
            ++bottom;
        rows[static_cast<size_t>(ProfilePoint::ChinBottom)] = bottom;
    }
    return Profile{rows, column};
}

/// How far a profile's heights are from the front face's: nasion to the nose's tip, and the tip to the chin.
float Mismatch(const Profile& profile, const FrontResult& front) {
    const ProfileRows& rows = profile.rows;
    const auto row = [&](ProfilePoint point) { return static_cast<float>(rows[static_cast<size_t>(point)]); };
    const float nose = front.points[30].y - front.points[27].y;
    const float chin = front.points[8].y - front.points[30].y;
    return std::abs(row(ProfilePoint::NoseTip) - row(ProfilePoint::Nasion) - nose) +
           std::abs(row(ProfilePoint::ChinBottom) - row(ProfilePoint::NoseTip) - chin);
}

} // namespace

FrontMeasures MeasureFront(const Landmarks& points, uint32_t width) {
    FrontMeasures measures;
    const float mouthWidth = Distance(points[48], points[54]);
    const float gap =
        (Distance(points[61], points[67]) + Distance(points[62], points[66]) + Distance(points[63], points[65])) / 3;
    measures.mouthOpening = mouthWidth > 0 ? gap / mouthWidth : 0;
    measures.eyeDistance = Distance(Mean(points, 36, 41), Mean(points, 42, 47)) / static_cast<float>(width);
    const float jawWidth = points[16].x - points[0].x;
    const float jawMiddle = (points[0].x + points[16].x) / 2;
    const float eyesMiddle = (Mean(points, 36, 41).x + Mean(points, 42, 47).x) / 2;
    // The nose line, from the nasion to the tip, against the middle of the eyes and of the jaw: both move the same
    // way when the head turns, the nose's tip the furthest.
    const float nose = (points[27].x + points[30].x) / 2;
    measures.turn = jawWidth > 0 ? (nose - (jawMiddle + eyesMiddle) / 2) / jawWidth : 0;
    const float faceHeight = points[8].y - points[27].y;
    const float jawEnds = (points[0].y + points[16].y) / 2;
    measures.noseHeight = faceHeight > 0 ? (points[30].y - jawEnds) / faceHeight : 0;
    return measures;
}

float FaceHeight(const FrontResult& front) {
    return front.points[8].y - front.points[27].y;
}

SideMeasures MeasureSide(const SideResult& side) {
    const auto point = [&](ProfilePoint which) { return side.points[static_cast<size_t>(which)]; };
    const FacePoint nasion = point(ProfilePoint::Nasion);
    const FacePoint forehead = point(ProfilePoint::Forehead);
    const FacePoint subnasale = point(ProfilePoint::Subnasale);
    const float height = point(ProfilePoint::ChinBottom).y - nasion.y;
    const auto forward = [&](FacePoint p) { return static_cast<float>(side.facing) * p.x; };
    SideMeasures measures;
    if (height <= 0)
        return measures;
    measures.noseProminence = (forward(point(ProfilePoint::NoseTip)) - forward(nasion)) / height;
    measures.pitch = static_cast<float>(std::atan2(forward(subnasale) - forward(forehead), subnasale.y - forehead.y) *
                                        180 / std::numbers::pi);
    return measures;
}

DetectionCode JudgeFront(const FrontMeasures& measures) {
    if (measures.mouthOpening > kMouthOpen)
        return DetectionCode::MouthIsOpen;
    if (measures.eyeDistance > kEyesTooNear)
        return DetectionCode::TooNear;
    if (measures.eyeDistance < kEyesTooFar)
        return DetectionCode::TooFar;
    if (measures.turn > kTurnLimit)
        return DetectionCode::TurnedLeft;
    if (measures.turn < -kTurnLimit)
        return DetectionCode::TurnedRight;
    if (measures.noseHeight < kUprightNoseHeight - kPitchLimit)
        return DetectionCode::PitchedUp;
    if (measures.noseHeight > kUprightNoseHeight + kPitchLimit)
        return DetectionCode::PitchedDown;
    return DetectionCode::Ok;
}

DetectionCode JudgeSide(const SideMeasures& measures) {
    if (measures.noseProminence < kLeastNoseProminence)
        return DetectionCode::SideTurnedTooFar;
    if (measures.pitch > kUprightProfilePitch + kProfilePitchLimit)
        return DetectionCode::SidePitchedUp;
    if (measures.pitch < kUprightProfilePitch - kProfilePitchLimit)
        return DetectionCode::SidePitchedDown;
    return DetectionCode::Ok;
}

FrontCheck CheckFront(const GreyImage& image) {
    const std::vector<FaceBox> faces = DetectFaces(image);
    if (faces.empty())
        return {};
    // The detector may also find the one face in a larger box around it; another face lies beside it.
    const FaceBox& first = faces.front();
    const auto area = [](const FaceBox& box) { return int64_t{box.right - box.left + 1} * (box.bottom - box.top + 1); };
    for (size_t at = 1; at < faces.size(); ++at) {
        const FaceBox& other = faces[at];
        const int64_t width = std::min(first.right, other.right) - std::max(first.left, other.left) + 1;
        const int64_t height = std::min(first.bottom, other.bottom) - std::max(first.top, other.top) + 1;
        const int64_t shared = width > 0 && height > 0 ? width * height : 0;
        if (2 * shared < std::min(area(first), area(other)))
            return {DetectionCode::MultipleFace, {}};
    }
    return {DetectionCode::Ok, first};
}

FrontResult AnalyseFront(const GreyImage& image, const FaceBox& box, const LandmarkModel& model) {
    FrontResult result{DetectionCode::Ok, image.width, image.height, box, model.Locate(image, box)};
    if (!std::all_of(result.points.begin(), result.points.end(),
                     [&](const FacePoint& point) { return Inside(point, image.width, image.height); })) {
        result.code = DetectionCode::LandmarkNotEnough;
        return result;
    }
    result.code = JudgeFront(MeasureFront(result.points, image.width));
    return result;
}

DetectionCode CheckSide(const RgbImage& image) {
    return CheckSide(image, Subject(image));
}

DetectionCode CheckSide(const RgbImage& image, const Mask& subject) {
    const auto area = static_cast<double>(std::count(subject.inside.begin(), subject.inside.end(), 1));
    if (area < kSmallestHead * static_cast<double>(subject.inside.size()))
        return DetectionCode::SideNotDetected;
    if (FindsFace(ToGrey(image), kSmallestSideFace * image.width))
        return DetectionCode::SideTurnedTooLittle;
    return DetectionCode::Ok;
}

SideResult AnalyseSide(const RgbImage& image, const FrontResult& front) {
    return AnalyseSide(image, Subject(image), front);
}

SideResult AnalyseSide(const RgbImage& image, const Mask& subject, const FrontResult& front) {
    SideResult result;
    result.width = image.width;
    result.height = image.height;
    size_t top = 0;
    while (top < image.height &&
           !std::any_of(subject.inside.begin() + static_cast<std::ptrdiff_t>(top * image.width),
                        subject.inside.begin() + static_cast<std::ptrdiff_t>((top + 1) * image.width),
                        [](uint8_t in) { return in != 0; }))
        ++top;
    const float faceHeight = FaceHeight(front);
    if (top == image.height || faceHeight <= 0)
        return result;

    // The rows of the head, from its crown to below the chin: nasion to chin is about half of the head's height, and
    // a receding chin lies lower.
    const size_t headBottom = std::min<size_t>(image.height, top + Rows(2.6f, faceHeight));
    Outline outline{Facing(image, subject, top, std::min<size_t>(image.height, top + Rows(1.2f, faceHeight))),
                    std::vector<int32_t>(image.height, -1)};
    for (size_t y = top; y < headBottom; ++y) {
        for (uint32_t step = 0; step < image.width; ++step) {
            const uint32_t x = outline.facing > 0 ? image.width - 1 - step : step;
            if (subject(x, static_cast<uint32_t>(y))) {
                outline.front[y] = static_cast<int32_t>(x);
                break;
            }
        }
    }
    result.facing = outline.facing;

    // Of the candidates for the nose's tip, the one whose profile has the front face's proportions.
    std::optional<Profile> best;
    for (const size_t tip :
         Bulges(outline, {top + Rows(0.4f, faceHeight), top + Rows(2.0f, faceHeight)}, Rows(0.2f, faceHeight))) {
        const auto profile = ReadProfile(outline, tip, faceHeight, headBottom);
        if (profile && (!best || Mismatch(*profile, front) < Mismatch(*best, front)))
            best = profile;
    }
    if (!best)
        return result;
    for (size_t at = 0; at < best->rows.size(); ++at) {
        const size_t row = best->rows[at];
        result.points[at] = {static_cast<float>(outline.front[row]), static_cast<float>(row)};
    }
    result.points[static_cast<size_t>(ProfilePoint::ChinBottom)].x = best->chinBottomColumn;
    result.outline = std::move(outline.front);

    result.code = JudgeSide(MeasureSide(result));
    return result;
}

} // namespace tessil
