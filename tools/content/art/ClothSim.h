#pragma once

#include "tools/content/art/Model.h"

namespace Sample {

/// A capsule whose radius runs from `radii.x` at `from` to `radii.y` at `to`.
struct Capsule {
    glm::vec3 from{0};
    glm::vec3 to{0};
    glm::vec2 radii{0};
};

/// `point`, or where it comes to rest when pushed straight out of the capsule grown by `margin`.
glm::vec3 OutOf(const Capsule& capsule, glm::vec3 point, float margin);

/// How far `point` lies outside the capsule; negative inside.
float Clearance(const Capsule& capsule, glm::vec3 point);

/// What the cloth hangs on at one moment: where each vertex would be if it moved rigidly with the body, and what it
/// may not pass into.
struct BodyState {
    std::vector<glm::vec3> carried;
    /// Away from the body at each carried place, with length 1. Without them the cloth may come as near as it likes.
    std::vector<glm::vec3> outwards;
    std::vector<Capsule> colliders;
};

struct ClothSettings {
    float step = 1.0f / 120;
    /// Of the constraints, each step.
    int iterations = 8;
    glm::vec3 gravity{0, -9.81f, 0};
    /// The share of its speed that the cloth loses in a second.
    float damping = 0.8f;
    /// How stiffly the cloth keeps the angles between its triangles: 0 not at all, 1 as stiffly as its lengths.
    float bending = 0.2f;
    /// How far the cloth stays off the colliders.
    float thickness = 0.004f;
};

/// A garment as particles, one for each weld of its vertices, held together by the lengths of its edges (stretch) and
/// of the spans across each pair of neighbouring triangles (bend). A free particle also never strays further from the
/// nearest pinned one than it lies at rest, so that the cloth does not sag however many rows hang from the pins.
///
/// Everything runs in a fixed order on one thread, so the same inputs give the same numbers.
class Cloth {
public:
    /// `pinning`, one for each vertex, is how closely it follows the body: the share of the way back to where it is
    /// carried that it makes up in a second, drawn like a spring; 1 moves with it, 0 hangs freely. `room`, if
    /// given, is how far each vertex may come in towards the body from where it is carried.
    Cloth(const Model& garment, const std::vector<float>& pinning, const std::vector<float>& room = {});

    /// One loop of a motion that repeats after `period` seconds: `frames` poses of every vertex, evenly spaced, the
    /// first at 0. The motion after the last leads without a jump into the first. `body` is given times in [0, period).
    /// The cloth starts at rest, as carried at 0, and swings through a whole period before the one that is kept.
    std::vector<std::vector<glm::vec3>> Loop(const std::function<BodyState(float)>& body, float period, int frames,
                                             const ClothSettings& settings) const;

private:
    struct Link {
        int a, b;
        float length;
    };

    std::vector<int> m_particleOf; ///< For each vertex.
    std::vector<float> m_pinning;  ///< For each particle.
    std::vector<float> m_room;     ///< For each particle.
    std::vector<Link> m_stretch, m_bend, m_tethers;
};

} // namespace Sample
