#pragma once

#include "engine/math/AnimationCurve.h"
#include "engine/scene/Component.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// A curve of one blend shape's weight, 0 to 100, on the skinned renderer at `path` below the controller's node
/// (empty: on the node itself).
struct ShapeCurveBinding {
    std::string path;
    std::string shapeName;
    AnimationCurve curve;
};

struct ShapeAnimationClip {
    std::string name;
    float length = 0;
    bool loop = true;
    std::vector<ShapeCurveBinding> curves;
};

/// A clip that plays while the integer parameter `parameter` has `value`.
struct ShapeAnimationState {
    std::string name;
    std::string parameter;
    int value = 0;
    ShapeAnimationClip clip;
};

/// Plays blend-shape weight curves on the skinned renderers below its node. Of its states, the first whose parameter
/// has its value plays; a change of state starts the new one from its beginning. Time runs at `speed`, so a speed of
/// 0 holds the pose. Main thread only.
class ShapeAnimationController : public Component {
public:
    /// A parameter that was never set is 0.
    int GetInteger(std::string_view name) const;
    void SetInteger(std::string_view name, int value);

    /// Null when no state's condition holds.
    const ShapeAnimationState* currentState() const;
    /// Seconds into the current state's clip, at the speed.
    float stateTime() const { return m_time; }

    /// Advances by `deltaTime` and sets the weights; what the update does each frame.
    void Advance(float deltaTime);

    std::vector<ShapeAnimationState> states;
    float speed = 1;

private:
    void Update() override;

    std::map<std::string, int, std::less<>> m_parameters;
    int m_state = -1;
    float m_time = 0;
};

} // namespace engine
