#pragma once

#include "core/FaceRequests.h"
#include "core/Types.h"
#include "shaping/Detection.h"

class AvatarData;
namespace ADE {
class AvatarPrimaryDataEntity;
class MeshDiffDataEntity;
} // namespace ADE

namespace AModules {

/// The native face texture generator: checks and analyses the front and the side photograph that the native library
/// holds, and makes the new avatar's face texture, head and eyelashes from them. Held by shared pointer, because the
/// requests that run its analyses keep it until they end. Main thread only.
class FaceTexGenerator final : public AAsyncRequest::FaceRequestSource {
public:
    /// What a generation leaves behind.
    enum class GenFaceResType : std::int32_t {
        GFRT_FaceOriginTex = 0,
        GFRT_FaceCurrentTex = 1,
        GFRT_BodyOriginTex = 2,
        GFRT_BodyCurrentTex = 3,
        GFRT_FaceNormalTex = 4,
        GFRT_FaceGlossTex = 5,
        GFRT_FaceSpecTex = 6,
        GFRT_CurMax = 7,
        GFRT_HeadDiffMesh = 8,
        GFRT_EyelashDiffMesh = 9,
        GFRT_Num = 8,
    };

    /// Throws OutOfMemoryError("FaceTexGenerator.New") when the native generator cannot be made.
    FaceTexGenerator();
    FaceTexGenerator(const FaceTexGenerator&) = delete;
    FaceTexGenerator& operator=(const FaceTexGenerator&) = delete;
    ~FaceTexGenerator() override;

    /// Lets the native generator go; requests that still run keep it until they end. Null from then on, and so are
    /// the blocks.
    void Destroy();

    TessilHandle nativeHandle() const override { return _NativeHandle.get(); }

    Detection::ErrorCode lastDetectionErrorCode() const;
    bool lastDetectionHasError() const { return lastDetectionErrorCode() != Detection::ErrorCode::OK; }

    /// The new avatar's primary data; `nativeCamera`, the camera that took the photographs, may be null.
    void Prepare(ADE::AvatarPrimaryDataEntity& primaryData, TessilHandle nativeCamera = nullptr);
    /// Take the native library's current photographs and check them at once; see lastDetectionErrorCode.
    void SetFrontFaceStillImageData();
    void SetSideFaceStillImageData();

    // The native blocks, which the generator owns. Fetched on first use.
    TessilHandle frontFaceExReqNative() override;
    TessilHandle frontFaceRespNative() override;
    TessilHandle sideFaceExReqNative() override;
    TessilHandle sideFaceRespNative() override;
    /// Copies the block out before reading it. Throws engine::FormatError for a block that is not a response.
    void ReadFrontFaceResp(TessilHandle responseBlock) override;

    /// A new entity each call, which the caller owns; empty when the generation left none of that kind.
    Ref<ADE::MeshDiffDataEntity> GetGenMeshData(GenFaceResType resType);
    /// Makes the document's original head texture and has the generated textures drawn into the document. Does
    /// nothing when the texture cannot be made.
    void TransferTexturesToAvatarData(AvatarData& avatarData);

    Detection::AnalyseFrontFaceEx frontFaceExReq;
    /// The landmarks of the last front analysis.
    Detection::AnalyseFrontFaceResp frontFaceResp;
    Detection::AnalyseFaceYAngleResp faceYAngleResp;
    Detection::GenFaceTexResp genFaceTexResp;

private:
    using BlockGetter = TessilHandle (*)(TessilHandle);
    TessilHandle Block(TessilHandle& cached, BlockGetter getter) const;
    /// Throws InvalidOperationError once destroyed.
    TessilHandle LiveHandle() const;

    ABase::NativeRef _NativeHandle;
    TessilHandle _FrontFaceExReqNative = nullptr;
    TessilHandle _FrontFaceRespNative = nullptr;
    TessilHandle _SideFaceExReqNative = nullptr;
    TessilHandle _SideFaceRespNative = nullptr;
};

} // namespace AModules
