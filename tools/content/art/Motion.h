#pragma once

#include "tools/content/art/Recipe.h"
#include "tools/content/art/Rig.h"

namespace Sample {

/// An animation as evenly spaced poses, the last at its end.
struct Clip {
    std::string name;
    float frameRate = 0;
    std::vector<Rig> frames;

    float length() const { return static_cast<float>(frames.size() - 1) / frameRate; }
};

/// Makes poses and clips as weighted sums of the recipe's small named poses.
class Choreographer {
public:
    Choreographer(Rig rest, Json recipe);

    /// `mix` is {"pose name": weight, ...}. The feet stay planted whatever the hips do.
    Rig Pose(const Json& mix) const;

    std::vector<Clip> BodyClips() const;

    /// The body as a clip of `BodyClips` holds it at any time of its length.
    Rig BodyPose(const std::string& clip, float time) const;
    float Length(const std::string& clip) const;

    /// Glances and blinks, one clip for each body clip and of the same name and length.
    std::vector<Clip> EyeClips() const;

private:
    using Mix = std::map<std::string, float>;

    /// One pose's part in one bone's rotation: Euler angles in degrees about `axes`.
    struct Turn {
        int bone;
        glm::vec3 angles;
        glm::quat axes;
    };

    Rig Blend(const Mix& mix) const;
    void PlantFeet(Rig& pose) const;
    Clip Record(const std::string& name, float frameRate, const std::function<Rig(float)>& poseAt) const;

    Rig m_rest;
    Json m_recipe;
    std::map<std::string, std::vector<Turn>> m_turns;
};

} // namespace Sample
