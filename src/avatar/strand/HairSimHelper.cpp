/*
 * Turns item counts into thread groups and buffer sizes for strand hair, and samples the
 * per-vertex curves of a part for the GPU. Both roundings go up where a remainder needs room, and
 * down where only whole strands fit. The curve functions write in two directions: samples into the
 * caller's buffer, and a default curve back into the part that lacks one.
 */
#include "avatar/strand/HairSimHelper.h"

#include "hair/HairSimPartAsset.h"

#include <vector>

namespace HairSim::HairSimHelper {

namespace {

/// Four floats to an element, in a texture as wide as a device surely allows.
constexpr int kTextureBufferWidth = 4096;
constexpr int kElementsPerRow = kTextureBufferWidth / 4;

} // namespace

// 64 items give 1 group and 65 give (65 + 63) / 64 = 2.
int ThreadGroupCount(int items) {
    return items <= 0 ? 0 : (items + kThreadGroupSize - 1) / kThreadGroupSize;
}

// Rounds down so that no strand is split: 24 vertices give 2 strands with 16 threads idle, and
// more than 64 vertices give 0.
int StrandsPerThreadGroup(int verticesPerStrand) {
    return verticesPerStrand <= 0 ? 0 : kThreadGroupSize / verticesPerStrand;
}

Owned<engine::ComputeBuffer> InitializeBufferWithOutData(int count, int stride) {
    return engine::Create<engine::ComputeBuffer>(count, stride);
}

void UnitializeBuffer(Owned<engine::ComputeBuffer>& buffer) {
    buffer.Reset();
}

Owned<engine::RenderTexture> InitializeTextureBuffer(int count) {
    // 1025 elements need 2 rows; a count of 0 still gets one, since a texture cannot have no
    // height.
    const int rows = std::max(1, (count + kElementsPerRow - 1) / kElementsPerRow);
    return engine::Create<engine::RenderTexture>(engine::RenderTextureDesc{.width = kTextureBufferWidth,
                                                                           .height = rows,
                                                                           .format = engine::TextureFormat::RFloat,
                                                                           .filterMode = engine::FilterMode::Point,
                                                                           .wrapMode = engine::TextureWrapMode::Clamp});
}

void UnitializeTextureBuffer(Owned<engine::RenderTexture>& texture) {
    texture.Reset();
}

void UpdateCurveBuffer(int frame_count, Owned<engine::ComputeBuffer>& curveBuffer,
                       std::optional<engine::AnimationCurve>& curve, float startValue, float endValue) {
    // One sample would divide by zero below.
    if (frame_count < 2)
        return;
    if (!curve || curve->length() == 0)
        curve = engine::AnimationCurve::EaseInOut(0, startValue, 1, endValue);
    std::vector<float> samples(frame_count);
    // Five samples fall at 0, 0.25, 0.5, 0.75 and 1, so root and tip are both hit exactly.
    for (int i = 0; i < frame_count; ++i)
        samples[i] = curve->Evaluate(static_cast<float>(i) / static_cast<float>(frame_count - 1));
    // The buffer only grows; after a smaller count, the entries past it keep old samples.
    if (!curveBuffer || curveBuffer->count() < frame_count)
        curveBuffer = InitializeBufferWithOutData(frame_count, sizeof(float));
    curveBuffer->SetData(samples);
}

void UpdateStrandCurve(EStrandCurve kind, HairSimPartAsset& asset, int verticesPerStrand,
                       Owned<engine::ComputeBuffer>& buffer) {
    switch (kind) {
    case EStrandCurve::Thickness: return UpdateCurveBuffer(verticesPerStrand, buffer, asset.m_ThicknessCurve, 0, 1);
    case EStrandCurve::Gravity:
        return UpdateCurveBuffer(verticesPerStrand, buffer, asset.m_physicsConfig.gravityCurve, 1, 1);
    case EStrandCurve::LocalShapeStiffness:
        return UpdateCurveBuffer(verticesPerStrand, buffer, asset.m_physicsConfig.stiffnessForLocalShapeCurve, 0.75f,
                                 0.6f);
    }
}

} // namespace HairSim::HairSimHelper
