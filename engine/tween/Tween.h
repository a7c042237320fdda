#pragma once

#include "engine/scene/Node.h"
#include "engine/tween/Easing.h"

#include <functional>
#include <typeinfo>
#include <vector>

namespace engine {

/// Changes a value over time. A node has at most one tween of each kind; disabling it stops it where it is, without
/// its completion handlers.
class Tween : public Component {
public:
    enum class Style { Once, Loop, PingPong };
    using CompletionHandler = std::function<void(const Handle<Tween>&)>;

    /// The node's tween of exactly this kind, added when there is none, reset and running for `duration` seconds.
    template <std::derived_from<Tween> T>
    static Handle<T> Get(const Handle<Node>& node, float duration) {
        Handle<T> tween = Find(*node, typeid(T)).template As<T>();
        if (!tween)
            tween = node->AddComponent<T>();
        static_cast<Tween&>(*tween).Restart(duration);
        return tween;
    }

    float duration() const { return m_duration; }
    float elapsed() const { return m_elapsed; }

    /// Runs once, after the last value of a tween of style Once.
    void AddCompletionHandler(CompletionHandler handler) { m_completionHandlers.push_back(std::move(handler)); }
    /// Runs once, when a Get restarts this tween while it still runs, before the new run is set up: the owner of the
    /// run that is cut short learns of it. A tween that is disabled, finishes or is destroyed calls none of these.
    void AddInterruptionHandler(CompletionHandler handler) { m_interruptionHandlers.push_back(std::move(handler)); }
    void EaseOutQuad() { easing = Easing(EaseFamily::Quadratic, EaseVariant::Out); }

    /// Back to the start: no delay, no handlers of either kind, linear, once.
    virtual void Reset();

    EasingFunction easing = EaseLinear;
    Style style = Style::Once;
    /// Seconds before the first value.
    float delay = 0;

protected:
    /// `factor` is eased, so it may leave [0, 1]. The last one is exactly 1.
    virtual void OnUpdate(float factor) = 0;

    void Update() override;

private:
    static Handle<Component> Find(const Node& node, const std::type_info& kind);
    void Restart(float duration);
    void Finish();

    float m_duration = 0;
    float m_elapsed = 0;
    /// Counts the resets, so that a tween notices being restarted from its own callback.
    unsigned m_run = 0;
    std::vector<CompletionHandler> m_completionHandlers;
    std::vector<CompletionHandler> m_interruptionHandlers;
};

/// A tween of four components, which starts from where its value stands.
class Vector4Tween : public Tween {
public:
    virtual Vec4 value() const = 0;
    virtual void setValue(const Vec4& value) = 0;

    void Reset() override;

    Vec4 from{0};
    Vec4 to{0};

protected:
    void OnUpdate(float factor) override;
};

/// Moves its node's world position in a straight line, from where the node stands when the tween is got.
class PositionTween final : public Tween {
public:
    void Reset() override;

    Vec3 from{0};
    Vec3 to{0};

protected:
    void OnUpdate(float factor) override;
};

} // namespace engine
