#include "tools/content/art/Strands.h"

#include "engine/math/Trigonometry.h"

#include <glm/gtx/quaternion.hpp>

#include <algorithm>
#include <array>
#include <limits>

namespace Sample {

float Dice::Next() {
    // SplitMix64.
    m_state += 0x9e3779b97f4a7c15ull;
    std::uint64_t z = m_state;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    z ^= z >> 31;
    return static_cast<float>(z >> 40) / static_cast<float>(1ull << 24);
}

void SurfaceDraw::Add(int triangle) {
    const glm::ivec3 t = m_model.triangles[triangle];
    const glm::vec3 a = m_model.vertices[t.x].position, b = m_model.vertices[t.y].position,
                    c = m_model.vertices[t.z].position;
    m_triangles.push_back(triangle);
    m_reach.push_back(m_reach.back() + glm::length(glm::cross(b - a, c - a)) * 0.5f);
}

SurfacePoint SurfaceDraw::Draw(Dice& dice, int* triangle) const {
    const float at = dice.Next() * m_reach.back();
    const size_t i = std::min<size_t>(std::ranges::upper_bound(m_reach, at) - m_reach.begin(), m_reach.size() - 1) - 1;
    float u = dice.Next(), v = dice.Next();
    if (u + v > 1) {
        u = 1 - u;
        v = 1 - v;
    }
    if (triangle)
        *triangle = m_triangles[i];
    return {m_model.triangles[m_triangles[i]], {1 - u - v, u, v}};
}

PointGrid::PointGrid(std::vector<glm::vec3> points, float cell) : m_points(std::move(points)), m_cell(cell) {
    for (int i = 0; i < static_cast<int>(m_points.size()); ++i) {
        const glm::ivec3 c = CellOf(m_points[i]);
        m_cells[{c.x, c.y, c.z}].push_back(i);
    }
}

glm::ivec3 PointGrid::CellOf(glm::vec3 point) const {
    return glm::ivec3(glm::floor(point / m_cell));
}

int PointGrid::Nearest(glm::vec3 point, float reach) const {
    const glm::ivec3 low = CellOf(point - reach), high = CellOf(point + reach);
    int best = -1;
    float nearest = reach * reach;
    for (int x = low.x; x <= high.x; ++x) {
        for (int y = low.y; y <= high.y; ++y) {
            for (int z = low.z; z <= high.z; ++z) {
                const auto found = m_cells.find({x, y, z});
                if (found == m_cells.end())
                    continue;
                for (const int i : found->second) {
                    const glm::vec3 d = m_points[i] - point;
                    if (const float squared = glm::dot(d, d); squared < nearest || (squared == nearest && i < best)) {
                        nearest = squared;
                        best = i;
                    }
                }
            }
        }
    }
    return best;
}

namespace {

constexpr float kSkinReach = 0.03f;
/// How far a strand may lie off the surface of the cards that it follows.
constexpr float kLeeway = 0.004f;
/// How many of a strand's first segments are shorter than the rest.
constexpr int kShorterSteps = 1;

std::vector<glm::vec3> PositionsOf(const Model& model) {
    std::vector<glm::vec3> positions;
    for (const Vertex& vertex : model.vertices)
        positions.push_back(vertex.position);
    return positions;
}

} // namespace

namespace {

/// The shares of the corners in a point of the triangle's plane.
glm::vec3 SharesAt(glm::vec3 p, glm::vec3 a, glm::vec3 b, glm::vec3 c) {
    const glm::vec3 normal = glm::cross(b - a, c - a);
    const float whole = glm::dot(normal, normal);
    const float u = glm::dot(glm::cross(c - b, p - b), normal) / whole;
    const float v = glm::dot(glm::cross(a - c, p - c), normal) / whole;
    return {u, v, 1 - u - v};
}

/// The point of a triangle nearest to `p`.
glm::vec3 NearestOnTriangle(glm::vec3 p, glm::vec3 a, glm::vec3 b, glm::vec3 c) {
    const glm::vec3 normal = glm::cross(b - a, c - a);
    const glm::vec3 inPlane = p - normal * (glm::dot(p - a, normal) / glm::dot(normal, normal));
    const auto inside = [&](glm::vec3 from, glm::vec3 to) {
        return glm::dot(glm::cross(to - from, inPlane - from), normal) >= 0;
    };
    if (inside(a, b) && inside(b, c) && inside(c, a))
        return inPlane;
    const auto onEdge = [&](glm::vec3 from, glm::vec3 to) {
        return from +
               (to - from) * glm::clamp(glm::dot(p - from, to - from) / glm::dot(to - from, to - from), 0.0f, 1.0f);
    };
    const std::array candidates{onEdge(a, b), onEdge(b, c), onEdge(c, a)};
    return *std::ranges::min_element(candidates, {}, [&](glm::vec3 q) { return glm::distance(p, q); });
}

constexpr float kSkinCell = 0.02f;

} // namespace

SkinDepth::SkinDepth(const Model& skin) {
    for (const glm::ivec3 t : skin.triangles) {
        const glm::vec3 a = skin.vertices[t.x].position, b = skin.vertices[t.y].position,
                        c = skin.vertices[t.z].position;
        if (glm::length(glm::cross(b - a, c - a)) < 1e-12f)
            continue;
        const int index = static_cast<int>(m_triangles.size());
        m_triangles.push_back(
            {a, b, c, skin.vertices[t.x].normal, skin.vertices[t.y].normal, skin.vertices[t.z].normal});
        const glm::ivec3 low = CellOf(glm::min(a, glm::min(b, c)) - kSkinReach);
        const glm::ivec3 high = CellOf(glm::max(a, glm::max(b, c)) + kSkinReach);
        for (int x = low.x; x <= high.x; ++x)
            for (int y = low.y; y <= high.y; ++y)
                for (int z = low.z; z <= high.z; ++z)
                    m_cells[{x, y, z}].push_back(index);
    }
}

glm::ivec3 SkinDepth::CellOf(glm::vec3 point) const {
    return glm::ivec3(glm::floor(point / kSkinCell));
}

std::optional<SkinDepth::Nearest> SkinDepth::Find(glm::vec3 point) const {
    const glm::ivec3 cell = CellOf(point);
    const auto found = m_cells.find({cell.x, cell.y, cell.z});
    if (found == m_cells.end())
        return std::nullopt;
    std::optional<Nearest> best;
    float nearest = kSkinReach;
    for (const int index : found->second) {
        const Triangle& t = m_triangles[index];
        const glm::vec3 q = NearestOnTriangle(point, t.a, t.b, t.c);
        if (const float distance = glm::distance(point, q); distance < nearest) {
            // The skin's smooth normal there tells the sides apart also where the nearest point is on an edge.
            const glm::vec3 w = SharesAt(q, t.a, t.b, t.c);
            const glm::vec3 normal = glm::normalize(t.na * w.x + t.nb * w.y + t.nc * w.z);
            nearest = distance;
            best = Nearest{q, normal, glm::dot(point - q, normal) < 0 ? distance : -distance};
        }
    }
    return best;
}

float SkinDepth::Depth(glm::vec3 point) const {
    const auto nearest = Find(point);
    return nearest ? nearest->depth : -kSkinReach;
}

glm::vec3 SkinDepth::Outside(glm::vec3 point, float margin) const {
    // The nearest triangle changes as the point moves, so a few steps settle it.
    for (int step = 0; step < 6; ++step) {
        const auto nearest = Find(point);
        if (!nearest || nearest->depth <= -margin)
            return point;
        point += nearest->normal * (nearest->depth + margin);
    }
    return point;
}

float LengthOf(const std::vector<glm::vec3>& line) {
    float length = 0;
    for (size_t i = 1; i < line.size(); ++i)
        length += glm::distance(line[i - 1], line[i]);
    return length;
}

std::vector<glm::vec3> Resampled(const std::vector<glm::vec3>& line, int count, int shorter) {
    const auto share = [&](int step) { return std::min(1.0f, static_cast<float>(step + 1) / (shorter + 1.0f)); };
    float steps = 0;
    for (int i = 0; i + 1 < count; ++i)
        steps += share(i);
    const float total = LengthOf(line);
    std::vector<glm::vec3> points{line.front()};
    size_t segment = 1;
    float walked = 0;
    float reached = 0;
    for (int i = 1; i + 1 < count; ++i) {
        reached += share(i - 1);
        const float wanted = total * reached / steps;
        while (segment + 1 < line.size() && walked + glm::distance(line[segment - 1], line[segment]) < wanted) {
            walked += glm::distance(line[segment - 1], line[segment]);
            ++segment;
        }
        const float piece = glm::distance(line[segment - 1], line[segment]);
        const float t = piece > 0 ? glm::clamp((wanted - walked) / piece, 0.0f, 1.0f) : 0.0f;
        points.push_back(glm::mix(line[segment - 1], line[segment], t));
    }
    points.push_back(line.back());
    return points;
}

glm::quat FrameAlong(glm::vec3 direction, glm::vec3 up) {
    const glm::vec3 x = glm::normalize(direction);
    glm::vec3 z = glm::cross(x, up);
    if (glm::length(z) < 1e-4f)
        z = glm::cross(x, std::abs(x.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0));
    z = glm::normalize(z);
    const glm::vec3 y = glm::cross(z, x);
    return glm::normalize(glm::quat_cast(glm::mat3(x, y, z)));
}

StrandGrower::StrandGrower(const Model& cards, const Head& head, const Model& skin, const Json& recipe)
    : m_cards(cards), m_head(head), m_caster(cards), m_cardPoints(PositionsOf(cards), 0.02f), m_skin(skin),
      m_margin(recipe.at("margin")), m_step(recipe.at("step")), m_rise(recipe.at("rise")), m_fall(recipe.at("fall")),
      m_fallFrom(recipe.at("split")) {
    for (const Json& point : recipe.at("hairline"))
        m_hairline.emplace_back(point.at(0).get<float>(), point.at(1).get<float>());
}

bool StrandGrower::OnScalp(glm::vec3 position, glm::vec3 normal) const {
    // The hairline's height in face space, by the direction round the middle of the head, 0 at the front.
    const glm::vec3 face = m_head.ToFace(position);
    const float around = glm::degrees(engine::Atan2(std::abs(face.x), face.z + 90.0f));
    float height = m_hairline.back().y;
    for (size_t i = 1; i < m_hairline.size(); ++i) {
        if (around <= m_hairline[i].x) {
            const float t = (around - m_hairline[i - 1].x) / (m_hairline[i].x - m_hairline[i - 1].x);
            height = glm::mix(m_hairline[i - 1].y, m_hairline[i].y, glm::clamp(t, 0.0f, 1.0f));
            break;
        }
    }
    return face.y > height && CardAbove(position, normal).has_value();
}

std::optional<Hit> StrandGrower::CardAbove(glm::vec3 position, glm::vec3 normal) const {
    // Straight out first; then leaning a little each way, past the slits between neighbouring cards.
    const glm::vec3 across =
        glm::normalize(glm::cross(normal, std::abs(normal.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0)));
    const glm::vec3 up = glm::cross(across, normal);
    for (const glm::vec2 lean : {glm::vec2(0), {0.35f, 0}, {-0.35f, 0}, {0, 0.35f}, {0, -0.35f}}) {
        const glm::vec3 direction = glm::normalize(normal + across * lean.x + up * lean.y);
        if (auto hit = m_caster.Cast(position + normal * 1e-3f, direction, 0.05f))
            return hit;
    }
    return std::nullopt;
}

std::vector<glm::vec3> StrandGrower::Roots(int count, Dice& dice) const {
    const Model& scalp = m_head.face();
    SurfaceDraw covered(scalp);
    for (int i = 0; i < static_cast<int>(scalp.triangles.size()); ++i) {
        const glm::ivec3 t = scalp.triangles[i];
        const Vertex &a = scalp.vertices[t.x], &b = scalp.vertices[t.y], &c = scalp.vertices[t.z];
        if (OnScalp((a.position + b.position + c.position) / 3.0f, glm::normalize(a.normal + b.normal + c.normal)))
            covered.Add(i);
    }
    const auto draw = [&] { return scalp.At(covered.Draw(dice), &Vertex::position); };
    // Of a few candidates, each root takes the one farthest from the roots before it, so that no patch stays bare.
    constexpr int kCandidates = 8;
    std::vector<glm::vec3> roots;
    while (static_cast<int>(roots.size()) < count && !covered.empty()) {
        glm::vec3 best{0};
        float farthest = -1;
        for (int k = 0; k < kCandidates; ++k) {
            const glm::vec3 candidate = draw();
            float nearest = std::numeric_limits<float>::max();
            for (const glm::vec3& root : roots)
                nearest = std::min(nearest, glm::distance(root, candidate));
            if (nearest > farthest) {
                farthest = nearest;
                best = candidate;
            }
        }
        roots.push_back(best);
    }
    return roots;
}

std::optional<std::pair<glm::vec3, int>> StrandGrower::Flow(glm::vec3 point) const {
    const int nearest = m_cardPoints.Nearest(point, 0.015f);
    if (nearest < 0)
        return std::nullopt;
    return std::pair{glm::normalize(glm::vec3(m_cards.vertices[nearest].tangent)), nearest};
}

std::optional<Strand> StrandGrower::Grow(glm::vec3 root, int count, float longest) const {
    const Vertex& skinNear = m_head.face().Nearest(root);
    const glm::vec3 normal = glm::normalize(skinNear.normal);
    const auto hit = CardAbove(root, normal);
    if (!hit)
        return std::nullopt;
    Strand strand;
    strand.uv = m_cards.At(hit->point, &Vertex::uv);
    // Straight above the root, at the height of the card that covers it, even where it was found leaning.
    const glm::vec3 gap = normal * glm::dot(m_cards.At(hit->point, &Vertex::position) - root, normal);
    const glm::vec3 start = root + gap;

    // Along the cards' combed strands, snapped back onto the nearest card after every step.
    std::vector<glm::vec3> path{start};
    glm::vec3 heading{0};
    float length = 0;
    while (length < longest) {
        const auto flow = Flow(path.back());
        if (!flow)
            break;
        glm::vec3 direction = flow->first;
        if (glm::dot(direction, heading) < 0)
            direction = -direction;
        const Vertex& card = m_cards.vertices[flow->second];
        // Below the head, and down the back of it, the hair falls rather than parting the way the cards were painted:
        // it keeps to the cards front to back but does not drift sideways with them.
        const glm::vec3 face = m_head.ToFace(path.back());
        const float behind = glm::smoothstep(-130.0f, -170.0f, face.z) * glm::smoothstep(60.0f, 30.0f, face.y) *
                             glm::smoothstep(70.0f, 40.0f, std::abs(face.x));
        const float falls =
            std::max(behind, m_fall * glm::smoothstep(m_fallFrom + 0.05f, m_fallFrom - 0.05f, path.back().y));
        const glm::vec3 upright = glm::normalize(card.normal * glm::vec3(0, 1, 1) + glm::vec3(0, 0, 1e-3f));
        const glm::vec3 cardNormal = glm::normalize(glm::mix(glm::normalize(card.normal), upright, behind));
        const glm::vec3 down = glm::vec3(0, -1, 0) - upright * -upright.y;
        direction -= cardNormal * glm::dot(direction, cardNormal);
        if (glm::length(direction) < 1e-4f)
            break;
        direction = glm::mix(glm::normalize(direction), glm::normalize(down), falls);
        if (glm::length(direction) < 1e-4f)
            break;
        heading = glm::length(heading) > 0 ? glm::normalize(glm::mix(heading, glm::normalize(direction), 0.5f))
                                           : glm::normalize(direction);
        // Only drawn back when it strays from the card, so that where two cards meet at an angle it keeps its way.
        glm::vec3 next = path.back() + heading * m_step;
        const float off = glm::dot(next - card.position, cardNormal);
        next -= cardNormal * (off - glm::clamp(off, -kLeeway, kLeeway));
        length += glm::distance(next, path.back());
        path.push_back(next);
    }
    if (path.size() < 3)
        return std::nullopt;

    // From the root the strand rises to the cards gradually, lying close over the scalp at first.
    std::vector<glm::vec3> line{root + normal * (m_margin * 0.5f)};
    float walked = 0;
    for (size_t i = 0; i < path.size(); ++i) {
        if (i > 0)
            walked += glm::distance(path[i - 1], path[i]);
        const float lowered = 1 - glm::smoothstep(0.0f, m_rise, walked);
        line.push_back(m_skin.Outside(path[i] - gap * lowered, m_margin));
    }
    // The first segment, which leaves the scalp where the strand curves round the head, is half as long as the
    // others: at even steps it stood off the crown's side as a straight chord, bent sharply where the next went on.
    // Further down the segments stay about as long as even steps make them, which the collision is tuned for.
    strand.points = Resampled(line, count, kShorterSteps);
    std::vector<glm::vec3>& points = strand.points;
    for (size_t i = 1; i < points.size(); ++i)
        points[i] = m_skin.Outside(points[i], m_margin);
    // Over a rounded shoulder the straight segment between two points cuts in: lift both ends as far as its middle.
    for (int pass = 0; pass < 3; ++pass) {
        for (size_t i = 1; i < points.size(); ++i) {
            const glm::vec3 middle = (points[i - 1] + points[i]) * 0.5f;
            const glm::vec3 lift = m_skin.Outside(middle, m_margin * 0.5f) - middle;
            if (i > 1)
                points[i - 1] += lift;
            points[i] += lift;
        }
    }
    return strand;
}

StrandBundle StrandGrower::Bundle(Strand guide, int followers, float spread, Dice& dice) const {
    StrandBundle bundle{std::move(guide), {}};
    const std::vector<glm::vec3>& points = bundle.guide.points;
    const glm::vec3 along = glm::normalize(points[1] - points[0]);
    const glm::vec3 normal = glm::normalize(m_head.face().Nearest(points[0]).normal);
    glm::vec3 side = glm::cross(along, normal);
    side = glm::length(side) > 1e-4f ? glm::normalize(side) : glm::vec3(1, 0, 0);
    for (int k = 0; k < followers; ++k) {
        // Beside the guide, a little above it rather than below, and nearer as long as any point would be inside.
        // One draw at a time: the calls of one expression run in no fixed order, and GCC takes them in another on
        // arm64 than on x86-64.
        const float lift = dice.Next();
        const float aside = dice.Next() * 2 - 1;
        glm::vec3 offset = side * aside * spread + normal * lift * spread * 0.3f;
        for (int attempt = 0; attempt < 6; ++attempt) {
            bool clear = true;
            for (size_t i = 1; i < points.size() && clear; ++i) {
                clear = m_skin.Depth(points[i] + offset) < -m_margin * 0.5f &&
                        m_skin.Depth((points[i - 1] + points[i]) * 0.5f + offset) < -m_margin * 0.25f;
            }
            if (clear)
                break;
            offset *= attempt < 4 ? 0.5f : 0.0f;
        }
        bundle.followerOffsets.push_back(offset);
    }
    return bundle;
}

} // namespace Sample
