#pragma once

#include "core/Types.h"

#include <memory>

class AvatarAccessoryDataBase;
class AvatarClothesData;
class AvatarClothesSuitInstance;
class AvatarDecorationData;
class AvatarEyeballData;
class AvatarHairData;
class AvatarNailData;
struct AvatarClothesSuitSlotTrait;

namespace ADE {
class MeshDiffDataEntity;
}
namespace engine {
class Texture;
}

/// The runtime data of what is worn in one slot. The avatar's parts may keep it beyond its time in the suit; it then
/// reads as empty.
class RuntimeClothesItem {
public:
    RuntimeClothesItem(std::weak_ptr<AvatarClothesSuitInstance> owner, std::int32_t keyInSuitData,
                       const AvatarClothesSuitSlotTrait& trait)
        : _Owner(std::move(owner)), _KeyInSuitData(keyInSuitData), _Trait(&trait) {}

    const AvatarClothesSuitSlotTrait& trait() const { return *_Trait; }

    const Ref<AvatarAccessoryDataBase>& data() const { return _Data; }
    /// The suit builds and references the data along with itself.
    void setData(Ref<AvatarAccessoryDataBase> data);

    // The data, when it is of that type.
    Ref<AvatarClothesData> clothesData() const;
    Ref<AvatarHairData> hairData() const;
    Ref<AvatarEyeballData> eyeballData() const;
    Ref<AvatarNailData> nailData() const;
    Ref<AvatarDecorationData> decorationData() const;

    /// The hair's fit to the head.
    const Ref<ADE::MeshDiffDataEntity>& hairDiffData() const { return _FileData; }
    void setHairDiffData(Ref<ADE::MeshDiffDataEntity> diff) { _FileData = std::move(diff); }

    Handle<engine::Texture> skinMaskTexture() const;
    void ClearSkinMaskTexture();

    void OnDestroy();

private:
    std::weak_ptr<AvatarClothesSuitInstance> _Owner;
    std::int32_t _KeyInSuitData;
    const AvatarClothesSuitSlotTrait* _Trait;
    Ref<AvatarAccessoryDataBase> _Data;
    Ref<ADE::MeshDiffDataEntity> _FileData;
};
