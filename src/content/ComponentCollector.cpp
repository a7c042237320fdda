/*
 * Searches for the animators here, where VNAnimator is a complete type.
 */
#include "content/ComponentCollector.h"

#include "avatar/animation/VNAnimator.h"

const std::vector<Handle<VNAnimator>>& ComponentCollector::animators() {
    return _Animators.Under(node());
}
