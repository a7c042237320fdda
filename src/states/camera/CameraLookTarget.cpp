/*
 * Reduces clip names to small hashes and, once enabled, applies the chosen aim in LateUpdate.
 */
#include "states/camera/CameraLookTarget.h"

#include "avatar/animation/VNAnimator.h"
#include "engine/base/NameHash.h"
#include "engine/scene/Node.h"

int CameraLookTarget::GetClipNameHash(std::string_view clipName) {
    return engine::NameHash(clipName) % 5000;
}

void CameraLookTarget::LateUpdate() {
    if (!_LookAtEnabled)
        return;
    // The search repeats until it finds one; a node without an animator is still turned.
    if (!_CameraAnimator)
        _CameraAnimator = node()->GetComponent<VNAnimator>();
    if (_CameraAnimator && !_CameraAnimator->enabled())
        return;
    if (lookAtMode)
        lookFromTransform()->LookAt(lookAtPosition);
    else
        lookFromTransform()->setLocalRotation(lookAtRotation);
}
