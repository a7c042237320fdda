#pragma once

#include "core/Types.h"
#include "engine/graphics/ComputeBuffer.h"
#include "engine/graphics/RenderTexture.h"
#include "engine/math/AnimationCurve.h"
#include "hair/HairSimTypes.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace HairSim {

class HairSimPartAsset;

/// The GPU buffers and vertex textures of strand hair, and the thread groups of its kernels. Main thread only.
namespace HairSimHelper {

/// Every strand kernel runs this many threads to a group.
inline constexpr int kThreadGroupSize = 64;
/// Groups of 64 threads for `items` items, the last one partly filled.
int ThreadGroupCount(int items);
/// Whole strands of `verticesPerStrand` vertices that one group holds; 0 for strands of no vertices.
int StrandsPerThreadGroup(int verticesPerStrand);

/// `values[index]` of an array read from a file; an OutOfRangeError naming `what` for an index outside it.
template <class Values>
const auto& CheckedAt(const Values& values, std::size_t index, std::string_view what) {
    if (index >= std::size(values))
        throw engine::OutOfRangeError(std::string(what) + ": index " + std::to_string(index) + " of " +
                                      std::to_string(std::size(values)));
    return values[index];
}

/// All zeros; an empty buffer for a count of 0, which the GPU reads as zeros.
Owned<engine::ComputeBuffer> InitializeBufferWithOutData(int count, int stride);
/// One element for each entry of `data`; `stride` must be the size of an entry.
template <class T>
Owned<engine::ComputeBuffer> InitializeBufferWithData(std::span<const T> data, int stride = sizeof(T)) {
    static_assert(std::is_trivially_copyable_v<T>);
    if (stride != static_cast<int>(sizeof(T)))
        throw engine::ArgumentError("InitializeBufferWithData: the stride is not that of the elements");
    Owned<engine::ComputeBuffer> buffer = InitializeBufferWithOutData(static_cast<int>(data.size()), stride);
    if (!data.empty())
        buffer->SetData(data);
    return buffer;
}
template <class T>
Owned<engine::ComputeBuffer> InitializeBufferWithData(const std::vector<T>& data, int stride = sizeof(T)) {
    return InitializeBufferWithData(std::span<const T>(data), stride);
}
void UnitializeBuffer(Owned<engine::ComputeBuffer>& buffer);

/// A single-channel float texture that kernels write and shaders sample, 4096 texels wide and a row for each 1024
/// elements, so that an element has four floats.
Owned<engine::RenderTexture> InitializeTextureBuffer(int count);
void UnitializeTextureBuffer(Owned<engine::RenderTexture>& texture);

/// The per-vertex curves of a part, which a part without them gets by default.
enum class EStrandCurve { Thickness, Gravity, LocalShapeStiffness };
/// Samples one of the part's curves into `buffer` for strands of `verticesPerStrand`, giving the part the default
/// when it has none: thickness 0 to 1, gravity 1 to 1, local shape stiffness 0.75 to 0.6.
void UpdateStrandCurve(EStrandCurve kind, HairSimPartAsset& asset, int verticesPerStrand,
                       Owned<engine::ComputeBuffer>& buffer);

/// Fills the buffers that the simulation of a strand set reads and writes, from the strands of a part or of a strand
/// skeleton, into the runtime data's fields of the same names: the three position buffers and the rest positions,
/// the two growth buffers, tangents, frames, rest lengths and rest vectors, and the bone records and matrices.
template <class Runtime, class Strands>
void InitializeSimulatedStrandBuffers(Runtime& runtime, const Strands& strands,
                                      const std::vector<HairSimBoneSkinningData>& boneSkinning,
                                      const std::vector<Mat4>& boneMatrices) {
    const int vertices = static_cast<int>(strands.m_positions.size());
    for (Owned<engine::ComputeBuffer>* positions :
         {&runtime.g_HairVertexPositions, &runtime.g_HairVertexPositionsPrev, &runtime.g_HairVertexPositionsPrevPrev,
          &runtime.g_InitialHairPositions})
        *positions = InitializeBufferWithData(strands.m_positions);
    runtime.g_HairVertexTangents = InitializeBufferWithData(strands.m_tangents);
    runtime.g_GrowthL2WRotations = InitializeBufferWithOutData(vertices, sizeof(Vec4));
    runtime.g_GrowthPlaneEquations = InitializeBufferWithOutData(vertices, sizeof(Vec4));
    runtime.g_GlobalRotations = InitializeBufferWithData(strands.m_globalRotations);
    runtime.g_HairRestLengthSRV = InitializeBufferWithData(strands.m_restLengths);
    runtime.g_HairRefVecsInLocalFrame = InitializeBufferWithData(strands.m_refVectors);
    runtime.g_BoneSkinningData = InitializeBufferWithData(boneSkinning);
    runtime.g_BoneSkinningMatrix = InitializeBufferWithData(boneMatrices);
}

/// Samples `curve` at `frame_count` evenly spaced times from 0 to 1 into `curveBuffer`, made when there is none. A
/// missing curve or one without keys is first replaced by one that eases from `startValue` to `endValue`. Nothing
/// happens for fewer than 2 samples.
void UpdateCurveBuffer(int frame_count, Owned<engine::ComputeBuffer>& curveBuffer,
                       std::optional<engine::AnimationCurve>& curve, float startValue, float endValue);

} // namespace HairSimHelper

} // namespace HairSim
