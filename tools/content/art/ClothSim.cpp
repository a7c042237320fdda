/*
 * Swings a garment as particles whose speed is the difference between their last two places. The
 * constructor merges vertices by weld and derives links from the rest pose; Loop only reads them,
 * so one cloth can run through many motions. At each step Loop fetches the body's state, moves the
 * particles, then alternates between pulling links to length and pushing particles out of the
 * body. The second period is recorded, bent so that its end meets its start, and spread back over
 * the vertices.
 */
#include "tools/content/art/ClothSim.h"

#include <limits>

namespace Sample {
namespace {

struct AxisPoint {
    glm::vec3 point;
    float radius;
};

// A capsule without length counts as a ball of radius radii.x. A quarter of the way along, radii
// of 0.08 and 0.04 give 0.07.
AxisPoint NearestOnAxis(const Capsule& capsule, glm::vec3 point) {
    const glm::vec3 span = capsule.to - capsule.from;
    const float squared = glm::dot(span, span);
    const float along = squared > 0 ? glm::clamp(glm::dot(point - capsule.from, span) / squared, 0.0f, 1.0f) : 0.0f;
    return {capsule.from + span * along, glm::mix(capsule.radii.x, capsule.radii.y, along)};
}

} // namespace

float Clearance(const Capsule& capsule, glm::vec3 point) {
    const AxisPoint axis = NearestOnAxis(capsule, point);
    return glm::distance(point, axis.point) - axis.radius;
}

glm::vec3 OutOf(const Capsule& capsule, glm::vec3 point, float margin) {
    const AxisPoint axis = NearestOnAxis(capsule, point);
    const glm::vec3 apart = point - axis.point;
    const float distance = glm::length(apart);
    const float radius = axis.radius + margin;
    // A point on the axis itself has no way out that is better than another.
    if (distance >= radius || distance < 1e-7f)
        return point;
    // With a grown radius of 0.054, a point 0.027 from the axis is scaled by 2, keeping its
    // direction.
    return axis.point + apart * (radius / distance);
}

Cloth::Cloth(const Model& garment, const std::vector<float>& pinning, const std::vector<float>& room) {
    std::map<int, int> particleOfWeld;
    std::vector<glm::vec3> rest;
    for (size_t i = 0; i < garment.vertices.size(); ++i) {
        const auto [particle, added] =
            particleOfWeld.try_emplace(garment.vertices[i].weld, static_cast<int>(m_pinning.size()));
        m_particleOf.push_back(particle->second);
        if (added) {
            rest.push_back(garment.vertices[i].position);
            m_pinning.push_back(pinning.at(i));
            m_room.push_back(room.empty() ? std::numeric_limits<float>::infinity() : room.at(i));
        }
        // Vertices of one weld may disagree; the strongest pinning and the least room win,
        // whatever their order.
        m_pinning[particle->second] = std::max(m_pinning[particle->second], pinning.at(i));
        if (!room.empty())
            m_room[particle->second] = std::min(m_room[particle->second], room.at(i));
    }
    // Each edge, with the corners facing it in the triangles on either side.
    std::map<std::pair<int, int>, std::vector<int>> facing;
    for (const glm::ivec3 triangle : garment.triangles) {
        for (int corner = 0; corner < 3; ++corner) {
            const int a = m_particleOf[triangle[corner]];
            const int b = m_particleOf[triangle[(corner + 1) % 3]];
            // The smaller index comes first, so triangles that run along an edge in opposite
            // directions find the same entry.
            facing[std::minmax(a, b)].push_back(m_particleOf[triangle[(corner + 2) % 3]]);
        }
    }
    const auto link = [&](int a, int b) { return Link{a, b, glm::distance(rest[a], rest[b])}; };
    for (const auto& [edge, corners] : facing) {
        m_stretch.push_back(link(edge.first, edge.second));
        // A border edge has only one corner facing it and gets no bend link, nor does an edge
        // shared by more than two triangles.
        if (corners.size() == 2 && corners[0] != corners[1])
            m_bend.push_back(link(corners[0], corners[1]));
    }
    std::vector<int> pinned;
    for (int i = 0; i < static_cast<int>(rest.size()); ++i)
        if (m_pinning[i] >= 1)
            pinned.push_back(i);
    for (int i = 0; i < static_cast<int>(rest.size()); ++i) {
        if (m_pinning[i] >= 1 || pinned.empty())
            continue;
        // Nearest in a straight line through the rest pose, not along the cloth.
        const int nearest =
            *std::ranges::min_element(pinned, {}, [&](int p) { return glm::distance(rest[p], rest[i]); });
        m_tethers.push_back(link(nearest, i));
    }
}

std::vector<std::vector<glm::vec3>> Cloth::Loop(const std::function<BodyState(float)>& body, float period, int frames,
                                                const ClothSettings& settings) const {
    // Each frame gets a whole number of steps, so that recorded poses fall exactly on steps. A
    // period of 1.1 s in 30 frames at 1/120 s gives 4.4, rounded to 4, and the step stretches to
    // 1.1/120 s.
    const int stepsPerFrame = std::max(1, static_cast<int>(std::lround(period / frames / settings.step)));
    const int stepsPerPeriod = stepsPerFrame * frames;
    const float step = period / static_cast<float>(stepsPerPeriod);
    // The loss per second becomes a factor per step: damping 0.8 at 120 steps a second keeps about
    // 0.987 each time, which leaves 0.2 after a second.
    const float kept = std::pow(1 - settings.damping, step);
    const std::size_t count = m_pinning.size();

    std::vector<glm::vec3> carried(count);
    std::vector<glm::vec3> outwards;
    std::vector<Capsule> colliders;
    // Sets the body's state that pushOut and the pinning read, so it must run before them for each
    // new moment. Where vertices share a weld, the last one's place counts.
    const auto reach = [&](int stepInPeriod) {
        BodyState state = body(static_cast<float>(stepInPeriod) * step);
        outwards.resize(state.outwards.empty() ? 0 : count);
        for (size_t vertex = 0; vertex < m_particleOf.size(); ++vertex) {
            carried[m_particleOf[vertex]] = state.carried.at(vertex);
            if (!outwards.empty())
                outwards[m_particleOf[vertex]] = state.outwards.at(vertex);
        }
        colliders = std::move(state.colliders);
    };
    const auto pushOut = [&](std::vector<glm::vec3>& positions) {
        for (size_t i = 0; i < count; ++i) {
            if (m_pinning[i] >= 1)
                continue;
            for (const Capsule& capsule : colliders)
                positions[i] = OutOf(capsule, positions[i], settings.thickness);
            // Only the part along the outward direction is corrected: with room 0.01, a particle
            // 0.03 inwards of its carried place moves out by 0.02. Infinite room never moves it.
            if (!outwards.empty())
                positions[i] +=
                    outwards[i] * std::max(-m_room[i] - glm::dot(positions[i] - carried[i], outwards[i]), 0.0f);
        }
    };
    const auto pull = [](std::vector<glm::vec3>& x, const std::vector<float>& weight, const Link& link, float share) {
        const glm::vec3 apart = x[link.b] - x[link.a];
        const float length = glm::length(apart);
        const float total = weight[link.a] + weight[link.b];
        if (length < 1e-9f || total <= 0)
            return;
        // The error is split by weight, so a pinned end stays put and a free one takes it all. Two
        // free ends 0.012 apart on a link of 0.010 move 0.001 each.
        const glm::vec3 move = apart * (share * (length - link.length) / (length * total));
        x[link.a] += move * weight[link.a];
        x[link.b] -= move * weight[link.b];
    };

    std::vector<float> weight(count);
    std::vector<float> held(count);
    for (size_t i = 0; i < count; ++i) {
        weight[i] = m_pinning[i] < 1 ? 1.0f : 0.0f;
        // Compounded over a second, this makes up the pinning's share: at 0.75, a quarter of the
        // gap would remain. Pinned particles are held entirely.
        held[i] = weight[i] > 0 ? 1 - std::pow(1 - m_pinning[i], step) : 1.0f;
    }
    reach(0);
    std::vector<glm::vec3> x = carried;
    // Equal places mean that the cloth starts without speed.
    std::vector<glm::vec3> previous = x;
    std::vector<std::vector<glm::vec3>> recorded;
    for (int s = 1; s <= 2 * stepsPerPeriod; ++s) {
        reach(s % stepsPerPeriod);
        for (size_t i = 0; i < count; ++i) {
            const glm::vec3 velocity = (x[i] - previous[i]) * kept;
            previous[i] = x[i];
            x[i] = weight[i] > 0 ? x[i] + velocity + settings.gravity * (step * step) : carried[i];
            // previous is left alone, so this shift also counts as speed in the next step, which
            // makes the pull act like a spring.
            x[i] = glm::mix(x[i], carried[i], held[i]);
        }
        for (int iteration = 0; iteration < settings.iterations; ++iteration) {
            for (const Link& link : m_stretch)
                pull(x, weight, link, 1);
            for (const Link& link : m_bend)
                pull(x, weight, link, settings.bending);
            // Tethers act only when overstretched; a particle may come closer to its pin freely.
            for (const Link& tether : m_tethers)
                if (glm::distance(x[tether.a], x[tether.b]) > tether.length)
                    pull(x, weight, tether, 1);
            // Last in each pass, so that the links do not have the final word over the body.
            pushOut(x);
        }
        // With 120 steps in a period and 4 to a frame, this keeps steps 120, 124 and so on to 236.
        // Step 240 is not recorded but stays in x, as the pose that should equal the first.
        if (s >= stepsPerPeriod && s < 2 * stepsPerPeriod && (s - stepsPerPeriod) % stepsPerFrame == 0)
            recorded.push_back(x);
    }

    // What is left of the start's swing after a whole period is eased in over the loop, so that its end meets its
    // start at the same place and speed.
    const std::vector<glm::vec3> start = recorded.at(0);
    // These are copies because the loop below changes the recorded poses in place. With a single
    // frame, second is the start itself.
    const std::vector<glm::vec3> second = recorded.at(std::min(1, frames - 1));
    const std::vector<glm::vec3> last = recorded.back();
    std::vector<std::vector<glm::vec3>> poses;
    for (int frame = 0; frame < frames; ++frame) {
        std::vector<glm::vec3>& particles = recorded[frame];
        const float share = static_cast<float>(frame) / static_cast<float>(frames);
        // Runs from 0 to 1 and is flat at both ends, so it closes the gap in place without
        // altering the speed there.
        const float toPlace = share * share * (3 - 2 * share);
        // Is 0 at both ends but rises by one per frame at the last, so it corrects only the speed
        // with which the loop closes.
        const float toSpeed = share * share * (share - 1) * static_cast<float>(frames);
        for (size_t i = 0; i < count; ++i)
            particles[i] -= (x[i] - start[i]) * toPlace + ((x[i] - last[i]) - (second[i] - start[i])) * toSpeed;
        // The easing may have moved particles into the body, so they are pushed out again with the
        // body as it is at this frame.
        reach(frame * stepsPerFrame);
        pushOut(particles);
        std::vector<glm::vec3>& pose = poses.emplace_back();
        for (const int particle : m_particleOf)
            pose.push_back(particles[particle]);
    }
    return poses;
}

} // namespace Sample
