#include "wardrobe/AvatarCloth.h"

#include "document/entities/AvatarClothAnimationSetDataEntity.h"
#include "document/entities/AvatarClothesDataEntity.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/Renderer.h"
#include "tessil/api/wardrobe.h"

namespace AModules {

AvatarCloth::AvatarCloth() = default;
AvatarCloth::~AvatarCloth() = default;

void AvatarCloth::setClothesData(Ref<AvatarClothesData> data) {
    _ClothesData = std::move(data);
}

Handle<engine::Mesh> AvatarCloth::ClothMeshFilter() const {
    return _ClothesMesh;
}

void AvatarCloth::Initialize(const Ref<AvatarClothesData>&, const Handle<Node>&, const BoneMap&,
                             const Handle<AvatarEx>&) {}
void AvatarCloth::Clear() {}
void AvatarCloth::LateUpdate() {}
void AvatarCloth::OnDestroy() {}

} // namespace AModules
