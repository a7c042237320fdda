#pragma once

#include "core/Types.h"
#include "engine/scene/Component.h"

#include <memory>
#include <optional>
#include <vector>

namespace SpringDynamics {

class RandomWindBase;
class SpringBone;

/// Steps a spring hair's wind in every update and blows it on the hair's spring bones, whose manager steps them later
/// in the frame. It shares the wind with the hair.
class RandomWind final : public engine::Component {
public:
    const std::shared_ptr<RandomWindBase>& windBase() const { return _WindBase; }
    /// Only the wind set last reports to this component.
    void setWindBase(std::shared_ptr<RandomWindBase> wind);

    /// Every bone's wind becomes `winForce`.
    void UpdateValue(Vec3 winForce, float winStrength, Vec3 windDirection);

    /// None takes the bones of a manager on the same node at the start; empty blows on nothing. Destroyed bones are
    /// passed over.
    std::optional<std::vector<Handle<SpringBone>>> springBones;

private:
    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void Listen();

    std::shared_ptr<RandomWindBase> _WindBase;
};

} // namespace SpringDynamics
