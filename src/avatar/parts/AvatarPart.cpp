/*
 * Gives the parts their shared upkeep: the lists of objects and runtime data that DestroyMesh
 * empties, and access to the avatar's document and suits.
 */
#include "avatar/parts/AvatarPart.h"

#include "avatar/AvatarEx.h"
#include "document/AvatarData.h"

void AvatarPart::DestroyMesh() {
    _RuntimeDatas.clear();
    // The member is emptied before the loop starts, so a repeated call does not destroy an object
    // twice.
    for (const engine::AnyHandle& object : std::exchange(_ManagedObjects, {}))
        engine::Destroy(object);
}

void AvatarPart::AddManagedObject(std::span<const Handle<engine::Material>> materials) {
    _ManagedObjects.insert(_ManagedObjects.end(), materials.begin(), materials.end());
}

AvatarData& AvatarPart::avatarData() const {
    return Require(_AvatarEx->avatarData(), "The avatar's document");
}

Ref<AvatarClothesSuitInstance> AvatarPart::ShownSuit(const AvatarData& document) {
    const Ref<AvatarClothesSuitInstance>& replacement = document.replaceClothesSuitInstance();
    return replacement ? replacement : document.clothesSuitInstance();
}
