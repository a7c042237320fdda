#pragma once

#include <glm/vec3.hpp>

#include <algorithm>
#include <array>
#include <cmath>

namespace ltc {

/// Minimises `cost` over three parameters by the downhill simplex method, starting from a simplex of
/// edge `step` at `start`. Stops when the costs of the corners agree to the relative `tolerance`.
template <class Cost>
glm::dvec3 Minimise(const Cost& cost, const glm::dvec3& start, double step, double tolerance, int maxSteps) {
    struct Corner {
        glm::dvec3 point;
        double cost;
    };
    const auto at = [&](const glm::dvec3& point) { return Corner{point, cost(point)}; };

    std::array corners{at(start), at(start + glm::dvec3(step, 0, 0)), at(start + glm::dvec3(0, step, 0)),
                       at(start + glm::dvec3(0, 0, step))};
    for (int i = 0; i < maxSteps; ++i) {
        std::ranges::stable_sort(corners, {}, &Corner::cost);
        const Corner best = corners[0];
        Corner& worst = corners[3];
        if (worst.cost - best.cost <= tolerance * best.cost)
            break;

        const glm::dvec3 centre = (corners[0].point + corners[1].point + corners[2].point) / 3.0;
        const glm::dvec3 away = centre - worst.point;
        if (const Corner reflected = at(centre + away); reflected.cost < best.cost) {
            const Corner expanded = at(centre + 2.0 * away);
            worst = expanded.cost < reflected.cost ? expanded : reflected;
        } else if (reflected.cost < corners[2].cost) {
            worst = reflected;
        } else if (const Corner contracted = at(centre - 0.5 * away); contracted.cost < worst.cost) {
            worst = contracted;
        } else {
            for (std::size_t c = 1; c < corners.size(); ++c)
                corners[c] = at(0.5 * (corners[c].point + best.point));
        }
    }
    return std::ranges::min(corners, {}, &Corner::cost).point;
}

} // namespace ltc
