#pragma once

#include "tools/content/art/Head.h"
#include "tools/content/art/RayCaster.h"

#include <cstdint>

namespace Sample {

/// One hair as a line of points from its root to its tip.
struct Strand {
    std::vector<glm::vec3> points;
    glm::vec2 uv{0}; ///< Where its root lies in the layout of the cards it was grown along.
};

/// A guide strand and the strands that follow it, each at a fixed offset from it.
struct StrandBundle {
    Strand guide;
    std::vector<glm::vec3> followerOffsets;
};

/// Draws the same numbers on every run and with every standard library.
class Dice {
public:
    explicit Dice(std::uint64_t seed) : m_state(seed) {}

    /// From 0 up to 1.
    float Next();

private:
    std::uint64_t m_state;
};

/// Points spread evenly over some triangles of a model, by their areas.
class SurfaceDraw {
public:
    explicit SurfaceDraw(const Model& model) : m_model(model) {}

    void Add(int triangle);
    bool empty() const { return m_triangles.empty(); }

    /// A point of one of the triangles; its corners are those of that triangle, which `triangle` gets.
    SurfacePoint Draw(Dice& dice, int* triangle = nullptr) const;

private:
    const Model& m_model;
    std::vector<int> m_triangles;
    std::vector<float> m_reach{0};
};

/// The nearest of many points, through a grid of cells.
class PointGrid {
public:
    PointGrid(std::vector<glm::vec3> points, float cell);

    /// The index of the nearest point within `reach`, or -1.
    int Nearest(glm::vec3 point, float reach) const;

    const std::vector<glm::vec3>& points() const { return m_points; }

private:
    glm::ivec3 CellOf(glm::vec3 point) const;

    std::vector<glm::vec3> m_points;
    float m_cell;
    std::map<std::tuple<int, int, int>, std::vector<int>> m_cells;
};

/// How deep a point lies in a closed skin, by its nearest triangle: negative outside.
class SkinDepth {
public:
    explicit SkinDepth(const Model& skin);

    /// Positive inside; far from the skin, a large negative value.
    float Depth(glm::vec3 point) const;

    /// Moves the point out along the skin's normal until it is `margin` outside.
    glm::vec3 Outside(glm::vec3 point, float margin) const;

private:
    struct Nearest {
        glm::vec3 point;
        glm::vec3 normal;
        float depth;
    };

    struct Triangle {
        glm::vec3 a, b, c;
        glm::vec3 na, nb, nc; ///< The skin's normals at the corners.
    };

    std::optional<Nearest> Find(glm::vec3 point) const;
    glm::ivec3 CellOf(glm::vec3 point) const;

    std::vector<Triangle> m_triangles;
    std::map<std::tuple<int, int, int>, std::vector<int>> m_cells;
};

/// Points along a line, its ends included, at even steps of length, except that the first `shorter` steps grow evenly
/// up to the others: from a step's share of 1 / (`shorter` + 1) of the others up to a full step.
std::vector<glm::vec3> Resampled(const std::vector<glm::vec3>& line, int count, int shorter = 0);

/// The length of a line of points.
float LengthOf(const std::vector<glm::vec3>& line);

/// Grows hair from the scalp along the combed cards of a hair style: each strand rises from its root to the card above
/// it and then runs along the cards' strands until it leaves them. Strands stay `margin` outside `skin`.
class StrandGrower {
public:
    StrandGrower(const Model& cards, const Head& head, const Model& skin, const Json& recipe);

    /// Roots spread evenly over the scalp that the cards cover, drawn from `dice`.
    std::vector<glm::vec3> Roots(int count, Dice& dice) const;

    /// The strand from `root`, with `count` points; at most `longest` long. None when no card lies above the root.
    std::optional<Strand> Grow(glm::vec3 root, int count, float longest) const;

    /// Followers of a guide at up to `spread` beside it, each of which stays outside the skin.
    StrandBundle Bundle(Strand guide, int followers, float spread, Dice& dice) const;

    const SkinDepth& skin() const { return m_skin; }

private:
    /// The combed direction of the cards near a point, and the nearest card vertex.
    std::optional<std::pair<glm::vec3, int>> Flow(glm::vec3 point) const;
    bool OnScalp(glm::vec3 position, glm::vec3 normal) const;
    std::optional<Hit> CardAbove(glm::vec3 position, glm::vec3 normal) const;

    const Model& m_cards;
    const Head& m_head;
    RayCaster m_caster;
    PointGrid m_cardPoints;
    SkinDepth m_skin;
    float m_margin;
    float m_step;
    float m_rise;
    float m_fall;
    float m_fallFrom;
    std::vector<glm::vec2> m_hairline;
};

/// The rotation that turns +x onto `direction`, with its +y as near `up` as it can be.
glm::quat FrameAlong(glm::vec3 direction, glm::vec3 up);

} // namespace Sample
