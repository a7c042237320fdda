/*
 * Turns a body-form message into a shared record and looks measurements up in it. FromPB copies
 * the parts in message order, and find scans them one by one.
 */
#include "shaping/AvatarBodilyFormParam.h"

#include "engine/base/Error.h"
#include "net/schema/AvatarDef.h"

#include <unordered_set>

std::shared_ptr<AvatarBodilyFormParam>
AvatarBodilyFormParam::FromPB(const com::corvantad::qn::AvatarBodilyFormParam& param) {
    auto record = std::make_shared<AvatarBodilyFormParam>();
    record->setHeightAndWeight(static_cast<int>(param.Height()), static_cast<int>(param.Weight()));
    std::unordered_set<std::uint32_t> keys;
    for (const auto& part : param.PartsList()) {
        // insert reports false for a key already seen, so a second part with key 5 throws and the
        // partly filled record is dropped.
        if (!keys.insert(part.Key()).second)
            throw engine::DuplicateKeyError("The body form repeats part " + std::to_string(part.Key()));
        record->m_values.emplace_back(static_cast<EBodilyFormAdjustType>(part.Key()), static_cast<int>(part.Value()));
    }
    return record;
}

// The pointer leads into m_values, so adding a measurement may invalidate it.
const int* AvatarBodilyFormParam::find(EBodilyFormAdjustType type) const {
    for (const auto& [key, value] : m_values) {
        if (key == type)
            return &value;
    }
    return nullptr;
}
