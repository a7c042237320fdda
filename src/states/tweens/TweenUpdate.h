#pragma once

#include "core/Types.h"
#include "engine/tween/Tween.h"

/// Reports a float on its way from `from` to `to`, overshoot included. A node runs one tween of each `Kind`.
template <int Kind>
class FloatTween : public engine::Tween {
public:
    static Handle<FloatTween> Add(const Handle<Node>& g, float duration, float to) {
        const Handle<FloatTween> tween = Get<FloatTween>(g, duration);
        tween->to = to;
        return tween;
    }

    Handle<FloatTween> From(float value) {
        from = value;
        return this;
    }

    std::function<void(float)> UpdateCallback;
    float from = 0;
    float to = 0;

private:
    void OnUpdate(float factor) override {
        // A copy, since the callback may replace itself.
        if (const auto callback = UpdateCallback)
            callback(std::lerp(from, to, factor));
    }
};

using TweenUpdate = FloatTween<0>;
using TweenUpdate1 = FloatTween<1>;
using TweenUpdate2 = FloatTween<2>;
using TweenUpdate3 = FloatTween<3>;

/// Drives two floats of any object, without overshoot.
class TweenUpdate_ObjectFloatFloat : public engine::Tween {
public:
    using Callback = std::function<void(const Handle<engine::Object>&, float, float)>;

    static Handle<TweenUpdate_ObjectFloatFloat> Add(const Handle<Node>& g, float duration);

    /// After Add, which clears all six.
    Handle<TweenUpdate_ObjectFloatFloat> bindParams(const Handle<engine::Object>& o, float from1, float to1,
                                                    float from2, float to2, Callback update_callback);
    void Reset() override;

private:
    void OnUpdate(float factor) override;

    Handle<engine::Object> m_object;
    float m_from1 = 0;
    float m_to1 = 0;
    float m_from2 = 0;
    float m_to2 = 0;
    Callback m_update_callback;
};
