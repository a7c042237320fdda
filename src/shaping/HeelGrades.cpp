/*
 * Keeps two tables read from packaged JSON, the height and the foot pose of each heel grade, and
 * turns the feet and toes of a skeleton from one grade to another. HeelHeightQuery is filled by an
 * explicit LoadConfig, whereas HeelGradeAdjuster loads its poses at the first change that needs
 * them. The adjuster turns bones relative to their present pose, so that pose must be the H100 one
 * at each call.
 */
#include "shaping/HeelGrades.h"

#include "avatar/BoneHashNameHelper.h"
#include "core/JsonValueUtil.h"
#include "engine/platform/Resources.h"
#include "engine/scene/Node.h"

#include <nlohmann/json.hpp>

using namespace JsonValueUtil;

namespace {

// Decimals written in JSON seldom have a length of exactly 1, and the products and the slerp below
// expect unit quaternions: (0, 0, 0, 2) becomes (0, 0, 0, 1).
Quat GetRotation(const Json& object, std::string_view key) {
    const Json& q = GetDictionary(object, key);
    return glm::normalize(engine::MakeQuat(GetFloat(q, "x"), GetFloat(q, "y"), GetFloat(q, "z"), GetFloat(q, "w", 1)));
}

} // namespace

bool HeelHeightQuery::LoadConfig(const std::string& path) {
    const std::optional<std::string> text = engine::Resources::LoadText(path);
    if (!text) {
        Log::Error("Can't find config file ({}) from Resources.", path);
        return false;
    }
    const Json heights = Parse(*text);
    if (!heights.is_object()) {
        Log::Error("Config file ({}) content was bad.", path);
        return false;
    }
    // Cleared only once the new content has passed both checks; a good file replaces the table, so
    // no grade of an earlier file lingers.
    _ItemsMap.clear();
    for (const auto& grade : heights.items())
        _ItemsMap[grade.key()] = GetFloat(heights, grade.key());
    return true;
}

std::optional<float> HeelHeightQuery::Query(const std::string& gradeName) const {
    const auto entry = _ItemsMap.find(gradeName);
    return entry == _ItemsMap.end() ? std::nullopt : std::optional(entry->second);
}

AvatarHeelConfigData AvatarHeelConfigData::Load(const std::string& path) {
    const Json config = Parse(engine::Resources::LoadText(path).value_or(""));
    AvatarHeelConfigData data;
    for (const Json& info : GetList(config, "heelInfos")) {
        data.heelInfos.push_back({GetString(info, "heelGradeName"), GetRotation(info, "footRotation"),
                                  GetVector3(info, "footPosition"), GetRotation(info, "toeRotation"),
                                  GetVector3(info, "toePosition")});
    }
    return data;
}

// The first entry wins when a name occurs twice. The pointer leads into `heelInfos` and holds only
// until that vector changes.
const AvatarHeelConfigData::HeelInfo* AvatarHeelConfigData::FindHeelInfo(const std::string& gradeName) const {
    const auto info = std::ranges::find(heelInfos, gradeName, &HeelInfo::heelGradeName);
    return info == heelInfos.end() ? nullptr : &*info;
}

void HeelGradeAdjuster::AdjustHeelGrade(const BoneMap& skeleton, const std::string& from, const std::string& to,
                                        float percent) {
    if (skeleton.empty() || from == to)
        return;
    // Loaded once and then kept, even if the list came out empty, so a later change of the file
    // has no effect on this adjuster.
    if (!_HeelConfigData)
        _HeelConfigData = AvatarHeelConfigData::Load("Config/heelConfig");
    const HeelInfo* authored = _HeelConfigData->FindHeelInfo("H100");
    const HeelInfo* start = _HeelConfigData->FindHeelInfo(from);
    const HeelInfo* end = _HeelConfigData->FindHeelInfo(to);
    if (!authored || !start || !end) {
        Log::Error("HeelGradeAdjuster: the configuration lacks one of H100, {} and {}", from, to);
        return;
    }
    // First the whole way from H100 to the start grade, then part of the way to the end. From H0
    // to H50 at 0.5, the feet go fully to H0 and then half way to H50. A second call without
    // restoring the H100 pose would add its turns to the first.
    _AdjustHeelGrade(skeleton, *authored, *start, 1);
    _AdjustHeelGrade(skeleton, *start, *end, percent);
}

void HeelGradeAdjuster::_AdjustHeelGrade(const BoneMap& skeleton, const HeelInfo& from, const HeelInfo& to,
                                         float percent) {
    using namespace BoneHashNameHelper;
    constexpr std::pair<Slot, Quat HeelInfo::*> kBones[] = {
        {LeftFoot, &HeelInfo::footRotation},
        {RightFoot, &HeelInfo::footRotation},
        {LeftToeBase, &HeelInfo::toeRotation},
        {RightToeBase, &HeelInfo::toeRotation},
    };
    for (const auto& [slot, rotation] : kBones) {
        const auto bone = skeleton.find(boneHashNameTable()[slot]);
        // A bone that the skeleton lacks is passed over, and the others still turn.
        if (bone == skeleton.end() || !bone->second)
            continue;
        // For a bone at exactly `from`, current * inverse(from) cancels out and the target is
        // `to`. A bone posed as A * from ends at A * to, so an extra turn A on top of the grade
        // survives.
        const Quat current = bone->second->localRotation();
        bone->second->setLocalRotation(
            engine::Slerp(current, current * glm::inverse(from.*rotation) * to.*rotation, percent));
    }
}
