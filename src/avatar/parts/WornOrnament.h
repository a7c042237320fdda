#pragma once

#include "document/WearableTypes.h"
#include "wardrobe/AvatarClothesSuitInstance.h"

/// The two items of an ornament slot; both null unless there is a suit that has both.
inline AvatarClothesSuitInstance::SlotItems WornOrnament(const Ref<AvatarClothesSuitInstance>& suit,
                                                         ClothesSuitOrnamentIndex::Value slot) {
    if (!suit || !suit->dataEntity() || !suit->ornamentRuntimeItems[slot] || !suit->dataEntity()->ornamentItems[slot])
        return {};
    return {suit->ornamentRuntimeItems[slot], suit->dataEntity()->ornamentItems[slot]};
}
