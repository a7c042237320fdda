/*
 * Flat functions through which a host drives a FaceGenerator by handle. Each runs its body inside
 * Guard, casts the handle to its type and forwards to the generator's method. Results of an
 * analysis come back as blocks, whose bytes the host copies out with ReadBlock.
 */
#include "tessil/api/face.h"
#include "tessil/face/Generator.h"

#include <algorithm>
#include <cstring>

using namespace tessil;

namespace {

FaceGenerator& GeneratorOf(TessilHandle generator) {
    return Cast<FaceGenerator>(generator);
}

TessilHandle Handed(const Ptr<FaceBlock>& block) {
    return block.get();
}

} // namespace

TessilHandle AModules_FaceTexGenerator_New() {
    // Detach gives up the local pointer's hold without releasing it, so the new generator's
    // reference passes to the caller.
    return Guard([] { return New<FaceGenerator>().Detach(); });
}

void AModules_FaceTexGenerator_Prepare(TessilHandle generator, TessilHandle primaryData, TessilHandle camera) {
    Guard([&] { GeneratorOf(generator).Prepare(primaryData, camera); });
}

void AModules_FaceTexGenerator_SetFrontFaceImageData(TessilHandle generator) {
    Guard([&] { GeneratorOf(generator).SetFrontPhoto(); });
}

void AModules_FaceTexGenerator_SetSideFaceImageData(TessilHandle generator) {
    Guard([&] { GeneratorOf(generator).SetSidePhoto(); });
}

int32_t AModules_FaceTexGenerator_GetLastDetectionErrorCode(TessilHandle generator) {
    // One code serves both photographs, so read it after each check or analysis, before the next
    // one overwrites it.
    return Guard([&] { return static_cast<int32_t>(GeneratorOf(generator).lastCode()); });
}

// The generator keeps its blocks; their handles carry no reference for the caller.
TessilHandle AModules_FaceTexGenerator_GetFrontFaceExReq(TessilHandle generator) {
    return Guard([&] { return Handed(GeneratorOf(generator).frontRequest()); });
}

TessilHandle AModules_FaceTexGenerator_GetFrontFaceResp(TessilHandle generator) {
    // The generator keeps the same block object throughout; an analysis given it replaces the
    // bytes inside, so they must be read again afterwards.
    return Guard([&] { return Handed(GeneratorOf(generator).frontResponse()); });
}

TessilHandle AModules_FaceTexGenerator_GetSideFaceExReq(TessilHandle generator) {
    return Guard([&] { return Handed(GeneratorOf(generator).sideRequest()); });
}

TessilHandle AModules_FaceTexGenerator_GetSideFaceResp(TessilHandle generator) {
    return Guard([&] { return Handed(GeneratorOf(generator).sideResponse()); });
}

int32_t AModules_FaceTexGenerator_ReadBlock(TessilHandle block, uint8_t* buffer, int32_t capacity) {
    return Guard([&] {
        const Bytes& bytes = Cast<FaceBlock>(block).bytes;
        // Returns the block's full size even when less or nothing is copied, so a call with a null
        // buffer asks for the size. With a capacity of 100, a front response copies 100 bytes and
        // returns 1604. The capacity is tested before its cast, as a negative one would turn into
        // a huge size.
        if (buffer && capacity > 0 && !bytes.empty())
            std::memcpy(buffer, bytes.data(), std::min(bytes.size(), static_cast<size_t>(capacity)));
        return static_cast<int32_t>(bytes.size());
    });
}

TessilHandle AModules_FaceTexGenerator_GetGenFaceMeshResp(TessilHandle generator, int32_t resType) {
    // Unlike the blocks, a mesh is handed over with a reference of its own.
    return Guard([&] { return GeneratorOf(generator).GeneratedMesh(resType).Detach(); });
}

bool AModules_FaceTexGenerator_TransferTextureToAvatarData(TessilHandle generator, TessilHandle document) {
    return Guard([&] { return GeneratorOf(generator).TransferTextures(Cast<Object>(document)); });
}
