/*
 * Builds the table of easing functions once, on first use, and serves every lookup from it.
 */
#include "states/tweens/TweenHelper.h"

namespace TweenHelper {

const std::array<engine::EasingFunction, static_cast<std::size_t>(EaseKind::Num)>& easings() {
    static const auto table = [] {
        std::array<engine::EasingFunction, static_cast<std::size_t>(EaseKind::Num)> functions{engine::EaseLinear};
        for (int i = 0; i < engine::kEaseFamilyCount * engine::kEaseVariantCount; ++i) {
            // Slot 0 is the linear easing. With four variants, i = 5 fills slot 6,
            // Bounce_EaseInOut, from family 5 / 4 = 1 and variant 5 % 4 = 1, so the engine's
            // families and variants must keep the order of EaseKind.
            functions.at(1 + i) = engine::Easing(static_cast<engine::EaseFamily>(i / engine::kEaseVariantCount),
                                                 static_cast<engine::EaseVariant>(i % engine::kEaseVariantCount));
        }
        return functions;
    }();
    return table;
}

engine::EasingFunction easing(EaseKind kind) {
    // A negative number turns into a huge index, so at() throws for it too.
    return easings().at(static_cast<std::size_t>(kind));
}

} // namespace TweenHelper
