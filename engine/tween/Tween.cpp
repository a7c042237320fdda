/*
 * Takes a tween from its start to its last value. Restart tells the owner of a run cut short,
 * resets and enables the tween; Update turns the elapsed time into a factor, which OnUpdate of the
 * derived kinds applies; Finish ends the run. Handlers and OnUpdate may destroy or restart the
 * tween, which the handle and m_run reveal.
 */
#include "engine/tween/Tween.h"

#include "engine/base/Time.h"

namespace engine {

Handle<Component> Tween::Find(const Node& node, const std::type_info& kind) {
    for (const Handle<Component>& handle : node.components()) {
        if (const Component* component = handle.get(); component && typeid(*component) == kind)
            return handle;
    }
    return {};
}

void Tween::Reset() {
    ++m_run;
    m_elapsed = 0;
    m_completionHandlers.clear();
    m_interruptionHandlers.clear();
    delay = 0;
    easing = EaseLinear;
    style = Style::Once;
}

void Tween::Restart(float duration) {
    if (enabled() && !m_interruptionHandlers.empty()) {
        const Handle<Tween> self(this);
        // Taken out first: a handler may get this tween itself.
        for (const CompletionHandler& handler : std::exchange(m_interruptionHandlers, {}))
            handler(self);
        if (!self)
            return;
    }
    // Only after the handlers: the derived kinds take `from` and `to` from the value as it stands
    // now.
    Reset();
    m_duration = duration;
    setEnabled(true);
}

void Tween::Update() {
    m_elapsed += Time::deltaTime();
    float time = m_elapsed - delay;
    if (time < 0)
        return;

    // A duration of zero ends in every style, before anything divides by it. With a delay of 0.5
    // and a duration of 2, Once finishes when 2.5 seconds have elapsed.
    if (m_duration <= 0 || (style == Style::Once && time >= m_duration))
        return Finish();
    if (style == Style::Loop)
        time = Repeat(time, m_duration);
    else if (style == Style::PingPong)
        time = PingPong(time, m_duration);
    OnUpdate(easing(time, 0, 1, m_duration));
}

void Tween::Finish() {
    const Handle<Tween> self(this);
    const unsigned run = m_run;
    OnUpdate(1);
    // A restart from within OnUpdate has raised m_run; the new run must stay enabled and keep its
    // handlers.
    if (!self || run != m_run)
        return;
    setEnabled(false);
    m_interruptionHandlers.clear();
    // Taken out first: a handler may start this tween again.
    for (const CompletionHandler& handler : std::exchange(m_completionHandlers, {}))
        handler(self);
}

void Vector4Tween::Reset() {
    Tween::Reset();
    from = to = value();
}

void Vector4Tween::OnUpdate(float factor) {
    setValue(from + (to - from) * factor);
}

void PositionTween::Reset() {
    Tween::Reset();
    from = to = node()->position();
}

void PositionTween::OnUpdate(float factor) {
    node()->setPosition(Lerp(from, to, factor));
}

} // namespace engine
