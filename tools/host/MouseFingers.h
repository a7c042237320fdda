#pragma once

#include "corvanta/AvatarModule.h"

#include <chrono>
#include <optional>
#include <vector>

/// The mouse as a phone's fingers: the left button and its drag are one finger, and the wheel two fingers side by side
/// around the pointer, which part as it turns forwards and close as it turns back, and lift once it has rested. So
/// whatever one or two fingers do on a phone, the mouse does in a window.
///
/// It takes positions as a window gives them, in pixels from the top left, and answers the touches for the module.
class MouseFingers {
public:
    using Clock = std::chrono::steady_clock;

    struct Touch {
        int finger;
        corvanta::TouchPhase phase;
        /// In pixels from the bottom left.
        float x, y;

        bool operator==(const Touch&) const = default;
    };

    explicit MouseFingers(int windowHeight) : m_height(windowHeight) {}

    void Resize(int windowHeight) { m_height = windowHeight; }

    /// The left button. Pressing it lifts the wheel's fingers.
    std::vector<Touch> Button(bool down, int x, int y);
    std::vector<Touch> Motion(int x, int y) const;
    /// Ignored while the button is down.
    std::vector<Touch> Wheel(int notches, int x, int y, Clock::time_point now);
    /// Lifts the wheel's fingers once the wheel has rested long enough.
    std::vector<Touch> Rest(Clock::time_point now);

private:
    struct Pinch {
        float x = 0;
        float y = 0;
        float halfDistance = 0;
        Clock::time_point lastTurn;
    };

    Touch At(corvanta::TouchPhase phase, int x, int y) const;
    std::vector<Touch> PinchTouches(corvanta::TouchPhase phase) const;
    std::vector<Touch> EndPinch();

    int m_height;
    bool m_dragging = false;
    std::optional<Pinch> m_pinch;
};
