#include "tools/content/art/ClothSim.h"

#include <glm/gtc/constants.hpp>

#include <cstring>

namespace {

using Sample::BodyState;
using Sample::Capsule;
using Sample::Cloth;
using Sample::ClothSettings;
using Sample::Model;

constexpr float kPeriod = 1;
constexpr int kFrames = 24;

/// Cloth hanging `rings` rows deep from its pinned top row: a tube round the y axis, or a flat strip across x.
/// The tube's layout has a seam, so that its first column's vertices are welded to copies at the end.
struct Hanging {
    static constexpr int kAround = 16;
    static constexpr float kRadius = 0.1f;

    Hanging(int rings, float height, bool round) {
        for (int ring = 0; ring < rings; ++ring) {
            for (int column = 0; column <= kAround; ++column) {
                const float angle = glm::two_pi<float>() * static_cast<float>(column) / kAround;
                const float y = -height * static_cast<float>(ring) / static_cast<float>(rings - 1);
                Sample::Vertex& vertex = model.vertices.emplace_back();
                vertex.position = round ? glm::vec3(kRadius * std::sin(angle), y, kRadius * std::cos(angle))
                                        : glm::vec3(2 * kRadius * (static_cast<float>(column) / kAround - 0.5f), y, 0);
                vertex.weld = round ? ring * kAround + column % kAround : ring * (kAround + 1) + column;
                pinning.push_back(ring == 0 ? 1.0f : 0.0f);
                if (ring > 0 && column < kAround) {
                    const int here = ring * (kAround + 1) + column;
                    const int above = here - (kAround + 1);
                    model.triangles.insert(model.triangles.end(),
                                           {{above, here, here + 1}, {above, here + 1, above + 1}});
                }
            }
        }
    }

    /// The top carried along `path`, over the colliders that `around` gives at each time.
    auto Carried(std::function<glm::vec3(float)> path, std::function<std::vector<Capsule>(float)> around = {}) const {
        return [this, path, around](float time) {
            BodyState state;
            for (const Sample::Vertex& vertex : model.vertices)
                state.carried.push_back(vertex.position + path(time));
            if (around)
                state.colliders = around(time);
            return state;
        };
    }

    /// The mean of the vertices of one row.
    glm::vec3 Row(const std::vector<glm::vec3>& positions, int ring) const {
        glm::vec3 sum(0);
        for (int column = 0; column < kAround; ++column)
            sum += positions[ring * (kAround + 1) + column];
        return sum / static_cast<float>(kAround);
    }

    Model model;
    std::vector<float> pinning;
};

/// Across a flat strip, so that it swings about its top edge.
glm::vec3 SwingAcross(float time) {
    return {0, 0, 0.02f * std::sin(glm::two_pi<float>() * time / kPeriod)};
}

float LargestKink(const std::vector<glm::vec3>& before, const std::vector<glm::vec3>& at,
                  const std::vector<glm::vec3>& after) {
    float largest = 0;
    for (size_t i = 0; i < at.size(); ++i)
        largest = std::max(largest, glm::length(before[i] - 2.0f * at[i] + after[i]));
    return largest;
}

TEST(Capsule, PushesOutAlongTheRadiusItHasThere) {
    const Capsule capsule{{0, 0, 0}, {0, 1, 0}, {0.2f, 0.1f}};
    struct Case {
        glm::vec3 point, expected;
    };
    for (const auto& [point, expected] : {
             Case{{0.05f, 0.5f, 0}, {0.16f, 0.5f, 0}},     // radius 0.15 halfway, and the margin
             Case{{0, 0.25f, -0.1f}, {0, 0.25f, -0.185f}}, // 0.175 a quarter of the way
             Case{{0.3f, 0.5f, 0}, {0.3f, 0.5f, 0}},       // outside already
             Case{{0, 1.05f, 0}, {0, 1.11f, 0}},           // beyond the end, round its cap
         }) {
        const glm::vec3 moved = Sample::OutOf(capsule, point, 0.01f);
        EXPECT_NEAR(glm::distance(moved, expected), 0, 1e-5f) << point.x << ", " << point.y << ", " << point.z;
    }
    EXPECT_NEAR(Sample::Clearance(capsule, {0.3f, 0.5f, 0}), 0.15f, 1e-6f);
    EXPECT_NEAR(Sample::Clearance(capsule, {0, 0.5f, 0.1f}), -0.05f, 1e-6f);
}

TEST(Cloth, HangsFromWhatIsPinnedAndKeepsItsLength) {
    const Hanging tube(9, 0.4f, true);
    const auto frames =
        Cloth(tube.model, tube.pinning).Loop(tube.Carried([](float) { return glm::vec3(0); }), kPeriod, kFrames, {});
    ASSERT_EQ(frames.size(), kFrames);
    const std::vector<glm::vec3>& still = frames.back();
    for (size_t i = 0; i < still.size(); ++i) {
        const glm::vec3 rest = tube.model.vertices[i].position;
        if (tube.pinning[i] == 1) {
            EXPECT_LT(glm::distance(still[i], rest), 1e-6f);
        }
        // Hanging straight down, it stretches a little under its own weight, and no more than a few per cent.
        EXPECT_NEAR(still[i].x, rest.x, 1e-3f);
        EXPECT_NEAR(still[i].z, rest.z, 1e-3f);
        EXPECT_LE(still[i].y, rest.y + 1e-4f);
        EXPECT_GE(still[i].y, rest.y * 1.03f);
    }
    // Welded copies move as one.
    for (int ring = 0; ring < 9; ++ring)
        EXPECT_EQ(still[ring * (Hanging::kAround + 1)], still[ring * (Hanging::kAround + 1) + Hanging::kAround]);
}

TEST(Cloth, LoopsWithoutAJumpAndTheSameInputsGiveTheSameNumbers) {
    const Hanging strip(9, 0.4f, false);
    const Cloth cloth(strip.model, strip.pinning);
    ClothSettings settings;
    settings.bending = 0;
    settings.damping = 0.05f; // So little damping leaves much of the start's swing at the end of the first period.
    const auto frames = cloth.Loop(strip.Carried(SwingAcross), kPeriod, kFrames, settings);
    // A jump shows as a kink at the seam: a change of speed there much larger than anywhere else in the loop.
    float kink = 0;
    for (int frame = 1; frame + 1 < kFrames; ++frame)
        kink = std::max(kink, LargestKink(frames[frame - 1], frames[frame], frames[frame + 1]));
    EXPECT_GT(kink, 0.001f);
    EXPECT_LE(LargestKink(frames[kFrames - 2], frames[kFrames - 1], frames[0]), kink * 1.5f);
    EXPECT_LE(LargestKink(frames[kFrames - 1], frames[0], frames[1]), kink * 1.5f);

    const auto again = cloth.Loop(strip.Carried(SwingAcross), kPeriod, kFrames, settings);
    for (int frame = 0; frame < kFrames; ++frame)
        ASSERT_EQ(std::memcmp(frames[frame].data(), again[frame].data(), frames[frame].size() * sizeof(glm::vec3)), 0);
}

TEST(Cloth, HemLagsTheTopThatSwingsIt) {
    const Hanging strip(9, 0.4f, false);
    ClothSettings settings;
    settings.bending = 0;
    const auto frames = Cloth(strip.model, strip.pinning).Loop(strip.Carried(SwingAcross), kPeriod, kFrames, settings);
    // The phase of a row's swing, from the fundamental of its mean over the loop: 0 for the top's sine.
    const auto phaseOf = [&](int ring) {
        glm::vec2 fundamental(0);
        for (int frame = 0; frame < kFrames; ++frame) {
            const float angle = glm::two_pi<float>() * static_cast<float>(frame) / kFrames;
            fundamental += strip.Row(frames[frame], ring).z * glm::vec2(std::cos(angle), std::sin(angle));
        }
        return std::atan2(fundamental.x, fundamental.y);
    };
    EXPECT_NEAR(phaseOf(0), 0, 1e-3f);
    EXPECT_GT(-phaseOf(4), 0.2f);
    EXPECT_GT(-phaseOf(8), -phaseOf(4));
    EXPECT_LT(-phaseOf(8), glm::pi<float>());
}

TEST(Cloth, NeverPassesIntoAColliderThatPushesIntoIt) {
    const Hanging tube(9, 0.4f, true);
    // A leg inside the tube that swings out towards it and beyond its rest place.
    const auto leg = [](float time) {
        const float out = 0.12f * std::sin(glm::two_pi<float>() * time / kPeriod);
        return std::vector<Capsule>{{{0, -0.1f, 0}, {out, -0.45f, 0}, {0.05f, 0.04f}}};
    };
    ClothSettings settings;
    const auto frames = Cloth(tube.model, tube.pinning)
                            .Loop(tube.Carried([](float) { return glm::vec3(0); }, leg), kPeriod, kFrames, settings);
    float deepest = 1;
    for (int frame = 0; frame < kFrames; ++frame)
        for (size_t i = 0; i < frames[frame].size(); ++i)
            if (tube.pinning[i] < 1)
                deepest = std::min(deepest, Sample::Clearance(leg(kPeriod * frame / kFrames)[0], frames[frame][i]));
    EXPECT_GE(deepest, settings.thickness - 1e-5f);
    EXPECT_LT(deepest, settings.thickness + 0.01f); // It did reach the cloth.
}

TEST(Cloth, ComesInTowardsTheBodyOnlyByItsRoom) {
    // A flat strip swung across, that may come in on one side by 5 mm, and the other way as far as it likes.
    const Hanging strip(9, 0.4f, false);
    const std::vector<float> room(strip.model.vertices.size(), 0.005f);
    const auto body = [&](float time) {
        BodyState state = strip.Carried(SwingAcross)(time);
        state.outwards.assign(state.carried.size(), glm::vec3(0, 0, 1));
        return state;
    };
    ClothSettings settings;
    settings.bending = 0;
    const auto frames = Cloth(strip.model, strip.pinning, room).Loop(body, kPeriod, kFrames, settings);
    float nearest = 1;
    float furthest = -1;
    for (int frame = 0; frame < kFrames; ++frame) {
        const BodyState carried = body(kPeriod * static_cast<float>(frame) / kFrames);
        for (size_t i = 0; i < room.size(); ++i) {
            nearest = std::min(nearest, frames[frame][i].z - carried.carried[i].z);
            furthest = std::max(furthest, frames[frame][i].z - carried.carried[i].z);
        }
    }
    EXPECT_NEAR(nearest, -0.005f, 1e-4f);
    EXPECT_GT(furthest, 0.02f);
}

TEST(Cloth, IsDrawnBackToWhereItIsCarriedAtItsShareASecondHoweverOftenItIsSolved) {
    // A strip held at three quarters a second, swung about its top edge from 1 s to 5 s of an 8 s loop: turning it
    // keeps its lengths, and without weight or speed of its own only the hold brings it after. A quarter of the gap is
    // left after a second, half after half a second.
    Hanging strip(9, 0.4f, false);
    for (size_t i = 0; i < strip.pinning.size(); ++i)
        strip.pinning[i] = strip.pinning[i] == 1 ? 1.0f : 0.75f;
    constexpr float kTurn = 0.2f;
    const auto body = [&](float time) {
        const float turn = time >= 1 && time < 5 ? kTurn : 0.0f;
        BodyState state;
        for (const Sample::Vertex& vertex : strip.model.vertices)
            state.carried.push_back(vertex.position * glm::vec3(1, std::cos(turn), 0) +
                                    glm::vec3(0, 0, -vertex.position.y * std::sin(turn)));
        return state;
    };
    for (const int passes : {2, 16}) {
        ClothSettings settings;
        settings.iterations = passes;
        settings.gravity = glm::vec3(0);
        settings.damping = 1;
        const auto frames = Cloth(strip.model, strip.pinning).Loop(body, 8, 16, settings);
        // The hem's angle short of the carried one, as a share of the turn; frames are half a second apart.
        const auto left = [&](int frame) {
            const glm::vec3 hem = strip.Row(frames[frame], 8);
            return 1 - std::atan2(hem.z, -hem.y) / kTurn;
        };
        EXPECT_NEAR(left(2), 1, 0.02f) << passes;
        EXPECT_NEAR(left(3), 0.5f, 0.03f) << passes;
        EXPECT_NEAR(left(4), 0.25f, 0.03f) << passes;
    }
}

} // namespace
