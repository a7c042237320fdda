#pragma once

#include "avatar/animation/BoneTrack.h"
#include "core/BoneMap.h"
#include "core/Types.h"
#include "io/IVNSerialization.h"

#include <optional>
#include <string>
#include <unordered_map>

namespace ADE {
class SkeletonDataEntity;
}

/// One skeletal animation: curves for the local position and rotation of bones, and the rest pose they were made on.
/// It moves only the bones of that rest pose. Fill it before it first plays.
class VNAnimationClip final : public ABase::ObjectReference, public AIO::IVNSerialization {
public:
    struct NodeCurve {
        std::string name;
        std::int32_t nameHash = 0;
        std::optional<engine::AnimationCurve> translateX, translateY, translateZ, rotateX, rotateY, rotateZ, rotateW;

        /// In the order of the fields; null for a missing one.
        BoneTrack::Curves curves() const;
    };

    AIO::FileTag headerTag() const override { return "vnclip__"; }
    std::uint32_t latestVersion() const override { return 1; }
    void WriteTo(AIO::ABinaryWriter& writer) const override;
    void ReadFrom(AIO::ABinaryReader& reader, const AIO::FileInfo& header) override;

    /// Seconds per frame.
    float frameTime() const { return 1 / frameRate; }

    const Ref<ADE::SkeletonDataEntity>& initPose() const { return _InitPose; }
    void setInitPose(Ref<ADE::SkeletonDataEntity> pose);

    /// Indices into nodeCurves by name hash; of two nodes with one hash, the first.
    const std::unordered_map<std::int32_t, std::size_t>& nodeCurveMap();

    /// One for each bone of the rest pose, in its order, made on first use.
    const ClipTracks& tracks();

    std::string name;
    /// In seconds.
    float length = 0;
    float frameRate = 30;
    std::int32_t frameCount = 0;
    bool isLooping = false;
    std::vector<NodeCurve> nodeCurves;

private:
    void OnDestroy() override;

    Ref<ADE::SkeletonDataEntity> _InitPose;
    std::unordered_map<std::int32_t, std::size_t> _NodeCurveMap;
    ClipTracks m_tracks;
};

/// A clip as packaged data of the engine: it has no rest pose and sets the bones outright.
struct AvatarAnimationClip {
    struct NodeCurve : VNAnimationClip::NodeCurve {
        int maxKeyCount = 0;
    };

    /// Poses the mapped bones. Throws when one of them lacks any of its seven curves.
    void SetSkeletonAnimation(float normalizedTime, const BoneMap& boneMap) const;

    std::vector<NodeCurve> nodeCurves;
    std::string name;
    float length = 0;
    float frameRate = 30;
    int maxCurveKeyCount = 0;
    int frameCount = 0;
};

/// Where a clip starts or is sampled: a negative time is 0, and one above 1 keeps its fraction.
float WrapNormalizedTime(float normalizedTime);
