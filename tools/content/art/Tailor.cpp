#include "tools/content/art/Tailor.h"

#include "engine/math/Trigonometry.h"
#include "tools/content/art/Dent.h"
#include "tools/content/art/RayCaster.h"

#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <set>

namespace Sample {
namespace {

/// How far under a surface a garment may have sunk and still be found.
constexpr float kSunk = 0.015f;

/// At the waist and below, the arms of the bound figure lie further out than this.
constexpr float kTrunkHalfWidth = 0.25f;

/// The trunk is round about a vertical line this far in front of the figure's middle.
constexpr float kTrunkAxisZ = 0.03f;

/// Where `garment` lies over a vertex of something worn beneath it; negative when it has sunk below the vertex.
std::optional<Hit> Above(const RayCaster& garment, const Vertex& vertex, float reach) {
    auto hit = garment.Cast(vertex.position - vertex.normal * kSunk, vertex.normal, kSunk + reach);
    if (!hit || !hit->fromBehind)
        return std::nullopt;
    hit->distance -= kSunk;
    return hit;
}

/// Lets a garment out until it clears `under` by `gap`. A push reaches all cloth nearby, so that it drapes over bumps
/// and its plackets, collars and buttons move together.
void LetOut(Model& garment, const Model& under, float gap) {
    constexpr float kDrape = 0.05f;
    constexpr float kSettled = 0.0002f;
    struct Push {
        glm::vec3 at;
        glm::vec3 direction;
        float depth;
    };
    std::vector<Vertex> probes = under.vertices;
    for (const glm::ivec3 triangle : under.triangles) {
        const SurfacePoint middle{triangle, glm::vec3(1.0f / 3)};
        const glm::vec3 position = under.At(middle, &Vertex::position);
        if (glm::distance(position, under.vertices[triangle.x].position) > kDrape / 5)
            probes.push_back({position, glm::normalize(under.At(middle, &Vertex::normal))});
    }
    for (int round = 0; round < 6; ++round) {
        const RayCaster caster(garment);
        std::vector<Push> pushes;
        for (const Vertex& vertex : probes)
            if (const auto hit = Above(caster, vertex, gap - kSettled))
                pushes.push_back({garment.At(hit->point, &Vertex::position), vertex.normal, gap - hit->distance});
        for (Vertex& vertex : garment.vertices) {
            glm::vec3 sum(0);
            float total = 0;
            float deepest = 0;
            for (const Push& push : pushes) {
                const glm::vec3 apart = (vertex.position - push.at) / kDrape;
                const float near = std::max(1 - glm::dot(apart, apart), 0.0f);
                const float depth = push.depth * near * near;
                sum += push.direction * depth;
                total += depth;
                deepest = std::max(deepest, depth);
            }
            if (total > 0)
                vertex.position += sum * (0.7f * deepest / total);
        }
    }
}

/// Irons out the cloth within `radius` of a point and of its mirror image.
void Iron(Model& garment, glm::vec3 centre, float radius) {
    for (int round = 0; round < 4; ++round) {
        std::map<int, glm::vec4> neighbours;
        for (const glm::ivec3 triangle : garment.triangles) {
            const glm::vec4 middle(garment.At({triangle, glm::vec3(1.0f / 3)}, &Vertex::position), 1);
            for (int corner = 0; corner < 3; ++corner)
                neighbours.try_emplace(garment.vertices[triangle[corner]].weld, 0.0f).first->second += middle;
        }
        for (Vertex& vertex : garment.vertices) {
            const glm::vec3 folded(std::copysign(vertex.position.x, centre.x), vertex.position.y, vertex.position.z);
            const glm::vec4 sum = neighbours.at(vertex.weld);
            vertex.position = glm::mix(glm::vec3(sum) / sum.w, vertex.position,
                                       glm::smoothstep(radius / 2, radius, glm::distance(folded, centre)));
        }
    }
}

/// Draws shoulders and sleeves above the height `from` in, towards a distance of `ease` from the skin.
void TakeIn(Model& garment, const Model& skin, float from, float ease) {
    for (Vertex& vertex : garment.vertices) {
        const Vertex& under = skin.Nearest(vertex.position);
        const float slack = std::max(glm::dot(vertex.position - under.position, under.normal) - ease, 0.0f);
        const float sleeve = glm::smoothstep(0.09f, 0.14f, std::abs(vertex.position.x));
        vertex.position -=
            under.normal * 0.7f * slack * sleeve * glm::smoothstep(from - 0.04f, from + 0.04f, vertex.position.y);
    }
}

/// Stretches the part below the height `from`, so that the hem ends `by` lower and moves with what it then covers.
void Lengthen(Model& garment, const Model& skin, float from, float by) {
    float hem = from;
    for (const Vertex& vertex : garment.vertices)
        hem = std::min(hem, vertex.position.y);
    const Model trunk = skin.Where([](const Vertex& vertex) { return std::abs(vertex.position.x) < kTrunkHalfWidth; });
    for (Vertex& vertex : garment.vertices) {
        if (vertex.position.y >= from || std::abs(vertex.position.x) >= kTrunkHalfWidth)
            continue;
        vertex.position.y -= by * glm::smoothstep(0.0f, 0.8f, (from - vertex.position.y) / (from - hem));
        vertex.weights = trunk.Nearest(vertex.position).weights;
    }
}

/// Closes a vent down the middle of the back: open edges `within` reach of the middle meet there.
void SewVent(Model& garment, float within) {
    const std::vector<glm::vec3> rim = garment.Rim();
    for (Vertex& vertex : garment.vertices)
        if (vertex.position.z < 0 && std::abs(vertex.position.x) < within &&
            std::ranges::count(rim, vertex.position) > 0)
            vertex.position.x = 0;
}

/// Averages the weights below the height `from`, so that cloth which spans both legs hangs between them.
void Hang(Model& garment, float from, float radius) {
    const std::vector<Vertex> before = garment.vertices;
    for (Vertex& vertex : garment.vertices) {
        const float reach = radius * glm::smoothstep(0.0f, 0.15f, from - vertex.position.y) + 1e-4f;
        Weights sum;
        for (const Vertex& other : before)
            if (const float near = 1 - glm::distance(other.position, vertex.position) / reach; near > 0)
                for (const auto& [bone, share] : other.weights)
                    sum[bone] += share * near;
        vertex.weights = Strongest(sum);
    }
}

/// Lets the cloth around the trunk fall from the height `top` to `bottom`: it leaves the hollow between them by
/// `share`.
void Drape(Model& garment, float top, float bottom, float share) {
    constexpr float kLayers = 0.015f; // Plackets and buttons lie this near to the cloth; sleeves do not.
    const RayCaster caster(garment);
    for (Vertex& vertex : garment.vertices) {
        const float height = vertex.position.y;
        if (height <= bottom || height >= top)
            continue;
        const glm::vec3 spoke(vertex.position.x, 0, vertex.position.z - kTrunkAxisZ);
        const glm::vec3 outwards = glm::normalize(spoke);
        const auto cloth = [&](float y) { return caster.Cast({0, y, kTrunkAxisZ}, outwards, kTrunkHalfWidth); };
        const auto above = cloth(top);
        const auto below = cloth(bottom);
        const auto here = cloth(height);
        const float radius = here ? here->distance : glm::length(spoke);
        if (!above || !below || glm::length(spoke) > radius + kLayers)
            continue;
        const float taut = glm::mix(below->distance, above->distance, (height - bottom) / (top - bottom));
        vertex.position += outwards * share * std::max(taut - radius, 0.0f);
    }
}

/// A skirt cut as one ring of cloth, open at the back seam of its layout. From the waist down to the hips it follows
/// the body, but never reaches in below a wider part; from there it flares out to the hem in soft folds, never nearer
/// than `ease` to the legs. It moves as the skin of the yoke does, so that it also grows with the hips.
Model Flared(const Model& skin, const Json& cut) {
    constexpr float kSampling = 0.005f;
    const float waist = cut.at("waist");
    const float hips = cut.at("hips");
    const float hem = cut.at("hem");
    const float flare = cut.at("flare");
    const float folds = cut.at("folds");
    const float depth = cut.at("depth");
    const float ease = cut.at("ease");
    const glm::vec2 artUv = ToVec2(cut.at("artAt"));
    const glm::ivec2 cells(ToVec2(cut.at("cells")));
    const RayCaster caster(skin);
    const Model trunk = skin.Where([](const Vertex& vertex) { return std::abs(vertex.position.x) < kTrunkHalfWidth; });
    const auto outwards = [](float angle) { return glm::vec3(std::sin(angle), 0, std::cos(angle)); };
    // Seen from outside, so that a ray meets the outside of the thighs and not the inside between them, and from
    // within the arms.
    const auto outermost = [&](float angle, float height) {
        const glm::vec3 from = glm::vec3(0, height, kTrunkAxisZ) + outwards(angle) * kTrunkHalfWidth;
        const auto hit = caster.Cast(from, -outwards(angle), kTrunkHalfWidth);
        return hit ? kTrunkHalfWidth - hit->distance : 0.0f;
    };
    const auto yoke = [&](float angle, float height) {
        float radius = 0;
        for (float y = waist; y >= height - kSampling / 2; y -= kSampling)
            if (const auto hit = caster.Cast({0, y, kTrunkAxisZ}, outwards(angle), kTrunkHalfWidth))
                radius = std::max(radius, hit->distance);
        return glm::vec3(0, height, kTrunkAxisZ) + outwards(angle) * radius;
    };
    Model skirt = Sheet(cells, [&](glm::vec2 uv) {
        const float angle = glm::pi<float>() * (2 * uv.x - 1);
        const float height = glm::mix(hem, waist, uv.y);
        const float fall = glm::clamp((hips - height) / (hips - hem), 0.0f, 1.0f);
        const glm::vec3 seat = yoke(angle, std::max(height, hips));
        const float radius = glm::length(glm::vec2(seat.x, seat.z - kTrunkAxisZ)) +
                             std::max(hips - height, 0.0f) * flare + depth * fall * std::cos(folds * angle);
        Vertex vertex;
        vertex.position =
            glm::vec3(0, height, kTrunkAxisZ) +
            outwards(angle) * std::max(radius, outermost(angle, height) + ease * glm::smoothstep(0.0f, 0.3f, fall));
        vertex.artUv = artUv;
        vertex.weights = trunk.Nearest(seat).weights;
        return vertex;
    });
    for (int row = 0; row <= cells.y; ++row)
        skirt.vertices[row * (cells.x + 1) + cells.x].weld = skirt.vertices[row * (cells.x + 1)].weld;
    // Seen from outside, u runs leftwards round the figure: the sheet would face inwards.
    for (glm::ivec3& triangle : skirt.triangles)
        std::swap(triangle.y, triangle.z);
    skirt.ComputeNormals();
    return skirt;
}

/// The highest point of the garment above the height `from` in each direction round the neck, where a collar that is
/// folded over meets the neck. Where that lies more than `depth` below the top, the collar has ended.
std::vector<glm::vec3> Fold(const Model& garment, float from, float depth) {
    constexpr int kDirections = 48;
    glm::vec3 centre(0);
    int count = 0;
    for (const Vertex& vertex : garment.vertices)
        if (vertex.position.y >= from) {
            centre += vertex.position;
            ++count;
        }
    centre /= std::max(count, 1);
    std::map<int, glm::vec3> highest;
    for (const Vertex& vertex : garment.vertices) {
        if (vertex.position.y < from)
            continue;
        const glm::vec3 spoke = vertex.position - centre;
        const int direction =
            static_cast<int>(std::floor((engine::Atan2(spoke.x, spoke.z) / glm::pi<float>() + 1) * kDirections / 2));
        const auto [top, added] = highest.try_emplace(direction, vertex.position);
        if (!added && vertex.position.y > top->second.y)
            top->second = vertex.position;
    }
    float top = from;
    for (const auto& [direction, point] : highest)
        top = std::max(top, point.y);
    std::vector<glm::vec3> fold;
    for (const auto& [direction, point] : highest)
        if (point.y > top - depth)
            fold.push_back(point);
    return fold;
}

/// Seats the collar, above the height `from`, `gap` clear of the skin and makes it move as the skin under it does. A
/// band that stood off the neck would show its inside beside it, so within `band` of the neckline the collar is drawn
/// in until it lies only `hug` clear, and its edge half that. The neckline is the open edge, or the `fold` of a collar
/// folded over, which lies within that depth of its top. Whatever lies over another layer of the garment, the outside
/// of a fold or a collar laid over the shoulders, moves with the layer beneath it; within `close` of the neckline it
/// closes up on that layer, `hug` over it.
void SeatCollar(Model& garment, const Model& skin, float from, float gap, float band, float hug,
                std::optional<float> fold, float close) {
    constexpr float kNeighbours = 0.008f;
    constexpr float kOwnSurface = 0.0003f; // Rays start this far in, so as not to meet their own corner.
    struct Seat {
        Vertex& vertex;
        glm::vec3 normal;
        Hit under;
        float clearance;
        std::optional<Hit> layer; // Of the garment itself, beneath this point.
        float target = 0;
        float move = 0;
    };
    const RayCaster caster(skin);
    const RayCaster layers(garment);
    std::vector<glm::vec3> neckline = fold ? Fold(garment, from, *fold) : garment.Rim();
    std::erase_if(neckline, [&](glm::vec3 point) { return point.y < from; });
    std::vector<Seat> seats;
    std::map<int, size_t> seatOf;
    for (size_t i = 0; i < garment.vertices.size(); ++i) {
        Vertex& vertex = garment.vertices[i];
        if (vertex.position.y < from)
            continue;
        const glm::vec3 normal = skin.Nearest(vertex.position).normal;
        const auto under = caster.Cast(vertex.position + normal * kSunk, -normal, 3 * kSunk);
        if (!under)
            continue;
        const float clearance = under->distance - kSunk;
        seatOf[static_cast<int>(i)] = seats.size();
        seats.push_back({vertex, normal, *under, clearance,
                         layers.Cast(vertex.position - normal * kOwnSurface, -normal, clearance - kOwnSurface)});
        const float apart = DistanceToNearest(neckline, vertex.position);
        seats.back().target = glm::mix(hug * glm::mix(0.5f, 1.0f, glm::smoothstep(0.0f, band / 4, apart)), gap,
                                       glm::smoothstep(band / 2, band, apart));
    }
    const auto near = [&](const Seat& seat, const Seat& other) {
        return other.layer
                   ? 0.0f
                   : std::max(1 - glm::distance(seat.vertex.position, other.vertex.position) / kNeighbours, 0.0f);
    };
    // The innermost layer is drawn in where it is near the neckline, and elsewhere only lifted to its target.
    std::vector<float> moves;
    for (const Seat& seat : seats) {
        float innermost = seat.clearance;
        for (const Seat& other : seats)
            if (near(seat, other) > 0)
                innermost = std::min(innermost, other.clearance);
        const float away = glm::smoothstep(band / 2, band, DistanceToNearest(neckline, seat.vertex.position));
        moves.push_back(glm::mix(seat.target - innermost, std::max(seat.target - seat.clearance, 0.0f), away));
    }
    // Averaged over the neighbourhood, so that the neckline stays a smooth curve; never closer than it must be.
    for (size_t i = 0; i < seats.size(); ++i) {
        Seat& seat = seats[i];
        float sum = 0;
        float total = 0;
        for (size_t j = 0; j < seats.size(); ++j) {
            sum += moves[j] * near(seat, seats[j]);
            total += near(seat, seats[j]);
        }
        seat.move = std::max(total > 0 ? sum / total : moves[i], seat.target - seat.clearance);
    }
    // Outer layers follow what lies beneath them, inner ones first. Near the neckline they close up on it, or the
    // inside of the fold would show where the collar ends.
    std::vector<Seat*> outer;
    for (Seat& seat : seats)
        if (seat.layer)
            outer.push_back(&seat);
    std::ranges::sort(outer, {}, &Seat::clearance);
    for (Seat* seat : outer) {
        float move = 0;
        for (int corner = 0; corner < 3; ++corner)
            if (const auto beneath = seatOf.find(seat->layer->point.corners[corner]); beneath != seatOf.end())
                move += seats[beneath->second].move * seat->layer->point.shares[corner];
        const float apart = seat->layer->distance + kOwnSurface;
        const float closing =
            close > 0 ? 1 - glm::smoothstep(close / 2, close, DistanceToNearest(neckline, seat->vertex.position)) : 0;
        seat->move = std::max(move - std::max(apart - hug, 0.0f) * closing, seat->target - seat->clearance);
    }
    for (Seat& seat : seats) {
        seat.vertex.position += seat.normal * seat.move;
        Weights weights;
        for (int corner = 0; corner < 3; ++corner)
            for (const auto& [bone, share] : skin.vertices[seat.under.point.corners[corner]].weights)
                weights[bone] += share * seat.under.point.shares[corner];
        seat.vertex.weights = Strongest(weights);
    }
}

/// Rounds the hair that lies on the scalp, whose pieces have their middles above the height `from`. The loose ribbons
/// on it are dropped: they would only put corners into the head's outline.
Model WithSmoothCap(const Model& hair, float from) {
    constexpr size_t kRibbonTriangles = 100;
    Model cap;
    Model rest;
    for (const Model& island : hair.Islands()) {
        if (island.Centre().y < from)
            rest.Append(island);
        else if (island.triangles.size() > kRibbonTriangles)
            cap.Append(island);
    }
    cap = Subdivided(cap);
    const int unusedWeld = std::ranges::max_element(hair.vertices, {}, &Vertex::weld)->weld + 1;
    for (Vertex& vertex : cap.vertices)
        vertex.weld += unusedWeld;
    cap.Append(rest);
    return cap;
}

/// Hands the weights of the bones `bones`, and of those below them, to the bones above them, so that what rests on
/// the shoulders does not swing with the arms.
void FreeOf(Model& model, const Rig& rig, const std::vector<std::string>& bones) {
    std::set<int> freedBones;
    for (const std::string& name : bones)
        freedBones.insert(rig.IndexOf(name));
    std::vector<int> heir(rig.bones.size());
    for (int bone = 0; bone < static_cast<int>(rig.bones.size()); ++bone) {
        const int parent = rig.bones[bone].parent;
        const bool freed = freedBones.contains(bone);
        const bool belowFreed = parent >= 0 && heir[parent] != parent;
        heir[bone] = freed || belowFreed ? heir[parent] : bone;
    }
    for (Vertex& vertex : model.vertices) {
        Weights weights;
        for (const auto& [bone, share] : vertex.weights)
            weights[heir[bone]] += share;
        vertex.weights = Strongest(weights);
    }
}

/// Recolours two-tone art: its reddish parts take the second colour, the rest the first, keeping light and shade.
class Dye {
public:
    explicit Dye(const Json& dye)
        : m_cloth(ToColor(dye.at("cloth"))), m_trim(ToColor(dye.at("trim"))), m_artGrey(dye.at("artGrey")),
          m_contrast(dye.at("contrast")) {}

    glm::vec3 Apply(glm::vec3 art) const {
        const glm::vec3 cloth = m_cloth * std::pow(std::min(Luminance(art) / m_artGrey, 1.1f), m_contrast);
        return glm::mix(cloth, m_trim, glm::smoothstep(0.0f, 0.3f, art.r - art.b));
    }

private:
    glm::vec3 m_cloth;
    glm::vec3 m_trim;
    float m_artGrey;
    float m_contrast;
};

/// The width of a piece, taken as a strip: its area over its length.
float MeanWidth(const Model& piece) {
    float area = 0;
    float reach = 0;
    const glm::vec3 centre = piece.Centre();
    for (const glm::ivec3 t : piece.triangles) {
        const glm::vec3 corner = piece.vertices[t.x].position;
        area +=
            glm::length(glm::cross(piece.vertices[t.y].position - corner, piece.vertices[t.z].position - corner)) / 2;
        reach = std::max(reach, glm::distance(corner, centre));
    }
    return area / (2 * reach);
}

/// Drops the pieces whose mean width is below `narrowest`: thinner than a pixel, they would show as broken lines.
Model WithoutThreads(const Model& model, float narrowest) {
    Model kept;
    for (const Model& island : model.Islands())
        if (MeanWidth(island) >= narrowest)
            kept.Append(island);
    return kept;
}

/// Tucks the pieces narrower than `width` under the others. What of them lies above the height `above` is dropped,
/// since ribbons that rise onto the crown show their crosswise art over the cap; the cut ends fray like any other open
/// edge. The wider pieces are let out `gap` over the rest, which would otherwise cross them and show through in bands.
Model WithRibbonsTucked(const Model& hair, float width, float above, float gap) {
    Model wide;
    Model ribbons;
    for (const Model& island : hair.Islands()) {
        if (MeanWidth(island) >= width)
            wide.Append(island);
        else
            ribbons.Append(island.Where([&](const Vertex& v) { return v.position.y < above; }));
    }
    LetOut(wide, ribbons, gap);
    wide.Append(ribbons);
    return wide;
}

float DistanceToSegment(glm::vec3 point, glm::vec3 from, glm::vec3 to) {
    const glm::vec3 along = to - from;
    const float t = glm::clamp(glm::dot(point - from, along) / std::max(glm::dot(along, along), 1e-12f), 0.0f, 1.0f);
    return glm::distance(point, from + t * along);
}

/// In the layout of the cards: how far each point lies from the open edges of its own piece, from 0 on an edge to 1 at
/// `reach` (or at a third of the width of a narrower piece) and beyond. Other pieces are left out, because the layers
/// of hair lie only millimetres apart.
Picture NearnessToEdges(const Model& cards, float reach) {
    std::set<std::pair<int, int>> open;
    for (const glm::ivec3 triangle : cards.triangles)
        for (int corner = 0; corner < 3; ++corner) {
            const int from = cards.vertices[triangle[corner]].weld;
            const int to = cards.vertices[triangle[(corner + 1) % 3]].weld;
            if (open.erase({to, from}) == 0)
                open.insert({from, to});
        }
    Model pieces;
    std::vector<int> pieceOf;
    std::vector<std::vector<std::pair<glm::vec3, glm::vec3>>> edges;
    std::vector<float> reaches;
    for (const Model& island : cards.Islands()) {
        auto& edge = edges.emplace_back();
        for (const glm::ivec3 triangle : island.triangles)
            for (int corner = 0; corner < 3; ++corner) {
                const Vertex& from = island.vertices[triangle[corner]];
                const Vertex& to = island.vertices[triangle[(corner + 1) % 3]];
                if (open.contains({from.weld, to.weld}))
                    edge.emplace_back(from.position, to.position);
            }
        reaches.push_back(std::min(reach, MeanWidth(island) / 3));
        pieceOf.resize(pieceOf.size() + island.vertices.size(), static_cast<int>(edges.size()) - 1);
        pieces.Append(island);
    }
    return pieces.Bake({512, 512}, [&](const SurfacePoint& point) {
        const int piece = pieceOf[point.corners.x];
        const glm::vec3 position = pieces.At(point, &Vertex::position);
        float nearest = reaches[piece];
        for (const auto& [from, to] : edges[piece])
            nearest = std::min(nearest, DistanceToSegment(position, from, to));
        return glm::vec4(nearest / reaches[piece]);
    });
}

/// The direction in which a picture's red grows fastest, or nothing where it is flat.
glm::vec2 Gradient(const Picture& picture, glm::vec2 uv) {
    const glm::vec2 step = 2.0f / glm::vec2(picture.size());
    const glm::vec2 rise(picture.Sample(uv + glm::vec2(step.x, 0)).r - picture.Sample(uv - glm::vec2(step.x, 0)).r,
                         picture.Sample(uv + glm::vec2(0, step.y)).r - picture.Sample(uv - glm::vec2(0, step.y)).r);
    return glm::length(rise) > 1e-4f ? glm::normalize(rise) : glm::vec2(0);
}

/// Fills a border of a few texels round the pieces of the cards' layout from the nearest point inside, colour and
/// coverage alike, so that a filtered read across the edge of a piece finds the same hair. Along a seam it would find
/// the art between the pieces instead, and draw a line where the two sides meet. Further out the art stays, for the
/// slivers of the layout that are too thin to be painted.
Picture WithGutters(const Picture& texture, const Model& cards) {
    constexpr float kBorder = 3;
    const Picture nearestInside = cards.Bake(
        texture.size(), [&](const SurfacePoint& point) { return glm::vec4(cards.At(point, &Vertex::uv), 0, 1); });
    return Picture::Painted(texture.size(), [&](glm::vec2 uv) {
        const glm::ivec2 pixel(uv * glm::vec2(texture.size()));
        const glm::vec2 inside(nearestInside.Clamped(pixel.x, pixel.y));
        const bool near = glm::length((inside - uv) * glm::vec2(texture.size())) <= kBorder;
        return texture.Sample(near ? inside : uv);
    });
}

/// The direction across the strands, in which brightness changes fastest. Gradients are averaged with their angles
/// doubled, so that opposite ones agree.
Picture StrandFlow(const Picture& hair) {
    const auto doubled = [&](glm::vec2 uv) {
        const glm::ivec2 p(uv * glm::vec2(hair.size()));
        const auto grey = [&](int x, int y) { return hair.Clamped(p.x + x, p.y + y).r; };
        const glm::vec2 g(grey(1, 0) - grey(-1, 0), grey(0, 1) - grey(0, -1));
        return hair.Clamped(p.x, p.y).a * glm::vec4(g.x * g.x - g.y * g.y, 2 * g.x * g.y, 0, 0) /
               (glm::dot(g, g) + 1e-3f);
    };
    return Picture::Painted(hair.size(), doubled).Blurred(hair.size().x / 50);
}

/// Along the strands, one way or the other.
glm::vec2 StrandDirection(const Picture& flow, glm::vec2 uv) {
    const glm::ivec2 pixel(uv * glm::vec2(flow.size()));
    const glm::vec4 mean = flow.Clamped(pixel.x, pixel.y);
    const float across = engine::Atan2(mean.y, mean.x) / 2;
    return {-std::sin(across), std::cos(across)};
}

/// Means along the strand through a point.
struct Strand {
    float grain = 0; ///< Of noise: about -1 to 1, and unlike that of the next strand.
    float cover = 0; ///< Of the art's coverage.
};

Strand FollowStrand(const Picture& art, const Picture& flow, glm::vec2 uv) {
    constexpr int kSteps = 24;
    const glm::vec2 size(art.size());
    Strand sum;
    if (art.Sample(uv).a <= 0)
        return sum;
    for (const float way : {-1.0f, 1.0f}) {
        glm::vec2 at = uv * size;
        glm::vec2 heading = way * StrandDirection(flow, uv);
        for (int step = 0; step < kSteps; ++step) {
            const glm::vec2 direction = StrandDirection(flow, at / size);
            heading = glm::dot(direction, heading) < 0 ? -direction : direction;
            at += heading * (step == 0 ? 0.25f : 0.5f);
            sum.grain += Noise(glm::vec3(at * 1.5f, 0)) * static_cast<float>(kSteps - step) / kSteps;
            sum.cover += art.Clamped(static_cast<int>(at.x), static_cast<int>(at.y)).a;
        }
    }
    return {sum.grain * 2.2f / std::sqrt(2.0f * kSteps), sum.cover / (2 * kSteps)};
}

/// How high a shoe's underside lies at `z`, bridged over the gaps between its vertices.
float SoleHeight(const Model& shoe, float z) {
    constexpr float kSteepestSlope = 0.2f;
    float lowest = 1;
    for (const Vertex& vertex : shoe.vertices)
        lowest = std::min(lowest, vertex.position.y + kSteepestSlope * std::abs(vertex.position.z - z));
    return lowest;
}

} // namespace

Tailor::Tailor(const Head& head, Json recipe) : m_head(head), m_recipe(std::move(recipe)) {
    const Figure& figure = head.figure();
    const int toes = figure.rig().IndexOf("LeftToeBase");
    m_heelHeight = figure.rig().WorldPosition(toes).y - figure.heeledRig().WorldPosition(toes).y +
                   m_recipe.at("soleThickness").get<float>();
    for (const auto& [name, pattern] : m_recipe.at("patterns").items())
        m_patterns[name] = Cut(pattern);
}

Model Tailor::Cut(const Json& pattern) const {
    Model model = pattern.contains("flare") ? Flared(m_head.figure().skin(), pattern["flare"])
                                            : m_head.figure().Wear(pattern.at("proxy"));
    if (pattern.contains("between")) {
        const glm::vec2 heights = ToVec2(pattern["between"]);
        Model kept;
        for (const Model& island : model.Islands())
            if (const float height = island.Centre().y; height > heights.x && height < heights.y)
                kept.Append(island);
        model = kept;
        model.FitUvs({glm::vec2(0.01f), glm::vec2(0.98f)});
    }
    // The art lays both shoes of a pair over one another, but masks are drawn in the layout.
    if (pattern.value("sole", false))
        for (Vertex& vertex : model.vertices)
            vertex.uv.x = (vertex.uv.x + (vertex.position.x > 0 ? 1.0f : 0.0f)) / 2;
    if (pattern.contains("narrowest"))
        model = WithoutThreads(model, pattern["narrowest"]);
    if (pattern.contains("ribbons"))
        model = WithRibbonsTucked(model, pattern["ribbons"].at("narrowerThan"), pattern["ribbons"].at("below"),
                                  m_recipe.at("gap"));
    if (pattern.value("smooth", false))
        model = Subdivided(model);
    if (pattern.contains("smoothCap"))
        model = WithSmoothCap(model, pattern["smoothCap"].at("from"));
    if (pattern.contains("freeOf"))
        FreeOf(model, m_head.figure().rig(), pattern["freeOf"]);
    if (pattern.contains("lengthen"))
        Lengthen(model, m_head.figure().skin(), pattern["lengthen"].at("from"), pattern["lengthen"].at("by"));
    if (pattern.contains("sewVent"))
        SewVent(model, pattern["sewVent"].at("within"));
    if (pattern.contains("hang"))
        Hang(model, pattern["hang"].at("from"), pattern["hang"].at("radius"));
    if (pattern.contains("iron"))
        Iron(model, ToVec3(pattern["iron"].at("at")), pattern["iron"].at("radius"));
    if (pattern.contains("takeIn"))
        TakeIn(model, m_head.figure().skin(), pattern["takeIn"].at("from"), pattern["takeIn"].at("ease"));
    if (pattern.contains("enlarge")) {
        const glm::vec3 centre = model.Centre();
        for (Vertex& vertex : model.vertices)
            vertex.position = centre + (vertex.position - centre) * ToVec3(pattern["enlarge"]) +
                              Vec3Or(pattern, "move", glm::vec3(0));
    }
    for (const auto& [entry, mirrored] : BothSides(pattern.value("dents", Json::array()))) {
        const Dent dent(entry, mirrored);
        for (Vertex& vertex : model.vertices)
            vertex.position += dent.MoveOf(vertex.position);
    }
    for (const Json& under : pattern.value("over", Json::array()))
        LetOut(model, under == "skin" ? m_head.figure().skin() : m_patterns.at(under), m_recipe.at("gap"));
    if (pattern.contains("drape"))
        Drape(model, pattern["drape"].at("top"), pattern["drape"].at("bottom"), pattern["drape"].at("share"));
    if (pattern.contains("collar")) {
        const Json& collar = pattern["collar"];
        SeatCollar(model, m_head.figure().skin(), collar.at("from"), m_recipe.at("gap"), collar.at("band"),
                   collar.at("hug"), collar.contains("fold") ? std::optional<float>(collar["fold"]) : std::nullopt,
                   collar.value("close", 0.0f));
    }
    model.ComputeNormals();
    return model;
}

Model Tailor::Heeled(const std::string& pattern) const {
    const Model& flat = m_patterns.at(pattern);
    Model heeled = Reposed(flat, m_head.figure().rig(), m_head.figure().heeledRig());
    if (!m_recipe.at("patterns").at(pattern).value("sole", false))
        return heeled;

    // The foot is pitched, but the sole stays level and so thickens into a heel.
    const glm::vec3 ball =
        std::ranges::min(flat.vertices, {}, [](const Vertex& vertex) { return vertex.position.y; }).position;
    for (size_t i = 0; i < flat.vertices.size(); ++i) {
        // A sole may rise towards its heel; only its toes are allowed to.
        const glm::vec3 p = flat.vertices[i].position;
        const float height = p.y - (p.z < ball.z ? SoleHeight(flat, p.z) : ball.y);
        float& y = heeled.vertices[i].position.y;
        y = glm::mix(height - m_heelHeight, y, glm::smoothstep(0.004f, 0.03f, height));
    }
    heeled.ComputeNormals();
    return heeled;
}

Picture Tailor::BodyMask(const std::string& pattern) const {
    const Model& garment = m_patterns.at(pattern);
    const Model& body = m_head.body();
    const RayCaster caster(garment);
    const std::vector<glm::vec3> rim = garment.Rim();
    const float reach = m_recipe.at("hidesSkinWithin");
    const float margin = m_recipe.at("skinShownInsideRim");
    std::vector<float> covered;
    for (const Vertex& vertex : body.vertices)
        covered.push_back(
            Above(caster, vertex, reach) ? glm::min(DistanceToNearest(rim, vertex.position) / margin, 2.0f) : 0);
    return body.Bake({512, 512}, [&](const SurfacePoint& point) {
        const bool whole = covered[point.corners.x] > 0 && covered[point.corners.y] > 0 && covered[point.corners.z] > 0;
        return glm::vec4(whole && Interpolate(covered, point) > 1 ? 0.0f : 1.0f);
    });
}

Picture Tailor::Color(const std::string& pattern, const Json& fabric) const {
    const SourceArt& source = m_head.figure().art();
    const Model& model = m_patterns.at(pattern);
    const Picture art = source.ReadPicture(fabric.at("art"));
    const Picture shade =
        fabric.contains("shade") ? source.ReadPicture(fabric["shade"]) : Picture({1, 1}, glm::vec4(1));
    // The shade was baked for the art's own shape; a collar seated afresh would carry it in the wrong places.
    const float shadedBelow = fabric.value("shadedBelow", 2.0f);
    const std::optional<Dye> dye = fabric.contains("dye") ? std::optional(Dye(fabric["dye"])) : std::nullopt;
    const glm::vec3 tint = ToColor(fabric.value("tint", "#ffffff"));
    const float weave = fabric.value("weave", 0.0f);
    const Json stripes = fabric.value("stripes", Json{{"color", "#ffffff"}, {"period", 1}, {"below", 0}});
    const glm::vec3 stripeColor = ToColor(stripes.at("color"));
    const float period = stripes.at("period");
    const float stripedBelow = stripes.at("below");

    return model.Bake(glm::ivec2(fabric.value("size", 1024)), [&](const SurfacePoint& point) {
        const glm::vec2 uv = model.At(point, &Vertex::artUv);
        const glm::vec3 position = model.At(point, &Vertex::position);
        glm::vec3 color = glm::vec3(art.Sample(uv)) * tint;
        if (dye)
            color = dye->Apply(color);
        if (position.y < stripedBelow && fabric.contains("stripes")) {
            const float phase = std::abs(glm::fract((stripedBelow - position.y) / period) - 0.5f);
            color = glm::mix(stripeColor, color, glm::smoothstep(0.1f, 0.22f, phase));
        }
        const float shading = 0.5f * (1 - glm::smoothstep(shadedBelow - 0.01f, shadedBelow + 0.01f, position.y));
        color *= glm::mix(1.0f, shade.Sample(uv).r, shading) * (1 + weave * Noise(position * 700.0f));
        return glm::vec4(color, 1);
    });
}

std::optional<Picture> Tailor::Normals(const std::string& pattern, const Json& fabric) const {
    if (!fabric.contains("normals"))
        return std::nullopt;
    const Model& model = m_patterns.at(pattern);
    const Picture art = m_head.figure().art().ReadPicture(fabric["normals"]);
    return model.Bake(art.size(), [&](const SurfacePoint& point) {
        return glm::vec4(glm::vec3(art.Sample(model.At(point, &Vertex::artUv))), 1);
    });
}

Picture HairTexture(Picture art, const Model& cards, bool matchSeams) {
    constexpr float kMeanGrey = 0.68f;
    constexpr float kFrayedEdge = 0.015f;
    art.BleedColor();
    for (glm::vec4& pixel : art.pixels())
        pixel = glm::vec4(glm::vec3(Luminance(pixel) + 0.03f), pixel.a);
    // Dividing by the surroundings takes out the highlights painted into the art and keeps the locks. Only what the
    // cards show counts: between its pieces the art paints a dark parting, which would light up their edges, and so
    // the seams of the layout.
    const Picture surroundings =
        cards.Bake(art.size(), [&](const SurfacePoint& point) { return art.Sample(cards.At(point, &Vertex::uv)); })
            .Blurred(10);
    const Picture flow = StrandFlow(art);
    const Picture nearEdge = NearnessToEdges(cards, kFrayedEdge);
    std::vector<glm::vec3> seams;
    std::set<int> welds;
    for (const Vertex& vertex : cards.vertices)
        if (!welds.insert(vertex.weld).second)
            seams.push_back(vertex.position);
    // A seam of the layout looks like a hairline in the art, but must stay closed.
    const Picture onSeam = cards.Bake({128, 128}, [&](const SurfacePoint& point) {
        return glm::vec4(1 -
                         glm::smoothstep(0.012f, 0.022f, DistanceToNearest(seams, cards.At(point, &Vertex::position))));
    });
    const Picture painted = Picture::Painted(art.size() * 2, [&](glm::vec2 uv) {
        const glm::vec4 pixel = art.Sample(uv);
        // Art whose two sides of a seam were painted apart, with a dark parting between them or a light swirl where
        // the hair is tied, would not match there: its locks are left out along the seams.
        const float lock = glm::mix(pixel.r / surroundings.Sample(uv).r, 1.0f, matchSeams ? onSeam.Sample(uv).r : 0.0f);
        const Strand strand = FollowStrand(art, flow, uv);
        // Each strand ends at a place of its own, which frays the hairline and the tips.
        const float kept =
            std::max(onSeam.Sample(uv).r,
                     glm::smoothstep(0.3f, 1.0f, strand.cover - (1 - strand.cover) * (0.4f - 0.8f * strand.grain)));
        // Strands also thin out towards the open edges of the cards, so that no cut edge shows where the art is
        // painted right up to it. Where an edge cuts across them, the lighter ones, which lie on top, reach furthest;
        // along an edge that runs with them, they all thin out alike, since single strands there would be drawn lines.
        const float across =
            glm::smoothstep(0.3f, 0.8f, std::abs(glm::dot(Gradient(nearEdge, uv), StrandDirection(flow, uv))));
        const float end =
            glm::mix(0.5f, glm::mix(0.3f, 0.7f, glm::clamp(0.5f - 0.5f * strand.grain, 0.0f, 1.0f)), across);
        const float frayed = glm::smoothstep(end - 0.3f, end + 0.3f, nearEdge.Sample(uv).r);
        return glm::vec4(glm::vec3(kMeanGrey * (glm::mix(1.0f, lock, 0.8f) + 0.13f * strand.grain)),
                         glm::clamp(pixel.a * kept * frayed, 0.0f, 1.0f));
    });
    return matchSeams ? WithGutters(painted, cards) : painted;
}

void CombHair(Model& hair, const Picture& texture) {
    const Picture flow = StrandFlow(texture);
    hair.ComputeTangents();
    for (Vertex& vertex : hair.vertices) {
        const glm::vec2 direction = StrandDirection(flow, vertex.uv);
        const glm::vec3 alongU(vertex.tangent);
        const glm::vec3 alongV = glm::cross(vertex.normal, alongU) * vertex.tangent.w;
        const glm::vec3 strand = alongU * direction.x + alongV * direction.y;
        const glm::vec3 fall(vertex.position.x * 5, -1, -0.6f);
        vertex.tangent = glm::vec4(glm::dot(strand, fall) < 0 ? -strand : strand, 1);
    }
}

} // namespace Sample
