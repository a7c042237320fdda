#pragma once

#include "core/Types.h"
#include "engine/tween/Tween.h"

namespace engine {
class Material;
}

/// Moves a vector or colour property of a material, from where the last run left it.
class MaterialVector4Tween : public engine::Vector4Tween {
public:
    /// `Kind` is this class or one derived from it.
    template <class Kind = MaterialVector4Tween>
    static Handle<Kind> Add(const Handle<Node>& g, float duration, const Vec4& end) {
        const Handle<Kind> tween = Get<Kind>(g, duration);
        tween->to = end;
        return tween;
    }
    template <class Kind = MaterialVector4Tween>
    static Handle<Kind> Add(const Handle<Node>& g, float duration, float toR, float toG, float toB, float toA) {
        return Add<Kind>(g, duration, Vec4(toR, toG, toB, toA));
    }

    Vec4 value() const override { return _CurVal; }
    void setValue(const Vec4& value) override;

    /// Without one, the tween only keeps the value.
    Handle<engine::Material> targetMaterial;
    std::string attributeName;

private:
    Vec4 _CurVal{0};
};
