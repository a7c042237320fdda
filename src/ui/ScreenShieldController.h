#pragma once

#include "core/Types.h"
#include "engine/scene/Node.h"

/// An overlay of the module's own screen interface that can lock it, until it unlocks, is disabled or is destroyed.
class LockingOverlay : public engine::Component {
public:
    void LockUI() { _IsLocked = true; }
    void UnlockUI() { _IsLocked = false; }
    bool isLocked() const { return _IsLocked; }

protected:
    void OnDisable() override { UnlockUI(); }
    void OnDestroy() override { UnlockUI(); }

private:
    bool _IsLocked = false;
};

/// Covers the screen and keeps the back key from the windows. The module's own scene has none.
class ScreenShieldController : public LockingOverlay {
public:
    /// The shield that a scene has registered by assigning to this, or none.
    static Handle<ScreenShieldController>& instance() { return Global<Handle<ScreenShieldController>>(); }
    static bool isShelterShown() { return instance() && instance()->canvas && instance()->canvas->activeSelf(); }
    /// A shield has no animation of its own to stop.
    static void ForceStop() {}

    Handle<Node> canvas;
};
