#include "hair/RandomWind.h"

#include "engine/base/Time.h"
#include "engine/scene/Node.h"
#include "hair/RandomWindBase.h"
#include "hair/SpringBone.h"

namespace SpringDynamics {
namespace {

/// The wind is shared with the hair, which may outlive the component.
struct Listener {
    Handle<RandomWind> component;

    void operator()(Vec3 force, float strength, Vec3 direction) const {
        if (component)
            component->UpdateValue(force, strength, direction);
    }
};

bool CallsBack(const RandomWindBase& wind, const RandomWind& component) {
    const auto* listener = wind.callback.target<Listener>();
    return listener && listener->component == Handle<const RandomWind>(&component);
}

} // namespace

void RandomWind::setWindBase(std::shared_ptr<RandomWindBase> wind) {
    // The record may be shared, and serve the GPU simulation's wind as well: its callback is cleared only while it is
    // still this component's, so that another listener set since goes on hearing it.
    if (_WindBase && CallsBack(*_WindBase, *this))
        _WindBase->callback = nullptr;
    _WindBase = std::move(wind);
    if (_WindBase)
        Listen();
}

void RandomWind::Listen() {
    _WindBase->callback = Listener{Handle<RandomWind>(this)};
}

void RandomWind::UpdateValue(Vec3 winForce, float /*winStrength*/, Vec3 /*windDirection*/) {
    if (!springBones)
        return;
    for (const Handle<SpringBone>& bone : *springBones) {
        if (bone)
            bone->springForce = winForce;
    }
}

void RandomWind::Start() {
    if (!_WindBase)
        _WindBase = std::make_shared<RandomWindBase>();
    Listen();
    _WindBase->StartSleepStage();
    if (!springBones) {
        if (const Handle<SpringManager> manager = node()->GetComponent<SpringManager>())
            springBones = manager->springBones();
    }
}

void RandomWind::Update() {
    if (_WindBase)
        _WindBase->DoUpdate(engine::Time::deltaTime());
}

void RandomWind::OnDestroy() {
    if (_WindBase && CallsBack(*_WindBase, *this))
        _WindBase->callback = nullptr;
}

} // namespace SpringDynamics
