/*
 * Builds the renderer for the avatar's body skin and shares its material with the head part.
 * BuildMesh picks the mesh data, then runs SetUpMaterial, which has to come before the renderer's
 * slots and the head receive the material. CheckBodyTexture refills the main texture if it is
 * empty, and DestroyMesh lets go of the mesh data after the base class's teardown.
 */
#include "avatar/parts/AvatarBodySkinPart.h"

#include "avatar/AvatarEx.h"
#include "avatar/AvatarHelper.h"
#include "avatar/parts/AvatarHeadPart.h"
#include "document/AvatarData.h"
#include "document/entities/MeshDataEntity.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/SkinnedMeshRenderer.h"
#include "engine/scene/Node.h"
#include "render/RenderLayers.h"

void AvatarBodySkinPart::BuildMesh(const Handle<AvatarEx>& avatarEx, AvatarUseCase useCase) {
    _AvatarEx = avatarEx;
    if (useCase == AvatarUseCase::GenFace)
        return;

    _StandardBodySkinMeshData = avatarData().headMeshData()
                                    ? avatarEx->bakedBodyMeshDataEntity()
                                    : AvatarHelper::CreateStandardBodySkinMeshData(AvatarHelper::HeelGrade::H100);
    _MainMeshRenderer = avatarEx->AddSkinnedMeshRender("BodySkin", *_StandardBodySkinMeshData);
    _MainMeshRenderer->node()->setLayer(RenderLayers::kSubsurface);
    AddManagedObject(_MainMeshRenderer->sharedMesh());

    SetUpMaterial();
    // Both slots hold the same material: 3 sub-meshes give 2 slots, 0 or 1 give a single one.
    const std::size_t slotCount = _StandardBodySkinMeshData->subtractInfo.subMeshCount >= 2 ? 2 : 1;
    _MainMeshRenderer->setSharedMaterials(std::vector(slotCount, _BaseMaterial));
    if (const std::shared_ptr<AvatarHeadPart> head = avatarEx->headPart())
        head->SetBodyMaterial(_BaseMaterial);
}

void AvatarBodySkinPart::SetUpMaterial() {
    // A material still held is reused and not registered again, but its settings below are
    // reapplied.
    if (!_BaseMaterial) {
        _BaseMaterial = AvatarHelper::CreateBodyDefaultMaterial();
        AddManagedObject(_BaseMaterial);
    }
    _BaseMaterial->SetTexture("_MainTex", avatarData().actualBodySkinMaskTex());
    _BaseMaterial->SetFloat("_HeightIntensity", 0);
    // A level of 0 or more leaves the material's rim values as they were.
    if (_AvatarEx->rimLevel() < 0) {
        _BaseMaterial->SetFloat("_SSSRimIntensity", 4.4f);
        _BaseMaterial->SetFloat("_SSSRimPow", 2);
        _BaseMaterial->SetVector("_SSSRimColor", {0.9f, 0.96f, 0.97f, 0});
    }
}

void AvatarBodySkinPart::CheckBodyTexture() {
    if (_BaseMaterial && !_BaseMaterial->GetTexture("_MainTex"))
        _BaseMaterial->SetTexture("_MainTex", avatarData().bodyTexCurrent());
}

void AvatarBodySkinPart::DestroyMesh() {
    AvatarPart::DestroyMesh();
    _StandardBodySkinMeshData = nullptr;
}
