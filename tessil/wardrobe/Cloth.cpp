#include "tessil/api/wardrobe.h"
#include "tessil/core/Object.h"

namespace tessil {
namespace {

struct Cloth final : Object {};

} // namespace
} // namespace tessil

using namespace tessil;

TessilHandle AModules_AvatarCloth_New() {
    return Guard([] { return New<Cloth>().Detach(); });
}

AModules_AvatarCloth_InitializeResult Cloth_AvatarCloth_Initialize(TessilHandle, TessilHandle, uint32_t, TessilHandle,
                                                                   const AModules_AvatarCloth_BoneInfo*, uint32_t,
                                                                   bool) {
    return {};
}

void AModules_AvatarCloth_CalculateFrameData(TessilHandle, const AModules_AvatarCloth_BoneData*, uint32_t, const float*,
                                             float, const float*, uint32_t, uint32_t, float, uint32_t, float, float) {}

void AModules_AvatarCloth_Clear(TessilHandle) {}
