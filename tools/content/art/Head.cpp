/*
 * Assembles the head's model from the figure's skin, teeth and tongue, and answers questions about
 * places on the face. The constructor cuts the skin into body, face and linings, adds the mouth,
 * works out how freely each vertex may move, measures the eye opening and only then looks up
 * landmarks and decal regions. Places are given in a face space centred between the eyes and are
 * found by casting rays from the front. The face is the first piece in the model, so an index into
 * the face also holds for the model.
 */
#include "tools/content/art/Head.h"

#include "engine/math/Trigonometry.h"
#include "tools/content/art/RayCaster.h"

#include <algorithm>

namespace Sample {
namespace {

constexpr glm::vec3 kBackwards(0, 0, -1);
constexpr float kInFront = 100; // In face space.

// The four numbers are the origin's x and y, then the width and height.
UvRect ToRect(const Json& numbers) {
    return {ToVec2(numbers), {numbers.at(2).get<float>(), numbers.at(3).get<float>()}};
}

/// Turns the art's sideways head upright and enlarges the face at the cost of the back of the head.
void LayOutFace(Model& face, const Json& layout) {
    const UvRect bounds = face.UvBounds();
    const float middle = bounds.origin.y + bounds.size.y / 2;
    const float magnify = layout.at("magnify");
    // Swapping the coordinates makes the quarter turn. The arctangent is steepest at the middle,
    // so the face gets the room: with a magnification of 4, distances of 0.1 and 0.4 become 0.38
    // and 1.01, and the inner quarter takes up more than a third.
    for (Vertex& vertex : face.vertices)
        vertex.uv = {engine::Atan(magnify * (vertex.artUv.y - middle)), -vertex.artUv.x};
    face.FitUvs(ToRect(layout.at("face")));
}

} // namespace

EyeOpening::EyeOpening(float inner, float outer, std::vector<glm::vec2> lids)
    : m_inner(inner), m_outer(outer), m_lids(std::move(lids)) {}

glm::vec2 EyeOpening::Lids(float x) const {
    // Stopping just short of 1 keeps `index + 1` inside the list. With 11 columns, the outer
    // corner falls at 9.999 and blends columns 9 and 10. There must be at least two columns.
    const float at = glm::clamp(Across(x), 0.0f, 0.9999f) * static_cast<float>(m_lids.size() - 1);
    const auto index = static_cast<size_t>(at);
    return glm::mix(m_lids[index], m_lids[index + 1], glm::fract(at));
}

Head::Head(const Figure& figure, const Json& recipe)
    : m_figure(figure), m_eyeProxy(recipe.at("eyes")), m_markers(recipe.at("markerBones")) {
    // Dropping x puts the origin on the middle plane, at the height and depth of the eyes.
    m_origin = figure.rig().WorldPosition(figure.rig().IndexOf("LefteyeT")) * glm::vec3(0, 1, 1);
    Cut(recipe.at("layout"));
    AddMouth(recipe.at("mouth"));
    m_model.ComputeTangents();

    // Vertices on the body's rim get a freedom of 0, rising to 1 at `seamFade`. This must wait
    // until the mouth is in, so that each vertex of the model has a value.
    const std::vector<glm::vec3> seam = m_body.Rim();
    const float seamFade = recipe.at("seamFade").get<float>() / 1000;
    for (const Vertex& vertex : m_model.vertices)
        m_freedom.push_back(glm::smoothstep(0.0f, seamFade, DistanceToNearest(seam, vertex.position)));

    MeasureEye(figure.Wear(m_eyeProxy));
    AddEyeLandmarks();
    // Comes after the eye landmarks, so a recipe entry of the same name replaces the measured one.
    for (const Sided& landmark : BothSides(recipe.at("landmarks")))
        m_landmarks[landmark.entry.at(0)] = Locate(landmark.entry.at(1), landmark.mirrored);
    for (const auto& [name, region] : recipe.at("decalRegions").items())
        m_regions[name] = SelectRegion(region);
}

/// The art's own texture seams already separate the head, the mouth's lining and the eye sockets from the body.
void Head::Cut(const Json& layout) {
    size_t linings = 0;
    for (Model& island : m_figure.skin().Islands()) {
        // Islands with a low centre are body. The first of the others is taken as the face and the
        // rest as linings, which get their layout rectangles in the order they turn up, so the
        // recipe depends on the order of the islands.
        if (ToFace(island.Centre()).y < layout.at("lowestCentre").get<float>()) {
            m_body.Append(island);
        } else if (m_face.vertices.empty()) {
            // Laid out before it is copied, so that the face and its part of the model have the
            // same texture coordinates.
            LayOutFace(island, layout);
            m_face = island;
            Add(island, Piece::Face);
        } else {
            island.FitUvs(ToRect(layout.at("linings").at(linings++)));
            Add(island, Piece::Lining);
        }
    }
    m_body.FitUvs(ToRect(layout.at("body")));
}

void Head::AddMouth(const Json& mouth) {
    const Rig& rig = m_figure.rig();
    for (const Piece piece : {Piece::Teeth, Piece::Tongue}) {
        const Json& entry = mouth.at(piece == Piece::Teeth ? "teeth" : "tongue");
        const float deepest = entry.at("deepest");
        Model model =
            m_figure.Wear(entry.at("proxy")).Where([&](const Vertex& v) { return ToFace(v.position).z > deepest; });
        model.FitUvs(ToRect(entry.at("layout")));
        // Moves the piece's weld numbers past those in use, or its vertices would count as one
        // with unrelated points of the skin. Worked out anew for each piece, so the tongue also
        // clears the teeth.
        const int firstWeld = std::ranges::max_element(m_model.vertices, {}, &Vertex::weld)->weld + 1;
        for (Vertex& vertex : model.vertices) {
            // The tongue goes with the lower jaw as a whole; a tooth vertex does so when the
            // source jaw holds more than half of it.
            const bool lower = piece == Piece::Tongue || m_figure.SourceShare(vertex, "jaw") > 0.5f;
            // A single bone at full weight keeps the teeth rigid.
            vertex.weights = {{rig.IndexOf(lower ? "Toothdown" : "Toothup"), 1.0f}};
            vertex.weld += firstWeld;
        }
        Add(model, piece);
    }
}

void Head::Add(const Model& model, Piece piece) {
    m_model.Append(model);
    // Resizing fills only the new entries, so earlier vertices keep their piece and there is one
    // entry for each vertex.
    m_pieces.resize(m_model.vertices.size(), piece);
}

void Head::MeasureEye(const Model& eyes) {
    constexpr float kStep = 0.1f;
    const RayCaster skin(m_figure.skin());
    const RayCaster eyeballs(eyes);
    std::vector<glm::vec2> lids;
    glm::vec2 corners(kInFront, 0);
    for (int column = 0; column < 600; column += 5) {
        const float x = static_cast<float>(column) * kStep;
        // Starts with low above high, which marks a column where no eye has been seen. Rows rise,
        // so the latest one seen is also the highest.
        glm::vec2 seen(kInFront, -kInFront);
        for (int row = -120; row <= 120; ++row) {
            const float y = static_cast<float>(row) * kStep;
            const glm::vec3 from = FromFace({x, y, kInFront});
            const auto hit = eyeballs.Cast(from, kBackwards, 1);
            // The eyeball shows only if no skin lies in front of it, so the second ray stops at
            // the eyeball's distance.
            if (hit && !skin.Cast(from, kBackwards, hit->distance))
                seen = {std::min(seen.x, y), y};
        }
        if (seen.x <= seen.y) {
            corners = {std::min(corners.x, x), x};
            lids.push_back(seen);
        }
    }
    if (lids.size() < 2)
        throw std::runtime_error("the figure's eyes are shut");
    m_eye = EyeOpening(corners.x, corners.y, std::move(lids));
}

void Head::AddEyeLandmarks() {
    // Steps off the opening onto the lid around it. With corners at 15 and 45, the inner landmark
    // is at 14.2 and the outer at 45.8 from the middle.
    constexpr float kOntoSkin = 0.8f;
    const float middle = (m_eye.inner() + m_eye.outer()) / 2;
    const std::map<std::string, Json> places{
        {"EyeUpperMid", {-middle, m_eye.Upper(middle) + kOntoSkin}},
        {"EyeLowerMid", {-middle, m_eye.Lower(middle) - kOntoSkin}},
        {"EyeInnerCorner", {kOntoSkin - m_eye.inner(), m_eye.Upper(m_eye.inner())}},
        {"EyeOutterCorner", {-kOntoSkin - m_eye.outer(), m_eye.Upper(m_eye.outer())}}};
    for (const auto& [name, place] : places) {
        // Places are written with negative x for the left eye, and the mirrored lookup flips them
        // for the right.
        m_landmarks["Left" + name] = Locate(place);
        m_landmarks["Right" + name] = Locate(place, true);
    }
}

// Two numbers are a place seen from the front, whose depth comes from a ray; a third gives the
// depth directly, for places that the front view cannot reach.
int Head::Locate(const Json& place, bool mirrored) const {
    glm::vec3 point(ToVec2(place), place.size() > 2 ? place[2].get<float>() : kInFront);
    point.x *= mirrored ? -1 : 1;
    glm::vec3 position = FromFace(point);
    if (place.size() == 2) {
        const auto hit = RayCaster(m_model).Cast(position, kBackwards, 1);
        if (!hit)
            throw std::runtime_error("no face at " + place.dump());
        position += kBackwards * hit->distance;
    }
    // The ray may hit any piece of the model, but the answer is the nearest vertex of the face, as
    // an index into it.
    return static_cast<int>(&m_face.Nearest(position) - m_face.vertices.data());
}

glm::vec3 Head::PositionOf(const std::string& landmark) const {
    // The landmark is an index into the face but is read from the model, which works only while
    // the face is its first piece.
    return m_model.vertices[m_landmarks.at(landmark)].position;
}

DecalRegion Head::SelectRegion(const Json& region) const {
    const glm::vec3 low = ToVec3(region.at("from"));
    const glm::vec3 high = ToVec3(region.at("to"));
    const auto inside = [&](int vertex) {
        const glm::vec3 point = ToFace(m_face.vertices[vertex].position);
        // Clamping leaves a point unchanged only if it is within the box, edges included.
        return point == glm::clamp(point, low, high);
    };
    DecalRegion selected{region.at("key"), {}, {}};
    Model covered;
    for (const glm::ivec3 t : m_face.triangles) {
        // One corner inside is enough, so the region reaches slightly past the box and has no gaps
        // along its border.
        if (inside(t.x) || inside(t.y) || inside(t.z)) {
            selected.triangles.push_back(t);
            covered.vertices.insert(covered.vertices.end(),
                                    {m_face.vertices[t.x], m_face.vertices[t.y], m_face.vertices[t.z]});
        }
    }
    // The whole face is painted in the head's own layout.
    selected.rect = selected.triangles.size() == m_face.triangles.size() ? UvRect{} : covered.UvBounds();
    return selected;
}

// Takes the rig by value, so the caller's own stays as it is, and appends the markers so that
// existing indices hold.
Rig Head::WithMarkers(Rig rig) const {
    const int head = rig.IndexOf("Head");
    for (const Sided& marker : BothSides(m_markers)) {
        const glm::vec3 position = m_face.vertices[Locate(marker.entry.at(1), marker.mirrored)].position;
        // A plain difference serves as the local position, which needs the head bone's axes to
        // match the world's.
        rig.bones.push_back({marker.entry.at(0), head, position - rig.WorldPosition(head)});
    }
    return rig;
}

} // namespace Sample
