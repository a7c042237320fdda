/*
 * Carries a screen drag in two hops: the static functions hand it to the process-wide callback,
 * and the app's version of that hands it to a camera controller as a swipe. Where the callback or
 * the controller is missing, the gesture is dropped.
 */
#include "states/camera/ScreenGestureCallback.h"

void ScreenGestureCallback::On_Drag(const engine::Gesture& gesture) {
    if (const auto callback = defaultCallback())
        callback->On_ScreenDrag(gesture);
}

void ScreenGestureCallback::On_DragEnd(const engine::Gesture& gesture) {
    if (const auto callback = defaultCallback())
        callback->On_ScreenDragEnd(gesture);
}

void AppScreenGestureCallback::On_ScreenDragStart(const engine::Gesture& gesture) {
    // The locked pointer keeps the controller alive until the call returns.
    if (const auto controller = previewCameraController.lock())
        controller->On_SwipeStart(gesture);
}

void AppScreenGestureCallback::On_ScreenDrag(const engine::Gesture& gesture) {
    if (const auto controller = previewCameraController.lock())
        controller->On_Swipe(gesture);
}

void AppScreenGestureCallback::On_ScreenDragEnd(const engine::Gesture& gesture) {
    if (const auto controller = previewCameraController.lock())
        controller->On_SwipeEnd(gesture);
}
