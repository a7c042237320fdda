#pragma once

#include "engine/math/Math.h"

#include <vector>

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended };

/// A finger on the screen, in pixels from the bottom left corner.
struct Touch {
    int fingerId = 0;
    TouchPhase phase = TouchPhase::Began;
    Vec2 position{0};
    /// Since the previous frame.
    Vec2 deltaPosition{0};
};

/// What the user did since the previous frame. It stands still during a frame. Main thread only.
namespace Input {

/// In the order in which the fingers came down. Each is seen to begin and to end in a frame of its own, however
/// short the tap.
const std::vector<Touch>& touches();
/// Whether the back key went down.
bool backKeyDown();

/// The window's side: events wait for the next frame. A move or an end of a finger that is not down is ignored.
void PushTouch(int fingerId, TouchPhase phase, Vec2 position);
void PushBackKey();

namespace detail {
void BeginFrame();
}

} // namespace Input

} // namespace engine
