#pragma once

#include "core/Types.h"
#include "engine/scene/Component.h"

/// A short tip on the screen. When one starts, the registered tip is removed two seconds later.
class ActionTipWindow : public engine::Component {
public:
    /// The tip that a scene has registered by assigning to this, or none.
    static Handle<ActionTipWindow>& instance() { return Global<Handle<ActionTipWindow>>(); }

private:
    void Start() override;
};
