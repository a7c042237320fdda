#pragma once

#include "engine/input/Input.h"
#include "engine/scene/Component.h"

#include <memory>
#include <optional>
#include <vector>

namespace engine {

/// One event of a gesture, in pixels from the bottom left corner.
struct Gesture {
    int fingerIndex = 0;
    int touchCount = 0;
    /// Of two fingers, their midpoint.
    Vec2 position{0};
    /// Since the previous event; in the first, since the finger came down.
    Vec2 deltaPosition{0};
    float twoFingerDistance = 0;
    /// The size of the change of that distance, never negative.
    float deltaPinch = 0;
};

class GestureListener {
public:
    virtual ~GestureListener() = default;

    /// One finger has travelled far enough to be no tap. On_Swipe follows in every frame until it lifts or another
    /// finger joins it.
    virtual void On_SwipeStart(const Gesture&) {}
    virtual void On_Swipe(const Gesture&) {}
    virtual void On_SwipeEnd(const Gesture&) {}
    /// The same movement, but only the frames in which the finger moves.
    virtual void On_Drag(const Gesture&) {}
    virtual void On_DragEnd(const Gesture&) {}
    /// Two fingers close or part.
    virtual void On_PinchIn(const Gesture&) {}
    virtual void On_PinchOut(const Gesture&) {}
    virtual void On_PinchEnd(const Gesture&) {}
};

/// Turns each frame's touches into gestures.
class GestureRecognizer final : public Component {
public:
    /// How far a finger travels, along either axis, before it swipes.
    static constexpr float kSwipeThreshold = 20;

    /// Made on first use.
    static GestureRecognizer& instance();

    /// Listeners are held weakly, and may come and go inside an event.
    void AddListener(std::weak_ptr<GestureListener> listener) { m_listeners.push_back(std::move(listener)); }
    void RemoveListener(const GestureListener* listener);

    bool enablePinch = true;
    /// While set, two fingers that turn more than they close or part are a twist, and so no pinch.
    bool enableTwist = true;

private:
    using Event = void (GestureListener::*)(const Gesture&);

    void Update() override;
    void TrackOneFinger(const Touch& touch);
    void TrackTwoFingers(const Touch& first, const Touch& second);
    void EndSwipe();
    void EndPinch();
    void Raise(Event event, Gesture gesture) const;

    std::vector<std::weak_ptr<GestureListener>> m_listeners;
    /// Of a finger that does not swipe yet.
    Vec2 m_travel{0};
    // The latest event of the gesture under way.
    std::optional<Gesture> m_swipe;
    std::optional<Gesture> m_pinch;
};

} // namespace engine
