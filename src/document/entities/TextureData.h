#pragma once

#include "document/entities/AvatarAccessoryDataBase.h"
#include "document/entities/TextureDataEntity.h"

namespace engine {
class Texture;
}

/// The engine texture of one texture entity. A load that fails still ends FullyReady, without a texture.
class TextureData final : public RuntimeDataOf<ADE::TextureDataEntity> {
public:
    explicit TextureData(const Ref<ADE::TextureDataEntity>& entity) : RuntimeDataOf(entity) {}

    /// None until it is built.
    Handle<engine::Texture> tex();

protected:
    void StartOwnLoads(const WaitCounterPtr& waitCounter, const ResultBoxPtr& resultBox, bool forceSync) override;
};
