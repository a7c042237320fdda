/*
 * Wraps one native generator and the four blocks that belong to it. The image setters leave their
 * verdict in lastDetectionErrorCode, ReadFrontFaceResp brings the landmarks of an analysis over,
 * and the last two methods fetch the meshes and textures that a generation made. Calls that need a
 * live generator go through LiveHandle, which throws after Destroy, while the block getters answer
 * null instead.
 */
#include "shaping/FaceTexGenerator.h"

#include "avatar/AvatarHelper.h"
#include "document/AvatarData.h"
#include "document/TextureFamily.h"
#include "document/entities/AvatarPrimaryDataEntity.h"
#include "document/entities/MeshDiffDataEntity.h"
#include "tessil/api/face.h"

#include <algorithm>
#include <array>

namespace AModules {

FaceTexGenerator::FaceTexGenerator()
    : _NativeHandle(ABase::NativeRef::Adopt(AModules_FaceTexGenerator_New(), "FaceTexGenerator.New")) {}

FaceTexGenerator::~FaceTexGenerator() {
    Destroy();
}

void FaceTexGenerator::Destroy() {
    // The blocks go with the native generator once the last request that holds it has ended.
    _FrontFaceExReqNative = _FrontFaceRespNative = _SideFaceExReqNative = _SideFaceRespNative = nullptr;
    _NativeHandle.Reset();
}

TessilHandle FaceTexGenerator::LiveHandle() const {
    if (!nativeHandle())
        throw engine::InvalidOperationError("The face texture generator has been destroyed.");
    return nativeHandle();
}

Detection::ErrorCode FaceTexGenerator::lastDetectionErrorCode() const {
    return static_cast<Detection::ErrorCode>(AModules_FaceTexGenerator_GetLastDetectionErrorCode(LiveHandle()));
}

void FaceTexGenerator::Prepare(ADE::AvatarPrimaryDataEntity& primaryData, TessilHandle nativeCamera) {
    AModules_FaceTexGenerator_Prepare(LiveHandle(), primaryData.nativeHandle(), nativeCamera);
}

void FaceTexGenerator::SetFrontFaceStillImageData() {
    AModules_FaceTexGenerator_SetFrontFaceImageData(LiveHandle());
}

void FaceTexGenerator::SetSideFaceStillImageData() {
    AModules_FaceTexGenerator_SetSideFaceImageData(LiveHandle());
}

// Asks the native side once and then answers from `cached`. After Destroy both the cache and the
// handle are null, so the getter is not called and the answer is null. A null answer is not
// remembered: the next call asks again.
TessilHandle FaceTexGenerator::Block(TessilHandle& cached, BlockGetter getter) const {
    if (!cached && nativeHandle())
        cached = getter(nativeHandle());
    return cached;
}

TessilHandle FaceTexGenerator::frontFaceExReqNative() {
    return Block(_FrontFaceExReqNative, AModules_FaceTexGenerator_GetFrontFaceExReq);
}

TessilHandle FaceTexGenerator::frontFaceRespNative() {
    return Block(_FrontFaceRespNative, AModules_FaceTexGenerator_GetFrontFaceResp);
}

TessilHandle FaceTexGenerator::sideFaceExReqNative() {
    return Block(_SideFaceExReqNative, AModules_FaceTexGenerator_GetSideFaceExReq);
}

TessilHandle FaceTexGenerator::sideFaceRespNative() {
    return Block(_SideFaceRespNative, AModules_FaceTexGenerator_GetSideFaceResp);
}

void FaceTexGenerator::ReadFrontFaceResp(TessilHandle responseBlock) {
    std::array<std::uint8_t, Detection::AnalyseFrontFaceResp::kBlockSize> bytes{};
    const std::int32_t size =
        AModules_FaceTexGenerator_ReadBlock(responseBlock, bytes.data(), static_cast<std::int32_t>(bytes.size()));
    // A shorter block is left to the reader, which refuses it.
    const auto filled = std::clamp<std::int32_t>(size, 0, static_cast<std::int32_t>(bytes.size()));
    frontFaceResp.Read(std::span(bytes).first(static_cast<std::size_t>(filled)));
}

Ref<ADE::MeshDiffDataEntity> FaceTexGenerator::GetGenMeshData(GenFaceResType resType) {
    // The native side gets the enumerator's number, 8 for the head and 9 for the eyelashes, so the
    // values of the enum must not be renumbered.
    const TessilHandle diff =
        AModules_FaceTexGenerator_GetGenFaceMeshResp(LiveHandle(), static_cast<std::int32_t>(resType));
    // No diff becomes an entity without a handle, so the caller gets an object either way.
    return diff ? MakeRef<ADE::MeshDiffDataEntity>(diff) : MakeRef<ADE::MeshDiffDataEntity>();
}

void FaceTexGenerator::TransferTexturesToAvatarData(AvatarData& avatarData) {
    constexpr auto kKey = static_cast<std::uint32_t>(AvatarData::TextureIndex::HeadOriginalTex);
    constexpr int kSize = static_cast<int>(AvatarHelper::faceRTSize);
    const Ref<TextureFamily> family = avatarData.nativeTextureFamily();
    // The target has to exist before the native side is told to draw. As this test comes before
    // LiveHandle, a document without a texture family ends the call quietly even when the
    // generator has been destroyed.
    if (!family || !family->MakeRenderTarget("HeadOriginalTex", kKey, kSize, kSize))
        return;
    AModules_FaceTexGenerator_TransferTextureToAvatarData(LiveHandle(), avatarData.nativeHandle());
}

} // namespace AModules
