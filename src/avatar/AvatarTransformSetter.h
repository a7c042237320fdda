#pragma once

#include "core/Types.h"

#include <optional>

/// Local positions and scales that win over animation. The body form records them once; the avatar applies them after
/// every pose.
class AvatarTransformSetter {
public:
    /// A missing node records nothing.
    void recordLocalPosition(const Handle<Node>& node, Vec3 position);
    void recordLocalScale(const Handle<Node>& node, Vec3 scale);

    /// Writes the records to their nodes and forgets those of destroyed nodes.
    void apply();

private:
    struct AvatarTransformData {
        Handle<Node> node;
        std::optional<Vec3> m_local_position;
        std::optional<Vec3> m_local_scale;
    };

    AvatarTransformData* getData(const Handle<Node>& node);

    std::vector<AvatarTransformData> m_datas;
};

/// A bone that hair or a decoration added to an avatar, with the number of its users.
struct TransformEX {
    Handle<Node> xform;
    int refCount = 1;
};
