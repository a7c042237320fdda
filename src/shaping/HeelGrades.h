#pragma once

#include "core/BoneMap.h"
#include "core/Types.h"

#include <map>
#include <optional>
#include <string>

/// The height of each heel grade, by its name: "H0", "H10" or "H100".
class HeelHeightQuery {
public:
    static HeelHeightQuery& instance() { return Global<HeelHeightQuery>(); }

    /// Reads a packaged JSON object of names and heights. A failure is logged and leaves the table as it was.
    bool LoadConfig(const std::string& path);
    std::optional<float> Query(const std::string& gradeName) const;
    bool isEmpty() const { return _ItemsMap.empty(); }

private:
    std::map<std::string, float> _ItemsMap;
};

/// The pose of the feet in each heel grade.
struct AvatarHeelConfigData {
    struct HeelInfo {
        std::string heelGradeName;
        Quat footRotation = engine::kNoRotation;
        Vec3 footPosition{0};
        Quat toeRotation = engine::kNoRotation;
        Vec3 toePosition{0};
    };

    /// Reads packaged JSON, {"heelInfos": [...]}, whose vectors are objects of "x", "y", "z" and "w".
    static AvatarHeelConfigData Load(const std::string& path);
    const HeelInfo* FindHeelInfo(const std::string& gradeName) const;

    std::vector<HeelInfo> heelInfos;
};

/// Turns feet and toes that are posed for "H100" to the pose of another grade.
class HeelGradeAdjuster {
public:
    enum class eAdjustModeEnum { Manual, Auto, Num };

    static HeelGradeAdjuster& instance() { return Global<HeelGradeAdjuster>(); }
    eAdjustModeEnum mode() const { return _CurrMode; }

    /// Turns the bones to `percent` (0 to 1) of the way from one grade to the other. A grade that the configuration
    /// lacks is logged, and nothing moves.
    void AdjustHeelGrade(const BoneMap& skeleton, const std::string& from, const std::string& to, float percent);

private:
    using HeelInfo = AvatarHeelConfigData::HeelInfo;
    static void _AdjustHeelGrade(const BoneMap& skeleton, const HeelInfo& from, const HeelInfo& to, float percent);

    std::optional<AvatarHeelConfigData> _HeelConfigData;
    eAdjustModeEnum _CurrMode = eAdjustModeEnum::Manual;
};
