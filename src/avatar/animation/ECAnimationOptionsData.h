#pragma once

#include "io/IVNSerialization.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

/// A NonStandard clip may only follow a Standard one.
enum class GroupOptionEnum : std::int32_t { Standard, NonStandard, Eye, Num };

/// Clips among which the animation manager picks.
struct GroupOptionDesc {
    /// For an eye group, the main clip that it goes with; may be empty.
    std::string mainClipName;
    /// The group's share of the probability.
    float weight = 0;
    GroupOptionEnum type = GroupOptionEnum::Standard;
    /// Of two or more, the last is never drawn.
    std::vector<std::string> states;
    /// For an eye group: draw a state, instead of taking the one named like the main clip.
    bool randomPlay = false;
};

/// An option set. The framed form stores neither `mainClipName` nor `randomPlay`.
class ECAnimationOptionsData final : public AIO::IVNSerialization {
public:
    /// A packaged set: a framed file, or JSON such as
    /// {"groups": [{"type": 0, "weight": 1, "states": ["a", "a"], "mainClipName": "", "randomPlay": false}]}.
    /// Null when the package has no such resource.
    static std::shared_ptr<ECAnimationOptionsData> Load(std::string_view resourceName);

    AIO::FileTag headerTag() const override { return "aniopt__"; }
    std::uint32_t latestVersion() const override { return 0; }
    void WriteTo(AIO::ABinaryWriter& writer) const override;
    /// Drops the groups that were stored with 0 states.
    void ReadFrom(AIO::ABinaryReader& reader, const AIO::FileInfo& header) override;

    std::vector<GroupOptionDesc> groups;
};
