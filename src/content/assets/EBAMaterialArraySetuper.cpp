/*
 * Builds the group's runtime data, creates one owned material instance per entry and puts them
 * into the renderer's slots.
 */
#include "content/assets/EBAMaterialArraySetuper.h"

#include "engine/graphics/Renderer.h"

bool EBAMaterialArraySetuper::doSetup() {
    mMaterials.clear();
    if (!ExportedAssetBytesSetuper::doSetup())
        return false;

    const Ref<MaterialArrayData> group = assetData();
    const ResultBoxPtr resultBox = createResultBox();
    group->AsyncBuildRuntimeData(resultBox);
    if (!resultBox->CheckAndProcessError())
        return false;
    for (int index = 0; index < group->Length(); ++index)
        mMaterials.emplace_back(group->CreateInstance(index));
    return bindMaterialsToRender();
}

void EBAMaterialArraySetuper::undoSetup() {
    mMaterials.clear();
    ExportedAssetBytesSetuper::undoSetup();
}

bool EBAMaterialArraySetuper::bindMaterialsToRender() {
    // The materials are kept on this failure, so binding can be called again once a renderer is
    // set.
    if (!mRenderer)
        return false;
    std::vector<Handle<engine::Material>> slots(mMaterials.begin(), mMaterials.end());
    // With three materials, five slots end in two empty ones, while two slots drop the third.
    slots.resize(mRenderer->sharedMaterials().size());
    mRenderer->setSharedMaterials(std::move(slots));
    return true;
}
