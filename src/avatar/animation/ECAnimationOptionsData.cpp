/*
 * Loads option sets from packaged resources, and writes and reads their framed binary form. Load
 * tries the bytes as JSON first and hands them to the framed reader when they do not parse to an
 * object, so a resource may hold either. WriteTo and ReadFrom have to keep the same field order:
 * type, weight, number of states, then the states.
 */
#include "avatar/animation/ECAnimationOptionsData.h"

#include "core/JsonValueUtil.h"
#include "engine/platform/Resources.h"
#include "io/ABinaryWriter.h"
#include "io/Utility.h"

#include <nlohmann/json.hpp>

namespace {

GroupOptionDesc GroupFromJson(const Json& object) {
    using namespace JsonValueUtil;
    const Json& states = GetList(object, "states");
    return {
        .mainClipName = GetString(object, "mainClipName"),
        .weight = GetFloat(object, "weight"),
        .type = static_cast<GroupOptionEnum>(GetInt(object, "type")),
        .states = {states.begin(), states.end()},
        .randomPlay = GetBool(object, "randomPlay"),
    };
}

} // namespace

std::shared_ptr<ECAnimationOptionsData> ECAnimationOptionsData::Load(std::string_view resourceName) {
    const std::optional<Bytes> bytes = engine::Resources::LoadBytes(resourceName);
    if (!bytes)
        return nullptr;
    const Json json = JsonValueUtil::Parse({reinterpret_cast<const char*>(bytes->data()), bytes->size()});
    if (!json.is_object())
        return ABase::Utility::ReadFromFileBytes<ECAnimationOptionsData>(ByteView(*bytes));

    auto options = std::make_shared<ECAnimationOptionsData>();
    for (const Json& group : JsonValueUtil::GetList(json, "groups"))
        options->groups.push_back(GroupFromJson(group));
    return options;
}

void ECAnimationOptionsData::WriteTo(AIO::ABinaryWriter& writer) const {
    writer.WriteCount(groups.size());
    for (const GroupOptionDesc& group : groups) {
        writer.Write(static_cast<std::int32_t>(group.type));
        writer.Write(group.weight);
        writer.WriteCount(group.states.size());
        for (const std::string& state : group.states)
            writer.WriteObsolete(state);
    }
}

void ECAnimationOptionsData::ReadFrom(AIO::ABinaryReader& reader, const AIO::FileInfo&) {
    // Type, weight and state count take 4 bytes each, so a stored group cannot be shorter than
    // this even without states.
    constexpr std::size_t kSmallestGroup = 12;
    groups.clear();
    for (std::size_t left = reader.ReadCount(kSmallestGroup); left > 0; --left) {
        GroupOptionDesc group;
        group.type = static_cast<GroupOptionEnum>(reader.ReadInt32());
        group.weight = reader.ReadSingle();
        // Not ReadCount: a negative count is allowed here. A count beyond the data fails at its first missing string.
        const std::int32_t stateCount = reader.ReadInt32();
        for (std::int32_t i = 0; i < stateCount; ++i)
            group.states.push_back(reader.ReadStringObsolete());
        // A negative count reads no states yet keeps the group, with an empty list; only a count
        // of exactly 0 drops it. Its type and weight are read all the same, so that the reader
        // stands at the next group.
        if (stateCount != 0)
            groups.push_back(std::move(group));
    }
}
