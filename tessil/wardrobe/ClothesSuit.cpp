#include "tessil/api/wardrobe.h"
#include "tessil/core/Object.h"
#include "tessil/texture/TextureFamily.h"

namespace tessil {
namespace {

struct ClothesSuit final : Object {
    /// Made on first use, because a suit may be made on a worker.
    Ptr<TextureFamily> masks;
};

} // namespace
} // namespace tessil

using namespace tessil;

TessilHandle AModules_ClothesSuitInstance_New() {
    return Guard([] { return New<ClothesSuit>().Detach(); });
}

TessilHandle AModules_ClothesSuitInstance_GetTextureFamily(TessilHandle suit) {
    return Guard([&] {
        Ptr<TextureFamily>& masks = Cast<ClothesSuit>(suit).masks;
        if (!masks)
            masks = New<TextureFamily>();
        return Ptr(masks).Detach();
    });
}
