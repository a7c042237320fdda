/*
 * Turns one tween factor into two floats and reports them to a callback along with a bound object.
 * Add gets the tween, bindParams then fills in everything it reports, and Reset empties it again.
 */
#include "states/tweens/TweenUpdate.h"

Handle<TweenUpdate_ObjectFloatFloat> TweenUpdate_ObjectFloatFloat::Add(const Handle<Node>& g, float duration) {
    return Get<TweenUpdate_ObjectFloatFloat>(g, duration);
}

Handle<TweenUpdate_ObjectFloatFloat> TweenUpdate_ObjectFloatFloat::bindParams(const Handle<engine::Object>& o,
                                                                              float from1, float to1, float from2,
                                                                              float to2, Callback update_callback) {
    m_object = o;
    m_from1 = from1;
    m_to1 = to1;
    m_from2 = from2;
    m_to2 = to2;
    m_update_callback = std::move(update_callback);
    return this;
}

void TweenUpdate_ObjectFloatFloat::Reset() {
    Tween::Reset();
    // Lets go of the object and the callback as well, so a reset tween keeps nothing alive that
    // the callback captured.
    bindParams({}, 0, 0, 0, 0, {});
}

void TweenUpdate_ObjectFloatFloat::OnUpdate(float factor) {
    // A copy, since the callback may rebind or reset this tween while it runs.
    if (const Callback callback = m_update_callback)
        callback(m_object, engine::Lerp(m_from1, m_to1, factor), engine::Lerp(m_from2, m_to2, factor));
}
