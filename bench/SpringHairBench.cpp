// One GPU step of the sample's spring ponytail (all seven kernels, its constants and colliders) against one dispatch of
// a plain kernel that skins the same mesh with fixed matrices, turn by turn, each to the end of its GPU work.
// "ours/skinning" should stay at or below 6. Needs the target "sample"; without it a ponytail of the same make is
// built here, and "sample" reads 0.

#include "avatar/BoneHashNameHelper.h"
#include "avatar/spring/SpringHair.h"
#include "bench/Stopwatch.h"
#include "document/entities/AvatarHairDataEntity.h"
#include "engine/frame/Engine.h"
#include "engine/graphics/ComputeShader.h"
#include "engine/graphics/GraphicsDevice.h"
#include "engine/scene/Node.h"
#include "io/Utility.h"
#include "tests/support/StrandHair.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

namespace fs = std::filesystem;
using SpringDynamics::SpringHair;

constexpr std::string_view kPlainSkinning = R"(@compute "Bench/PlainSkinning"
@kernel Skin 64
struct Packed3 { float x, y, z; };
struct BoneWeight { ivec4 bones; vec4 weights; };
layout(std430, binding = 0) readonly buffer Positions { Packed3 b_Positions[]; };
layout(std430, binding = 1) readonly buffer Weights { BoneWeight b_Weights[]; };
layout(std430, binding = 2) readonly buffer Matrices { mat4 b_Matrices[]; };
layout(std430, binding = 3) writeonly buffer Result { Packed3 b_Result[]; };
uniform int u_Count;
void main() {
  int v = int(gl_GlobalInvocationID.x);
  if (v >= u_Count)
    return;
  BoneWeight w = b_Weights[v];
  mat4 m = b_Matrices[w.bones.x] * w.weights.x + b_Matrices[w.bones.y] * w.weights.y +
           b_Matrices[w.bones.z] * w.weights.z + b_Matrices[w.bones.w] * w.weights.w;
  vec3 p = (m * vec4(b_Positions[v].x, b_Positions[v].y, b_Positions[v].z, 1.0)).xyz;
  b_Result[v] = Packed3(p.x, p.y, p.z);
}
)";

/// From the sample beside the build folder, or in it.
std::optional<std::string> SampleHair() {
    const fs::path bin = fs::canonical("/proc/self/exe").parent_path();
    for (const char* sample : {"../sample", "../../sample"}) {
        std::ifstream in(bin / sample / "package/resources/Hair/spring_ponytail.bytes", std::ios::binary);
        if (in)
            return std::string(std::istreambuf_iterator<char>(in), {});
    }
    return std::nullopt;
}

void SpringHairStep(benchmark::State& state) {
    engine::Engine running({});
    engine::GraphicsDevice::Finish();
    BoneHashNameHelper::Init();
    const Handle<Node> root = Node::Create("Root");
    const Handle<Node> headLine = Node::Create("HeadLine", root);
    headLine->setLocalPosition(Vec3(0, 1.5f, 0));

    const std::optional<std::string> sample = SampleHair();
    Ref<ADE::AvatarHairDataEntity> entity;
    if (sample) {
        entity = MakeRef<ADE::AvatarHairDataEntity>();
        ABase::Utility::ReadFromFileBytes(
            *entity, ByteView(reinterpret_cast<const std::uint8_t*>(sample->data()), sample->size()));
    } else {
        // Twelve strands of eight bones, and twelve vertices around each bone.
        entity = test::MakeStrandHair({.strandBones = std::vector<int>(12, 8),
                                       .strandSpacing = Vec3(0.01f, 0, 0),
                                       .firstOffset = Vec3(0, 0, -0.08f),
                                       .segment = 0.04f,
                                       .ring = 12},
                                      true, 0.0015f);
    }
    const Ref<AvatarHairData> data = MakeRef<AvatarHairData>(entity);
    const Handle<SpringHair> hair = root->AddComponent<SpringHair>();
    hair->Initialize(data, {}, nullptr, nullptr);
    SpringDynamics::SpringHairSimulation& simulation = Require(hair->simulation(), "The simulation");
    // Past the steps that only put the strands at rest.
    for (int i = 0; i <= SpringDynamics::SpringHairSimulation::kSilentFrameCount; ++i)
        simulation.DoUpdate(1.0f / 60);

    const SpringHair::RuntimeData& runtime = *hair->runtimeData();
    const int vertices = runtime.buffer(SpringHair::MeshPositions)->count();
    const Owned<engine::ComputeShader> plain = engine::ComputeShader::FromSource(kPlainSkinning);
    const Owned<engine::ComputeBuffer> result = engine::Create<engine::ComputeBuffer>(vertices, 12);
    const int kernel = plain->FindKernel("Skin");
    plain->SetBuffer(kernel, "b_Positions", runtime.buffer(SpringHair::MeshPositions));
    plain->SetBuffer(kernel, "b_Weights", runtime.buffer(SpringHair::MeshBoneWeights));
    plain->SetBuffer(kernel, "b_Matrices", runtime.buffer(SpringHair::BoneWorldMatrixes));
    plain->SetBuffer(kernel, "b_Result", result);
    plain->SetInt("u_Count", vertices);

    double ours = 0;
    double baseline = 0;
    float sway = 0;
    for ([[maybe_unused]] const auto iteration : state) {
        // The head moves a little, so that every step has new work.
        sway = sway > 0.01f ? 0 : sway + 1e-4f;
        headLine->setLocalPosition(Vec3(sway, 1.5f, 0));
        ours += SecondsOf([&] {
            simulation.DoUpdate(1.0f / 60);
            engine::GraphicsDevice::Finish();
            return true;
        });
        baseline += SecondsOf([&] {
            plain->Dispatch(kernel, (vertices + 63) / 64);
            engine::GraphicsDevice::Finish();
            return true;
        });
    }
    state.counters["ours/skinning"] = ours / baseline;
    state.counters["vertices"] = vertices;
    state.counters["bones"] = runtime.numOfTotalStrandBones;
    state.counters["sample"] = sample ? 1 : 0;
}
BENCHMARK(SpringHairStep)->Unit(benchmark::kMicrosecond);

} // namespace
