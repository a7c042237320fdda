/*
 * Stores skeletal curves in their binary form and turns them into the tracks that an animator
 * plays. Reading fills the curve list and the rest pose; the first request for tracks joins the
 * two by name hash, and the result is kept until the rest pose is set again. The packaged kind of
 * clip has no tracks and writes sampled values straight to the bone nodes.
 */
#include "avatar/animation/VNAnimationClip.h"

#include "document/entities/SkeletonDataEntity.h"
#include "engine/scene/Node.h"
#include "io/ABinaryReader.h"
#include "io/ABinaryWriter.h"
#include "io/VNSerializationExtensions.h"

namespace {

using NodeCurve = VNAnimationClip::NodeCurve;

// The file layout, the curve array and the packaged clip's sampling share this order: 0 to 2 are
// the position, 3 to 6 the rotation. A change here has to suit all three.
constexpr std::array kChannels = {&NodeCurve::translateX, &NodeCurve::translateY, &NodeCurve::translateZ,
                                  &NodeCurve::rotateX,    &NodeCurve::rotateY,    &NodeCurve::rotateZ,
                                  &NodeCurve::rotateW};

// The name hash and a presence flag for each curve.
constexpr std::size_t kSmallestNodeRecord = 4 + kChannels.size();

} // namespace

// The pointers lead into this node's own fields, so they hold only while the node stays in place
// and keeps its curves.
BoneTrack::Curves NodeCurve::curves() const {
    BoneTrack::Curves present{};
    std::ranges::transform(kChannels, present.begin(),
                           [this](auto channel) { return this->*channel ? &*(this->*channel) : nullptr; });
    return present;
}

void VNAnimationClip::WriteTo(AIO::ABinaryWriter& writer) const {
    writer.WriteObsolete(name);
    writer.Write(length);
    writer.Write(frameRate);
    writer.Write(frameCount);
    writer.Write(isLooping);
    writer.WriteCount(nodeCurves.size());
    for (const NodeCurve& node : nodeCurves) {
        writer.WriteObsolete(node.name);
        writer.Write(node.nameHash);
        for (const auto channel : kChannels)
            AIO::VNSerializationExtensions::Write(writer, node.*channel);
    }
    writer.WriteNativeEmbededObject(_InitPose);
}

void VNAnimationClip::ReadFrom(AIO::ABinaryReader& reader, const AIO::FileInfo& header) {
    name = reader.ReadStringObsolete();
    length = reader.ReadSingle();
    frameRate = reader.ReadSingle();
    frameCount = reader.ReadInt32();
    isLooping = reader.ReadBoolean();
    nodeCurves.clear();
    // The map is rebuilt when its size differs from the list's, so a second read with the same
    // number of nodes would otherwise keep the old indices.
    _NodeCurveMap.clear();
    for (std::size_t left = reader.ReadCount(kSmallestNodeRecord); left > 0; --left) {
        NodeCurve& node = nodeCurves.emplace_back();
        node.name = reader.ReadStringObsolete();
        node.nameHash = reader.ReadInt32();
        for (const auto channel : kChannels)
            node.*channel = AIO::VNSerializationExtensions::ReadAnimationCurve(reader);
    }
    // Data of a version other than 1 gets a fresh pose instead of a stored one. Either way the
    // setter drops the tracks made from earlier curves.
    setInitPose(header.ver == 1 ? reader.ReadNativeEmbededObject<ADE::SkeletonDataEntity>()
                                : MakeRef<ADE::SkeletonDataEntity>());
}

void VNAnimationClip::setInitPose(Ref<ADE::SkeletonDataEntity> pose) {
    _InitPose = std::move(pose);
    m_tracks = {};
}

// Two nodes with one hash leave the map smaller than the list, say 2 entries for 3 nodes, so each
// call then rebuilds it, with the same result.
const std::unordered_map<std::int32_t, std::size_t>& VNAnimationClip::nodeCurveMap() {
    if (_NodeCurveMap.size() != nodeCurves.size()) {
        _NodeCurveMap.clear();
        for (std::size_t i = 0; i < nodeCurves.size(); ++i)
            _NodeCurveMap.emplace(nodeCurves[i].nameHash, i);
    }
    return _NodeCurveMap;
}

// An id of 0 means that no tracks are made yet. The rest pose decides the bones: a curve for a
// bone outside it is left out, and a bone without curves gets a track with none.
const ClipTracks& VNAnimationClip::tracks() {
    if (m_tracks.id() != 0 || !_InitPose)
        return m_tracks;
    const auto& indices = nodeCurveMap();
    std::vector<ClipTracks::Bone> bones;
    for (const ADE::SkeletonDataEntity::AvatarBone& bone : _InitPose->bones()) {
        const auto index = indices.find(bone.boneNameHash);
        bones.push_back({bone.boneNameHash,
                         {bone.position, bone.rotation},
                         index == indices.end() ? BoneTrack::Curves{} : nodeCurves[index->second].curves()});
    }
    m_tracks = ClipTracks(bones);
    return m_tracks;
}

void VNAnimationClip::OnDestroy() {
    setInitPose(nullptr);
    ObjectReference::OnDestroy();
}

void AvatarAnimationClip::SetSkeletonAnimation(float normalizedTime, const BoneMap& boneMap) const {
    const float time = WrapNormalizedTime(normalizedTime) * length;
    for (const NodeCurve& node : nodeCurves) {
        const auto bone = boneMap.find(node.nameHash);
        if (bone == boneMap.end())
            continue;
        // All seven values are sampled before the node is touched, so a missing curve leaves this
        // bone as it was, though the bones before it are already posed.
        std::array<float, 7> v{};
        std::ranges::transform(node.curves(), v.begin(),
                               [&](const auto* curve) { return Require(curve, "A bone's curve").Evaluate(time); });
        bone->second->setLocalPosition({v[0], v[1], v[2]});
        bone->second->setLocalRotation(engine::MakeQuat(v[3], v[4], v[5], v[6]));
    }
}

// 1 itself stays, so that a clip can be held at its end: 1.25 gives 0.25, 2 gives 0 and -0.5 gives
// 0.
float WrapNormalizedTime(float normalizedTime) {
    return normalizedTime > 1 ? glm::fract(normalizedTime) : std::max(0.0f, normalizedTime);
}
