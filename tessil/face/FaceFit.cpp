#include "tessil/face/FaceFit.h"

#include "tessil/api/shaping.h"
#include "tessil/assets/ResourceArchive.h"
#include "tessil/data/DataObject.h"
#include "tessil/data/PrimaryData.h"
#include "tessil/io/BinaryReader.h"
#include "tessil/io/BinaryWriter.h"
#include "tessil/shaping/HeadFits.h"
#include "tessil/shaping/Surface.h"
#include "tessil/texture/TextureEntity.h"

#include <fmt/format.h>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <stdexcept>

namespace tessil {
namespace {

// The numbers of the standard data in the archives.
constexpr uint32_t kNeckSeam = 2;
constexpr uint32_t kEyeballs = 4;
constexpr uint32_t kGenerationHead = 8;
constexpr uint32_t kDefaultLashes = 15;

constexpr int kJawPoints = 17;
constexpr std::array kProfileNames{"ETou_C_10", "Nasion",     "NoseTip", "BiChunJiao_C_10", "UpperLip", "MouthLine",
                                   "LowerLip",  "XiaBa_C_40", "Chin"};
static_assert(kProfileNames.size() == static_cast<size_t>(ProfilePoint::Count));

/// The head's named vertices, as the content tools write them.
class NamedVertices final : public Serializable {
public:
    std::vector<std::pair<std::string, uint32_t>> names;

    FileTag tag() const override { return MakeTag("mhnmvt__"); }
    uint32_t latestVersion() const override { return 0; }
    void WriteBody(BinaryWriter& /*writer*/) const override { throw std::logic_error("named vertices are only read"); }
    void ReadBody(BinaryReader& reader, uint32_t /*version*/) override {
        names.resize(reader.ReadCount(sizeof(uint32_t) + sizeof(glm::vec3)));
        for (auto& [name, index] : names) {
            name = reader.ReadString();
            index = reader.Read<uint32_t>();
            reader.Read<glm::vec3>();
        }
    }

    int32_t Find(const std::string& name, uint32_t vertexCount) const {
        const auto found = std::ranges::find(names, name, &std::pair<std::string, uint32_t>::first);
        if (found == names.end() || found->second >= vertexCount)
            throw std::runtime_error("the head has no vertex named " + name);
        return static_cast<int32_t>(found->second);
    }
};

template <class T>
Ptr<T> LoadArchived(const std::string& name) {
    const Ptr<DataChunk> file = FindArchivedFile(name);
    if (!file)
        throw std::runtime_error("no resource archive holds " + name);
    auto object = New<T>();
    if (!Load(*object, *file))
        throw std::runtime_error("the archived file " + name + " is damaged or of another kind");
    return object;
}

template <class T>
T LoadValue(const std::string& name) {
    return LoadArchived<DataObject<T>>(name)->value();
}

Mesh LoadStandardMesh(uint32_t dataType) {
    return LoadValue<Mesh>(ResourceArchive::StandardDataName(dataType, 0));
}

Pixels LoadTopLevel(const std::string& name) {
    std::optional<Pixels> pixels = LoadArchived<TextureEntity>(name)->Decode(true);
    if (pixels)
        pixels = ToRgba32(std::move(*pixels));
    if (!pixels)
        throw std::runtime_error("the archived texture " + name + " cannot be decoded");
    pixels->shape.mipCount = 1;
    pixels->bytes.resize(pixels->shape.byteSize());
    return std::move(*pixels);
}

// Small dense systems, solved in a fixed order.

/// Solves the symmetric positive definite `a` x = b in place of b; `a` is n x n, row by row, and is overwritten.
void SolveSymmetric(std::vector<double>& a, std::vector<double>& b) {
    const size_t n = b.size();
    for (size_t j = 0; j < n; ++j) {
        double diagonal = a[j * n + j];
        for (size_t k = 0; k < j; ++k)
            diagonal -= a[j * n + k] * a[j * n + k];
        if (!(diagonal > 0))
            throw std::runtime_error("the head's fit is not determined");
        const double root = std::sqrt(diagonal);
        a[j * n + j] = root;
        for (size_t i = j + 1; i < n; ++i) {
            double sum = a[i * n + j];
            for (size_t k = 0; k < j; ++k)
                sum -= a[i * n + k] * a[j * n + k];
            a[i * n + j] = sum / root;
        }
    }
    for (size_t i = 0; i < n; ++i) {
        for (size_t k = 0; k < i; ++k)
            b[i] -= a[i * n + k] * b[k];
        b[i] /= a[i * n + i];
    }
    for (size_t i = n; i-- > 0;) {
        for (size_t k = i + 1; k < n; ++k)
            b[i] -= a[k * n + i] * b[k];
        b[i] /= a[i * n + i];
    }
}

/// Rows of a least-squares problem, gathered as its normal equations.
class NormalEquations {
public:
    explicit NormalEquations(size_t unknowns) : m_n(unknowns), m_a(unknowns * unknowns), m_b(unknowns) {}

    void Add(std::span<const double> row, double residual, double weight = 1) {
        for (size_t i = 0; i < m_n; ++i) {
            if (row[i] == 0)
                continue;
            for (size_t j = 0; j < m_n; ++j)
                m_a[i * m_n + j] += weight * row[i] * row[j];
            m_b[i] += weight * row[i] * residual;
        }
    }
    void Damp(double lambda) {
        for (size_t i = 0; i < m_n; ++i)
            m_a[i * m_n + i] += lambda;
    }
    std::vector<double> Solve() {
        SolveSymmetric(m_a, m_b);
        return m_b;
    }

private:
    size_t m_n;
    std::vector<double> m_a;
    std::vector<double> m_b;
};

// Cameras.

/// From the head's model space to a camera's that looks at its face from straight in front. The module's space is
/// left-handed, the face looking along +z with its own right at +x, and a camera's is right-handed, as the renderer's
/// view is: the face's right is the picture's left, as in any photograph of a face.
constexpr glm::mat3 kFacingTheCamera{-1, 0, 0, 0, 1, 0, 0, 0, 1};

/// The photographer's lens: a vertical field of view of 36 degrees, whatever the picture's size.
float FocalLength(uint32_t height) {
    return 0.5f * static_cast<float>(height) / std::tan(glm::radians(18.0f));
}

glm::mat3 Rotation(const glm::vec3& angles) {
    const float angle = glm::length(angles);
    if (angle < 1e-12f)
        return glm::mat3(1.0f);
    return glm::mat3(glm::rotate(glm::mat4(1.0f), angle, angles / angle));
}

glm::mat4 View(const glm::mat3& rotation, const glm::vec3& translation) {
    glm::mat4 view(rotation);
    view[3] = glm::vec4(translation, 1.0f);
    return view;
}

glm::vec2 ToVec(FacePoint p) {
    return {p.x, p.y};
}

glm::vec2 Projected(const PhotoCamera& camera, const glm::vec3& point) {
    return ToVec(camera.Project(point));
}

/// What of the front camera a fit may change: its pitch and roll, the angles about x and z. It never turns about the
/// upright nor comes nearer: a turn trades against a lopsided face and a nearer camera against a face grown round the
/// eyes, and the eyes' spacing already gives the distance. Nor does it move across the picture: it turns about the
/// eyes, which stay where the photograph shows them.
constexpr std::array kFreeFrontParameters{0, 2};

/// The camera that sees the rigid `points` where the photograph shows `targets`, from a start in front of them. It
/// turns about `pivot`, which keeps its distance and its place in the picture: turned about the model's origin, far
/// below the face, a pitch would bring the camera nearer, and the start has put the pivot where it belongs.
PhotoCamera FitFrontCamera(const PhotoCamera& start, std::span<const glm::vec3> points,
                           std::span<const glm::vec2> targets, const glm::vec3& pivot) {
    constexpr size_t kFree = kFreeFrontParameters.size();
    glm::vec3 angles(0.0f);
    const glm::mat3 base(start.view);
    const glm::vec3 startTranslation = start.view[3];
    const glm::vec3 centre = base * pivot + startTranslation;
    const auto cameraOf = [&](const glm::vec3& a) {
        PhotoCamera camera = start;
        const glm::mat3 turn = Rotation(a);
        camera.view = View(turn * base, turn * (startTranslation - centre) + centre);
        return camera;
    };
    const auto error = [&](const PhotoCamera& camera) {
        double sum = 0;
        for (size_t i = 0; i < points.size(); ++i) {
            const glm::vec2 d = Projected(camera, points[i]) - targets[i];
            sum += glm::dot(d, d);
        }
        return sum;
    };
    const auto moved = [&](glm::vec3 a, std::span<const double> step) {
        for (size_t k = 0; k < kFree; ++k)
            a[kFreeFrontParameters[k]] += static_cast<float>(step[k]);
        return a;
    };
    double lambda = 1e-3;
    double current = error(cameraOf(angles));
    for (int iteration = 0; iteration < 30; ++iteration) {
        NormalEquations equations(kFree);
        const PhotoCamera camera = cameraOf(angles);
        for (size_t i = 0; i < points.size(); ++i) {
            const glm::vec2 at = Projected(camera, points[i]);
            std::array<glm::vec2, kFree> derivatives;
            for (size_t k = 0; k < kFree; ++k) {
                constexpr float kStep = 1e-4f;
                std::array<double, kFree> step{};
                step[k] = kStep;
                derivatives[k] = (Projected(cameraOf(moved(angles, step)), points[i]) - at) / kStep;
            }
            const glm::vec2 residual = targets[i] - at;
            for (int axis = 0; axis < 2; ++axis) {
                std::array<double, kFree> row;
                for (size_t k = 0; k < kFree; ++k)
                    row[k] = derivatives[k][axis];
                equations.Add(row, residual[axis]);
            }
        }
        equations.Damp(lambda);
        const std::vector<double> step = equations.Solve();
        const glm::vec3 a = moved(angles, step);
        const double next = error(cameraOf(a));
        if (next < current) {
            angles = a;
            lambda *= 0.3;
            if (current - next < 1e-9 * current)
                break;
            current = next;
        } else {
            lambda *= 10;
        }
    }
    return cameraOf(angles);
}

/// A camera straight in front of the face, as far from the `eyes` as makes them as far apart as the photograph shows
/// them, and seeing their middle where the photograph shows it, `seen`. Only the eyes' place fixes the camera: the
/// build keeps them where the standard head has them whatever the face, so the fitted head's other features are read
/// against them. Placed to see the standard head's features where the photograph shows them on average, a face
/// whose mouth lies lower than the standard one's would be seen from too low, its eyes fitted above where the build
/// puts them and taken back down there, and the brows stretched away from them.
PhotoCamera FrontStart(const FrontResult& front, const glm::vec3& eyes, const glm::vec2& seen, float eyeDistance,
                       float eyePixels) {
    PhotoCamera camera;
    camera.focal = FocalLength(front.height);
    camera.centre = {0.5f * static_cast<float>(front.width), 0.5f * static_cast<float>(front.height)};
    const float depth = camera.focal * eyeDistance / eyePixels;
    const glm::vec3 place((seen.x - camera.centre.x) * depth / camera.focal,
                          -(seen.y - camera.centre.y) * depth / camera.focal, -depth);
    camera.view = View(kFacingTheCamera, place - kFacingTheCamera * eyes);
    return camera;
}

// Outlines.

/// Square to the line through a point's neighbours in `line`, on the side of `outwards`.
glm::vec2 OutlineNormal(std::span<const glm::vec2> line, size_t i, const glm::vec2& outwards) {
    const glm::vec2 along = line[std::min(i + 1, line.size() - 1)] - line[i == 0 ? 0 : i - 1];
    const glm::vec2 normal = glm::normalize(glm::vec2(along.y, -along.x));
    return glm::dot(normal, outwards) < 0 ? -normal : normal;
}

/// Of `candidates`, the vertex that `camera` sees furthest out along `normal`.
int32_t FurthestOut(const PhotoCamera& camera, const Positions& positions, std::span<const int32_t> candidates,
                    const glm::vec2& normal) {
    int32_t best = candidates.front();
    float furthest = -INFINITY;
    for (const int32_t v : candidates) {
        const float out = glm::dot(normal, Projected(camera, positions[static_cast<size_t>(v)]));
        if (out > furthest) {
            furthest = out;
            best = v;
        }
    }
    return best;
}

// The fit.

/// Compact and smooth: it reaches `radius` and no further.
double Wendland(double distance, double radius) {
    const double r = distance / radius;
    return r >= 1 ? 0 : std::pow(1 - r, 4) * (4 * r + 1);
}

constexpr double kReach = 0.04;

/// How far up the forehead the fit follows the side photograph's outline, from the brow's turn, in face heights
/// (nasion to chin): a forehead is about half of one high.
constexpr float kForeheadReach = 0.5f;

/// The profile's points whose heights the side photograph gives: the nose's tip and its foot, which stand out of the
/// face, so that the front sees their heights mixed with their depth. The lips' heights are the front photograph's:
/// taken from the side as well, they pulled the middle of the lips below the corners that the front holds.
constexpr std::array kSideHeightPoints{static_cast<size_t>(ProfilePoint::NoseTip),
                                       static_cast<size_t>(ProfilePoint::Subnasale)};

/// The jaw's points round the chin, whose heights the profile's underside gives in their place. The landmark model
/// puts them a few pixels below the chin's edge, where the front photograph shows the skin under the chin in shade;
/// the side photograph reads that edge against the backdrop. Across the picture they still give the jaw its shape.
constexpr int kChinJawFirst = 6;
constexpr int kChinJawLast = 10;
/// How much of its pull along the jaw's outline a chin's jaw point keeps up and down, against its pull across.
constexpr double kChinJawHeight = 0.1;

bool AroundTheChin(int i) {
    return i >= kChinJawFirst && i <= kChinJawLast;
}

/// A smooth field through `values` at `anchors`, nothing beyond kReach of them.
class Remainder {
public:
    Remainder(std::vector<glm::vec3> anchors, const std::vector<double>& values) : m_anchors(std::move(anchors)) {
        const size_t n = m_anchors.size();
        std::vector<double> kernel(n * n);
        for (size_t i = 0; i < n; ++i) {
            for (size_t j = 0; j < n; ++j)
                kernel[i * n + j] = Wendland(glm::distance(m_anchors[i], m_anchors[j]), kReach);
            // Anchors close together with different values ask for folds; a little slack smooths them out.
            kernel[i * n + i] += 0.05;
        }
        m_weights = values;
        SolveSymmetric(kernel, m_weights);
    }

    double At(const glm::vec3& point) const {
        double sum = 0;
        for (size_t i = 0; i < m_anchors.size(); ++i)
            sum += m_weights[i] * Wendland(glm::distance(point, m_anchors[i]), kReach);
        return sum;
    }

private:
    std::vector<glm::vec3> m_anchors;
    std::vector<double> m_weights;
};

glm::vec3 Mean(const Positions& positions, std::span<const int32_t> vertices) {
    glm::vec3 sum(0.0f);
    for (const int32_t v : vertices)
        sum += positions[static_cast<size_t>(v)];
    return sum / static_cast<float>(vertices.size());
}

/// What a move of each control vertex of each region along each axis does to the head, as the module's shaper bakes
/// it. The shaper's offsets reach the vertices through fixed weights and a spline, so it is linear in them, and a
/// move small enough that no neighbour has to give way measures a column exactly: one of kControlStep.
constexpr float kControlStep = 0.001f;
/// How far a fit may move a control vertex along an axis: as far as the shaper's packed offsets reach.
constexpr double kControlReach = 0.02;

std::vector<Positions> ControlVertexMoves(const FaceModel& model) {
    std::vector<Positions> moves;
    if (model.regions.regions.empty())
        return moves;
    const auto regions = New<DataObject<ControlVertexRegions>>(model.regions);
    const auto mesh = New<DataObject<Mesh>>(model.head);
    const auto parameters = New<DataObject<ParameterTable>>();
    const Surface surface(model.head);
    const auto rest = New<DataObject<MeshDiff>>(surface.Diff(surface.rest()));
    const auto baked = New<DataObject<MeshDiff>>();
    const std::unique_ptr<TessilObject, void (*)(TessilHandle)> shaper(AModules_ControlVertexShape_New(), Object_UnRef);
    if (!AModules_ControlVertexShape_Initialize(shaper.get(), regions.get(), mesh.get(), parameters.get()))
        throw std::runtime_error("the control-vertex shaper does not take the regions and the standard head");
    if (!AModules_ControlVertexShape_BakeAndAccumMesh(shaper.get(), baked.get(), rest.get()))
        throw std::runtime_error("the control-vertex shaper failed");
    const Positions at = baked->value().channels.vertices;
    for (size_t r = 0; r < model.regions.regions.size(); ++r) {
        const size_t count = model.regions.ControlVertices(model.regions.regions[r]).size();
        for (size_t c = 0; c < count; ++c) {
            for (int axis = 0; axis < 3; ++axis) {
                float delta[3] = {0, 0, 0};
                delta[axis] = kControlStep;
                const auto index = [](size_t i) { return static_cast<uint32_t>(i); };
                if (!AModules_ControlVertexShape_AdjustParamWithMoveControlVertex(shaper.get(), index(r), index(c),
                                                                                  delta, 0, 1) ||
                    !AModules_ControlVertexShape_BakeAndAccumMesh(shaper.get(), baked.get(), rest.get()) ||
                    !AModules_ControlVertexShape_ResetShapeParams(shaper.get(), index(r)))
                    throw std::runtime_error("the control-vertex shaper failed");
                const Positions& moved = baked->value().channels.vertices;
                Positions& move = moves.emplace_back(at.size());
                for (size_t v = 0; v < at.size(); ++v)
                    move[v] = moved[v] - at[v];
            }
        }
    }
    return moves;
}

struct Eyeball {
    glm::vec3 centre{0.0f};
    std::vector<glm::vec3> vertices; ///< From the centre.
};

/// The eyeballs, each about the bone that it turns on, where the bind poses have it: in the frame of the heads, which
/// are bound to the same skeleton. A vertex belongs to the bone that weighs most in it.
std::vector<Eyeball> Eyeballs(const Mesh& eyeballs) {
    std::vector<std::optional<Eyeball>> byBone(eyeballs.bindPoses.size());
    const Positions& positions = eyeballs.channels.vertices;
    for (size_t v = 0; v < eyeballs.boneWeights.size() && v < positions.size(); ++v) {
        const BoneWeight& weight = eyeballs.boneWeights[v];
        int strongest = 0;
        for (int k = 1; k < 4; ++k)
            if (weight.weights[k] > weight.weights[strongest])
                strongest = k;
        const auto bone = static_cast<size_t>(weight.bones[strongest]);
        if (!(weight.weights[strongest] > 0) || bone >= byBone.size())
            continue;
        std::optional<Eyeball>& eyeball = byBone[bone];
        if (!eyeball)
            eyeball = Eyeball{glm::vec3(glm::inverse(eyeballs.bindPoses[bone])[3]), {}};
        eyeball->vertices.push_back(positions[v] - eyeball->centre);
    }
    std::vector<Eyeball> found;
    for (const std::optional<Eyeball>& eyeball : byBone)
        if (eyeball)
            found.push_back(*eyeball);
    if (found.size() != 2)
        throw std::runtime_error(fmt::format("the eyeballs turn on {} bones, not two", found.size()));
    return found;
}

/// The vertices within `reach` of `near` on an edge of the head's layout: edges of one triangle only. The lids' lining
/// runs on from their edge into the socket, laid out apart from the face, so the lid opening is such an edge.
std::vector<int32_t> LayoutEdgeNear(const Mesh& head, const glm::vec3& near, float reach) {
    const Positions& positions = head.channels.vertices;
    std::map<std::pair<int32_t, int32_t>, int> edges;
    for (const std::vector<int32_t>& triangles : head.subMeshes)
        for (size_t t = 0; t + 2 < triangles.size(); t += 3)
            for (size_t k = 0; k < 3; ++k)
                ++edges[std::minmax(triangles[t + k], triangles[t + (k + 1) % 3])];
    std::vector<int32_t> edge;
    for (const auto& [ends, count] : edges) {
        if (count != 1)
            continue;
        for (const int32_t v : {ends.first, ends.second})
            if (glm::distance(positions[static_cast<size_t>(v)], near) < reach)
                edge.push_back(v);
    }
    std::ranges::sort(edge);
    edge.erase(std::unique(edge.begin(), edge.end()), edge.end());
    return edge;
}

/// Each vertex's neighbours across the head's triangles.
std::vector<std::vector<int32_t>> Neighbours(const Mesh& head) {
    std::vector<std::vector<int32_t>> neighbours(head.vertexCount());
    for (const std::vector<int32_t>& triangles : head.subMeshes) {
        for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
            for (size_t k = 0; k < 3; ++k) {
                const int32_t a = triangles[t + k];
                const int32_t b = triangles[t + (k + 1) % 3];
                neighbours[static_cast<size_t>(a)].push_back(b);
                neighbours[static_cast<size_t>(b)].push_back(a);
            }
        }
    }
    return neighbours;
}

/// The vertices next to the lid opening's edge `opening`, on both of its sides: the lids' inner faces and the
/// socket's lining, which the layout keeps apart along it.
std::vector<int32_t> Beside(const std::vector<std::vector<int32_t>>& neighbours, std::span<const int32_t> opening) {
    std::vector<int32_t> beside;
    for (const int32_t v : opening)
        for (const int32_t n : neighbours[static_cast<size_t>(v)])
            if (std::ranges::find(opening, n) == opening.end())
                beside.push_back(n);
    std::ranges::sort(beside);
    beside.erase(std::unique(beside.begin(), beside.end()), beside.end());
    return beside;
}

std::array<int32_t, 6> EyeOf(const FaceModel& model, int first) {
    std::array<int32_t, 6> eye{};
    std::copy_n(model.points.begin() + first, 6, eye.begin());
    return eye;
}

class Fit {
public:
    Fit(const FaceModel& model, const FrontResult& front, const SideResult& side)
        : m_model(model), m_front(front), m_side(side), m_rest(model.head.channels.vertices) {
        if (model.shapes.vertexCount != 0 && model.shapes.vertexCount != m_rest.size())
            throw std::runtime_error("the face shapes are made for another head");
        for (const MeshBlendShape& shape : model.shapes.shapes) {
            Positions& dense = m_shapes.emplace_back(m_rest.size(), glm::vec3(0.0f));
            for (size_t i = 0; i < shape.indices.size(); ++i) {
                const auto v = static_cast<size_t>(shape.indices[i]);
                if (v >= dense.size() || i >= shape.deltaPositions.size())
                    throw std::runtime_error("a face shape moves a vertex that the head lacks");
                dense[v] = shape.deltaPositions[i];
            }
        }
        // A face shape goes one way from none; a control vertex either way from where it is, in steps of a
        // millimetre, which the damping weighs as it does a whole face shape.
        m_lowest.assign(m_shapes.size(), 0.0);
        m_highest.assign(m_shapes.size(), 1.0);
        for (Positions& move : ControlVertexMoves(model))
            m_shapes.push_back(std::move(move));
        m_lowest.resize(m_shapes.size(), -kControlReach / kControlStep);
        m_highest.resize(m_shapes.size(), kControlReach / kControlStep);
        m_weights.assign(m_shapes.size(), 0.0);
        for (int i = 0; i < 68; ++i)
            m_targets[i] = ToVec(front.points[i]);
        // The head's closed mouth meets along one line, where each inner lip point lies on its partner. A photograph
        // shows the lips' inner edges a little apart, so both go to the middle of the two: held to the edges, the
        // lips would be stretched to close the gap and come out too full.
        for (const auto& [upper, lower] : {std::pair{61, 67}, {62, 66}, {63, 65}}) {
            const glm::vec2 meet = 0.5f * (m_targets[upper] + m_targets[lower]);
            m_targets[upper] = meet;
            m_targets[lower] = meet;
        }
        for (size_t j = 0; j < m_sideTargets.size(); ++j)
            m_sideTargets[j] = Edge(side.points[j].x, side.points[j].y);
        FindOutlineCandidates();
        FindOutlineLines();
    }

    FittedHead Run() {
        m_shape = m_rest;
        m_camera = FrontStart(m_front, EyesCentre(m_rest), EyesSeen(), EyeDistance(m_rest), EyePixels());
        for (int round = 0; round < 4; ++round) {
            m_camera = FitFrontCamera(m_camera, InnerPoints(), InnerTargets(), EyesCentre(m_rest));
            FitSideCamera();
            FitShapes();
        }
        m_camera = FitFrontCamera(m_camera, InnerPoints(), InnerTargets(), EyesCentre(m_rest));
        FitSideCamera();
        AddRemainder();
        for (const int32_t v : m_model.seam)
            m_shape[static_cast<size_t>(v)] = m_rest[static_cast<size_t>(v)];
        std::vector<glm::vec3> photographed = m_shape;
        HoldSockets();
        FittedHead fitted = Result();
        if (!m_model.lashes.channels.vertices.empty()) {
            const Surface surface(m_model.head);
            const MeshDiff seen = surface.Diff(surface.Moved(surface.rest(), photographed));
            fitted.photographedLashes = HeadFit::Lashes(m_model.lashes, m_model.head).On(seen).vertices;
        }
        fitted.photographed = std::move(photographed);
        return fitted;
    }

private:
    /// A line of the side photograph's outline, every few rows, that the fit holds the profile to, and the rows in
    /// which a vertex is held to the outline in its own row.
    struct OutlineLine {
        std::vector<glm::vec2> points;
        float firstRow = 0;
        float lastRow = 0;
        double weight = 0; ///< Of the whole line, against a profile point's 1.
    };

    /// Where the side analysis's pixel at `column` and `row` puts the outline, in the coordinates that the cameras
    /// project to, which have a pixel's centre half a pixel into it: the analysis gives the row's last pixel of the
    /// face towards where it looks, whose outer side is the edge.
    glm::vec2 Edge(float column, float row) const { return {column + (m_side.facing < 0 ? 0.0f : 1.0f), row + 0.5f}; }

    std::vector<glm::vec3> InnerPoints() const {
        std::vector<glm::vec3> points;
        for (int i = kJawPoints; i < 68; ++i)
            points.push_back(m_shape[static_cast<size_t>(m_model.points[i])]);
        return points;
    }
    std::vector<glm::vec2> InnerTargets() const { return {m_targets.begin() + kJawPoints, m_targets.end()}; }

    glm::vec3 EyesCentre(const Positions& positions) const {
        return 0.5f * (Mean(positions, EyeOf(m_model, 36)) + Mean(positions, EyeOf(m_model, 42)));
    }
    float EyeDistance(const Positions& positions) const {
        return glm::distance(Mean(positions, EyeOf(m_model, 36)), Mean(positions, EyeOf(m_model, 42)));
    }
    /// The middle of the photograph's eyes.
    glm::vec2 EyesSeen() const {
        glm::vec2 sum(0.0f);
        for (int i = 36; i < 48; ++i)
            sum += m_targets[i] / 12.0f;
        return sum;
    }
    float EyePixels() const {
        glm::vec2 left(0.0f);
        glm::vec2 right(0.0f);
        for (int i = 0; i < 6; ++i) {
            left += m_targets[36 + i] / 6.0f;
            right += m_targets[42 + i] / 6.0f;
        }
        return glm::distance(left, right);
    }

    /// The head vertices at the height of each jaw point and on its side of the face, any of which may be on the
    /// outline.
    void FindOutlineCandidates() {
        constexpr float kBand = 0.004f;
        constexpr float kDepth = 0.03f;
        for (int i = 0; i < kJawPoints; ++i) {
            const glm::vec3 named = m_rest[static_cast<size_t>(m_model.points[i])];
            for (size_t v = 0; v < m_rest.size(); ++v) {
                const glm::vec3 p = m_rest[v];
                const bool sameSide = i == 8 || (p.x < 0) == (named.x < 0);
                if (sameSide && std::abs(p.y - named.y) < kBand && std::abs(p.z - named.z) < kDepth)
                    m_outline[i].push_back(static_cast<int32_t>(v));
            }
            if (m_outline[i].empty())
                m_outline[i].push_back(m_model.points[i]);
        }
        constexpr float kMiddle = 0.006f;
        for (size_t v = 0; v < m_rest.size(); ++v) {
            if (std::abs(m_rest[v].x) < kMiddle)
                m_midline.push_back(static_cast<int32_t>(v));
        }
        // Under the chin the profile is the jaw's underside beside the middle, which may lie lower than the middle's:
        // the chin's width between the jaw's points beside it, clear of the neck's seam.
        const float chinWidth = std::abs(m_rest[static_cast<size_t>(m_model.points[kChinJawFirst + 1])].x);
        for (size_t v = 0; v < m_rest.size(); ++v) {
            if (std::abs(m_rest[v].x) < chinWidth && SeamFade(m_rest[v]) > 0)
                m_underChin.push_back(static_cast<int32_t>(v));
        }
    }

    /// Outwards from the face, square to the jaw's line in the photograph.
    glm::vec2 JawNormal(int i) const {
        const auto at = static_cast<size_t>(i);
        return OutlineNormal(std::span(m_targets).first(kJawPoints), at, m_targets[at] - m_targets[30]);
    }
    int32_t OnJaw(int i, const glm::vec2& normal) const { return FurthestOut(m_camera, m_shape, m_outline[i], normal); }

    /// Where the side camera sees the outline cross the line through the profile's point square to it, and that
    /// line's direction outwards. Below the lips the outline slopes away under the chin, where a point slides along it
    /// as far as it likes; there the chin's own vertices are held to the points' depths.
    std::pair<int32_t, glm::vec2> OnProfile(size_t j) const {
        const float facing = m_side.facing < 0 ? -1.0f : 1.0f;
        if (j >= static_cast<size_t>(ProfilePoint::ChinFront))
            return {m_model.profile[j], glm::vec2(facing, 0.0f)};
        const glm::vec2 normal = OutlineNormal(m_sideTargets, j, glm::vec2(facing, 0.0f));
        const glm::vec2 along(-normal.y, normal.x);
        constexpr float kBand = 0.002f;
        std::vector<int32_t> across;
        for (const int32_t v : m_midline) {
            const glm::vec2 seen = Projected(m_sideCamera, m_shape[static_cast<size_t>(v)]);
            if (std::abs(glm::dot(along, seen - m_sideTargets[j])) <= kBand * m_sideScale)
                across.push_back(v);
        }
        if (!across.empty())
            return {FurthestOut(m_sideCamera, m_shape, across, normal), normal};
        // Where the face's vertices lie further apart than the band is wide, as over the brow, the band may hold none.
        // The named vertex need not lie anywhere near the photograph's point then: the profile's forehead is the
        // brow's turn, the head's named one high up the forehead, and held to the brow's depth it stood out as a knob.
        // The middle's vertex that the camera sees nearest the point stands in.
        int32_t nearest = m_model.profile[j];
        float best = INFINITY;
        for (const int32_t v : m_midline) {
            const float d = glm::distance(Projected(m_sideCamera, m_shape[static_cast<size_t>(v)]), m_sideTargets[j]);
            if (d < best) {
                best = d;
                nearest = v;
            }
        }
        return {nearest, normal};
    }

    /// The photograph's outline itself, every few rows, where a few points do not hold the profile in shape: below
    /// the lower lip down to the chin's bottom, whose front and bottom are read from its curve, and along the nose's
    /// bridge from the nasion to the tip, which a face may carry far behind or in front of where the standard head's
    /// runs. Empty when the analysis kept no outline.
    void FindOutlineLines() {
        constexpr size_t kRowStep = 3;
        const auto row = [&](ProfilePoint point) {
            return static_cast<size_t>(std::max(0.0f, std::floor(m_sideTargets[static_cast<size_t>(point)].y)));
        };
        const auto line = [&](size_t first, size_t last, float firstRow, double weight) {
            OutlineLine found{{}, firstRow, static_cast<float>(last) + 1, weight};
            if (m_side.outline.size() <= last)
                return found;
            for (size_t at = first; at <= last; at += kRowStep) {
                if (m_side.outline[at] >= 0)
                    found.points.push_back(Edge(static_cast<float>(m_side.outline[at]), static_cast<float>(at)));
            }
            return found;
        };
        // The chin's line weighs as much as the points that it stands for.
        const size_t lowerLip = row(ProfilePoint::LowerLip);
        m_chinLine = line(lowerLip + kRowStep, row(ProfilePoint::ChinBottom), 0,
                          static_cast<double>(m_sideTargets.size()) - static_cast<double>(ProfilePoint::ChinFront));
        const size_t nasion = row(ProfilePoint::Nasion);
        const size_t tip = row(ProfilePoint::NoseTip);
        constexpr double kBridgeWeight = 2;
        if (tip > nasion + 2 * kRowStep)
            m_bridgeLine = line(nasion + kRowStep, tip - kRowStep, static_cast<float>(nasion), kBridgeWeight);
        // The forehead's point is the brow's furthest turn above the nasion, and nothing holds the forehead over it:
        // held at that one point, the face shapes and the remainder round it raised a knob above the brow and left
        // the rest of the forehead wherever they put it. Its line runs from the nasion up to half a face height
        // above that point, about where the hair begins.
        const size_t forehead = row(ProfilePoint::Forehead);
        const float faceHeight = m_sideTargets[static_cast<size_t>(ProfilePoint::ChinBottom)].y -
                                 m_sideTargets[static_cast<size_t>(ProfilePoint::Nasion)].y;
        const auto above = static_cast<size_t>(std::max(0.0f, kForeheadReach * faceHeight));
        const size_t top = forehead > above ? forehead - above : 0;
        constexpr double kForeheadWeight = 2;
        if (nasion > top + 2 * kRowStep)
            m_foreheadLine = line(top, nasion - kRowStep, static_cast<float>(top), kForeheadWeight);
    }

    /// The vertex that the side camera sees furthest forward at the height of the line's point `i`, and the line's
    /// direction outwards there, along which the vertex is held to it. None when the face has no vertex near the
    /// outline at that height: where the face's vertices lie further apart than the band is high, as over the
    /// forehead, the furthest forward in the band may be one at the back of the head or under the chin, which the
    /// remainder would then carry across to the face.
    std::pair<int32_t, glm::vec2> OnLine(const OutlineLine& line, size_t i) const {
        const glm::vec2 forward(m_side.facing < 0 ? -1.0f : 1.0f, 0.0f);
        const glm::vec2 normal = OutlineNormal(line.points, i, forward);
        constexpr float kBand = 0.002f;
        std::vector<int32_t> level;
        for (const int32_t v : m_midline) {
            if (std::abs(Projected(m_sideCamera, m_shape[static_cast<size_t>(v)]).y - line.points[i].y) <=
                kBand * m_sideScale)
                level.push_back(v);
        }
        if (level.empty())
            return {-1, normal};
        const int32_t front = FurthestOut(m_sideCamera, m_shape, level, forward);
        constexpr float kNear = 0.03f;
        if (&line == &m_foreheadLine && std::abs(Projected(m_sideCamera, m_shape[static_cast<size_t>(front)]).x -
                                                 line.points[i].x) > kNear * m_sideScale)
            return {-1, normal};
        return {front, normal};
    }

    /// The vertex that the side camera sees lowest under the chin, and where the side photograph has the chin's
    /// underside in that vertex's column, which gives the chin its height. The head's chin ends in a few vertices that
    /// run back to the neck's seam, which stays, so the underside's height is its lowest vertex's. The photograph's
    /// underside is the last row, from the chin's front down to the profile's chin bottom, that reaches that column:
    /// further down the column would cross the neck. Behind the chin bottom, or where no row reaches the column, the
    /// chin bottom's own height stands in.
    std::pair<int32_t, glm::vec2> UnderChin() const {
        const glm::vec2 front = m_sideTargets[static_cast<size_t>(ProfilePoint::ChinFront)];
        const glm::vec2 bottom = m_sideTargets[static_cast<size_t>(ProfilePoint::ChinBottom)];
        int32_t lowest = m_model.profile[static_cast<size_t>(ProfilePoint::ChinBottom)];
        float deepest = -INFINITY;
        for (const int32_t v : m_underChin) {
            const float row = Projected(m_sideCamera, m_shape[static_cast<size_t>(v)]).y;
            if (row > deepest) {
                deepest = row;
                lowest = v;
            }
        }
        const float forward = m_side.facing < 0 ? -1.0f : 1.0f;
        const float column = Projected(m_sideCamera, m_shape[static_cast<size_t>(lowest)]).x;
        glm::vec2 target(column, bottom.y);
        if ((column - bottom.x) * forward > 0) {
            const auto first = static_cast<size_t>(std::max(0.0f, std::floor(front.y)));
            const auto last = static_cast<size_t>(std::max(0.0f, std::floor(bottom.y)));
            std::optional<size_t> under;
            for (size_t r = first; r <= last && r < m_side.outline.size(); ++r) {
                if (m_side.outline[r] >= 0 &&
                    (Edge(static_cast<float>(m_side.outline[r]), 0).x - column) * forward >= 0)
                    under = r;
            }
            if (under)
                target.y = static_cast<float>(*under) + 0.5f;
        }
        return {lowest, target};
    }

    /// The vertex of `vertices` nearest the mirror image of `vertex` about the face's middle: a hold beside the middle
    /// is given to both sides, so that the face stays as even as the photographs show it.
    int32_t Mirrored(int32_t vertex, std::span<const int32_t> vertices) const {
        const glm::vec3 p = m_rest[static_cast<size_t>(vertex)];
        const glm::vec3 mirror(-p.x, p.y, p.z);
        int32_t best = vertex;
        float nearest = INFINITY;
        for (const int32_t v : vertices) {
            const float d = glm::distance(m_rest[static_cast<size_t>(v)], mirror);
            if (d < nearest) {
                nearest = d;
                best = v;
            }
        }
        return best;
    }

    /// The points of the profile that the fit holds the outline to, with where on it and which way, and the line of
    /// the outline that the point is one of, if any: the chin's points give way to its line when there is one.
    template <class Visit>
    void ForProfile(Visit visit) const {
        const bool chinLine = !m_chinLine.points.empty();
        const size_t points = chinLine ? static_cast<size_t>(ProfilePoint::ChinFront) : m_sideTargets.size();
        for (size_t j = 0; j < points; ++j) {
            const auto [vertex, normal] = OnProfile(j);
            visit(vertex, m_sideTargets[j], normal, 1.0, nullptr);
        }
        for (const OutlineLine* line : {&m_chinLine, &m_bridgeLine, &m_foreheadLine}) {
            for (size_t i = 0; i < line->points.size(); ++i) {
                const auto [vertex, normal] = OnLine(*line, i);
                if (vertex >= 0)
                    visit(vertex, line->points[i], normal, line->weight / static_cast<double>(line->points.size()),
                          line);
            }
        }
    }

    /// The side photograph's camera looks along the head's x axis, level. One camera took both photographs, the sitter
    /// turning about the upright through the eyes between them: the eyeballs' centres stay where the front camera saw
    /// them, at the same distance, so the side sees them in the same place in the picture. Where the eyeballs are the
    /// build keeps whatever the face, so the profile's depths are read against them and against nothing that the fit
    /// moves.
    void FitSideCamera() {
        const float facing = m_side.facing < 0 ? -1.0f : 1.0f;
        const glm::vec3 eyes = m_model.eyes;
        // Where the front camera sees the eyes: across from its axis, and how far along it. Their height is the lids',
        // which lie beside the eyes' centres, as high in the picture as the photograph shows them.
        const glm::vec3 seen = m_camera.view * glm::vec4(eyes, 1.0f);
        const float distance = -seen.z;
        const float up = (m_camera.centre.y - EyesSeen().y) / FrontScale() - EyesCentre(m_rest).y;
        m_sideCamera.focal = FocalLength(m_side.height);
        m_sideCamera.centre = {0.5f * static_cast<float>(m_side.width), 0.5f * static_cast<float>(m_side.height)};
        // Columns: the head's y goes up and its z towards the side of the picture that it faces; its x, which runs
        // towards the face's right, comes towards the camera when the face looks to the picture's right. A face that
        // looks to the picture's left shows its left cheek, as the sitter does who turns to her right.
        glm::mat3 rotation(0.0f);
        rotation[0] = {0, 0, facing};
        rotation[1] = {0, 1, 0};
        rotation[2] = {facing, 0, 0};
        m_sideCamera.view = View(rotation, {seen.x - facing * eyes.z, up, -facing * eyes.x - distance});
        m_sideScale = m_sideCamera.focal / distance;
    }

    /// Pixels per metre where the eyes are, which the front camera keeps at the distance that their spacing gives.
    float FrontScale() const { return m_camera.focal / -(m_camera.view * glm::vec4(EyesCentre(m_rest), 1.0f)).z; }

    /// Gauss-Newton on the shapes' weights and the control vertices' moves, each kept within its bounds.
    void FitShapes() {
        const size_t n = m_weights.size();
        if (n == 0)
            return;
        constexpr double kDamping = 4;
        for (int iteration = 0; iteration < 4; ++iteration) {
            NormalEquations equations(n);
            std::vector<double> row(n);
            // How the point moves in the picture with each shape, worked out once for both of its axes.
            std::vector<glm::vec2> moves(n);
            const auto addPoint = [&](const PhotoCamera& camera, int32_t vertex, const glm::vec2& target,
                                      std::optional<glm::vec2> only, double weight) {
                const glm::vec3 p = m_shape[static_cast<size_t>(vertex)];
                const glm::vec2 at = Projected(camera, p);
                const glm::vec2 residual = target - at;
                for (size_t k = 0; k < n; ++k) {
                    const glm::vec3 delta = m_shapes[k][static_cast<size_t>(vertex)];
                    constexpr float kStep = 1e-3f;
                    moves[k] = delta == glm::vec3(0.0f) ? glm::vec2(0.0f)
                                                        : (Projected(camera, p + kStep * delta) - at) / kStep;
                }
                for (int axis = 0; axis < (only ? 1 : 2); ++axis) {
                    for (size_t k = 0; k < n; ++k) {
                        const glm::vec2 d = moves[k];
                        row[k] = m_shapes[k][static_cast<size_t>(vertex)] == glm::vec3(0.0f) ? 0
                                 : only                                                      ? glm::dot(*only, d)
                                                                                             : d[axis];
                    }
                    equations.Add(row, only ? glm::dot(*only, residual) : residual[axis], weight);
                }
            };
            for (int i = 0; i < kJawPoints; ++i) {
                const glm::vec2 normal = JawNormal(i);
                const double weight =
                    AroundTheChin(i) ? normal.x * normal.x + kChinJawHeight * normal.y * normal.y : 1.0;
                addPoint(m_camera, OnJaw(i, normal), m_targets[i], normal, weight);
            }
            for (int i = kJawPoints; i < 68; ++i)
                addPoint(m_camera, m_model.points[i], m_targets[i], std::nullopt, 1);
            // The side photograph's pixels weigh as the front one's would at the face.
            const double side = FrontScale() / m_sideScale;
            ForProfile(
                [&](int32_t vertex, const glm::vec2& target, const glm::vec2& normal, double weight,
                    const OutlineLine*) { addPoint(m_sideCamera, vertex, target, normal, weight * side * side); });
            // The nose's points also give their heights, as much as the front's do and more:
            // there the front sees the face's features from straight on, which shows their heights poorly.
            constexpr double kSideHeights = 4;
            for (const size_t j : kSideHeightPoints)
                addPoint(m_sideCamera, m_model.profile[j], m_sideTargets[j], glm::vec2(0, 1),
                         kSideHeights * side * side);
            // The chin's height is its underside's in the profile, as much as the nose's.
            const auto [under, underside] = UnderChin();
            const int32_t opposite = Mirrored(under, m_underChin);
            for (const int32_t v : {under, opposite})
                addPoint(m_sideCamera, v, underside, glm::vec2(0, 1),
                         (opposite == under ? 1.0 : 0.5) * kSideHeights * side * side);
            // Towards no shape at all, as much as towards the photographs' last few pixels.
            for (size_t k = 0; k < n; ++k) {
                std::fill(row.begin(), row.end(), 0.0);
                row[k] = 1;
                equations.Add(row, -m_weights[k], kDamping);
            }
            const std::vector<double> step = equations.Solve();
            for (size_t k = 0; k < n; ++k)
                m_weights[k] = std::clamp(m_weights[k] + step[k], m_lowest[k], m_highest[k]);
            Shape();
        }
    }

    void Shape() {
        m_shape = m_rest;
        for (size_t k = 0; k < m_weights.size(); ++k) {
            if (m_weights[k] == 0)
                continue;
            const auto w = static_cast<float>(m_weights[k]);
            for (size_t v = 0; v < m_shape.size(); ++v)
                m_shape[v] += w * m_shapes[k][v];
        }
    }

    /// What the shapes could not reach: the front's points move across the picture and the profile's in depth, each
    /// carrying its surroundings, and the neck's seam keeps still.
    void AddRemainder() {
        const glm::mat3 toCamera(m_camera.view);
        const glm::mat3 toModel = glm::transpose(toCamera);
        // Across and up have anchors of their own: round the chin the jaw's points give only the way across, and the
        // profile's underside, at the vertices under the chin, the height.
        std::vector<glm::vec3> anchors;
        std::vector<glm::vec3> upAnchors;
        std::array<std::vector<double>, 3> values;
        std::vector<int32_t> seen;
        std::vector<int32_t> seenUp;
        for (int i = 0; i < 68; ++i) {
            std::optional<glm::vec2> normal;
            int32_t vertex = m_model.points[i];
            if (i < kJawPoints) {
                normal = JawNormal(i);
                vertex = OnJaw(i, *normal);
            }
            if (std::ranges::find(seen, vertex) != seen.end())
                continue;
            seen.push_back(vertex);
            const glm::vec3 p = m_shape[static_cast<size_t>(vertex)];
            glm::vec2 residual = m_targets[i] - Projected(m_camera, p);
            if (normal)
                residual = glm::dot(residual, *normal) * *normal;
            const float depth = -(m_camera.view * glm::vec4(p, 1.0f)).z;
            const glm::vec3 move =
                toModel * glm::vec3(residual.x * depth / m_camera.focal, -residual.y * depth / m_camera.focal, 0);
            anchors.push_back(m_rest[static_cast<size_t>(vertex)]);
            values[0].push_back(move.x);
            if (!AroundTheChin(i)) {
                seenUp.push_back(vertex);
                upAnchors.push_back(m_rest[static_cast<size_t>(vertex)]);
                values[1].push_back(move.y);
            }
        }
        // The nose's and the chin's heights from the profile, in place of the front's where they share a vertex.
        std::vector<std::pair<int32_t, glm::vec2>> heights;
        for (const size_t j : kSideHeightPoints)
            heights.emplace_back(m_model.profile[j], m_sideTargets[j]);
        const auto [under, underside] = UnderChin();
        heights.emplace_back(under, underside);
        if (const int32_t opposite = Mirrored(under, m_underChin); opposite != under)
            heights.emplace_back(opposite, underside);
        for (const auto& [vertex, target] : heights) {
            const auto v = static_cast<size_t>(vertex);
            const double up = (Projected(m_sideCamera, m_shape[v]).y - target.y) / m_sideScale;
            const auto found = std::ranges::find(seenUp, vertex);
            if (found != seenUp.end()) {
                values[1][static_cast<size_t>(found - seenUp.begin())] = up;
                continue;
            }
            seenUp.push_back(vertex);
            upAnchors.push_back(m_rest[v]);
            values[1].push_back(up);
        }
        const Remainder across0(anchors, values[0]);
        const Remainder across1(upAnchors, values[1]);
        std::vector<float> fades(m_shape.size());
        for (size_t v = 0; v < m_shape.size(); ++v) {
            const glm::vec3 rest = m_rest[v];
            fades[v] = static_cast<float>(SeamFade(rest));
            m_shape[v] += fades[v] * glm::vec3(across0.At(rest), across1.At(rest), 0);
        }

        // Depths: the profile's outline, and no change at the face's sides. They are read where the moves across have
        // put the profile: the side's heights may have moved its points by centimetres, and a depth read where a
        // vertex was would be given to whatever part of the face has come to lie there.
        std::vector<glm::vec3> depthAnchors;
        seen.clear();
        ForProfile([&](int32_t vertex, const glm::vec2& target, const glm::vec2& normal, double /*weight*/,
                       const OutlineLine* line) {
            if (std::ranges::find(seen, vertex) != seen.end())
                return;
            seen.push_back(vertex);
            const auto v = static_cast<size_t>(vertex);
            const glm::vec2 at = Projected(m_sideCamera, m_shape[v]);
            // Only the depth moves here, the heights being the front's: a point keeps the depth part of its move along
            // the outline's normal. Where the outline slopes, as where the chin recedes or along the nose's bridge,
            // that part would leave a vertex of a line far from it; such a vertex goes across to the photograph's
            // outline in its own row instead, as long as that row is the line's and not the neck's or the brow's.
            float across = glm::dot(normal, target - at) * normal.x;
            if (line && at.y >= line->firstRow && at.y < line->lastRow) {
                const auto row = static_cast<size_t>(at.y);
                if (row < m_side.outline.size() && m_side.outline[row] >= 0)
                    across = Edge(static_cast<float>(m_side.outline[row]), at.y).x - at.x;
            }
            const double depth = (m_side.facing < 0 ? -1.0 : 1.0) * across / m_sideScale;
            depthAnchors.push_back(m_rest[v]);
            values[2].push_back(depth);
            // The forehead is broad: moved along the middle alone, its sides would stand out past the middle and make
            // the profile in its place. So the move reaches across it, at full depth a hand's breadth either side of
            // the middle and half that further out, towards the brows' ends, which stay.
            if (line == &m_foreheadLine) {
                for (const auto& [side, share] :
                     {std::pair{-0.015f, 1.0}, {0.015f, 1.0}, {-0.03f, 0.5}, {0.03f, 0.5}}) {
                    const int32_t beside = FrontmostNear(m_rest[v] + glm::vec3(side, 0, 0));
                    if (beside >= 0 && std::ranges::find(seen, beside) == seen.end()) {
                        seen.push_back(beside);
                        depthAnchors.push_back(m_rest[static_cast<size_t>(beside)]);
                        values[2].push_back(share * depth);
                    }
                }
            }
        });
        for (const int i : {0, 2, 4, 12, 14, 16, 17, 26, 36, 45}) {
            depthAnchors.push_back(m_rest[static_cast<size_t>(m_model.points[i])]);
            values[2].push_back(0);
        }
        const Remainder deeper(depthAnchors, values[2]);

        for (size_t v = 0; v < m_shape.size(); ++v) {
            if (fades[v] != 0)
                m_shape[v].z += fades[v] * static_cast<float>(deeper.At(m_rest[v]));
        }
    }

    /// The standard head's vertex furthest forward within a few millimetres of `point` across and up, if any.
    int32_t FrontmostNear(const glm::vec3& point) const {
        constexpr float kNearby = 0.004f;
        int32_t best = -1;
        for (size_t v = 0; v < m_rest.size(); ++v) {
            const glm::vec3 p = m_rest[v];
            if (std::abs(p.x - point.x) < kNearby && std::abs(p.y - point.y) < kNearby &&
                (best < 0 || p.z > m_rest[static_cast<size_t>(best)].z))
                best = static_cast<int32_t>(v);
        }
        return best;
    }

    /// 0 at the neck's seam, rising to 1 a few centimetres above it: the chin's underside lies within that, and a
    /// longer rise would hold a receding chin out in front of where the photograph has it.
    double SeamFade(const glm::vec3& point) const {
        constexpr double kRise = 0.025;
        double nearest = INFINITY;
        for (const int32_t v : m_model.seam)
            nearest = std::min(nearest, static_cast<double>(glm::distance(point, m_rest[static_cast<size_t>(v)])));
        const double t = std::clamp(nearest / kRise, 0.0, 1.0);
        return t * t * (3 - 2 * t);
    }

    /// The build puts the eyeballs where the standard head has them, so each socket goes back there as a whole: the
    /// lids keep the shape that was fitted, around the eye where it was. Out to the middles of the lids everything
    /// goes all the way back, and the move fades beyond them: faded over the lids themselves, it would leave them
    /// millimetres off the eyeball, with the socket's lining showing between. The fade reaches 5 cm: the eyes of a
    /// face may sit several millimetres from where the standard head has them, and over 3 cm that move stretched the
    /// skin between the lids and the brows by about a third and left the brows where the photograph has them, too far
    /// above the eyes; the nearer part of the brows and cheeks now goes with the eye.
    void HoldSockets() {
        constexpr double kSocket = 0.05;
        for (const int first : {36, 42}) {
            const std::array<int32_t, 6> eye = EyeOf(m_model, first);
            const glm::vec3 centre = Mean(m_rest, eye);
            const glm::vec3 moved = Mean(m_shape, eye) - centre;
            double lids = 0;
            for (const int middle : {1, 2, 4, 5})
                lids = std::max(lids,
                                static_cast<double>(glm::distance(m_rest[static_cast<size_t>(eye[middle])], centre)));
            for (size_t v = 0; v < m_shape.size(); ++v) {
                const double beyond = std::max(0.0, glm::distance(m_rest[v], centre) - lids);
                m_shape[v] -= static_cast<float>(Wendland(beyond, kSocket)) * moved;
            }
        }
    }

    /// The middle of a lid opening's extent across and up.
    static glm::vec3 OpeningMiddle(const EyeSocket& socket, const Positions& positions) {
        glm::vec3 low(INFINITY);
        glm::vec3 high(-INFINITY);
        for (const int32_t v : socket.opening) {
            low = glm::min(low, positions[static_cast<size_t>(v)]);
            high = glm::max(high, positions[static_cast<size_t>(v)]);
        }
        return 0.5f * (low + high);
    }

    /// How far out from its eyeball's centre a vertex round the opening lies, against how far the eyeball reaches that
    /// way at scale 1: beyond 1 it lies outside the eyeball.
    static float OutOfTheEyeball(const EyeSocket& socket, const glm::vec3& position) {
        const glm::vec3 out = position - socket.centre;
        const float distance = glm::length(out);
        return distance > 0 ? distance / socket.Reach(out / distance) : 0.0f;
    }

    /// The eyeballs' scale that covers the fitted lid openings as the standard eyeballs cover the standard head's.
    /// The lids' inner faces run back to the opening's edge and the socket's lining on from it: wherever the eyeball
    /// falls short of them, they show between the lid and the eyeball as a dark crescent. So whatever of the edge and
    /// of what lies next to it the standard eyeball reaches, out to as far as the edge lies from it, the scaled one
    /// reaches too where the fit has moved it. Scaled by the eye's width, the eyeball shrank with a narrower eye while
    /// the socket kept its size, and left that crescent in the corners.
    float EyeballScale() const {
        float reached = 0;
        for (const EyeSocket& socket : m_model.sockets)
            for (const int32_t v : socket.opening)
                reached = std::max(reached, OutOfTheEyeball(socket, m_rest[static_cast<size_t>(v)]));
        float needed = 0;
        for (const EyeSocket& socket : m_model.sockets) {
            for (const std::vector<int32_t>* vertices : {&socket.opening, &socket.beside}) {
                for (const int32_t v : *vertices) {
                    if (OutOfTheEyeball(socket, m_rest[static_cast<size_t>(v)]) <= reached)
                        needed = std::max(needed, OutOfTheEyeball(socket, m_shape[static_cast<size_t>(v)]));
                }
            }
        }
        return needed / reached;
    }

    FittedHead Result() const {
        const Surface surface(m_model.head);
        MeshChannels channels = surface.Moved(surface.rest(), m_shape);
        channels.colors.clear();
        FittedHead fitted;
        fitted.head = surface.Diff(std::move(channels));
        if (!m_model.lashes.channels.vertices.empty()) {
            MeshChannels lashes = HeadFit::Lashes(m_model.lashes, m_model.head).On(fitted.head);
            lashes.colors.clear();
            fitted.lashes = {m_model.lashes.code, std::move(lashes)};
        }
        fitted.pupilDistance =
            std::abs(OpeningMiddle(m_model.sockets[0], m_shape).x - OpeningMiddle(m_model.sockets[1], m_shape).x);
        // Within a tenth of the standard eyeball's size, whatever a fit has made of the lids.
        fitted.eyeballScale = std::clamp(EyeballScale(), 0.9f, 1.1f);
        fitted.front = m_camera;
        fitted.side = m_sideCamera;
        return fitted;
    }

    const FaceModel& m_model;
    const FrontResult& m_front;
    const SideResult& m_side;
    const Positions& m_rest;
    std::vector<Positions> m_shapes;
    std::vector<double> m_weights;
    std::vector<double> m_lowest;
    std::vector<double> m_highest;
    std::array<glm::vec2, 68> m_targets{};
    std::array<std::vector<int32_t>, kJawPoints> m_outline;
    std::array<glm::vec2, static_cast<size_t>(ProfilePoint::Count)> m_sideTargets{};
    OutlineLine m_chinLine;           ///< The side photograph's outline below the lower lip.
    OutlineLine m_bridgeLine;         ///< Its outline along the nose's bridge.
    OutlineLine m_foreheadLine;       ///< Its outline over the brow and the forehead, down to the nasion.
    std::vector<int32_t> m_midline;   ///< The head vertices in the middle of the face, which make its profile.
    std::vector<int32_t> m_underChin; ///< The head vertices that may make the profile under the chin.
    float m_sideScale = 1;            ///< Of the side photograph at the face, in pixels per metre.
    Positions m_shape;
    PhotoCamera m_camera;
    PhotoCamera m_sideCamera;
};

} // namespace

FaceModel FaceModel::Load() {
    FaceModel model;
    model.head = LoadStandardMesh(kGenerationHead);
    model.lashes = LoadStandardMesh(kDefaultLashes);
    model.standardFace = LoadTopLevel("HeadTexture");
    model.shapes = LoadValue<MeshBlendShapeSet>("FaceShapes");
    model.regions = LoadValue<ControlVertexRegions>("ControlVertexRegions");

    const auto vertexCount = static_cast<uint32_t>(model.head.vertexCount());
    if (vertexCount == 0 || model.head.uvs[0].size() != vertexCount)
        throw std::runtime_error("the standard head for generation is empty or has no face layout");
    const Ptr<NamedVertices> names = LoadArchived<NamedVertices>("NamedVertices");
    for (size_t i = 0; i < model.points.size(); ++i)
        model.points[i] = names->Find(fmt::format("FacePoint{:02}", i), vertexCount);
    for (size_t j = 0; j < model.profile.size(); ++j)
        model.profile[j] = names->Find(kProfileNames[j], vertexCount);

    const Mesh seam = LoadStandardMesh(kNeckSeam);
    const Positions& head = model.head.channels.vertices;
    for (const glm::vec3& position : seam.channels.vertices) {
        for (size_t v = 0; v < head.size(); ++v) {
            if (glm::distance(head[v], position) < 1e-5f)
                model.seam.push_back(static_cast<int32_t>(v));
        }
    }
    std::ranges::sort(model.seam);
    model.seam.erase(std::unique(model.seam.begin(), model.seam.end()), model.seam.end());
    model.eyeballs = LoadStandardMesh(kEyeballs);
    const std::vector<Eyeball> eyeballs = Eyeballs(model.eyeballs);
    model.eyes = 0.5f * (eyeballs[0].centre + eyeballs[1].centre);
    const std::vector<std::vector<int32_t>> neighbours = Neighbours(model.head);
    for (size_t k = 0; k < model.sockets.size(); ++k) {
        EyeSocket& socket = model.sockets[k];
        const glm::vec3 lids = Mean(head, EyeOf(model, 36 + 6 * static_cast<int>(k)));
        const auto nearest = std::ranges::min_element(
            eyeballs, {}, [&](const Eyeball& eyeball) { return glm::distance(eyeball.centre, lids); });
        socket.centre = nearest->centre;
        socket.eyeball = nearest->vertices;
        // The opening is some 3 cm wide about the eye's middle; the nostrils and the mouth lie further off.
        constexpr float kOpeningReach = 0.022f;
        socket.opening = LayoutEdgeNear(model.head, lids, kOpeningReach);
        if (socket.opening.empty())
            throw std::runtime_error("the head has no lid opening round an eye");
        socket.beside = Beside(neighbours, socket.opening);
    }
    if (model.sockets[0].centre == model.sockets[1].centre)
        throw std::runtime_error("both eyes' lids lie nearest the same eyeball");
    return model;
}

float EyeSocket::Reach(const glm::vec3& direction) const {
    float furthest = 0;
    for (const glm::vec3& v : eyeball)
        furthest = std::max(furthest, glm::dot(v, direction));
    return furthest;
}

FittedHead FitHead(const FaceModel& model, const FrontResult& front, const SideResult& side) {
    return Fit(model, front, side).Run();
}

} // namespace tessil
