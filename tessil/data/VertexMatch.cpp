/*
 * Carries a mesh diff over to another mesh, each receiving vertex taking the weighted blend of
 * three source vertices. Retarget works out the whole diff, while RetargetInto remembers its last
 * source, target and match in one process-wide record and, as long as these still fit, redoes just
 * the vertices that depend on changed ones. Both paths finish a blended value with the same
 * helpers. Sampling indexes the source channels without a bounds check, so it relies on the ranges
 * that Validate enforces and on the vertex count test made before it.
 */
#include "tessil/data/VertexMatch.h"

#include "tessil/data/Checks.h"

#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include <mutex>

namespace tessil {
namespace {

// A blend of opposite directions can cancel to zero length, which would divide to NaN; such a
// vector becomes zero instead.
glm::vec3 UnitOrZero(glm::vec3 vector) {
    const float length = glm::length(vector);
    return length > 0 ? vector / length : glm::vec3(0);
}

// Blending can leave w between its corner values, so it is brought back to a sign: corners 1, -1,
// -1 weighted 0.6, 0.3, 0.1 give 0.2 and so 1. Exactly zero also counts as 1.
glm::vec4 AsTangent(glm::vec4 blend) {
    return {UnitOrZero(glm::vec3(blend)), blend.w < 0 ? -1.0f : 1.0f};
}

// The conversion to bytes truncates, so adding 0.5 first rounds to nearest: 127.6 becomes 128.
// Weights may be negative or above one and push the blend out of range, hence the clamp before the
// conversion.
glm::u8vec4 AsColor(glm::vec4 blend) {
    return {glm::clamp(blend + 0.5f, 0.0f, 255.0f)};
}

// A channel that the source lacks stays empty rather than being filled in. `finish` turns the
// blended floats back into the channel's own type.
template <class T, class Finish>
std::vector<T> Resample(const std::vector<T>& channel, std::span<const SurfacePoint> points, Finish finish) {
    std::vector<T> result;
    if (!channel.empty()) {
        result.reserve(points.size());
        for (const SurfacePoint& point : points)
            result.push_back(finish(point.Sample(channel)));
    }
    return result;
}

/// The last retarget that `RetargetInto` made, and what it made it from.
struct LastRetarget {
    // Compared by address and never dereferenced here; the revision beside it tells apart a
    // different or edited object at the same address.
    const DataObject<VertexMatch>* match = nullptr;
    std::uint64_t matchRevision = 0;
    const DataObject<MeshDiff>* target = nullptr;
    std::uint64_t targetRevision = 0;
    MeshChannels source;
    /// For each vertex of the source, the receiving vertices whose points lie on it.
    std::vector<std::vector<int>> users;
    /// The source vertices that changed since, kept to reuse its storage.
    std::vector<std::size_t> changed;
};

bool SameLayout(const MeshChannels& a, const MeshChannels& b) {
    return a.vertices.size() == b.vertices.size() && a.normals.size() == b.normals.size() &&
           a.tangents.size() == b.tangents.size() && a.colors.size() == b.colors.size();
}

bool ChangedAt(const MeshChannels& a, const MeshChannels& b, std::size_t vertex) {
    // An absent channel has size zero and so never differs. `y` is indexed on the strength of
    // SameLayout having passed.
    const auto differs = [&](const auto& x, const auto& y) { return vertex < x.size() && x[vertex] != y[vertex]; };
    return differs(a.vertices, b.vertices) || differs(a.normals, b.normals) || differs(a.tangents, b.tangents) ||
           differs(a.colors, b.colors);
}

/// The receiving vertex `vertex` of `result`, carried over from `from` as Retarget does.
void RetargetAt(MeshChannels& result, const MeshChannels& from, const VertexMatch& match, std::size_t vertex) {
    const SurfacePoint& point = match.points[vertex];
    if (!result.vertices.empty())
        result.vertices[vertex] =
            match.offsets.empty() ? point.Sample(from.vertices) : point.Sample(from.vertices) + match.offsets[vertex];
    if (!result.normals.empty())
        result.normals[vertex] = UnitOrZero(point.Sample(from.normals));
    if (!result.tangents.empty())
        result.tangents[vertex] = AsTangent(point.Sample(from.tangents));
    if (!result.colors.empty())
        result.colors[vertex] = AsColor(point.Sample(from.colors));
}

} // namespace

void ValidateSurfacePoints(std::span<const SurfacePoint> points, std::size_t vertexCount) {
    constexpr float kLargestWeight = 16;
    for (const SurfacePoint& point : points) {
        for (int corner = 0; corner < 3; ++corner) {
            Require(InRange(point.vertices[corner], vertexCount), "A surface point names a vertex outside its mesh.");
            // Negative weights are allowed, as a point may lie somewhat outside its triangle. A
            // NaN weight fails this comparison and is refused too.
            Require(std::abs(point.weights[corner]) <= kLargestWeight,
                    "A surface point lies far outside its triangle.");
        }
    }
}

void VertexMatch::Validate() const {
    ValidateSurfacePoints(points, matchVertexCount);
    Require(AbsentOrSized(offsets, points.size()), "A match table needs an offset for every vertex, or none.");
}

MeshDiff Retarget(const MeshDiff& source, const VertexMatch& match) {
    const MeshChannels& from = source.channels;
    Require(from.vertexCount() == match.matchVertexCount, "The mesh diff does not fit the match table.");

    MeshDiff result{.baseMeshCode = match.meshCode,
                    .channels = {.vertices = Resample(from.vertices, match.points, std::identity{}),
                                 .normals = Resample(from.normals, match.points, UnitOrZero),
                                 .tangents = Resample(from.tangents, match.points, AsTangent),
                                 .colors = Resample(from.colors, match.points, AsColor)}};
    auto& vertices = result.channels.vertices;
    if (!vertices.empty() && !match.offsets.empty()) {
        // Offsets apply to positions alone and are added as they stand, after the blend.
        std::ranges::transform(vertices, match.offsets, vertices.begin(), std::plus{});
    }
    return result;
}

void RetargetInto(DataObject<MeshDiff>& target, const MeshDiff& source, const DataObject<VertexMatch>& match) {
    static std::mutex guard;
    // Never destroyed: a module that ends at the process's exit still rebuilds a face as it closes its windows.
    static LastRetarget& last = *new LastRetarget;
    // Held for the whole call, since all callers share the one record. Calls that alternate
    // between two targets therefore wait for each other and retarget in full each time.
    const std::scoped_lock lock(guard);

    const MeshChannels& from = source.channels;
    // Kept apart from the other conditions because `users` depends on the match alone and can
    // serve a new target or source layout.
    const bool matchKnown = last.match == &match && last.matchRevision == match.revision();
    if (!matchKnown || last.target != &target || last.targetRevision != target.revision() ||
        &target.value() == &source || !SameLayout(last.source, from) ||
        target.value().baseMeshCode != match.value().meshCode) {
        target.Assign(Retarget(source, match.value()));
        if (!matchKnown) {
            // Inverts the table: receiving vertex 7 with corners 2, 5 and 9 is listed under each
            // of those three source vertices. A corner named twice lists it twice, which merely
            // repeats the same work.
            last.users.assign(match.value().matchVertexCount, {});
            for (int vertex = 0; vertex < std::ssize(match.value().points); ++vertex) {
                for (int corner = 0; corner < 3; ++corner)
                    last.users[static_cast<std::size_t>(match.value().points[vertex].vertices[corner])].push_back(
                        vertex);
            }
        }
        last.source = from;
    } else {
        // Revisions are unique across objects, so the target is the very one that was made last, unchanged since.
        Require(from.vertexCount() == match.value().matchVertexCount, "The mesh diff does not fit the match table.");
        std::vector<std::size_t>& changed = last.changed;
        changed.clear();
        for (std::size_t vertex = 0; vertex < from.vertexCount(); ++vertex) {
            if (ChangedAt(from, last.source, vertex))
                changed.push_back(vertex);
        }
        MeshChannels& result = target.edit().channels;
        for (const std::size_t vertex : changed) {
            // A receiving vertex with several changed corners is redone once for each, with the
            // same outcome, as RetargetAt starts from `from` and not from the previous result.
            for (const int user : last.users[vertex])
                RetargetAt(result, from, match.value(), static_cast<std::size_t>(user));
        }
        const auto keep = [&](auto& kept, const auto& now, std::size_t vertex) {
            if (vertex < kept.size())
                kept[vertex] = now[vertex];
        };
        // Brings the remembered source level with `from`. Were an entry left at its old value, a
        // source that later returned to that value would pass for unchanged while the target still
        // held the shape in between.
        for (const std::size_t vertex : changed) {
            keep(last.source.vertices, from.vertices, vertex);
            keep(last.source.normals, from.normals, vertex);
            keep(last.source.tangents, from.tangents, vertex);
            keep(last.source.colors, from.colors, vertex);
        }
    }
    last.match = &match;
    last.matchRevision = match.revision();
    last.target = &target;
    // Read after the target has been written, so that it names the result just made; an earlier
    // reading would not match on the next call.
    last.targetRevision = target.revision();
}

} // namespace tessil
