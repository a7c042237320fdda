/*
 * Queues the window's events and folds them into the touch list once a frame. The push functions
 * only record; BeginFrame drops ended touches, resets the others, then applies queued events until
 * one must wait. All of it shares one global State.
 */
#include "engine/input/Input.h"

#include "engine/base/Global.h"

#include <algorithm>
#include <deque>
#include <utility>

namespace engine::Input {

namespace {

struct State {
    std::deque<Touch> pending;
    std::vector<Touch> touches;
    bool backKeyPending = false;
    bool backKeyDown = false;
};

/// False when the event has to wait for the next frame, because it would hide its finger's begin or end.
bool Apply(const Touch& event, std::vector<Touch>& touches) {
    const auto touch = std::ranges::find(touches, event.fingerId, &Touch::fingerId);
    if (touch == touches.end()) {
        if (event.phase == TouchPhase::Began)
            touches.push_back(event);
        return true;
    }
    // A down and an up that arrive together show as Began in this frame and Ended in the next.
    if (touch->phase == TouchPhase::Began || touch->phase == TouchPhase::Ended)
        return false;
    // The begin stays queued; by the next frame the ended touch is erased, and the same event adds
    // a new one.
    if (event.phase == TouchPhase::Began) {
        // The end of the finger's last touch was lost.
        touch->phase = TouchPhase::Ended;
        return false;
    }

    // Several moves in one frame add up: x from 10 to 14 to 11 gives 1.
    touch->deltaPosition += event.position - touch->position;
    touch->position = event.position;
    if (event.phase == TouchPhase::Ended)
        touch->phase = TouchPhase::Ended;
    else
        touch->phase = touch->deltaPosition == Vec2(0) ? TouchPhase::Stationary : TouchPhase::Moved;
    return true;
}

} // namespace

const std::vector<Touch>& touches() {
    return Global<State>().touches;
}

bool backKeyDown() {
    return Global<State>().backKeyDown;
}

void PushTouch(int fingerId, TouchPhase phase, Vec2 position) {
    Global<State>().pending.push_back({fingerId, phase, position});
}

void PushBackKey() {
    Global<State>().backKeyPending = true;
}

void detail::BeginFrame() {
    State& state = Global<State>();
    state.backKeyDown = std::exchange(state.backKeyPending, false);

    // This must precede the reset below, which would turn an ended touch back into a stationary
    // one.
    std::erase_if(state.touches, [](const Touch& touch) { return touch.phase == TouchPhase::Ended; });
    for (Touch& touch : state.touches) {
        touch.phase = TouchPhase::Stationary;
        touch.deltaPosition = Vec2(0);
    }
    // Stopping at the first event that waits also holds back later events of other fingers, which
    // keeps the order of arrival.
    while (!state.pending.empty() && Apply(state.pending.front(), state.touches))
        state.pending.pop_front();
}

} // namespace engine::Input
