// One frame of a strand hair's simulation on the GPU (the collision field rebuilt around a head, every dispatch of a
// part's simulation, its collision and its generated normals) against one dispatch of a plain kernel that moves every
// vertex of the same part by one Verlet step with gravity, on the same buffers, turn by turn, each to the end of its
// GPU work. "ours/verlet" should stay at or below 12. The hair is made here: 1,024 guides of 16 vertices down the
// back of a head, with three followers each.

#include "avatar/strand/HairSimCollisionMesh.h"
#include "avatar/strand/HairSimData.h"
#include "avatar/strand/HairSimHelper.h"
#include "avatar/strand/HairSimRuntimeDataStrand.h"
#include "avatar/strand/HairSimSimulationStrand.h"
#include "bench/Stopwatch.h"
#include "engine/frame/Engine.h"
#include "engine/graphics/ComputeShader.h"
#include "engine/graphics/GraphicsDevice.h"
#include "hair/HairSimCollisionAsset.h"
#include "hair/HairSimPartAsset.h"
#include "tests/support/StrandParts.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

using namespace HairSim;

constexpr int kGuides = 1024;
constexpr int kVertices = 16;
constexpr int kFollowers = 3;
constexpr float kSegment = 0.02f;
constexpr float kHeadRadius = 0.1f;

constexpr std::string_view kPlainVerlet = R"(@compute "Bench/PlainVerlet"
@kernel Step 64
layout(std430, binding = 0) buffer Positions { vec4 b_Positions[]; };
layout(std430, binding = 1) buffer Previous { vec4 b_Previous[]; };
uniform int u_Count;
uniform float u_Step;
void main() {
  int v = int(gl_GlobalInvocationID.x);
  if (v >= u_Count)
    return;
  vec4 p = b_Positions[v];
  vec3 next = p.xyz + (p.xyz - b_Previous[v].xyz) + vec3(0.0, -9.8, 0.0) * u_Step * u_Step;
  b_Previous[v] = p;
  b_Positions[v] = vec4(next, p.w);
}
)";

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

void StrandHairFrame(benchmark::State& state) {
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

    const Owned<engine::ComputeShader> plain = engine::ComputeShader::FromSource(kPlainVerlet);
    const int kernel = plain->FindKernel("Step");
    plain->SetBuffer(kernel, "b_Positions", runtime->g_HairVertexPositions);
    plain->SetBuffer(kernel, "b_Previous", runtime->g_HairVertexPositionsPrev);
    plain->SetInt("u_Count", asset->m_numTotalVertices);
    plain->SetFloat("u_Step", 1.0f / 60);

    double ours = 0;
    double baseline = 0;
    float sway = 0;
    for ([[maybe_unused]] const auto iteration : state) {
        // The head moves a little, so that every frame has new work.
        sway = sway > 0.02f ? 0 : sway + 1e-3f;
        runtime->g_BoneSkinningMatrix->SetData(std::vector<Mat4>{glm::translate(Mat4(1), Vec3(sway, 0, 0))});
        ours += SecondsOf([&] {
            head->SkinTheMesh(1.0f / 60, *data);
            head->AccumulateSDF(1.0f / 60, *data);
            simulation.DoUpdate(1.0f / 60, collision, true);
            engine::GraphicsDevice::Finish();
            return true;
        });
        baseline += SecondsOf([&] {
            plain->Dispatch(kernel, HairSimHelper::ThreadGroupCount(asset->m_numTotalVertices));
            engine::GraphicsDevice::Finish();
            return true;
        });
    }
    state.counters["ours/verlet"] = ours / baseline;
    state.counters["vertices"] = asset->m_numTotalVertices;
    state.counters["guide vertices"] = asset->m_numGuideVertices;
}
BENCHMARK(StrandHairFrame)->Unit(benchmark::kMicrosecond);

} // namespace
