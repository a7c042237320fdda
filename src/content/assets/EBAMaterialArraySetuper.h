#pragma once

#include "content/assets/ExportedAssetBytesSetuper.h"
#include "document/entities/MaterialData.h"

namespace engine {
class Renderer;
}

/// Dresses a renderer in the materials of a stored material group.
class EBAMaterialArraySetuper final
    : public ExportedAssetBytesSetuper<MaterialArrayData, ADE::MaterialArrayDataEntity> {
public:
    bool doSetup() override;
    void undoSetup() override;

    /// Fills the slots that the renderer has; those beyond the group become empty. False without a renderer.
    bool bindMaterialsToRender();

    Handle<engine::Renderer> mRenderer;

private:
    std::vector<Owned<engine::Material>> mMaterials;
};
