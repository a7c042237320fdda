// The final generation: the head fitted to both analyses, and the face's textures made from the photographs.

#include "tessil/face/Generator.h"

#include <stdexcept>

namespace tessil {

struct FaceGenerator::Generation {};

Ptr<Request> FaceGenerator::StartFinalTexture() {
    return Request::Start([]() -> bool { throw std::runtime_error("face generation needs the fitted head"); });
}

Ptr<Object> FaceGenerator::GeneratedMesh(int32_t /*kind*/) const {
    return nullptr;
}

bool FaceGenerator::TransferTextures(Object& /*document*/) {
    return false;
}

} // namespace tessil
