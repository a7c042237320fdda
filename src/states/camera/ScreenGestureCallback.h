#pragma once

#include "states/camera/IAvatarCameraController.h"

/// Receives the drags that nothing in the scene took for itself.
class ScreenGestureCallback {
public:
    virtual ~ScreenGestureCallback() = default;

    /// The one of the process; may be null.
    static std::shared_ptr<ScreenGestureCallback>& defaultCallback() {
        return Global<std::shared_ptr<ScreenGestureCallback>>();
    }
    /// These pass the gesture to the default callback.
    static void On_Drag(const engine::Gesture& gesture);
    static void On_DragEnd(const engine::Gesture& gesture);

    virtual void On_ScreenDragStart(const engine::Gesture&) {}
    virtual void On_ScreenDrag(const engine::Gesture&) {}
    virtual void On_ScreenDragEnd(const engine::Gesture&) {}
};

/// Hands screen drags to a camera controller as swipes, locked or not.
class AppScreenGestureCallback final : public ScreenGestureCallback {
public:
    void On_ScreenDragStart(const engine::Gesture& gesture) override;
    void On_ScreenDrag(const engine::Gesture& gesture) override;
    void On_ScreenDragEnd(const engine::Gesture& gesture) override;

    std::weak_ptr<IAvatarCameraController> previewCameraController;
};
