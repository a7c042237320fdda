/*
 * Shows the standard nail mesh with the material of the worn nail product. BuildMesh stores the
 * avatar first and adds nothing more outside the normal use case or without nail data.
 */
#include "avatar/parts/AvatarNailPart.h"

#include "avatar/AvatarEx.h"
#include "avatar/AvatarHelper.h"
#include "document/AvatarData.h"
#include "document/entities/SingleMaterialOrnaments.h"
#include "engine/graphics/SkinnedMeshRenderer.h"
#include "engine/scene/Node.h"
#include "wardrobe/AvatarClothesSuitInstance.h"

void AvatarNailPart::BuildMesh(const Handle<AvatarEx>& avatarEx, AvatarUseCase useCase) {
    _AvatarEx = avatarEx;
    if (useCase != AvatarUseCase::Normal)
        return;
    const Ref<AvatarClothesSuitInstance> suit = avatarData().clothesSuitInstance();
    const auto item = suit ? suit->ornamentRuntimeItems[ClothesSuitOrnamentIndex::Nail] : nullptr;
    const Ref<AvatarNailData> nailData = item ? item->nailData() : nullptr;
    if (!nailData)
        return;

    _MainMeshRenderer = avatarEx->AddSkinnedMeshRender("Nail", *AvatarHelper::GetStandardNailMeshData());
    AddManagedObject(_MainMeshRenderer->sharedMesh());
    _MainMeshRenderer->setSharedMaterial(nailData->baseMaterial());
}

void AvatarNailPart::DestroyMesh() {
    // The exchange empties the member, so a second call finds no renderer. The node goes at once,
    // before the base class destroys the mesh that it used.
    if (const auto renderer = std::exchange(_MainMeshRenderer, nullptr))
        engine::DestroyImmediate(renderer->node());
    AvatarPart::DestroyMesh();
}
