// One frame of a strand hair's simulation on the GPU (the collision fields rebuilt around the body, every dispatch of
// every part's simulation, its collision and its generated normals) against a plain kernel that moves every vertex of
// the same parts by one Verlet step with gravity, one dispatch a buffer, on the same buffers, turn by turn, each to the
// end of its GPU work. "ours/verlet" should stay at or below 12. StrandHairFrame times the sample's strand style on
// "avatar-4" with the sample's collision file (build the target "sample"); StrandHairFrameOwnHair a hair made here,
// 1,024 guides of 16 vertices down the back of a head with three followers each.

#include "app/AvatarScene.h"
#include "avatar/strand/HairSimCollisionMesh.h"
#include "avatar/strand/HairSimData.h"
#include "avatar/strand/HairSimHelper.h"
#include "avatar/strand/HairSimManager.h"
#include "avatar/strand/HairSimObject.h"
#include "avatar/strand/HairSimObjectPartMesh.h"
#include "avatar/strand/HairSimRuntimeDataStrand.h"
#include "avatar/strand/HairSimSimulationStrand.h"
#include "bench/SampleFolder.h"
#include "bench/Stopwatch.h"
#include "engine/frame/Engine.h"
#include "engine/graphics/ComputeShader.h"
#include "engine/graphics/GraphicsDevice.h"
#include "engine/scene/Node.h"
#include "hair/HairSimCollisionAsset.h"
#include "hair/HairSimPartAsset.h"
#include "tests/support/StrandParts.h"
#include "tools/scene/SampleScene.h"
#include "wardrobe/ECAvatarManager.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

using namespace HairSim;

constexpr int kGuides = 1024;
constexpr int kVertices = 16;
constexpr int kFollowers = 3;
constexpr float kSegment = 0.02f;
constexpr float kHeadRadius = 0.1f;

// Positions as four floats, or packed as three (a mesh's vertices); the previous positions alike.
constexpr std::string_view kPlainVerlet = R"(@compute "Bench/PlainVerlet"
uniform int u_Count;
uniform float u_Step;

vec3 verlet(vec3 p, vec3 previous) {
  return p + (p - previous) + vec3(0.0, -9.8, 0.0) * u_Step * u_Step;
}

@kernel Step 64
layout(std430, binding = 0) buffer Positions { vec4 b_Positions[]; };
layout(std430, binding = 1) buffer Previous { vec4 b_Previous[]; };
void main() {
  int v = int(gl_GlobalInvocationID.x);
  if (v >= u_Count)
    return;
  vec4 p = b_Positions[v];
  vec3 next = verlet(p.xyz, b_Previous[v].xyz);
  b_Previous[v] = p;
  b_Positions[v] = vec4(next, p.w);
}

@kernel StepPacked 64
layout(std430, binding = 0) buffer PackedPositions { float b_PackedPositions[]; };
layout(std430, binding = 1) buffer PackedPrevious { float b_PackedPrevious[]; };
void main() {
  int v = int(gl_GlobalInvocationID.x);
  if (v >= u_Count)
    return;
  int i = 3 * v;
  vec3 p = vec3(b_PackedPositions[i], b_PackedPositions[i + 1], b_PackedPositions[i + 2]);
  vec3 next = verlet(p, vec3(b_PackedPrevious[i], b_PackedPrevious[i + 1], b_PackedPrevious[i + 2]));
  b_PackedPrevious[i] = p.x;
  b_PackedPrevious[i + 1] = p.y;
  b_PackedPrevious[i + 2] = p.z;
  b_PackedPositions[i] = next.x;
  b_PackedPositions[i + 1] = next.y;
  b_PackedPositions[i + 2] = next.z;
}
)";

/// The vertices of one buffer that the simulation moves, with the previous positions that the part keeps for them, or
/// a buffer of the bench's own of the same size where it keeps none.
struct MovedVertices {
    Handle<engine::ComputeBuffer> positions;
    Handle<engine::ComputeBuffer> previous;
};

/// One dispatch a buffer of the plain Verlet step.
class PlainVerlet {
public:
    explicit PlainVerlet(std::vector<MovedVertices> moved)
        : m_shader(engine::ComputeShader::FromSource(kPlainVerlet)), m_moved(std::move(moved)) {
        m_shader->SetFloat("u_Step", 1.0f / 60);
    }

    void operator()() {
        for (const MovedVertices& buffers : m_moved) {
            const bool packed = buffers.positions->stride() == 3 * sizeof(float);
            const int kernel = m_shader->FindKernel(packed ? "StepPacked" : "Step");
            m_shader->SetBuffer(kernel, packed ? "b_PackedPositions" : "b_Positions", buffers.positions);
            m_shader->SetBuffer(kernel, packed ? "b_PackedPrevious" : "b_Previous", buffers.previous);
            m_shader->SetInt("u_Count", buffers.positions->count());
            m_shader->Dispatch(kernel, HairSimHelper::ThreadGroupCount(buffers.positions->count()));
        }
    }

    int vertices() const {
        int total = 0;
        for (const MovedVertices& buffers : m_moved)
            total += buffers.positions->count();
        return total;
    }

private:
    Owned<engine::ComputeShader> m_shader;
    std::vector<MovedVertices> m_moved;
};

/// Times `frame` against the plain step, turn by turn, each to the end of its GPU work, and reports their ratio.
template <class Frame>
void CompareWithPlainVerlet(benchmark::State& state, PlainVerlet& plain, const Frame& frame) {
    double ours = 0;
    double baseline = 0;
    for ([[maybe_unused]] const auto iteration : state) {
        ours += SecondsOf([&] {
            frame();
            engine::GraphicsDevice::Finish();
            return true;
        });
        baseline += SecondsOf([&] {
            plain();
            engine::GraphicsDevice::Finish();
            return true;
        });
    }
    state.counters["ours/verlet"] = ours / baseline;
    state.counters["ours ms"] = 1e3 * ours / static_cast<double>(state.iterations());
    state.counters["verlet ms"] = 1e3 * baseline / static_cast<double>(state.iterations());
    state.counters["vertices"] = plain.vertices();
}

/// Strands rooted on the back half of a sphere, hanging down, with generated normals.
std::shared_ptr<HairSimPartAsset> BackOfTheHead() {
    auto asset = test::MakeStrandPart(
        kGuides, kVertices, kFollowers, kSegment,
        [](int g) {
            // Rows of 32 across the back, from ear to ear, rising up the head.
            const int row = g / 32;
            const float around = 3.14159f * static_cast<float>(g % 32) / 31;
            const float up = 0.1f + 1.2f * static_cast<float>(row) / 31;
            return kHeadRadius * 1.02f *
                   Vec3(std::cos(around) * std::cos(up), std::sin(up), -std::sin(around) * std::cos(up));
        },
        [](int k) { return Vec3(0.002f * (k + 1), 0, 0.001f * k); });
    asset->m_normal_center_data->m_type = EHairSimNormalCenterType::EHSNCT_Point;
    return asset;
}

/// A sphere of the head's radius.
HairSimPartCollisionAsset Head() {
    HairSimPartCollisionAsset head;
    head.m_num_cells_in_x_axis = 20;
    head.m_sdf_coll_margin = 1;
    head.m_bounds_min = Vec3(-kHeadRadius);
    head.m_bounds_max = Vec3(kHeadRadius);
    constexpr int rings = 12, sides = 24;
    for (int r = 0; r <= rings; ++r)
        for (int s = 0; s < sides; ++s) {
            const float a = 3.14159f * r / rings, b = 6.28318f * s / sides;
            head.m_vertices.push_back(kHeadRadius *
                                      Vec3(std::sin(a) * std::cos(b), std::cos(a), std::sin(a) * std::sin(b)));
        }
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < sides; ++s) {
            const int a = r * sides + s, b = r * sides + (s + 1) % sides, c = a + sides, d = b + sides;
            head.m_triangles_indices.insert(head.m_triangles_indices.end(), {a, b, d, a, d, c});
        }
    head.m_bone_skinning_datas.assign(head.m_vertices.size(), {.weight0 = 1});
    return head;
}

void StrandHairFrameOwnHair(benchmark::State& state) {
    engine::Engine running({});
    engine::GraphicsDevice::Finish();
    const auto asset = BackOfTheHead();
    const auto data = std::make_shared<HairSimData>();
    const auto runtime = test::MakeStrandBuffers(*asset);
    runtime->g_HairVertexNormalUsed = true;
    runtime->g_HairVertexNormals = HairSimHelper::InitializeBufferWithOutData(asset->m_numTotalVertices, 12);

    auto head = std::make_shared<HairSimCollisionMesh>();
    head->initializeCollisionMesh(std::make_shared<const HairSimPartCollisionAsset>(Head()));
    HairSimSimulationStrand simulation;
    simulation.Initialize(data, asset, runtime);
    const std::vector<std::shared_ptr<HairSimCollisionMesh>> collision{head};

    PlainVerlet plain({{runtime->g_HairVertexPositions, runtime->g_HairVertexPositionsPrev}});
    float sway = 0;
    CompareWithPlainVerlet(state, plain, [&] {
        // The head moves a little, so that every frame has new work.
        sway = sway > 0.02f ? 0 : sway + 1e-3f;
        runtime->g_BoneSkinningMatrix->SetData(std::vector<Mat4>{glm::translate(Mat4(1), Vec3(sway, 0, 0))});
        head->SkinTheMesh(1.0f / 60, *data);
        head->AccumulateSDF(1.0f / 60, *data);
        simulation.DoUpdate(1.0f / 60, collision, true);
    });
    state.counters["guide vertices"] = asset->m_numGuideVertices;
}
BENCHMARK(StrandHairFrameOwnHair)->Unit(benchmark::kMicrosecond);

/// The sample server's data, with room for the module's own files.
struct Scratch : SampleScratch {
    Scratch() : SampleScratch(SampleFolder() / "server", "avatar-bench") {}
};

/// A host that has "avatar-4", who wears the sample's strand style, on screen.
class StrandScene : private Scratch, public SampleScene {
public:
    StrandScene()
        : SampleScene({.package = SampleFolder() / "package",
                       .serverData = server(),
                       .moduleData = data(),
                       .avatarId = "avatar-4"}) {}
};

/// What the simulation moves in each part: the strands (a part's own, or its mesh's strand skeleton) and the
/// vertices of a skinned mesh. A strand mesh's vertices go into textures, which the plain step does not move.
std::vector<MovedVertices> MovedBy(const HairSimObject& hair, std::vector<Owned<engine::ComputeBuffer>>& own) {
    std::vector<MovedVertices> moved;
    const auto add = [&](const Handle<engine::ComputeBuffer>& positions, Handle<engine::ComputeBuffer> previous) {
        if (!positions)
            return;
        if (!previous)
            previous = own.emplace_back(engine::Create<engine::ComputeBuffer>(positions->count(), positions->stride()));
        moved.push_back({positions, previous});
    };
    for (const std::shared_ptr<HairSimObjectPart>& part : hair.m_parts) {
        if (const auto strands = std::dynamic_pointer_cast<HairSimObjectPartStrand>(part))
            add(strands->runtimeData()->g_HairVertexPositions, strands->runtimeData()->g_HairVertexPositionsPrev);
        if (const auto withMesh = std::dynamic_pointer_cast<HairSimObjectPartHairSWM>(part))
            add(withMesh->meshRuntimeData()->g_HairVertexPositions,
                withMesh->meshRuntimeData()->g_HairVertexPositionsPrev);
        if (const auto mesh = std::dynamic_pointer_cast<HairSimObjectPartStrandMesh>(part))
            add(mesh->runtimeData()->g_HairVertexPositions, mesh->runtimeData()->g_HairVertexPositionsPrev);
        if (const auto skinned = std::dynamic_pointer_cast<HairSimObjectPartSkinnedMesh>(part))
            add(skinned->runtimeData()->g_MeshVertexPositions, nullptr);
        if (const auto rigid = std::dynamic_pointer_cast<HairSimObjectPartStrandStatic>(part))
            add(rigid->runtimeData()->g_HairVertexPositions, nullptr);
    }
    return moved;
}

void StrandHairFrame(benchmark::State& state) {
    StrandScene scene;
    const Handle<HairSimManager> manager = HairSimManager::existing();
    if (!manager || manager->HairSimObjects().size() != 1 || !manager->HairSimObjects()[0])
        throw std::runtime_error("avatar-4 shows no strand hair");
    // As the strand-hair scene has it, with the sample's collision file, which the worn style does not name.
    AvatarScene::ShowStrands(ECAvatarManager::mainAvatar());
    const Handle<HairSimObject> hair = manager->HairSimObjects()[0];
    const std::shared_ptr<HairSimCollisionAsset> collision = hair->data()->m_collision_asset;
    if (!collision)
        throw std::runtime_error("the strand-hair scene has no collision file");
    scene.Frame();
    engine::GraphicsDevice::Finish();

    std::vector<Owned<engine::ComputeBuffer>> own;
    PlainVerlet plain(MovedBy(*hair, own));
    const Handle<Node> node = hair->node();
    const Vec3 rest = node->localPosition();
    float sway = 0;
    CompareWithPlainVerlet(state, plain, [&] {
        // The hair moves a little against the body, so that every frame has new work.
        sway = sway > 0.02f ? 0 : sway + 1e-3f;
        node->setLocalPosition(rest + Vec3(sway, 0, 0));
        hair->updateObject(1.0f / 60);
    });
    node->setLocalPosition(rest);

    // Where the frame goes: the collision fields, then each part, each to the end of its GPU work.
    constexpr int kTurns = 10;
    const auto spent = [&](const auto& step) {
        double seconds = 0;
        for (int turn = 0; turn < kTurns; ++turn)
            seconds += SecondsOf([&] {
                step();
                engine::GraphicsDevice::Finish();
                return true;
            });
        return 1e3 * seconds / kTurns;
    };
    state.counters["ms collision fields"] = spent([&] {
        for (const std::shared_ptr<HairSimCollisionMesh>& mesh : hair->collisionMeshes()) {
            mesh->SkinTheMesh(1.0f / 60, *hair->data());
            mesh->AccumulateSDF(1.0f / 60, *hair->data());
        }
    });
    for (const std::shared_ptr<HairSimObjectPart>& part : hair->m_parts)
        state.counters["ms " + part->partAsset()->m_name] =
            spent([&] { part->updatePart(1.0f / 60, hair->collisionMeshes(), true); });
    state.counters["parts"] = static_cast<double>(hair->m_parts.size());
    std::size_t triangles = 0;
    for (const HairSimPartCollisionAsset& part : collision->m_part_assets)
        triangles += part.m_triangles_indices.size() / 3;
    state.counters["collision triangles"] = static_cast<double>(triangles);
}
BENCHMARK(StrandHairFrame)->Unit(benchmark::kMillisecond);

} // namespace
