/*
 * Turns the frame's touches into listener calls: one touch drives a swipe, two drive a pinch, and
 * another count ends both. Update ends what no longer fits before it tracks what does, so a
 * swipe's end is heard before a pinch that starts in the same frame. The latest event of each
 * gesture is kept, because the end events repeat it once the fingers are gone.
 */
#include "engine/input/GestureRecognizer.h"

#include "engine/base/Global.h"
#include "engine/scene/Node.h"

#include <algorithm>

namespace engine {

GestureRecognizer& GestureRecognizer::instance() {
    auto& recognizer = Global<Handle<GestureRecognizer>>();
    if (!recognizer)
        recognizer = Node::Create("GestureRecognizer")->AddComponent<GestureRecognizer>();
    return *recognizer;
}

// A listener that calls this from its destructor has already expired, so the first test drops it.
void GestureRecognizer::RemoveListener(const GestureListener* listener) {
    std::erase_if(m_listeners, [&](const auto& entry) { return entry.expired() || entry.lock().get() == listener; });
}

void GestureRecognizer::Update() {
    const std::vector<Touch>& touches = Input::touches();
    if (touches.size() != 1)
        EndSwipe();
    if (touches.size() != 2)
        EndPinch();
    if (touches.size() == 1)
        TrackOneFinger(touches[0]);
    else if (touches.size() == 2)
        TrackTwoFingers(touches[0], touches[1]);
}

void GestureRecognizer::TrackOneFinger(const Touch& touch) {
    // One finger can replace another with no empty frame between them; this clears the travel that
    // a short tap left behind.
    if (touch.phase == TouchPhase::Began)
        EndSwipe();

    Gesture gesture{touch.fingerId, 1, touch.position, touch.deltaPosition};
    if (!m_swipe) {
        m_travel += touch.deltaPosition;
        if (std::max(std::abs(m_travel.x), std::abs(m_travel.y)) < kSwipeThreshold)
            return;
        // The first event carries the whole travel: after moves of 12 and 12 pixels it reports 24,
        // so the distance below the threshold is not lost.
        gesture.deltaPosition = m_travel;
        Raise(&GestureListener::On_SwipeStart, gesture);
    }
    m_swipe = gesture;
    Raise(&GestureListener::On_Swipe, gesture);
    if (gesture.deltaPosition != Vec2(0))
        Raise(&GestureListener::On_Drag, gesture);
    if (touch.phase == TouchPhase::Ended)
        EndSwipe();
}

void GestureRecognizer::TrackTwoFingers(const Touch& first, const Touch& second) {
    const Vec2 span = second.position - first.position;
    const Vec2 motion = second.deltaPosition - first.deltaPosition;
    const float spread = glm::length(span) - glm::length(span - motion);
    // Less than half of the squared relative motion lies along the line between the fingers. With
    // the fingers 100 apart on x, a motion of (3, 4) gives a spread of about 2.9, and 17 < 25
    // makes it a twist; (4, 3) gives about 31 and is a pinch.
    const bool isTwist = enableTwist && 2 * spread * spread < glm::dot(motion, motion);

    if (enablePinch && !isTwist && spread != 0) {
        m_pinch = Gesture{first.fingerId,
                          2,
                          (first.position + second.position) / 2.0f,
                          (first.deltaPosition + second.deltaPosition) / 2.0f,
                          glm::length(span),
                          std::abs(spread)};
        Raise(spread < 0 ? &GestureListener::On_PinchIn : &GestureListener::On_PinchOut, *m_pinch);
    }
    if (first.phase == TouchPhase::Ended || second.phase == TouchPhase::Ended)
        EndPinch();
}

void GestureRecognizer::EndSwipe() {
    m_travel = Vec2(0);
    if (const std::optional<Gesture> last = std::exchange(m_swipe, std::nullopt)) {
        Raise(&GestureListener::On_SwipeEnd, *last);
        Raise(&GestureListener::On_DragEnd, *last);
    }
}

void GestureRecognizer::EndPinch() {
    if (const std::optional<Gesture> last = std::exchange(m_pinch, std::nullopt))
        Raise(&GestureListener::On_PinchEnd, *last);
}

void GestureRecognizer::Raise(Event event, Gesture gesture) const {
    // The loop runs over a copy because a listener may change the list. The check against the live
    // list skips one removed during this event; one added waits for the next.
    for (const std::weak_ptr<GestureListener>& entry : std::vector(m_listeners)) {
        const std::shared_ptr<GestureListener> listener = entry.lock();
        if (listener && std::ranges::any_of(m_listeners, [&](const auto& listed) { return listed.lock() == listener; }))
            ((*listener).*event)(gesture);
    }
}

} // namespace engine
