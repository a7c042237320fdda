#include "tessil/wardrobe/SampleGrid.h"

#include "tessil/data/Checks.h"

#include <glm/glm.hpp>

#include <algorithm>
#include <cmath>

namespace tessil {
namespace {

/// About the spacing of a garment's samples, so that a cell holds a few of them.
constexpr float kCellsPerReach = 4;
/// Meshes come from the network: one stray vertex must not make the grid huge.
constexpr double kMostCells = 1 << 20;

bool Finite(glm::vec3 point) {
    return std::isfinite(point.x) && std::isfinite(point.y) && std::isfinite(point.z);
}

int64_t Linear(glm::ivec3 cell, glm::ivec3 cells) {
    return (static_cast<int64_t>(cell.z) * cells.y + cell.y) * cells.x + cell.x;
}

/// Spreads each true cell to the cells within `radius` along one axis.
void Dilate(std::vector<uint8_t>& flags, glm::ivec3 cells, int axis, int radius) {
    const std::vector<uint8_t> before = flags;
    glm::ivec3 cell;
    for (cell.z = 0; cell.z < cells.z; ++cell.z) {
        for (cell.y = 0; cell.y < cells.y; ++cell.y) {
            for (cell.x = 0; cell.x < cells.x; ++cell.x) {
                if (!before[Linear(cell, cells)])
                    continue;
                glm::ivec3 other = cell;
                const int last = std::min(cell[axis] + radius, cells[axis] - 1);
                for (other[axis] = std::max(cell[axis] - radius, 0); other[axis] <= last; ++other[axis])
                    flags[Linear(other, cells)] = 1;
            }
        }
    }
}

} // namespace

SampleGrid::SampleGrid(std::span<const glm::vec3> points, float reach) : m_reach(reach) {
    glm::vec3 low(std::numeric_limits<float>::max()), high(std::numeric_limits<float>::lowest());
    for (const glm::vec3 point : points) {
        if (Finite(point)) {
            low = glm::min(low, point);
            high = glm::max(high, point);
        }
    }
    Require(glm::all(glm::lessThanEqual(low, high)), "There is no surface to bind to.");
    Require(reach > 0, "A grid needs a reach.");

    // A point within reach of a query lies at most `padding` cells away along each axis; the cells around the points
    // make every query outside the grid one that nothing is near. The counts are worked out in double, since those of
    // a stray point's distance need not fit an int.
    double cellSize = reach / kCellsPerReach;
    const glm::dvec3 extent = glm::dvec3(high) - glm::dvec3(low);
    int padding = 0;
    for (;;) {
        padding = static_cast<int>(std::ceil(reach / cellSize)) + 1;
        const glm::dvec3 cells = glm::floor(extent / cellSize) + 1.0 + 2.0 * padding;
        if (const double count = cells.x * cells.y * cells.z; count > kMostCells) {
            cellSize *= std::cbrt(count / kMostCells) * 1.01;
        } else {
            m_cells = glm::ivec3(cells);
            break;
        }
    }
    m_cellSize = static_cast<float>(cellSize);
    m_origin = low - static_cast<float>(padding) * m_cellSize;

    const auto cellOf = [&](glm::vec3 point) {
        return glm::clamp(glm::ivec3(glm::floor((point - m_origin) / m_cellSize)), glm::ivec3(0), m_cells - 1);
    };
    const int64_t cellCount = Linear(m_cells - 1, m_cells) + 1;
    std::vector<uint32_t> counts(cellCount + 1, 0);
    std::vector<uint8_t> occupied(cellCount, 0);
    for (const glm::vec3 point : points) {
        if (Finite(point)) {
            const int64_t cell = Linear(cellOf(point), m_cells);
            ++counts[cell + 1];
            occupied[cell] = 1;
        }
    }
    for (int axis = 0; axis < 3; ++axis)
        Dilate(occupied, m_cells, axis, padding);

    m_grid.resize(cellCount + 1);
    for (int64_t cell = 0; cell < cellCount; ++cell) {
        counts[cell + 1] += counts[cell];
        m_grid[cell] = {counts[cell], occupied[cell] != 0};
    }
    m_grid[cellCount] = {counts[cellCount], false};

    m_positions.resize(counts[cellCount]);
    m_indices.resize(counts[cellCount]);
    for (int i = 0; i < std::ssize(points); ++i) {
        if (Finite(points[i])) {
            const uint32_t slot = counts[Linear(cellOf(points[i]), m_cells)]++;
            m_positions[slot] = points[i];
            m_indices[slot] = i;
        }
    }
}

const SampleGrid::Cell& SampleGrid::At(glm::ivec3 cell) const {
    return m_grid[Linear(cell, m_cells)];
}

std::optional<PointTree::Neighbourhood> SampleGrid::Around(glm::vec3 position) const {
    const glm::vec3 local = (position - m_origin) / m_cellSize;
    // Also false for a coordinate that is no number.
    if (!glm::all(glm::greaterThanEqual(local, glm::vec3(0))) || !glm::all(glm::lessThan(local, glm::vec3(m_cells))))
        return std::nullopt;
    const glm::ivec3 centre = glm::min(glm::ivec3(local), m_cells - 1);
    if (!At(centre).nearSome)
        return std::nullopt;

    const glm::vec3 within = local - glm::vec3(centre);
    // Every point outside the first k rings of cells around the centre is farther than k cells and this.
    const glm::vec3 walls = glm::min(within, 1.0f - within);
    const float toWall = std::min({walls.x, walls.y, walls.z}) * m_cellSize;
    PointTree::Nearest nearest{glm::ivec3(m_indices.front())};
    const auto offerCell = [&](glm::ivec3 cell) {
        const int64_t at = Linear(cell, m_cells);
        for (uint32_t slot = m_grid[at].first; slot < m_grid[at + 1].first; ++slot) {
            const glm::vec3 offset = position - m_positions[slot];
            nearest.Offer(m_indices[slot], glm::dot(offset, offset));
        }
    };
    for (int ring = 0;; ++ring) {
        const glm::ivec3 first = glm::max(centre - ring, 0), last = glm::min(centre + ring, m_cells - 1);
        glm::ivec3 cell;
        for (cell.z = first.z; cell.z <= last.z; ++cell.z) {
            for (cell.y = first.y; cell.y <= last.y; ++cell.y) {
                if (std::abs(cell.z - centre.z) == ring || std::abs(cell.y - centre.y) == ring) {
                    for (cell.x = first.x; cell.x <= last.x; ++cell.x)
                        offerCell(cell);
                    continue;
                }
                if (centre.x - ring >= 0)
                    offerCell({centre.x - ring, cell.y, cell.z});
                if (ring > 0 && centre.x + ring < m_cells.x)
                    offerCell({centre.x + ring, cell.y, cell.z});
            }
        }

        const float cleared = static_cast<float>(ring) * m_cellSize + toWall;
        if (nearest.squared[2] <= cleared * cleared)
            break;
        if (cleared >= m_reach && nearest.squared[0] > m_reach * m_reach)
            return std::nullopt;
        if (glm::all(glm::equal(first, glm::ivec3(0))) && glm::all(glm::equal(last, m_cells - 1)))
            break;
    }
    if (nearest.squared[0] > m_reach * m_reach)
        return std::nullopt;
    return nearest.Blend();
}

} // namespace tessil
