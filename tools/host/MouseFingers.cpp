/*
 * Turns mouse events into touches, which each call returns in the order to hand them on. A drag
 * and a pinch exclude each other, because both use finger 0: a button event ends the pinch, and
 * the wheel is ignored during a drag. No event marks the end of a pinch, so Rest has to be called
 * regularly to lift it.
 */
#include "tools/host/MouseFingers.h"

#include <algorithm>

namespace {

using corvanta::TouchPhase;

constexpr float kPinchStartHalfDistance = 160;
constexpr float kPinchMinHalfDistance = 10;
constexpr float kPinchPixelsPerNotch = 15;
/// Long enough to join the notches of one turn of the wheel into one pinch.
constexpr auto kPinchRest = std::chrono::milliseconds(200);

} // namespace

std::vector<MouseFingers::Touch> MouseFingers::Button(bool down, int x, int y) {
    // The pinch's Ended touches go first, so that finger 0 is up before the button puts it down
    // again.
    std::vector<Touch> touches = EndPinch();
    m_dragging = down;
    touches.push_back(At(down ? TouchPhase::Began : TouchPhase::Ended, x, y));
    return touches;
}

std::vector<MouseFingers::Touch> MouseFingers::Motion(int x, int y) const {
    if (!m_dragging)
        return {};
    return {At(TouchPhase::Moved, x, y)};
}

std::vector<MouseFingers::Touch> MouseFingers::Wheel(int notches, int x, int y, Clock::time_point now) {
    if (m_dragging)
        return {};
    std::vector<Touch> touches;
    if (!m_pinch) {
        const Touch centre = At(TouchPhase::Began, x, y);
        m_pinch = Pinch{centre.x, centre.y, kPinchStartHalfDistance, now};
        touches = PinchTouches(TouchPhase::Began);
    }
    const float spread = static_cast<float>(notches) * kPinchPixelsPerNotch;
    // At x = 300, a first notch forwards begins at 140 and 460 and moves to 125 and 475. The floor
    // keeps the fingers from crossing.
    m_pinch->halfDistance = std::max(kPinchMinHalfDistance, m_pinch->halfDistance + spread);
    m_pinch->lastTurn = now;
    std::ranges::copy(PinchTouches(TouchPhase::Moved), std::back_inserter(touches));
    return touches;
}

std::vector<MouseFingers::Touch> MouseFingers::Rest(Clock::time_point now) {
    if (m_pinch && now - m_pinch->lastTurn > kPinchRest)
        return EndPinch();
    return {};
}

MouseFingers::Touch MouseFingers::At(TouchPhase phase, int x, int y) const {
    // With a height of 800, row 0 becomes 799 and row 799 becomes 0.
    return {0, phase, static_cast<float>(x), static_cast<float>(m_height - 1 - y)};
}

std::vector<MouseFingers::Touch> MouseFingers::PinchTouches(TouchPhase phase) const {
    if (!m_pinch)
        return {};
    return {{0, phase, m_pinch->x - m_pinch->halfDistance, m_pinch->y},
            {1, phase, m_pinch->x + m_pinch->halfDistance, m_pinch->y}};
}

std::vector<MouseFingers::Touch> MouseFingers::EndPinch() {
    std::vector<Touch> touches = PinchTouches(TouchPhase::Ended);
    m_pinch.reset();
    return touches;
}
