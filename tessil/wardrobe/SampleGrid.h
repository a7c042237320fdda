#pragma once

#include "tessil/shaping/PointTree.h"

#include <optional>
#include <span>
#include <vector>

namespace tessil {

/// Finds the nearest of a fixed set of points that lie within a reach set at construction, as PointTree does, but by
/// walking a uniform grid outwards from the query. Nearby queries then look at a few points each, and one out of reach
/// costs one look-up.
class SampleGrid {
public:
    /// Throws when no point is a number. Points far apart make the cells coarser, not the grid larger.
    SampleGrid(std::span<const glm::vec3> points, float reach);

    /// What PointTree::Around gives for the same points, or nothing when none lies within the reach.
    std::optional<PointTree::Neighbourhood> Around(glm::vec3 position) const;

private:
    struct Cell {
        uint32_t first;
        /// False where no point lies within the reach of any place in the cell.
        bool nearSome;
    };

    const Cell& At(glm::ivec3 cell) const;

    float m_reach;
    float m_cellSize;
    glm::vec3 m_origin;
    glm::ivec3 m_cells;
    /// One more than there are cells, so that each cell's points end where the next one's begin.
    std::vector<Cell> m_grid;
    /// Cell by cell.
    std::vector<glm::vec3> m_positions;
    std::vector<int> m_indices;
};

} // namespace tessil
